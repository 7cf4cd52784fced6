#pragma once

#include "KernelHandle.h"

#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

// Raises the runtime's text-file message for a system error: "File not found", "Invalid filename", ...
[[noreturn]] void RaiseFileError(DWORD error);
// The same message followed by the file it is about.
[[noreturn]] void RaiseFileError(DWORD error, const std::string& path);

// The text files setup reads and writes (license.txt, setup.log, the uninstaller's list) are in the system
// code page, or in UTF-8 when they begin with a byte-order mark.
// Raises a message for bytes the code page does not define.
std::string DecodeTextFile(std::string_view bytes);
// The code page when every character has its exact counterpart there; UTF-8 with a byte-order mark
// otherwise, so that nothing is replaced.
std::string EncodeTextFile(std::string_view text);

// The whole content of a file; failures raise the text-file messages.
std::string ReadWholeFile(const std::string& path);

// The lines of a text whose lines end with CR LF, without their ends.
std::vector<std::string> TextLines(const std::string& text);

// One of setup's own files opened for reading (through its held file, if any: see HoldForReading); one
// that cannot be opened is named (SetupFileError).
UniqueFileHandle OpenSetupFile(const std::string& path);

// The whole content of one of setup's own files, opened so.
std::string ReadSetupFile(const std::string& path);
