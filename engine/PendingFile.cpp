#include "PendingFile.h"

#include "ArchiveError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const char* const PathSeparators = "\\/";
#else
const char* const PathSeparators = "/";
#endif

// Creates a file that did not exist, so that nothing of someone else's is ever overwritten.
std::FILE* CreateNew(const std::string& Path) {
#ifdef _WIN32
    const int Descriptor =
        _open(Path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    std::FILE* File = Descriptor < 0 ? nullptr : _fdopen(Descriptor, "wb");
    if (Descriptor >= 0 && !File)
        _close(Descriptor);
#else
    const int Descriptor = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    std::FILE* File = Descriptor < 0 ? nullptr : fdopen(Descriptor, "wb");
    if (Descriptor >= 0 && !File)
        close(Descriptor);
#endif
    return File;
}

} // namespace

PendingFile::PendingFile(std::string Target) : Target_(std::move(Target)) {
    // Most targets are new: one file operation instead of a create and a rename.
    File_.reset(CreateNew(Target_));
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
        File_.reset(CreateNew(Temporary_));
        if (!File_ && (errno != EEXIST || Attempt == 99))
            throw EArchiveError(FileErrorMessage("Cannot create file", Target_));
    }
    // The chunks are already large; stdio buffering would only add a copy.
    std::setvbuf(File_.get(), nullptr, _IONBF, 0);
}

PendingFile::~PendingFile() {
    if (!Temporary_.empty()) {
        File_.reset();
        std::remove(Temporary_.c_str());
    }
}

void PendingFile::Commit() {
    if (std::fclose(File_.release()) != 0)
        throw EArchiveError("Stream write error");
    if (Temporary_ != Target_ && !ReplaceWith(Temporary_, Target_))
        throw EArchiveError(FileErrorMessage("Cannot create file", Target_));
    Temporary_.clear();
}
