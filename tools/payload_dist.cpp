/*
 * Makes a distribution, and on request a winget package, in two phases: the arguments and folders
 * are checked first, then the files are made in a work folder and moved out together at the end.
 * Dist leads through both; its list of Delivery values serves the check of the output folders as
 * well as the final move. The order of the making is fixed: the name list is read from the
 * finished Setup.dat, the uninstaller's archive needs that list, the digests need the other three
 * files, and setup.exe is signed after they are filled in. An exception unwinds through
 * WorkFolder, which removes unfinished files.
 */
#include "payload_dist.h"

#include "ArchiveError.h"
#include "FileError.h"
#include "InstallLayout.h"
#include "NativeFiles.h"
#include "Product.h"
#include "code_signing.h"
#include "payload_files.h"
#include "payload_writer.h"
#include "program_folder.h"
#include "setup_digests.h"
#include "usage_error.h"
#include "winget_package.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// These names are checked for in the output folder, handed to the winget package and moved at the
// end, so Dist must have made each of them in the work folder before Deliver runs.
const std::vector<std::string> DistributionFiles = {Layout::SetupArchive, Layout::UninstallerArchive,
                                                    Layout::SetupProgram, Layout::License};
constexpr int Level = PayloadWriter::MaxLevel;

// An empty optional means that the option was not given: Programs then falls back to the folder of
// the running program, and without Signing or Winget that step is left out.
struct DistArguments {
    std::string Product;
    std::string License;
    std::string Out;
    std::optional<std::string> Programs;
    std::optional<SigningOptions> Signing;
    std::optional<WingetOptions> Winget;
};

DistArguments Parse(const std::vector<std::string>& Arguments) {
    DistArguments Parsed;
    std::optional<std::string> Certificate, PasswordFile, Timestamp, WingetId, WingetUrl, WingetVersion;
    // Each option points to the variable that takes its value, so one branch of the loop serves
    // them all. A repeated option overwrites the earlier value.
    const std::map<std::string, std::optional<std::string>*> Options{
        {"--programs", &Parsed.Programs},    {"--sign", &Certificate}, {"--password-file", &PasswordFile},
        {"--timestamp", &Timestamp},         {"--winget", &WingetId},  {"--winget-url", &WingetUrl},
        {"--winget-version", &WingetVersion}};
    std::vector<std::string> Operands;
    bool OptionsEnded = false;
    for (std::size_t I = 0; I < Arguments.size(); ++I) {
        const std::string& Argument = Arguments[I];
        // After "--" a leading "-" has no meaning: "-- -app LICENSE out" gives the product folder
        // "-app".
        if (OptionsEnded || Argument.size() < 2 || Argument[0] != '-') {
            Operands.push_back(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (const auto Option = Options.find(Argument); Option == Options.end()) {
            throw UsageError{"unknown option \"" + Argument + "\""};
        } else if (I + 1 == Arguments.size()) {
            throw UsageError{Argument + " needs a value"};
        } else {
            *Option->second = Arguments[++I];
        }
    }
    if (Operands.size() != 3)
        throw UsageError{"dist needs a product folder, a license file and an output folder"};
    Parsed.Product = Operands[0];
    Parsed.License = Operands[1];
    Parsed.Out = Operands[2];
    // Options may come in any order, so which of them belong together can be judged only after the
    // loop.
    if (!Certificate && (PasswordFile || Timestamp))
        throw UsageError{"--password-file and --timestamp go with --sign"};
    if (Timestamp && !Timestamp->starts_with("http://") && !Timestamp->starts_with("https://"))
        throw UsageError{"the timestamp server's address must start with http:// or https://, not \"" +
                         *Timestamp + "\""};
    if (Certificate)
        Parsed.Signing = SigningOptions{*Certificate, PasswordFile, Timestamp.value_or("")};
    if (!WingetId && (WingetUrl || WingetVersion))
        throw UsageError{"--winget-url and --winget-version go with --winget"};
    if (WingetId) {
        Parsed.Winget = WingetOptions{*WingetId, WingetUrl, WingetVersion};
        CheckWingetOptions(*Parsed.Winget);
    }
    return Parsed;
}

// Names are compared as Windows compares them: setup finds "quorvel.exe" as Quorvel.exe. They are ASCII.
bool SameName(std::string_view A, std::string_view B) {
    // With both ends given, std::equal is false for different lengths, so "quorvel.ex" does not
    // match. The casts are needed because tolower is undefined for negative char values.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
    });
}

// Entry names are relative to the product folder, so a bare name matches only at its top:
// "bin\Quorvel.exe" does not count as Quorvel.exe.
bool Holds(const std::vector<PayloadFile>& Files, std::string_view Name) {
    return std::any_of(Files.begin(), Files.end(),
                       [&](const PayloadFile& File) { return SameName(File.Name, Name); });
}

