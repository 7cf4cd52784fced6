#pragma once

#include "ArchiveError.h"
#include "ArchiveReader.h"
#include "WriterPool.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How far an extraction is: the bytes of the archive read so far (rising to the archive's size) and the
// name of the entry being written. Called at most once per output chunk.
using TExtractProgress = std::function<void(std::int64_t Consumed, const std::string& Name)>;

// min(4, cores) threads inflate the runs of an archive that has an index.
unsigned DefaultInflaters();

class TStagedFiles;

// Extracts every entry of the payload archive at ArchivePath into the existing folder TargetFolder,
// creating or overwriting the files and creating the sub-folders that entries name. A symbolic link or a
// junction on the way to an entry is refused, never written through.
// All or nothing: the files take their places only once every entry is whole and checked, so a damaged
// archive leaves every earlier file as it was and no new one. Throws EArchiveError. Entries up to
// WholeEntryLimit bytes are inflated whole in memory (the tests also run every case through the
// streaming path alone, with a limit below zero); the small ones among them are written by a pool of
// Writers threads (none: by the reading thread), with the same files and messages as one thread.
// An archive with an index (VouchForIndex) is inflated by runs of entries, side by side, on Inflaters
// threads, with the same files and messages as read front to back; an index that does not match the
// archive refuses it as a differing file.
// Progress is called on the calling thread only.
void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder,
                    const TExtractProgress& Progress = nullptr,
                    std::int32_t WholeEntryLimit = ArchiveReader::DefaultWholeEntryLimit,
                    unsigned Writers = TWriterPool::DefaultThreads(),
                    unsigned Inflaters = DefaultInflaters());

// The same, with the files staged among those of a larger run, which commits them (StagedFiles.h).
void StageArchive(const std::string& ArchivePath, const std::string& TargetFolder, TStagedFiles& Files,
                  const TExtractProgress& Progress = nullptr,
                  std::int32_t WholeEntryLimit = ArchiveReader::DefaultWholeEntryLimit,
                  unsigned Inflaters = DefaultInflaters());

// The names of the archive's entries, in order (each checked as extraction checks it). The data is read
// through, to find where each next entry starts.
std::vector<std::string> ArchiveEntryNames(const std::string& ArchivePath);
