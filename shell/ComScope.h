#pragma once

#include <objbase.h>

// COM for the length of one operation; a thread that already has it keeps its own.
class ComScope {
  public:
    explicit ComScope(DWORD Model = COINIT_APARTMENTTHREADED)
        : initialized_(SUCCEEDED(CoInitializeEx(nullptr, Model))) {}
    ~ComScope() {
        if (initialized_)
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool initialized_;
};
