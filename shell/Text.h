#pragma once

#include <string>

// Conversions between the system code page and UTF-16.
std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text);

// The system's own text for an error code (a Win32 error or an HRESULT), without the final full stop.
std::string SystemMessage(unsigned long error);

// Whether two texts are equal when case is ignored, as Windows compares file names and keys.
bool SameText(const std::string& a, const std::string& b);
