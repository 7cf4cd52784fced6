/*
 * Checks how a command line becomes a command for setup or for the uninstaller. SplitArguments
 * cuts the raw text into a list without the program's name, ParseSetupCommand or
 * ParseUninstallCommand turns such a list into a struct, and ChosenTasks lays a setup command's
 * tasks over earlier ones. A bad switch does not end the parsing: it is described in the struct's
 * Problem, while a switch that is taken without effect leaves a line in Notes. All tests but the
 * last call these functions directly; the last starts both programs and looks at the exit code.
 */
#include "CommandLine.h"
#include "ExitCodes.h"
#include "ProcessArguments.h"
#include "TestSupport.h"
#include "Text.h"
#include "UninstallCommand.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

} // namespace

// The lines that deployment tools write, split as installers of this kind split them.
TEST(CommandLineTest, QuotedValuesEndAtAQuoteBeforeABlank) {
    const std::pair<std::wstring, Arguments> cases[] = {
        {LR"("C:\Kit\setup.exe" /DIR="C:\Apps\Q\" /LOG="C:\Logs\q.log")",
         {R"(/DIR=C:\Apps\Q\)", R"(/LOG=C:\Logs\q.log)"}},
        {LR"(setup.exe  /GROUP="Corp Apps"	/TASKS="")", {"/GROUP=Corp Apps", "/TASKS="}},
        {LR"("C:\Program Files\k\setup.exe")", {}},
        {LR"(setup "/DIR=C:\Program Files\Q" /SP-)", {R"(/DIR=C:\Program Files\Q)", "/SP-"}},
        // A quote inside a quoted part that no blank follows is kept.
        {LR"(setup /DIR="C:\a"b c" /X)", {R"(/DIR=C:\a"b c)", "/X"}},
        {LR"(setup /DIR="C:\open)", {R"(/DIR=C:\open)"}},
    };
    // The message narrows the line character by character, which is enough because these lines are
    // plain ASCII.
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(SplitArguments(line), expected) << std::string(line.begin(), line.end());
}

// The uninstaller hands paths to its copy so: each comes back as it was.
TEST(CommandLineTest, QuotedArgumentsComeBackUnchanged) {
    const Arguments paths = {"C:\\Program Files\\Braxhollow\\Quorvel\\", "C:\\", "",
                             "D:\\Программы\\機能\\q.log", "\\\\server\\share\\a b\\\\"};
    // The program's path has to come first, since SplitArguments drops the first part; the
    // expected list therefore begins with /finish.
    std::string line = "\"C:\\Temp\\Uninstaller.exe\" /finish";
    for (const std::string& path : paths)
        line += " " + QuotedArgument(path);
    Arguments expected = {"/finish"};
    expected.insert(expected.end(), paths.begin(), paths.end());
    // The line is built as narrow text and widened only here, so the Cyrillic and Japanese names
    // also test the way through Wide and back.
    EXPECT_EQ(SplitArguments(Wide(line)), expected);
}

TEST(CommandLineTest, SwitchesIgnoreCaseAndTakeEitherPrefix) {
    // The list stands for arguments already split, so no quotes appear. The blanks round the names
    // in /TASKS must be trimmed, or " DesktopIcon " would count as an unknown task.
    const TSetupCommand command =
        ParseSetupCommand({"-verysilent", "/SuppressMsgBoxes", "/dir=C:\\Deploy\\Quorvel\\", "-Group=Tools",
                           "/TASKS= DesktopIcon , startpage", "/CurrentUser", "/log=C:\\setup.log"});
    EXPECT_EQ(command.Problem, "");
    EXPECT_EQ(command.Windows, TSetupWindows::None);
    EXPECT_TRUE(command.SuppressMessageBoxes);
    EXPECT_EQ(command.ProgramFolder, "C:\\Deploy\\Quorvel\\");
    EXPECT_EQ(command.StartMenuFolder, "Tools");
    // An assertion that stops the test, because the next lines dereference Tasks.
    ASSERT_TRUE(command.Tasks);
    EXPECT_TRUE(command.Tasks->DesktopIcon);
    EXPECT_FALSE(command.Tasks->Association);
    EXPECT_TRUE(command.Tasks->StartPage);
    EXPECT_EQ(command.Scope, TInstallScope::CurrentUser);
    EXPECT_EQ(command.LogFile, "C:\\setup.log");
}

