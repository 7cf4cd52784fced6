#pragma once

#include <string>

// Conversions between the system code page and UTF-16.
std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text);
