#pragma once

#include <string>
#include <string_view>

// The text the license page shows for the bytes of a license file: every line followed by CR LF. A
// line ends at LF or CR LF; a CR not followed by LF is dropped; Ctrl+Z ends the text at the start of a
// line, and inside a line ends that line, whose rest is skipped.
std::string LicenseMemoText(std::string_view bytes);
