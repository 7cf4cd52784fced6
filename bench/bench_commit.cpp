// Measures what a run's commit costs against its count of files: staging, Commit and Keep over 1,000 to
// 16,000 small files, as a first installation and as an upgrade in one folder or spread over folders.
// Builds natively and for Windows (run under Wine there); bench_install --commit prints the same figures.
//   bench_commit [--first] [--one-folder] [--spread] [--rounds R] [COUNT...]

#include "commit_figures.h"

int main(int argc, char** argv) {
    return CommitFiguresMain("bench_commit", std::vector<std::string>(argv + 1, argv + argc));
}
