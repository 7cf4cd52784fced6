/*
 * Closes the programs that hold given files, once the callback agrees, and remembers the image of
 * each process that went. The destructor starts those images again, so the object must live until
 * the files are done with. Calls to Close add to the same list.
 */
#include "ClosedPrograms.h"

#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "Text.h"

#include <algorithm>

TClosedPrograms::~TClosedPrograms() {
    if (RestartApplications)
        for (const std::string& image : images_)
            StartProgram(image, ProgramFolder);
}

bool TClosedPrograms::Close(const std::vector<std::string>& paths) {
    if (!CloseApplications || !OnCloseApplications)
        return false;
    const std::vector<TRunningProgram> programs = ProgramsHolding(paths, ProgramFolder);
    std::vector<std::string> names;
    std::string shown;
    for (const TRunningProgram& program : programs) {
        // Without a backslash, find_last_of gives npos, and npos + 1 is 0: the whole image is the
        // name.
        std::string name = program.Image.substr(program.Image.find_last_of('\\') + 1);
        if (name.size() > 4 && SameText(name.substr(name.size() - 4), ".exe"))
            name.resize(name.size() - 4);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            shown += (names.empty() ? "" : ", ") + name;
            names.push_back(name);
        }
    }
    if (programs.empty() || !OnCloseApplications(shown))
        return false;
    const std::vector<TRunningProgram> left = ClosePrograms(programs, ForceCloseApplications, 10000);
    // Compared by process id, because several processes can share one image.
    for (const TRunningProgram& program : programs)
        if (std::none_of(left.begin(), left.end(),
                         [&](const TRunningProgram& still) { return still.ProcessId == program.ProcessId; }))
            images_.push_back(program.Image);
    // True also when only some of them closed.
    return left.size() < programs.size();
}
