#include "StagedFiles.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NameText.h"
#include "NativeFiles.h"
#include "PathChecks.h"
#include "RunSteps.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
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

// Puts the backup back in the target's place. A backup that is a second name of the target itself (the
// run was cut short before the new file replaced it) is then only a name too many: renaming one name of
// a file onto another does nothing.
bool Restore(const std::string& Backup, const std::string& Target) {
    if (!ReplaceWith(Backup, Target))
        return false;
    return !FileExists(Backup) || RemoveFile(Backup);
}

std::string FolderOf(const std::string& Path) {
    const auto Last = std::find_if(Path.rbegin(), Path.rend(), IsPathDelimiter);
    return Last == Path.rend() ? std::string() : std::string(Path.begin(), Last.base());
}

// The folders below Folder that hold Path, deepest first, as long as each is empty: the file that a kept
// run removed may have been the last of them.
void RemoveEmptiedFolders(const std::string& Folder, const std::string& Path) {
    for (std::string Current = FolderOf(Path); Current.size() > Folder.size() && Current.starts_with(Folder);
         Current = FolderOf(Current)) {
        Current.pop_back();
        if (!RemoveEmptyFolder(Current))
            return;
    }
}

} // namespace

TStagedFiles::TStagedFiles(const std::string& Folder, unsigned Writers)
    : Folder_(Folder), JournalPath_(Folder + JournalName), Writers_(std::make_unique<TWriterPool>(Writers)) {}

TStagedFiles::~TStagedFiles() {
    // No writer may still make a file that the rollback would miss.
    Writers_.reset();
    if (!Kept_)
        RollBack();
}

void TStagedFiles::Journal(const std::string& Line) {
    std::lock_guard Lock(Mutex_);
    Note(Line);
}

void TStagedFiles::Track(TFile File) {
    std::lock_guard Lock(Mutex_);
    Files_.push_back(std::move(File));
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
    ReachedStep(std::string_view(Line).substr(0, Line.find('\t')));
}

// The number of a name of the run's own form, ~qvN.<anything>; none for any other name.
std::optional<unsigned> ScratchNumber(const std::string& Name) {
    if (Name.compare(0, 3, "~qv") != 0)
        return std::nullopt;
    const std::size_t Dot = Name.find('.', 3);
    if (Dot == 3 || Dot == std::string::npos || Dot > 12 ||
        !std::all_of(Name.begin() + 3, Name.begin() + static_cast<std::ptrdiff_t>(Dot),
                     [](char C) { return C >= '0' && C <= '9'; }))
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(Name.substr(3, Dot - 3)));
}

// With the lock held. A folder is read once, when the run first uses it: asking for each name instead
// would cost, under Wine, a read of the whole folder for every name that is not there.
TStagedFiles::TListing& TStagedFiles::Listing(const std::string& Folder) {
    auto [Found, Added] = Listings_.try_emplace(Folder);
    if (!Added)
        return Found->second;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(PathOf(Folder), Error)) {
        const std::string Name = TextOf(Entry.path().filename());
        std::error_code Ignored;
        Found->second[FoldedCase(Name)] = Entry.is_directory(Ignored);
        if (const std::optional<unsigned> Number = ScratchNumber(Name))
            NextName_ = std::max(NextName_, *Number + 1);
    }
    return Found->second;
}

std::optional<bool> TStagedFiles::WasThere(const std::string& Target) {
    std::lock_guard Lock(Mutex_);
    const std::string Folder = FolderOf(Target);
    const TListing& Names = Listing(Folder);
    const auto Found = Names.find(FoldedCase(Target.substr(Folder.size())));
    return Found == Names.end() ? std::nullopt : std::optional<bool>(Found->second);
}

void TStagedFiles::CheckTarget(const std::string& Target) {
    if (WasThere(Target).value_or(false) && RefuseFolder(Target))
        throw EArchiveError(FileErrorMessage("Cannot create file", Target));
}

// The run's next name of the form ~qvN.<Extension> in the target's folder: short, so that it fits
// wherever the target does, and on the target's volume, so that moves never copy. It is above every such
// name that the folder held when the run first used it.
std::string TStagedFiles::NextName(const std::string& Target, const char* Extension) {
    const std::string Folder = FolderOf(Target);
    unsigned Number;
    {
        std::lock_guard Lock(Mutex_);
        Listing(Folder);
        Number = NextName_++;
    }
    return Folder + "~qv" + std::to_string(Number) + "." + Extension;
}

