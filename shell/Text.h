#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text inside the program is UTF-8; the system takes UTF-16. These two convert at that boundary, and
// raise a message rather than replace a character they cannot convert.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);
// The same for a log line: what is no valid text (an unpaired surrogate) shows as U+FFFD, never raises.
std::string NarrowForLog(std::wstring_view text);

// The 8-bit formats that are stored (archive names, license.txt, setup.log) are in the system code page.
// A byte sequence the code page does not define raises a message.
std::string FromCodePage(std::string_view bytes);
// Empty when a character has no exact counterpart in the code page (no best-fit substitutes).
std::optional<std::string> ToCodePage(std::string_view text);

// The system's own text for an error code (a Win32 error or an HRESULT), without the final full stop.
std::string SystemMessage(unsigned long error);

// The length Windows counts in a name or path: its UTF-16 units.
std::size_t SystemLength(std::string_view text);

// Whether two texts are equal when case is ignored, as Windows compares file names and keys.
bool SameText(std::string_view a, std::string_view b);
