#pragma once

#include <exception>
#include <string>

// "Cannot open file" style message with the operating system's reason; call right after the failure.
// Windows gives its own text for the error, elsewhere the C library's.
std::string FileErrorMessage(const char* What, const std::string& Path);

// The system's code for the last failed file call: GetLastError's on Windows, errno's elsewhere.
unsigned long LastFileError();

// The system's own text for Code.
std::string SystemReason(unsigned long Code);

// ERROR_DISK_FULL or ERROR_HANDLE_DISK_FULL; elsewhere ENOSPC or EDQUOT.
bool IsDiskFull(unsigned long Code);

// FileErrorMessage's message for the call on Path that just failed, with the system's code and the file.
[[noreturn]] void ThrowFileError(const char* What, const std::string& Path);

// "Stream write error" for the file at Path, with the system's code of the write that just failed.
[[noreturn]] void ThrowWriteError(const std::string& Path);

// What a log says of an error: its message, and for one that carries the system's code (ESystemError), the
// file it was on and the system's reason, unless the message names them already.
std::string ErrorForLog(const std::exception& Error);
