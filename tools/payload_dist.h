#pragma once

#include <string>
#include <vector>

// payload dist: a whole distribution (Setup.dat, Uninstaller.dat, setup.exe, license.txt) from the
// product's folder, the shipped programs and the license text, signed on request. Throws UsageError for
// wrong arguments and EArchiveError when it fails; either way the output folder gets no part of it.
void Dist(const std::vector<std::string>& Arguments);
