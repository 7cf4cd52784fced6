/*
 * Reads an archive through and lists points, each an entry number with its header's offset, that
 * cut it into runs. IndexOfArchive gathers the offsets first and chooses the cuts afterwards,
 * since the share depends on the archive's end. IndexMatches builds the full list the same way and
 * looks each given point up by entry number.
 */
#include "ArchiveIndex.h"

#include "ArchiveError.h"
#include "ArchiveReader.h"

#include <algorithm>
#include <vector>

SetupDigests::TArchiveIndex IndexOfArchive(const std::string& Path, std::size_t MaxPoints,
                                           std::uint64_t LeastRunBytes) {
    ArchiveReader reader(Path);
    ArchiveEntry entry;
    std::vector<std::uint64_t> starts;
    for (;;) {
        const auto start = static_cast<std::uint64_t>(reader.Position());
        if (!reader.Next(entry))
            break;
        starts.push_back(start);
        // Drained here, since Next would skip the data only after start was taken.
        reader.ReadData([](const unsigned char*, std::size_t) {});
    }
    const auto end = static_cast<std::uint64_t>(reader.Position());
    SetupDigests::TArchiveIndex index;
    if (MaxPoints < 2)
        return index;
    if (starts.empty()) {
        index.push_back({0, end});
        return index;
    }
    // A run ends once it holds a share of the archive, or before an entry that large: at most two cuts
    // per share, between the first point and the end.
    const std::uint64_t shares = (MaxPoints - 2) / 2;
    // Rounded up: MaxPoints 10 and 1 MiB of entries give 4 shares of 262,144 bytes each.
    const std::uint64_t share =
        shares == 0 ? UINT64_MAX : std::max(LeastRunBytes, (end - starts.front() + shares - 1) / shares);
    index.push_back({0, starts.front()});
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const std::uint64_t held = starts[i] - index.back().Offset;
        const std::uint64_t next = (i + 1 < starts.size() ? starts[i + 1] : end) - starts[i];
        if (held >= share || next >= share)
            index.push_back({static_cast<std::int32_t>(i), starts[i]});
    }
    // Entry is one past the last, so neighbouring points differ by their run's entry count.
    index.push_back({static_cast<std::int32_t>(starts.size()), end});
    return index;
}

bool IndexMatches(const SetupDigests::TArchiveIndex& Index, const std::string& Path) {
    SetupDigests::TArchiveIndex every;
    try {
        // One point per entry, so a point's place in the list equals its Entry.
        every = IndexOfArchive(Path, SIZE_MAX, 0);
    } catch (const EArchiveError&) {
        return false;
    }
    if (Index.empty() || Index.back() != every.back())
        return false;
    return std::all_of(Index.begin(), Index.end(), [&](const SetupDigests::TIndexPoint& point) {
        return point.Entry >= 0 && static_cast<std::size_t>(point.Entry) < every.size() &&
               every[static_cast<std::size_t>(point.Entry)] == point;
    });
}
