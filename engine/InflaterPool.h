#pragma once

#include "EntryStaging.h"
#include "VerifiedInput.h"

#include <cstdint>
#include <string>

// Stages the archive at ArchivePath, whose index setup.exe vouches for, by its runs of entries: the
// calling thread reads each run's bytes (checked block by block as any reading is) and Inflaters
// threads parse and inflate the runs side by side, while every entry is still staged in archive order,
// its name checked, its folders made and its file named in the journal before it is made, each in turn.
// An error is raised only once every entry before it is staged, and only from a run whose start the
// run before has confirmed: the files and messages are those of reading front to back. A run that does
// not end where the index says refuses the archive as a differing file, once the rest of it has been
// read front to back where no block digests vouch for it (so that a damaged archive still reports what
// is wrong with it). Progress is called on the calling thread only.
void StageIndexedArchive(const std::string& ArchivePath, const TVouchedIndex& Index, TEntryStaging& Staging,
                         const TExtractProgress& Progress, std::int32_t WholeEntryLimit, unsigned Inflaters);