// A file under the run's next free temporary name in the target's folder, named in the journal before it
// is made. A name that turns out taken is left to recovery like the run's own: only runs make ~qv names.
UniqueFile TStagedFiles::CreateScratch(const std::string& Target, std::string& Staged) {
    for (;;) {
        Staged = NextName(Target, "tmp");
        Journal("tmp\t" + Staged);
        UniqueFile File(CreateNewFile(Staged));
        if (File)
            return File;
        if (errno != EEXIST)
            throw EArchiveError(FileErrorMessage("Cannot create file", Target));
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
        Track({Path, Path, {}, true, true});
        Journal("dir\t" + Path);
        if (!MakeFolder(Path))
            throw EArchiveError(FileErrorMessage("Cannot create folder", Path));
        std::lock_guard Lock(Mutex_);
        Listings_.try_emplace(Path + PathDelimiter); // empty: the run made it
        const std::string Parent = FolderOf(Path);
        Listing(Parent)[FoldedCase(Path.substr(Parent.size()))] = true;
    }
}

// Files are created outside the lock: creating them is the cost that the writers overlap. Each is named
// in the journal before it is made, so that a run cut short in between leaves nothing unnamed.
UniqueFile TStagedFiles::Create(const std::string& Target) {
    UniqueFile File;
    if (WasThere(Target)) {
        if (RefuseFolder(Target))
            throw EArchiveError(FileErrorMessage("Cannot create file", Target));
    } else {
        Journal("new\t" + Target);
        File.reset(CreateNewFile(Target));
        if (File)
            Track({Target, Target, {}, true});
        else if (errno != EEXIST || RefuseFolder(Target))
            throw EArchiveError(FileErrorMessage("Cannot create file", Target));
        else
            Journal("old\t" + Target); // made by another program since the look: never the run's to remove
    }
    if (!File) {
        std::string Staged;
        File = CreateScratch(Target, Staged);
        Track({Target, Staged, {}, false});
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
    Track({Target, {}, {}, false, false, true});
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
        // Above every ~qv name the folder held, so free: recovery puts whatever has it back in the target's
        // place.
        Moves.emplace_back(&File, NextName(File.Target, "bak"));
        const std::string& Backup = Moves.back().second;
        Note("bak\t" + Backup + "\t" + File.Target);
    }
    if (!Moves.empty() && !FlushToDisk(Journal_.get()))
        throw EArchiveError(FileErrorMessage("Cannot write file", JournalPath_));
    for (auto& [File, Backup] : Moves) {
        // The earlier file keeps a second name as its backup and the new one replaces it in one step, so
        // that the target's name always holds the one or the other. Where the volume has no such links,
        // or the file goes, it is moved away first.
        if (!File->Removed && LinkAs(File->Target, Backup)) {
            File->Backup = Backup;
            if (!ReplaceWith(File->Staged, File->Target))
                throw EArchiveError(FileErrorMessage("Cannot create file", File->Target));
        } else {
            if (MoveToFreeName(File->Target, Backup))
                File->Backup = Backup;
            else if (FileExists(File->Target))
                throw EArchiveError(FileErrorMessage(
                    File->Removed ? "Cannot delete file" : "Cannot create file", File->Target));
            if (!File->Removed && !MoveToFreeName(File->Staged, File->Target))
                throw EArchiveError(FileErrorMessage("Cannot create file", File->Target));
        }
        File->Placed = true;
        ReachedStep("moved");
    }
}

