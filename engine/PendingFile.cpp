#include "PendingFile.h"

#include "ArchiveError.h"
#include "NativeFiles.h"

#include <cerrno>

namespace {

#ifdef _WIN32
const char* const PathSeparators = "\\/";
#else
const char* const PathSeparators = "/";
#endif

} // namespace

PendingFile::PendingFile(std::string Target) : Target_(std::move(Target)) {
    // Most targets are new: one file operation instead of a create and a rename.
    File_.reset(CreateNewFile(Target_));
    if (File_)
        Temporary_ = Target_;
    else if (errno != EEXIST)
        throw EArchiveError(FileErrorMessage("Cannot create file", Target_));
    // A short name in the target's own folder: no longer than the names the run checks against the
    // path limit, and moved into place without copying.
    const std::size_t Slash = Target_.find_last_of(PathSeparators);
    const std::string Folder = Slash == std::string::npos ? std::string() : Target_.substr(0, Slash + 1);
    for (int Attempt = 0; !File_; ++Attempt) {
        Temporary_ = Folder + "~qv" + std::to_string(Attempt) + ".tmp";
        File_.reset(CreateNewFile(Temporary_));
        if (!File_ && (errno != EEXIST || Attempt == 99))
            throw EArchiveError(FileErrorMessage("Cannot create file", Target_));
    }
    // The chunks are already large; stdio buffering would only add a copy.
    std::setvbuf(File_.get(), nullptr, _IONBF, 0);
}

PendingFile::~PendingFile() {
    if (!Temporary_.empty()) {
        File_.reset();
        RemoveFile(Temporary_);
    }
}

void PendingFile::Commit() {
    if (std::fclose(File_.release()) != 0)
        throw EArchiveError("Stream write error");
    if (Temporary_ != Target_ && !ReplaceWith(Temporary_, Target_))
        throw EArchiveError(FileErrorMessage("Cannot create file", Target_));
    Temporary_.clear();
}
