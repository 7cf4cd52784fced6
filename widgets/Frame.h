#pragma once

#include "Container.h"

// A panel that groups controls inside a form, such as one page of a wizard. It starts hidden.
class TFrame : public TWinContainer {
  public:
    explicit TFrame(TWinContainer* Parent);
};
