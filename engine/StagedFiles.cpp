#include "StagedFiles.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NativeFiles.h"
#include "PathChecks.h"

#include <algorithm>
#include <cerrno>

namespace {

// Journal lines, each written before the step it allows to undo:
//   new <TAB> target              a file created under its own name
//   tmp <TAB> staged              a file created under a temporary name
//   bak <TAB> backup <TAB> target an earlier file about to be moved to its backup
//   dir <TAB> folder              a folder about to be made
//   end                           the run was kept: nothing above may be undone any more
std::vector<std::vector<std::string>> ReadJournal(const std::string& Path) {
    std::vector<std::vector<std::string>> Lines;
    UniqueFile File(OpenFile(Path, "rb"));
    if (!File)
        return Lines;
    std::string Text;
    char Block[4096];
    for (std::size_t Got; (Got = std::fread(Block, 1, sizeof Block, File.get())) > 0;)
        Text.append(Block, Got);
    // No string streams: they would bring the C++ library's locales into the setup program.
    for (std::size_t Start = 0; Start < Text.size();) {
        const std::size_t End = std::min(Text.find('\n', Start), Text.size());
        std::vector<std::string> Fields;
        for (std::size_t From = Start; From < End;) {
            const std::size_t Tab = std::min(Text.find('\t', From), End);
            Fields.push_back(Text.substr(From, Tab - From));
            From = Tab + 1;
        }
        Lines.push_back(std::move(Fields));
        Start = End + 1;
    }
    return Lines;
}

bool IsEnd(const std::vector<std::string>& Fields) {
    return Fields.size() == 1 && Fields[0] == "end";
}

// The journal goes; one that cannot go (another program holds it) is emptied, which leaves nothing to
// undo. False when neither works.
bool ClearJournal(const std::string& Path) {
    return RemoveFileWhenFree(Path) || !FileExists(Path) || TruncateFile(Path);
}

std::string FolderOf(const std::string& Path) {
    const auto Last = std::find_if(Path.rbegin(), Path.rend(), IsPathDelimiter);
    return Last == Path.rend() ? std::string() : std::string(Path.begin(), Last.base());
}

} // namespace

TStagedFiles::TStagedFiles(const std::string& Folder, unsigned Writers)
    : JournalPath_(Folder + JournalName), Writers_(std::make_unique<TWriterPool>(Writers)) {}

TStagedFiles::~TStagedFiles() {
    // No writer may still make a file that the rollback would miss.
    Writers_.reset();
    if (!Kept_)
        RollBack();
}

// The file goes on the list before its journal line, so that a journal that cannot be written still
// leaves it to the rollback.
void TStagedFiles::Add(TFile File, const std::string& Line) {
    std::lock_guard Lock(Mutex_);
    Files_.push_back(std::move(File));
    Note(Line);
}

// With the lock held, or with no writer left.
void TStagedFiles::Note(const std::string& Line) {
    if (!Journal_) {
        // An earlier journal is the next run's to read (RecoverFiles), never to be written over.
        Journal_.reset(CreateNewFile(JournalPath_));
        Journaled_ = static_cast<bool>(Journal_);
        if (!Journal_)
            throw EArchiveError(FileErrorMessage("Cannot create file", JournalPath_));
    }
    if (std::fputs((Line + "\n").c_str(), Journal_.get()) < 0 || std::fflush(Journal_.get()) != 0)
        throw EArchiveError(FileErrorMessage("Cannot write file", JournalPath_));
}

// A name of the form ~qvN.<Extension> in the target's folder that nothing has: short, so that it fits
// wherever the target does, and on the target's volume, so that moves never copy.
std::string TStagedFiles::FreeName(const std::string& Target, const char* Extension) {
    const std::string Folder = FolderOf(Target);
    for (;;) {
        unsigned Number;
        {
            std::lock_guard Lock(Mutex_);
            Number = NextName_++;
        }
        std::string Name = Folder + "~qv" + std::to_string(Number) + "." + Extension;
        if (!FileExists(Name))
            return Name;
    }
}

