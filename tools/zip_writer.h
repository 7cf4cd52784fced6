#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A plain zip of files at its root, streamed from their sources. Without Zip64, so a zip that would reach
// 4 GiB is refused. Members go in name order with one fixed time: the same files always give the same bytes.

struct ZipMember {
    std::string Name;
    std::filesystem::path Source;
    bool Deflate; // else stored as it is
};

// Writes the zip; nothing is left of it when anything fails.
void WriteZip(const std::string& ZipPath, std::vector<ZipMember> Members);