TEST(CommandLineTest, WithoutSwitchesEveryValueKeepsTheWizardsDefault) {
    const TSetupCommand command = ParseSetupCommand({});
    EXPECT_EQ(command.Windows, TSetupWindows::Wizard);
    // These values are tested for being set at all, not for their content: an unset one leaves the
    // choice to the wizard.
    EXPECT_FALSE(command.ProgramFolder || command.StartMenuFolder || command.Tasks || command.Scope ||
                 command.LogFile || command.TemporaryLog || command.NoIcons);
    EXPECT_TRUE(command.MergeTasks.empty() && command.Notes.empty());
    // An empty task list means no optional task at all.
    const TSetupCommand none = ParseSetupCommand({"/SILENT", "/TASKS="});
    EXPECT_EQ(none.Windows, TSetupWindows::Progress);
    ASSERT_TRUE(none.Tasks);
    EXPECT_FALSE(none.Tasks->DesktopIcon || none.Tasks->Association || none.Tasks->StartPage);
}

// /TASKS replaces the tasks it starts from, /MERGETASKS changes them; "!" leaves a task out.
TEST(CommandLineTest, TasksAreReplacedOrMergedOverTheEarlierOnes) {
    // The members are in the order desktop icon, association, start page, here and in the expected
    // values.
    const TSetupTasks earlier{true, true, false};
    // Merging comes after replacing, whatever the order of the switches. In the fifth case
    // /TASKS=association first gives {false, true, false}, then /MERGETASKS=desktopicon, though
    // written earlier, adds the icon: {true, true, false}. With no switch the earlier tasks stay
    // as they are.
    const std::pair<Arguments, TSetupTasks> cases[] = {
        {{}, {true, true, false}},
        {{"/TASKS=startpage,!desktopicon"}, {false, false, true}},
        {{"/MERGETASKS=!desktopicon"}, {false, true, false}},
        {{"/MERGETASKS=startpage, !association"}, {true, false, true}},
        {{"/MERGETASKS=desktopicon", "/TASKS=association"}, {true, true, false}},
        {{"/TASKS=!desktopicon"}, {false, false, false}},
    };
    for (const auto& [arguments, expected] : cases) {
        const TSetupCommand command = ParseSetupCommand(arguments);
        // The first case has no arguments, so arguments[0] may be read only after the check for an
        // empty list.
        ASSERT_EQ(command.Problem, "") << (arguments.empty() ? "" : arguments[0]);
        const TSetupTasks tasks = ChosenTasks(command, earlier);
        EXPECT_EQ(tasks.DesktopIcon, expected.DesktopIcon) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(tasks.Association, expected.Association) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(tasks.StartPage, expected.StartPage) << (arguments.empty() ? "" : arguments[0]);
    }
}

// What winget, Intune, Configuration Manager and PSADT pass: taken, each noted for the log.
TEST(CommandLineTest, TheDeploymentToolsSwitchesAreTakenAndNoted) {
    // /LOG without a value asks for a temporary log and leaves LogFile unset; "/LOG=" with nothing
    // after it is an error instead.
    const TSetupCommand command =
        ParseSetupCommand({"/SP-", "/SILENT", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                           "/RESTARTEXITCODE=3010", "/NOCANCEL", "/LANG=de", "/NOICONS", "/CLOSEAPPLICATIONS",
                           "/RESTARTAPPLICATIONS", "/ALLOWDOWNGRADE", "/LOG"});
    EXPECT_EQ(command.Problem, "");
    EXPECT_EQ(command.Windows, TSetupWindows::None);
    EXPECT_TRUE(command.NoIcons && command.RestartApplications && command.AllowDowngrade &&
                command.TemporaryLog);
    EXPECT_FALSE(command.LogFile);
    EXPECT_EQ(command.CloseApplications, TCloseApplications::Close);
    std::string notes;
    // The notes are joined so that each text is found wherever it stands, without fixing their
    // order or number.
    for (const std::string& note : command.Notes)
        notes += note + "\n";
    for (const char* noted :
         {"/SP-: setup asks no question", "/NORESTART: setup never restarts",
          "/RESTARTEXITCODE=3010: setup never needs a restart", "/NOCANCEL: nothing to turn off",
          "de is ignored", "/SILENT is given too; very silent wins"})
        EXPECT_NE(notes.find(noted), std::string::npos) << noted << " in\n" << notes;
    EXPECT_EQ(ParseSetupCommand({"/FORCECLOSEAPPLICATIONS"}).CloseApplications, TCloseApplications::Force);
    EXPECT_EQ(ParseSetupCommand({"/NOCLOSEAPPLICATIONS"}).CloseApplications, TCloseApplications::DontClose);
}

