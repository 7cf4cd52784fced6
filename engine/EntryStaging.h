#pragma once

#include "ArchiveReader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

class TStagedFiles;

// What staging an archive's entries does for each, in archive order: the entry's name and target
// checked and its folders made before its data is read, then the data handed to the staged files. One
// thread at a time.
class TEntryStaging {
  public:
    // Prefix: the target folder, ending with the path delimiter.
    TEntryStaging(const std::string& Prefix, TStagedFiles& Files) : prefix_(Prefix), files_(Files) {}

    // The target of Entry, checked, with its folders made.
    std::string Prepare(const ArchiveEntry& Entry);
    // Reads the entry's data from Reader into its staged file; Report after each piece of it.
    void StageFrom(ArchiveReader& Reader, const ArchiveEntry& Entry, const std::string& Target,
                   std::int32_t WholeEntryLimit, const std::function<void()>& Report);
    // The entry's data inflated already, written by the pool.
    void StageInflated(const std::string& Target, std::shared_ptr<const unsigned char[]> Data,
                       std::size_t Size);

    TStagedFiles& Files() { return files_; }

  private:
    std::string prefix_;
    TStagedFiles& files_;
    std::set<std::string> taken_;
};

// How far an extraction is (Compression.h).
using TExtractProgress = std::function<void(std::int64_t Consumed, const std::string& Name)>;

// Stages the archive's entries from Reader, from where it stands, one after the other; Progress with how
// far the archive is read, never going back.
void StageFrontToBack(ArchiveReader& Reader, TEntryStaging& Staging, const TExtractProgress& Progress,
                      std::int32_t WholeEntryLimit);
