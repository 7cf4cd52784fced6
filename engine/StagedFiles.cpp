#include "StagedFiles.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "FileError.h"
#include "NameText.h"
#include "NativeFiles.h"
#include "PathChecks.h"
#include "RunSteps.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// Journal lines, each on the disk before the step it allows to undo:
//   new <TAB> target              a file about to be created under its own name
//   old <TAB> target              ... that turned out to be there already: not the run's to remove
//   tmp <TAB> staged              a file about to be created under a temporary name
//   bak <TAB> backup <TAB> target an earlier file about to be kept under its backup name
//   put <TAB> staged <TAB> target a file of the run's own, written whole, about to replace target
//   dir <TAB> folder              a folder about to be made
//   end                           the run was kept: nothing above may be undone any more
std::vector<std::vector<std::string>> ReadJournal(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    UniqueFile file(OpenFile(path, "rb"));
    if (!file)
        return lines;
    std::string text;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;)
        text.append(block, got);
    // No string streams: they would bring the C++ library's locales into the setup program.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::vector<std::string> fields;
        for (std::size_t from = start; from < end;) {
            const std::size_t tab = std::min(text.find('\t', from), end);
            fields.push_back(text.substr(from, tab - from));
            from = tab + 1;
        }
        lines.push_back(std::move(fields));
        start = end + 1;
    }
    return lines;
}

bool IsEnd(const std::vector<std::string>& fields) {
    return fields.size() == 1 && fields[0] == "end";
}

// The journal goes; one that cannot go (another program holds it) is emptied, which leaves nothing to
// undo. False when neither works.
bool ClearJournal(const std::string& path) {
    return RemoveFileWhenFree(path) || !FileExists(path) || TruncateFile(path);
}

// Puts the backup back in the target's place. A backup that is a second name of the target itself (the
// run was cut short before the new file replaced it) is then only a name too many: renaming one name of
// a file onto another does nothing.
bool Restore(const std::string& backup, const std::string& target) {
    if (!ReplaceWith(backup, target))
        return false;
    return !FileExists(backup) || RemoveFile(backup);
}

std::string FolderOf(const std::string& path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), IsPathDelimiter);
    return last == path.rend() ? std::string() : std::string(path.begin(), last.base());
}

// The folders below folder that hold path, deepest first, as long as each is empty: the file that a kept
// run removed may have been the last of them.
void RemoveEmptiedFolders(const std::string& folder, const std::string& path) {
    for (std::string current = FolderOf(path); current.size() > folder.size() && current.starts_with(folder);
         current = FolderOf(current)) {
        current.pop_back();
        if (!RemoveEmptyFolder(current))
            return;
    }
}

} // namespace

TStagedFiles::TStagedFiles(const std::string& Folder, unsigned Writers)
    : folder_(Folder), journalPath_(Folder + Layout::Journal),
      writers_(std::make_unique<TWriterPool>(Writers)) {}

TStagedFiles::~TStagedFiles() {
    // No writer may still make a file that the rollback would miss.
    writers_.reset();
    if (!kept_)
        RollBack();
}

void TStagedFiles::Journal(const std::string& line) {
    std::lock_guard lock(mutex_);
    Note(line);
}

void TStagedFiles::Track(TFile file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}

// With the lock held, or with no writer left.
void TStagedFiles::Note(const std::string& line) {
    if (!journal_) {
        // An earlier journal is the next run's to read (RecoverFiles), never to be written over.
        journal_.reset(CreateNewFile(journalPath_));
        journaled_ = static_cast<bool>(journal_);
        if (!journal_)
            ThrowFileError("Cannot create file", journalPath_);
    }
    if (std::fputs((line + "\n").c_str(), journal_.get()) < 0 || std::fflush(journal_.get()) != 0)
        ThrowFileError("Cannot write file", journalPath_);
    ReachedStep(std::string_view(line).substr(0, line.find('\t')));
}