// The first problem is named; the switches after it are still read, so that a silent run asks nothing.
TEST(CommandLineTest, BadSwitchesAndValuesAreNamed) {
    // The expected texts are searched for within Problem, so a case may give just a part. "/group=
    // " shows that a blank value counts as none and that the switch is named as it was typed.
    const std::pair<Arguments, std::string> cases[] = {
        {{"/FROBNICATE"}, "Unknown switch \"/FROBNICATE\"."},
        {{"C:\\Folder"}, "Unknown argument \"C:\\Folder\"."},
        {{"/DIR"}, "The switch /DIR needs a value, as in /DIR=\"...\"."},
        {{"/group= "}, "The switch /group needs a value"},
        {{"/LOG="}, "The switch /LOG needs a value"},
        {{"/SILENT=yes"}, "The switch /SILENT takes no value."},
        {{"/NORESTART=1"}, "The switch /NORESTART takes no value."},
        {{"/RESTARTEXITCODE=soon"}, "The switch /RESTARTEXITCODE needs a number"},
        {{"/LANG"}, "The switch /LANG needs a value"},
        {{"/MERGETASKS"}, "The switch /MERGETASKS needs a value"},
        {{"/TASKS=desktopicon,music"}, "Unknown task \"music\" in /TASKS."},
        {{"/MERGETASKS=!"}, "Unknown task \"\" in /MERGETASKS."},
        {{"/ALLUSERS", "/CURRENTUSER"}, "cannot go with the other of /ALLUSERS and /CURRENTUSER"},
        {{"/CLOSEAPPLICATIONS", "/NOCLOSEAPPLICATIONS"}, "cannot go with the other of /CLOSEAPPLICATIONS"},
    };
    for (const auto& [arguments, problem] : cases) {
        // The silent switch goes last on purpose: it takes effect only if the parser reads on past
        // the bad one.
        Arguments withSilence = arguments;
        withSilence.push_back("/SUPPRESSMSGBOXES");
        const TSetupCommand command = ParseSetupCommand(withSilence);
        EXPECT_NE(command.Problem.find(problem), std::string::npos)
            << arguments[0] << ": " << command.Problem;
        EXPECT_TRUE(command.SuppressMessageBoxes) << arguments[0];
    }
    EXPECT_NE(ParseSetupCommand({"/X", "/Y"}).Problem.find("\"/X\""), std::string::npos);
}

TEST(CommandLineTest, TheUninstallerTakesTheSilentSwitchesAndALog) {
    // The first three switches set something; /NORESTART, /SP- and /LANG=en have no effect on an
    // uninstallation and account for the three notes expected below.
    const TUninstallCommand quiet = ParseUninstallCommand(
        {"/VerySilent", "-suppressmsgboxes", "/LOG=C:\\u.log", "/NORESTART", "/SP-", "/LANG=en"});
    EXPECT_EQ(quiet.Problem, "");
    EXPECT_TRUE(quiet.Quiet);
    EXPECT_TRUE(quiet.SuppressMessageBoxes);
    EXPECT_EQ(quiet.LogFile, "C:\\u.log");
    EXPECT_EQ(quiet.Notes.size(), 3u);
    EXPECT_TRUE(ParseUninstallCommand({"/SILENT", "/VERYSILENT"}).Quiet);
    EXPECT_TRUE(ParseUninstallCommand({"/LOG"}).TemporaryLog);
    EXPECT_FALSE(ParseUninstallCommand({}).Quiet);
    // /DIR is valid for setup but not here, so the two parsers must not simply share one list of
    // switches.
    for (const Arguments& bad :
         {Arguments{"/DIR=C:\\"}, Arguments{"/LOG="}, Arguments{"/SILENT=1"}, Arguments{"/NOSUCHSWITCH"}})
        EXPECT_FALSE(ParseUninstallCommand(bad).Problem.empty()) << bad[0];
}

// A line that is no text at all (an unpaired surrogate, which neither UTF-8 nor a code page holds) is a bad
// command line, shown to nobody since not even /SUPPRESSMSGBOXES or /quiet can be read, never an end in
// std::terminate.
TEST(CommandLineTest, AnArgumentThatIsNoTextIsABadCommandLine) {
    for (const char* program : {SETUP_EXE, UNINSTALLER_EXE}) {
        SCOPED_TRACE(program);
        // The leading :: is needed because testing::Test has a private member Run that would be
        // found first. The surrogate stands at the end of its literal since \x takes in every
        // hexadecimal digit that follows.
        EXPECT_EQ(::Run(L"\"" + Wide(WindowsPath(program)) + L"\" /DIR=C:\\Q\xD800"),
                  ExitCode::BadCommandLine);
    }
}