void CheckProduct(const std::string& Folder, const std::vector<PayloadFile>& Files) {
    const std::string MainProgram = std::string(Product::Name) + ".exe";
    if (!Holds(Files, MainProgram))
        throw EArchiveError("The product folder \"" + Folder + "\" holds no " + MainProgram +
                            ", the product's main program that setup's shortcuts start; it must lie at the "
                            "top of the folder");
    // Setup writes these beside the product's files.
    for (const char* Own : {Layout::Uninstaller, Layout::FileList, Layout::SetupLog})
        if (Holds(Files, Own))
            throw EArchiveError(
                "The product folder \"" + Folder + "\" holds " + Own +
                " at its top, where setup writes its own file of that name; please rename it");
}

// Compares whole components, not text: /v/app/out and /v/app itself are inside /v/app, but
// /v/app-out is not, since "app-out" differs from "app". Links and ".." would mislead it, so the
// caller passes canonical paths.
bool IsInside(const fs::path& Path, const fs::path& Folder) {
    return std::mismatch(Folder.begin(), Folder.end(), Path.begin(), Path.end()).first == Folder.end();
}

void RequireFile(const fs::path& Path, const std::string& What, const std::string& Hint) {
    if (!fs::is_regular_file(Path))
        throw EArchiveError(What + " \"" + TextOf(Path) + "\" is missing" + Hint);
}

// The output folder as an absolute path without a final separator, so that its parent is the folder that
// holds it.
fs::path OutputFolder(const std::string& Text) {
    fs::path Path = fs::absolute(PathOf(Text)).lexically_normal();
    // "/v/out/" ends in an empty component, and its parent_path is "/v/out". Without this step the
    // work folder would be placed inside the output folder, under a name without "out".
    if (!Path.has_filename())
        Path = Path.parent_path();
    return Path;
}

// A folder that dist fills with Names, made when missing.
struct Delivery {
    std::string Text; // as the user named it
    fs::path Folder;
    // Each name is relative to the work folder and to Folder alike: Deliver moves the one to the
    // other.
    std::vector<std::string> Names;
    const char* What; // what the files make up
};

// A vendor's earlier distribution is never overwritten, not even in part.
void CheckOutputFolder(const Delivery& Into) {
    if (!fs::exists(Into.Folder)) {
        // Only the last level may be missing, because Deliver creates a single folder and not its
        // parents.
        if (!fs::is_directory(Into.Folder.parent_path()))
            throw EArchiveError("Cannot create the folder \"" + Into.Text + "\": the folder \"" +
                                TextOf(Into.Folder.parent_path()) + "\" that is to hold it does not exist");
        return;
    }
    if (!fs::is_directory(Into.Folder))
        throw EArchiveError("The output folder \"" + Into.Text + "\" is not a folder");
    // Files with other names do not matter; an existing folder is refused only for a name that
    // this run would write.
    for (const std::string& Name : Into.Names)
        if (FileExists(TextOf(Into.Folder / PathOf(Name))))
            throw EArchiveError("The folder \"" + Into.Text + "\" already holds " + Into.What + " (" + Name +
                                "); payload dist never overwrites one: name a new folder or remove that one");
}