void TStagedFiles::MakeFolders(const std::string& Folder, const std::string& Name) {
    for (const std::string& Path : EntryFolderPaths(Folder, Name)) {
        if (!Folders_.insert(Path).second)
            continue;
        if (IsLink(Path))
            RefuseLink(Folder, Path);
        if (IsFolder(Path))
            continue;
        Add({Path, Path, {}, true, true}, "dir\t" + Path);
        if (!MakeFolder(Path))
            throw EArchiveError(FileErrorMessage("Cannot create folder", Path));
    }
}

// Files are created outside the lock: creating them is the cost that the writers overlap.
UniqueFile TStagedFiles::Create(const std::string& Target) {
    UniqueFile File(CreateNewFile(Target));
    if (File) {
        Add({Target, Target, {}, true}, "new\t" + Target);
    } else if (errno != EEXIST || RefuseFolder(Target)) {
        throw EArchiveError(FileErrorMessage("Cannot create file", Target));
    }
    while (!File) {
        const std::string Staged = FreeName(Target, "tmp");
        File.reset(CreateNewFile(Staged));
        if (File)
            Add({Target, Staged, {}, false}, "tmp\t" + Staged);
        else if (errno != EEXIST)
            throw EArchiveError(FileErrorMessage("Cannot create file", Target));
    }
    // The data comes in large pieces already; stdio buffering would only add a copy.
    std::setvbuf(File.get(), nullptr, _IONBF, 0);
    return File;
}

std::FILE* TStagedFiles::Stage(const std::string& Target) {
    Current_ = Create(Target);
    return Current_.get();
}

void TStagedFiles::Close() {
    if (std::fclose(Current_.release()) != 0)
        throw EArchiveError("Stream write error");
}

void TStagedFiles::StageWhole(const std::string& Target, std::shared_ptr<const unsigned char[]> Data,
                              std::size_t Size) {
    Writers_->Run(Size, [this, Target, Data = std::move(Data), Size] {
        UniqueFile File = Create(Target);
        const bool Written = std::fwrite(Data.get(), 1, Size, File.get()) == Size;
        if (std::fclose(File.release()) != 0 || !Written)
            throw EArchiveError("Stream write error");
    });
}

void TStagedFiles::Remove(const std::string& Target) {
    std::lock_guard Lock(Mutex_);
    Files_.push_back({Target, {}, {}, false, false, true});
}

void TStagedFiles::Finish() {
    Writers_->Wait();
}

std::vector<std::string> TStagedFiles::Targets() const {
    std::vector<std::string> Targets;
    for (const TFile& File : Files_)
        if (!File.Folder && !File.Removed)
            Targets.push_back(File.Target);
    return Targets;
}

std::vector<std::string> TStagedFiles::Replaced() const {
    std::vector<std::string> Targets;
    for (const TFile& File : Files_)
        if (!File.Placed)
            Targets.push_back(File.Target);
    return Targets;
}

void TStagedFiles::Commit() {
    Finish();
    // Every move is named in the journal, and the journal is on the disk, before the first move: a power
    // cut may otherwise keep a move and lose its line.
    std::vector<std::pair<TFile*, std::string>> Moves;
    for (TFile& File : Files_) {
        if (File.Placed)
            continue;
        Moves.emplace_back(&File, FreeName(File.Target, "bak"));
        Note("bak\t" + Moves.back().second + "\t" + File.Target);
    }
    if (!Moves.empty() && !FlushToDisk(Journal_.get()))
        throw EArchiveError(FileErrorMessage("Cannot write file", JournalPath_));
    for (auto& [File, Backup] : Moves) {
        if (MoveToFreeName(File->Target, Backup))
            File->Backup = Backup;
        else if (FileExists(File->Target))
            throw EArchiveError(
                FileErrorMessage(File->Removed ? "Cannot delete file" : "Cannot create file", File->Target));
        if (!File->Removed && !MoveToFreeName(File->Staged, File->Target))
            throw EArchiveError(FileErrorMessage("Cannot create file", File->Target));
        File->Placed = true;
    }
}

