#pragma once

#include <string>

// Wrong arguments: the message goes out with the usage text, and the exit status is 2.
struct UsageError {
    std::string Message;
};