void TStagedFiles::Rewrite(const std::string& Target, const std::string& Bytes) {
    std::string Staged;
    UniqueFile File = CreateScratch(Target, Staged);
    Track({Target, Staged, {}, false});
    TFile& Entry = Files_.back(); // no writer is left to grow the list
    const bool Written =
        std::fwrite(Bytes.data(), 1, Bytes.size(), File.get()) == Bytes.size() && FlushToDisk(File.get());
    if (std::fclose(File.release()) != 0 || !Written)
        throw EArchiveError(FileErrorMessage("Cannot write file", Target));
    Journal("put\t" + Staged + "\t" + Target);
    if (!ReplaceWith(Staged, Target))
        throw EArchiveError(FileErrorMessage("Cannot create file", Target));
    Entry.Placed = true;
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
    for (const TFile& File : Files_) {
        if (File.Backup.empty() || !RemoveFile(File.Backup))
            continue;
        ReachedStep("cleaned");
        if (File.Removed)
            RemoveEmptiedFolders(Folder_, File.Target);
    }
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
        if (!File->Backup.empty() && !Restore(File->Backup, File->Target)) {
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

bool HoldsRunJournal(const std::string& Folder) {
    return !ReadJournal(Folder + JournalName).empty();
}

namespace {

// Only what a run in this very folder writes is acted on: anyone who could write the journal could
// otherwise have files anywhere moved or deleted.
bool IsOwnLine(const std::string& Folder, const std::vector<std::string>& Fields) {
    const std::string Kind = Fields.empty() ? std::string() : Fields[0];
    if (Fields.size() == 3)
        return (Kind == "bak" && IsRunPath(Folder, Fields[1], "bak") && IsRunPath(Folder, Fields[2])) ||
               (Kind == "put" && IsRunPath(Folder, Fields[1], "tmp") && IsRunPath(Folder, Fields[2]));
    if (Fields.size() != 2)
        return false;
    if (Kind == "tmp")
        return IsRunPath(Folder, Fields[1], "tmp");
    return (Kind == "new" || Kind == "old" || Kind == "dir") && IsRunPath(Folder, Fields[1]);
}

// False when the file is still there.
bool RemoveIfThere(const std::string& Path) {
    return RemoveFileWhenFree(Path) || !FileExists(Path);
}

} // namespace

std::vector<std::string> RecoverFiles(const std::string& Folder, const std::string& Leave) {
    const std::string Journal = Folder + JournalName;
    const auto Lines = ReadJournal(Journal);
    const bool Ended = std::any_of(Lines.begin(), Lines.end(), IsEnd);
    std::vector<std::string> Ignored;
    std::set<std::string> Others; // there before the run: not its to remove
    // Every line is followed; the first file that stays is reported after them.
    std::string Failure;
    auto Failed = [&Failure](const char* What, const std::string& Path) {
        if (Failure.empty())
            Failure = FileErrorMessage(What, Path);
    };
    for (auto Line = Lines.rbegin(); Line != Lines.rend(); ++Line) {
        const auto& Fields = *Line;
        if (IsEnd(Fields))
            continue;
        if (!IsOwnLine(Folder, Fields)) {
            std::string Text;
            for (const std::string& Field : Fields)
                Text += (Text.empty() ? "" : " ") + Field;
            Ignored.push_back(Text);
            continue;
        }
        const std::string& Kind = Fields[0];
        const std::string& Path = Fields[1];
        if (Kind == "old") {
            Others.insert(Path);
        } else if (Kind == "tmp" || Kind == "put") {
            // Temporary files are never wanted, whether the run was kept or not.
            if (!RemoveIfThere(Path))
                Failed("Cannot delete file", Path);
        } else if (Kind == "bak" && (Ended || Fields[2] == Leave)) {
            // A kept run's earlier files are no longer wanted: only its backups go, and with them the
            // folders of the files it removed.
            if (!RemoveIfThere(Path))
                Failed("Cannot delete file", Path);
            else if (Ended)
                RemoveEmptiedFolders(Folder, Path);
        } else if (Ended) {
            continue;
        } else if (Kind == "bak") {
            if (FileExists(Path) && !Restore(Path, Fields[2]))
                Failed("Cannot restore file", Fields[2]);
        } else if (Kind == "dir") {
            RemoveEmptyFolder(Path);
        } else if (!Others.count(Path) && Path != Leave && !RemoveIfThere(Path)) {
            Failed("Cannot delete file", Path);
        }
    }
    // Followed again by the next run, whatever this one did already.
    if (!Failure.empty())
        throw EArchiveError(Failure + " The journal of an earlier run, \"" + Journal +
                            "\", is kept until then: close the program that holds the file, then try again.");
    // The next run writes a journal of its own, so this one must be gone, not only emptied.
    if (!RemoveFileWhenFree(Journal) && FileExists(Journal)) {
        const std::string Message = FileErrorMessage("Cannot delete file", Journal);
        TruncateFile(Journal);
        throw EArchiveError(Message +
                            " Nothing can be done while the journal of an earlier run is there: close "
                            "the program that holds it, then try again.");
    }
    return Ignored;
}
