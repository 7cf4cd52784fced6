#pragma once

#include "SetupDigests.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The index of the archive at Path, read through front to back as extraction reads it (its errors
// included), with at most MaxPoints points: runs of at least a share of the archive each, a large entry
// beginning a run of its own, so that the runs can be inflated side by side. LeastRunBytes: the smallest
// share (zero: every entry a run of its own, as far as MaxPoints allows).
inline constexpr std::uint64_t LeastRunBytes = 64u << 10;
SetupDigests::TArchiveIndex IndexOfArchive(const std::string& Path, std::size_t MaxPoints,
                                           std::uint64_t LeastRunBytes = ::LeastRunBytes);

// Whether each point of Index is where the archive at Path has that entry's header, and its last the
// archive's end; the archive read through. False also for an archive that cannot be read through.
bool IndexMatches(const SetupDigests::TArchiveIndex& Index, const std::string& Path);