// The number of a name of the run's own form, ~qvN.<anything>; none for any other name.
std::optional<unsigned> ScratchNumber(const std::string& name) {
    if (name.compare(0, 3, "~qv") != 0)
        return std::nullopt;
    const std::size_t dot = name.find('.', 3);
    if (dot == 3 || dot == std::string::npos || dot > 12 ||
        !std::all_of(name.begin() + 3, name.begin() + static_cast<std::ptrdiff_t>(dot),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(name.substr(3, dot - 3)));
}

// With the lock held. A folder is read once, when the run first uses it: asking for each name instead
// would cost, under Wine, a read of the whole folder for every name that is not there.
TStagedFiles::TListing& TStagedFiles::Listing(const std::string& folder) {
    auto [found, added] = listings_.try_emplace(folder);
    if (!added)
        return found->second;
    for (const auto& [name, isFolder] : FolderEntries(folder)) {
        found->second[FoldedCase(name)] = isFolder;
        if (const std::optional<unsigned> number = ScratchNumber(name))
            nextName_ = std::max(nextName_, *number + 1);
    }
    if (folder == folder_)
        startedEmpty_ = found->second.empty();
    return found->second;
}

std::optional<bool> TStagedFiles::WasThere(const std::string& target) {
    std::lock_guard lock(mutex_);
    const std::string folder = FolderOf(target);
    const TListing& names = Listing(folder);
    const auto found = names.find(FoldedCase(target.substr(folder.size())));
    return found == names.end() ? std::nullopt : std::optional<bool>(found->second);
}

void TStagedFiles::CheckTarget(const std::string& Target) {
    if (WasThere(Target).value_or(false) && RefuseFolder(Target))
        ThrowFileError("Cannot create file", Target);
}

// The run's next name of the form ~qvN.<extension> in the target's folder: short, so that it fits
// wherever the target does, and on the target's volume, so that moves never copy. It is above every such
// name that the folder held when the run first used it.
std::string TStagedFiles::NextName(const std::string& target, const char* extension) {
    const std::string folder = FolderOf(target);
    unsigned number;
    {
        std::lock_guard lock(mutex_);
        Listing(folder);
        number = nextName_++;
    }
    return folder + "~qv" + std::to_string(number) + "." + extension;
}

// A file under the run's next free temporary name in the target's folder, named in the journal before it
// is made. A name that turns out taken is left to recovery like the run's own: only runs make ~qv names.
UniqueFile TStagedFiles::CreateScratch(const std::string& target, std::string& staged) {
    for (;;) {
        staged = NextName(target, "tmp");
        Journal("tmp\t" + staged);
        UniqueFile file(CreateNewFile(staged));
        if (file)
            return file;
        if (errno != EEXIST)
            ThrowFileError("Cannot create file", target);
    }
}

// A name that its folder's listing lacks is made without asking the system about it first: each such
// question costs as much as making the folder, and one planted meanwhile makes the making fail. It is
// made later, beside the writing of other files: under Wine making a folder waits on the system's server
// as long as making a file does.
void TStagedFiles::MakeFolders(const std::string& Folder, const std::string& Name) {
    for (const std::string& path : EntryFolderPaths(Folder, Name)) {
        if (!folders_.insert(path).second)
            continue;
        if (WasThere(path)) {
            if (IsLink(path))
                RefuseLink(Folder, path);
            if (IsFolder(path))
                continue;
        }
        Track({path, path, {}, true, true});
        Journal("dir\t" + path);
        std::lock_guard lock(mutex_);
        listings_.try_emplace(path + PathDelimiter); // empty: the run makes it
        const std::string parent = FolderOf(path);
        Listing(parent)[FoldedCase(path.substr(parent.size()))] = true;
        auto missing = std::make_shared<TMissingFolder>();
        missing->Path = path;
        if (const auto above = missing_.find(parent); above != missing_.end())
            missing->Parent = above->second;
        missing_[path + PathDelimiter] = std::move(missing);
    }
}

void TStagedFiles::Make(TMissingFolder& folder) {
    std::lock_guard lock(folder.Mutex);
    if (folder.Failure)
        std::rethrow_exception(folder.Failure);
    if (folder.Made)
        return;
    try {
        if (folder.Parent)
            Make(*folder.Parent);
        if (!MakeFolder(folder.Path))
            ThrowFileError("Cannot create folder", folder.Path);
    } catch (...) {
        folder.Failure = std::current_exception();
        throw;
    }
    folder.Made = true;
}

void TStagedFiles::MakeFolderOf(const std::string& target) {
    std::shared_ptr<TMissingFolder> folder;
    {
        std::lock_guard lock(mutex_);
        const auto found = missing_.find(FolderOf(target));
        if (found == missing_.end())
            return;
        folder = found->second;
    }
    Make(*folder);
}

// Files are created outside the lock: creating them is the cost that the writers overlap. Each is named
// in the journal before it is made, so that a run cut short in between leaves nothing unnamed.
UniqueFile TStagedFiles::Create(const std::string& target, std::uint64_t bytes) {
    MakeFolderOf(target);
    UniqueFile file;
    if (WasThere(target)) {
        if (RefuseFolder(target))
            ThrowFileError("Cannot create file", target);
    } else {
        Journal("new\t" + target);
        file.reset(CreateNewFile(target));
        if (file)
            Track({target, target, {}, true, false, false, bytes});
        else if (errno != EEXIST || RefuseFolder(target))
            ThrowFileError("Cannot create file", target);
        else
            Journal("old\t" + target); // made by another program since the look: never the run's to remove
    }
    if (!file) {
        std::string staged;
        file = CreateScratch(target, staged);
        Track({target, staged, {}, false, false, false, bytes});
    }
    // The data comes in large pieces already; stdio buffering would only add a copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

std::FILE* TStagedFiles::Stage(const std::string& Target, std::uint64_t Size) {
    current_ = Create(Target, Size);
    currentTarget_ = Target;
    return current_.get();
}

void TStagedFiles::Close() {
    if (std::fclose(current_.release()) != 0)
        ThrowWriteError(currentTarget_);
}

void TStagedFiles::StageWhole(const std::string& Target, std::shared_ptr<const unsigned char[]> Data,
                              std::size_t Size) {
    writers_->Run(Size, [this, Target, data = std::move(Data), Size] {
        UniqueFile file = Create(Target, Size);
        if (!WriteAll(file.get(), data.get(), Size))
            ThrowWriteError(Target);
        if (std::fclose(file.release()) != 0)
            ThrowWriteError(Target);
    });
}

void TStagedFiles::Remove(const std::string& Target) {
    Track({Target, {}, {}, false, false, true});
}

void TStagedFiles::Finish() {
    writers_->Wait();
}

std::vector<std::string> TStagedFiles::Targets() const {
    std::vector<std::string> targets;
    for (const TFile& file : files_)
        if (!file.Folder && !file.Removed)
            targets.push_back(file.Target);
    return targets;
}

std::vector<std::string> TStagedFiles::Replaced() const {
    std::vector<std::string> targets;
    for (const TFile& file : files_)
        if (!file.Placed)
            targets.push_back(file.Target);
    return targets;
}

std::optional<std::uint64_t> TStagedFiles::FolderBytes() const {
    if (!startedEmpty_)
        return std::nullopt;
    std::map<std::string, std::uint64_t> placed; // a file written again counts once
    for (const TFile& file : files_)
        if (!file.Folder && !file.Removed)
            placed[file.Target] = file.Bytes;
    std::uint64_t bytes = 0;
    for (const auto& [target, size] : placed)
        bytes += size;
    return bytes;
}

void TStagedFiles::Commit() {
    Finish();
    // Every move is named in the journal, and the journal is on the disk, before the first move: a power
    // cut may otherwise keep a move and lose its line.
    std::vector<std::pair<TFile*, std::string>> moves;
    for (TFile& file : files_) {
        if (file.Placed)
            continue;
        // Above every ~qv name the folder held, so free: recovery puts whatever has it back in the target's
        // place.
        moves.emplace_back(&file, NextName(file.Target, "bak"));
        const std::string& backup = moves.back().second;
        Note("bak\t" + backup + "\t" + file.Target);
    }
    if (!moves.empty() && !FlushToDisk(journal_.get()))
        ThrowFileError("Cannot write file", journalPath_);
    for (auto& [file, backup] : moves) {
        // The earlier file keeps a second name as its backup and the new one replaces it in one step, so
        // that the target's name always holds the one or the other. Where the volume has no such links,
        // or the file goes, it is moved away first.
        if (!file->Removed && LinkAs(file->Target, backup)) {
            file->Backup = backup;
            if (!ReplaceWith(file->Staged, file->Target))
                ThrowFileError("Cannot create file", file->Target);
        } else {
            if (MoveToFreeName(file->Target, backup))
                file->Backup = backup;
            else if (FileExists(file->Target))
                ThrowFileError(file->Removed ? "Cannot delete file" : "Cannot create file", file->Target);
            if (!file->Removed && !MoveToFreeName(file->Staged, file->Target))
                ThrowFileError("Cannot create file", file->Target);
        }
        file->Placed = true;
        ReachedStep("moved");
    }
}

void TStagedFiles::Rewrite(const std::string& Target, const std::string& Bytes) {
    std::string staged;
    UniqueFile file = CreateScratch(Target, staged);
    Track({Target, staged, {}, false, false, false, Bytes.size()});
    TFile& entry = files_.back(); // no writer is left to grow the list
    const bool written =
        std::fwrite(Bytes.data(), 1, Bytes.size(), file.get()) == Bytes.size() && FlushToDisk(file.get());
    if (std::fclose(file.release()) != 0 || !written)
        ThrowFileError("Cannot write file", Target);
    Journal("put\t" + staged + "\t" + Target);
    if (!ReplaceWith(staged, Target))
        ThrowFileError("Cannot create file", Target);
    entry.Placed = true;
}

void TStagedFiles::Keep() {
    // Once the end is in the journal, no later run undoes this one, whatever is left of the journal. A
    // flush that fails leaves it to the system's cache, as before: the files are all in place already.
    if (journal_) {
        Note("end");
        FlushToDisk(journal_.get());
        journal_.reset();
    }
    kept_ = true;
    for (const TFile& file : files_) {
        if (file.Backup.empty() || !RemoveFile(file.Backup))
            continue;
        ReachedStep("cleaned");
        if (file.Removed)
            RemoveEmptiedFolders(folder_, file.Target);
    }
    if (journaled_)
        ClearJournal(journalPath_);
}

void TStagedFiles::RollBack() noexcept {
    current_.reset();
    bool restored = true;
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
        if (file->Folder) {
            RemoveEmptyFolder(file->Target);
            continue;
        }
        if (!file->Backup.empty() && !Restore(file->Backup, file->Target)) {
            restored = false;
            continue;
        }
        if (!file->Removed && (!file->Placed || file->Staged == file->Target))
            RemoveFile(file->Staged);
    }
    journal_.reset();
    // An earlier file that could not be put back stays named there, for the next run.
    if (restored && journaled_)
        ClearJournal(journalPath_);
}

bool HoldsUnfinishedRun(const std::string& Folder) {
    const auto lines = ReadJournal(Folder + Layout::Journal);
    return !lines.empty() && std::none_of(lines.begin(), lines.end(), IsEnd);
}

bool HoldsRunJournal(const std::string& Folder) {
    return !ReadJournal(Folder + Layout::Journal).empty();
}

namespace {

// Only what a run in this very folder writes is acted on: anyone who could write the journal could
// otherwise have files anywhere moved or deleted.
bool IsOwnLine(const std::string& folder, const std::vector<std::string>& fields) {
    const std::string kind = fields.empty() ? std::string() : fields[0];
    if (fields.size() == 3)
        return (kind == "bak" && IsRunPath(folder, fields[1], "bak") && IsRunPath(folder, fields[2])) ||
               (kind == "put" && IsRunPath(folder, fields[1], "tmp") && IsRunPath(folder, fields[2]));
    if (fields.size() != 2)
        return false;
    if (kind == "tmp")
        return IsRunPath(folder, fields[1], "tmp");
    return (kind == "new" || kind == "old" || kind == "dir") && IsRunPath(folder, fields[1]);
}

// False when the file is still there.
bool RemoveIfThere(const std::string& path) {
    return RemoveFileWhenFree(path) || !FileExists(path);
}

} // namespace

std::vector<std::string> RecoverFiles(const std::string& Folder, const std::string& Leave) {
    const std::string journal = Folder + Layout::Journal;
    const auto lines = ReadJournal(journal);
    const bool ended = std::any_of(lines.begin(), lines.end(), IsEnd);
    std::vector<std::string> ignored;
    std::set<std::string> others; // there before the run: not its to remove
    // Every line is followed; the first file that stays is reported after them.
    std::string failure;
    auto failed = [&failure](const char* what, const std::string& path) {
        if (failure.empty())
            failure = FileErrorMessage(what, path);
    };
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const auto& fields = *line;
        if (IsEnd(fields))
            continue;
        if (!IsOwnLine(Folder, fields)) {
            std::string text;
            for (const std::string& field : fields)
                text += (text.empty() ? "" : " ") + field;
            ignored.push_back(text);
            continue;
        }
        const std::string& kind = fields[0];
        const std::string& path = fields[1];
        if (kind == "old") {
            others.insert(path);
        } else if (kind == "tmp" || kind == "put") {
            // Temporary files are never wanted, whether the run was kept or not.
            if (!RemoveIfThere(path))
                failed("Cannot delete file", path);
        } else if (kind == "bak" && (ended || fields[2] == Leave)) {
            // A kept run's earlier files are no longer wanted: only its backups go, and with them the
            // folders of the files it removed.
            if (!RemoveIfThere(path))
                failed("Cannot delete file", path);
            else if (ended)
                RemoveEmptiedFolders(Folder, path);
        } else if (ended) {
            continue;
        } else if (kind == "bak") {
            if (FileExists(path) && !Restore(path, fields[2]))
                failed("Cannot restore file", fields[2]);
        } else if (kind == "dir") {
            RemoveEmptyFolder(path);
        } else if (!others.count(path) && path != Leave && !RemoveIfThere(path)) {
            failed("Cannot delete file", path);
        }
    }
    // Followed again by the next run, whatever this one did already.
    if (!failure.empty())
        throw EArchiveError(failure + " The journal of an earlier run, \"" + journal +
                            "\", is kept until then: close the program that holds the file, then try again.");
    // The next run writes a journal of its own, so this one must be gone, not only emptied.
    if (!RemoveFileWhenFree(journal) && FileExists(journal)) {
        const std::string message = FileErrorMessage("Cannot delete file", journal);
        TruncateFile(journal);
        throw EArchiveError(message +
                            " Nothing can be done while the journal of an earlier run is there: close "
                            "the program that holds it, then try again.");
    }
    return ignored;
}