void TStagedFiles::Keep() {
    // Once the end is in the journal, no later run undoes this one, whatever is left of the journal. A
    // flush that fails leaves it to the system's cache, as before: the files are all in place already.
    if (Journal_) {
        Note("end");
        FlushToDisk(Journal_.get());
        Journal_.reset();
    }
    Kept_ = true;
    for (const TFile& File : Files_)
        if (!File.Backup.empty())
            RemoveFile(File.Backup);
    if (Journaled_)
        ClearJournal(JournalPath_);
}

void TStagedFiles::RollBack() noexcept {
    Current_.reset();
    bool Restored = true;
    for (auto File = Files_.rbegin(); File != Files_.rend(); ++File) {
        if (File->Folder) {
            RemoveEmptyFolder(File->Target);
            continue;
        }
        if (!File->Backup.empty() && !ReplaceWith(File->Backup, File->Target)) {
            Restored = false;
            continue;
        }
        if (!File->Removed && (!File->Placed || File->Staged == File->Target))
            RemoveFile(File->Staged);
    }
    Journal_.reset();
    // An earlier file that could not be put back stays named there, for the next run.
    if (Restored && Journaled_)
        ClearJournal(JournalPath_);
}

bool HoldsUnfinishedRun(const std::string& Folder) {
    const auto Lines = ReadJournal(Folder + JournalName);
    return !Lines.empty() && std::none_of(Lines.begin(), Lines.end(), IsEnd);
}

std::vector<std::string> RecoverFiles(const std::string& Folder) {
    const std::string Journal = Folder + JournalName;
    const auto Lines = ReadJournal(Journal);
    const bool Ended = std::any_of(Lines.begin(), Lines.end(), IsEnd);
    std::vector<std::string> Ignored;
    for (auto Line = Lines.rbegin(); Line != Lines.rend(); ++Line) {
        const auto& Fields = *Line;
        const std::string Kind = Fields.empty() ? std::string() : Fields[0];
        if (IsEnd(Fields))
            continue;
        // Only what a run in this very folder writes is acted on: anyone who could write the journal
        // could otherwise have files anywhere moved or deleted.
        const bool Own =
            (Fields.size() == 3 && Kind == "bak" && IsRunPath(Folder, Fields[1], "bak") &&
             IsRunPath(Folder, Fields[2])) ||
            (Fields.size() == 2 && Kind == "tmp" && IsRunPath(Folder, Fields[1], "tmp")) ||
            (Fields.size() == 2 && (Kind == "new" || Kind == "dir") && IsRunPath(Folder, Fields[1]));
        if (!Own) {
            std::string Text;
            for (const std::string& Field : Fields)
                Text += (Text.empty() ? "" : " ") + Field;
            Ignored.push_back(Text);
            continue;
        }
        // A kept run's earlier files are no longer wanted: only its backups go.
        if (Ended) {
            if (Kind == "bak")
                RemoveFile(Fields[1]);
        } else if (Kind == "bak") {
            if (FileExists(Fields[1]) && !ReplaceWith(Fields[1], Fields[2]))
                throw EArchiveError(FileErrorMessage("Cannot restore file", Fields[2]));
        } else if (Kind == "dir") {
            RemoveEmptyFolder(Fields[1]);
        } else {
            RemoveFile(Fields[1]);
        }
    }
    // The next run writes a journal of its own, so this one must be gone, not only emptied.
    if (!RemoveFileWhenFree(Journal) && FileExists(Journal)) {
        const std::string Message = FileErrorMessage("Cannot delete file", Journal);
        TruncateFile(Journal);
        throw EArchiveError(Message +
                            " Setup cannot go on while the journal of an earlier run is there: close "
                            "the program that holds it, then try again.");
    }
    return Ignored;
}