// A fresh folder beside the output folder, on the same file system so that the finished files are moved
// there, never copied; it goes with whatever it still holds.
class WorkFolder {
  public:
    // For /v/out this tries /v/.out.partial-0, then /v/.out.partial-1 and so on. create_directory
    // returns false without an error when the folder exists, perhaps from a run that was killed or
    // is still going, and the next number is tried. A real error throws, for otherwise the loop
    // would not end.
    explicit WorkFolder(const fs::path& Out) {
        for (int Attempt = 0;; ++Attempt) {
            Path_ = Out.parent_path() /
                    PathOf("." + TextOf(Out.filename()) + ".partial-" + std::to_string(Attempt));
            std::error_code Error;
            if (fs::create_directory(Path_, Error))
                return;
            if (Error)
                throw EArchiveError("Cannot create the folder \"" + TextOf(Path_) + "\": " + Error.message());
        }
    }
    ~WorkFolder() {
        // Errors are dropped because the destructor also runs while an exception unwinds, where a
        // second one would end the program.
        std::error_code Ignored;
        fs::remove_all(Path_, Ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    std::string operator/(const std::string& Name) const { return TextOf(Path_ / PathOf(Name)); }
    const fs::path& Path() const { return Path_; }

  private:
    fs::path Path_;
};

void CopyFile(const fs::path& Source, const std::string& Target) {
    std::error_code Error;
    // Without copy options an existing target is an error and is not replaced.
    if (!fs::copy_file(Source, PathOf(Target), Error))
        throw EArchiveError("Cannot copy \"" + TextOf(Source) + "\" to \"" + Target +
                            "\": " + Error.message());
}

// A move that fails takes back the moves before it and the folders made for them.
void Deliver(const WorkFolder& Work, const std::vector<Delivery>& Deliveries) {
    // Only what this call moved or made is recorded, so that undoing it leaves earlier files and
    // folders alone.
    std::vector<std::string> Moved;
    std::vector<fs::path> Made;
    try {
        for (const Delivery& Into : Deliveries) {
            std::error_code Error;
            // True means the folder was made just now; false without an error means it was there
            // before, and it must then survive a failure.
            if (fs::create_directory(Into.Folder, Error))
                Made.push_back(Into.Folder);
            else if (Error)
                throw EArchiveError("Cannot create the folder \"" + TextOf(Into.Folder) +
                                    "\": " + Error.message());
            for (const std::string& Name : Into.Names) {
                const std::string Target = TextOf(Into.Folder / PathOf(Name));
                if (!MoveToFreeName(Work / Name, Target))
                    ThrowFileError("Cannot create file", Target);
                Moved.push_back(Target);
            }
        }
    } catch (...) {
        for (const std::string& Target : Moved)
            RemoveFile(Target);
        std::error_code Ignored;
        // fs::remove deletes a folder only when it is empty, so the moved files have to go first,
        // and a folder that holds anything else stays.
        for (const fs::path& Folder : Made)
            fs::remove(Folder, Ignored);
        throw;
    }
}

} // namespace

void Dist(const std::vector<std::string>& Arguments) {
    const DistArguments Parsed = Parse(Arguments);

    const fs::path ProductFolder = PathOf(Parsed.Product);
    if (!fs::is_directory(ProductFolder))
        throw EArchiveError("The product folder \"" + Parsed.Product + "\" " +
                            (fs::exists(ProductFolder) ? "is not a folder" : "does not exist"));
    const std::vector<PayloadFile> Files = CollectFiles(ProductFolder, {"."});
    CheckFiles(Files);
    CheckProduct(Parsed.Product, Files);

    const fs::path Programs = Parsed.Programs ? PathOf(*Parsed.Programs) : RunningProgramFolder();
    const fs::path Setup = Programs / Layout::SetupProgram, Uninstaller = Programs / Layout::Uninstaller;
    const std::string ProgramsHint =
        "; --programs names the folder that holds setup.exe and Uninstaller.exe, "
        "by default the folder of the payload program itself";
    RequireFile(Setup, "The program", ProgramsHint);
    RequireFile(Uninstaller, "The program", ProgramsHint);
    const fs::path License = PathOf(Parsed.License);
    RequireFile(License, "The license text", "");

    const fs::path Out = OutputFolder(Parsed.Out);
    std::vector<Delivery> Deliveries = {{Parsed.Out, Out, DistributionFiles, "a distribution"}};
    // The package describes the setup.exe it packs: its version and its processor.
    std::optional<PeFacts> Facts;
    if (Parsed.Winget) {
        // Read before the output folders are checked, because the names of the package's files
        // depend on these facts.
        Facts = WingetFacts(*Parsed.Winget, TextOf(Setup));
        const fs::path Package = WingetFolder(Out);
        Deliveries.push_back(
            {TextOf(Package), Package, WingetFiles(Parsed.Winget->Id, *Facts), "a winget package"});
    }
    for (const Delivery& Into : Deliveries) {
        CheckOutputFolder(Into);
        // The next run would pack this distribution into the product.
        if (IsInside(fs::weakly_canonical(Into.Folder), fs::weakly_canonical(ProductFolder)))
            throw EArchiveError("The output folder \"" + Into.Text + "\" lies inside the product folder \"" +
                                Parsed.Product +
                                "\", every file of which goes into Setup.dat; please choose one outside it");
    }
    // Made before the long work of compression, so that a missing password stops the run early.
    // Without --sign the function is empty, which the tests of Sign below rely on.
    const ProgramSigner Sign = Parsed.Signing ? MakeSigner(*Parsed.Signing) : nullptr;

    const WorkFolder Work(Out);
    WriteArchive(Work / Layout::SetupArchive, Files, Level);
    // The list is taken from the archive just written, not from Files, so it names what was really
    // packed.
    WriteNameList(Work / Layout::SetupArchive, Work / Layout::FileList);
    // The uninstaller is signed before it is packed: Windows checks the copy that setup extracts.
    fs::path PackedUninstaller = Uninstaller;
    if (Sign) {
        Sign(TextOf(Uninstaller), Work / Layout::Uninstaller);
        PackedUninstaller = PathOf(Work / Layout::Uninstaller);
    }
    WriteArchive(
        Work / Layout::UninstallerArchive,
        {{Layout::Uninstaller, PackedUninstaller}, {Layout::FileList, PathOf(Work / Layout::FileList)}},
        Level);
    CopyFile(License, Work / Layout::License);
    // setup.exe vouches for the other three files; the signature then covers their digests too.
    const std::string Unsigned = Work / (Sign ? "setup.unsigned.exe" : Layout::SetupProgram);
    CopyFile(Setup, Unsigned);
    // The other three files must be final by now: a later change to one would no longer match what
    // setup.exe records.
    FillSetupDigests(Unsigned, TextOf(Work.Path()));
    if (Sign)
        Sign(Unsigned, Work / Layout::SetupProgram);
    // The package comes after signing, so that it holds the finished files, and is made in the
    // work folder, so that Deliver moves it or takes it back together with the distribution.
    if (Parsed.Winget)
        WriteWingetPackage(*Parsed.Winget, *Facts, Work.Path(), DistributionFiles, License);
    Deliver(Work, Deliveries);
}
