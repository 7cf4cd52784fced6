#pragma once

#include <string>
#include <vector>

// What TStagedFiles costs for many small files, through its public calls alone, so that the figures hold
// whatever its inside becomes: for each count N, the staging of N files (StageWhole, the pool's way, as
// the run stages small entries), Commit and Keep, in seconds and per file.
enum class TCommitCase {
    First,     // a first installation: no earlier files
    OneFolder, // an upgrade of N earlier files in one folder
    Spread,    // the same upgrade, in folders of SpreadFolderFiles files each
};

inline constexpr unsigned SpreadFolderFiles = 250;

struct TCommitPlan {
    std::vector<TCommitCase> Cases;
    std::vector<unsigned> Counts;
    unsigned Rounds = 1; // each phase's best of so many installations
};

// Prints a table per case. Work is an existing folder, ending with the path delimiter, below which each
// installation is made and removed again.
void PrintCommitFigures(const std::string& Work, const TCommitPlan& Plan);

// A program's main: PrintCommitFigures in a temporary folder for the plan of Arguments ([--first]
// [--one-folder] [--spread] [--rounds R] [COUNT...]; by default every case, 1000 to 16000 files, one
// round). The exit status: 0, 1 when a measurement fails, 2 for wrong arguments; messages start with
// Program.
int CommitFiguresMain(const char* Program, const std::vector<std::string>& Arguments);
