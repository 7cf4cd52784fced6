/*
 * Reads back the two text files that describe an installation: the setup log and the list of
 * installed files. Both come through ReadNamedFile, which turns a failure to read or decode into a
 * message naming the file, and are then split into lines. ReadSetupLog throws at the first check
 * that fails; SetupLogIfAny wraps it for callers that can do without a log. Paths are joined by
 * plain concatenation, so ProgramFolder must already end with its delimiter.
 */
#include "SetupLogFile.h"

#include "InstallDatas.h"
#include "InstallLayout.h"
#include "Product.h"
#include "Text.h"
#include "TextFiles.h"

#include <windows.h>
#include <stdexcept>

namespace {

std::string ReadNamedFile(const std::string& path, const std::string& what) {
    try {
        return DecodeTextFile(ReadWholeFile(path));
    } catch (const std::exception& error) {
        throw std::runtime_error("Cannot read " + what + " \"" + path + "\": " + error.what() + ".");
    }
}

} // namespace

TSetupLog ReadSetupLog(const std::string& ProgramFolder) {
    const std::string path = ProgramFolder + Layout::SetupLog;
    const std::vector<std::string> lines = TextLines(ReadNamedFile(path, "the setup log"));
    auto refuse = [&path](const std::string& reason) {
        throw std::runtime_error("\"" + path + "\" is not the setup log of " + Product::Name + ": " + reason +
                                 ".");
    };
    // Checked first: the indexes below, up to 13, rely on it.
    if (lines.size() != 14)
        refuse("it has " + std::to_string(lines.size()) + " lines instead of 14");
    for (std::size_t i = 0; i < std::size(SetupLogLabels); ++i)
        if (lines[2 * i] != SetupLogLabels[i])
            refuse("line " + std::to_string(2 * i + 1) + " should be \"" + SetupLogLabels[i] + "\"");
    TSetupLog log{lines[1], lines[3], lines[5], lines[7], lines[9] == "-1", lines[11], lines[13]};
    if (log.ProductName != Product::Name)
        refuse("it names the product \"" + log.ProductName + "\"");
    // Any text but "-1" has already been taken as false above, so other values are refused here
    // rather than read as "0".
    if (lines[9] != "-1" && lines[9] != "0")
        refuse("line 10 should be \"-1\" or \"0\"");
    if (!SameText(FullFolderPath(log.ProgramFolder), ProgramFolder))
        refuse("it was written for the folder \"" + log.ProgramFolder + "\"");
    return log;
}

std::optional<TSetupLog> SetupLogIfAny(const std::string& ProgramFolder) {
    try {
        return ReadSetupLog(ProgramFolder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> ReadFileList(const std::string& ProgramFolder) {
    const std::string path = ProgramFolder + Layout::FileList;
    std::vector<std::string> names;
    for (std::string& line : TextLines(ReadNamedFile(path, "the list of installed files")))
        if (!line.empty())
            names.push_back(std::move(line));
    // Every product has its program: an empty list would pass for a product of no files.
    if (names.empty())
        throw std::runtime_error("The list of installed files \"" + path + "\" names no file.");
    return names;
}
