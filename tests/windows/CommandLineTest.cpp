#include "CommandLine.h"
#include "UninstallCommand.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

} // namespace

TEST(CommandLineTest, SwitchesIgnoreCaseAndTakeEitherPrefix) {
    const TSetupCommand command =
        ParseSetupCommand({"-verysilent", "/SuppressMsgBoxes", "/dir=C:\\Deploy\\Quorvel\"", "-Group=Tools",
                           "/TASKS= DesktopIcon , startpage", "/CurrentUser", "/log=C:\\setup.log"});
    EXPECT_EQ(command.Problem, "");
    EXPECT_EQ(command.Windows, TSetupWindows::None);
    EXPECT_TRUE(command.SuppressMessageBoxes);
    // A trailing backslash before the closing quote leaves a quote at the end of the value.
    EXPECT_EQ(command.ProgramFolder, "C:\\Deploy\\Quorvel");
    EXPECT_EQ(command.StartMenuFolder, "Tools");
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
    EXPECT_FALSE(command.ProgramFolder || command.StartMenuFolder || command.Tasks || command.Scope ||
                 command.LogFile);
    // An empty task list means no optional task at all.
    const TSetupCommand none = ParseSetupCommand({"/SILENT", "/TASKS="});
    EXPECT_EQ(none.Windows, TSetupWindows::Progress);
    ASSERT_TRUE(none.Tasks);
    EXPECT_FALSE(none.Tasks->DesktopIcon || none.Tasks->Association || none.Tasks->StartPage);
}

// The first problem is named; the switches after it are still read, so that a silent run asks nothing.
TEST(CommandLineTest, BadSwitchesAndValuesAreNamed) {
    const std::pair<Arguments, std::string> cases[] = {
        {{"/FROBNICATE"}, "Unknown switch \"/FROBNICATE\"."},
        {{"C:\\Folder"}, "Unknown argument \"C:\\Folder\"."},
        {{"/DIR"}, "The switch /DIR needs a value, as in /DIR=\"...\"."},
        {{"/group= "}, "The switch /group needs a value"},
        {{"/LOG="}, "The switch /LOG needs a value"},
        {{"/SILENT=yes"}, "The switch /SILENT takes no value."},
        {{"/TASKS=desktopicon,music"}, "Unknown task \"music\" in /TASKS."},
        {{"/SILENT", "/VERYSILENT"}, "cannot go with the other of /SILENT and /VERYSILENT"},
        {{"/ALLUSERS", "/CURRENTUSER"}, "cannot go with the other of /ALLUSERS and /CURRENTUSER"},
    };
    for (const auto& [arguments, problem] : cases) {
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
    const TUninstallCommand quiet =
        ParseUninstallCommand({"/VerySilent", "-suppressmsgboxes", "/LOG=C:\\u.log"});
    EXPECT_EQ(quiet.Problem, "");
    EXPECT_TRUE(quiet.Quiet);
    EXPECT_TRUE(quiet.SuppressMessageBoxes);
    EXPECT_EQ(quiet.LogFile, "C:\\u.log");
    EXPECT_TRUE(ParseUninstallCommand({"/SILENT"}).Quiet);
    EXPECT_FALSE(ParseUninstallCommand({}).Quiet);
    for (const Arguments& bad : {Arguments{"/DIR=C:\\"}, Arguments{"/LOG"}, Arguments{"/SILENT=1"}})
        EXPECT_FALSE(ParseUninstallCommand(bad).Problem.empty()) << bad[0];
}
