/*
 * Builds setup.log's text as label and value on alternating lines, in the order of SetupLogLabels;
 * values must keep that order, since the assertion compares just the counts.
 */
#include "InstallDatas.h"

#include "SetupLogFile.h"
#include "TextFiles.h"

std::string SetupLogBytes() {
    const std::string values[] = {
        ProductName,     ProgramFolder, SettingsFolder, Extension, AssociateExtension ? "-1" : "0",
        StartMenuFolder, CurrentUser,
    };
    static_assert(std::size(values) == std::size(SetupLogLabels));
    std::string text;
    for (std::size_t i = 0; i < std::size(values); ++i)
        text += SetupLogLabels[i] + std::string("\r\n") + values[i] + "\r\n";
    return EncodeTextFile(text);
}
