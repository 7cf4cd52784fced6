#pragma once

#include "RunLog.h"

#include <optional>
#include <string>
#include <vector>

// What the uninstaller is asked to do by its command line. /SILENT and /VERYSILENT alike ask nothing
// and show no report: the uninstaller has no window of its own.
struct TUninstallCommand {
    bool Quiet = false;
    bool SuppressMessageBoxes = false;
    std::optional<std::string> LogFile;
    // A bare /LOG: the log goes into the temporary folder, also from an uninstaller that asks.
    bool TemporaryLog = false;
    // What the switches that change nothing here mean, for the log.
    std::vector<std::string> Notes;
    // The first bad or unknown switch or value, named; empty when there is none.
    std::string Problem;
};

TUninstallCommand ParseUninstallCommand(const std::vector<std::string>& Arguments);

// The log asked for; a quiet run writes one into the temporary folder unless told where. Raises a
// message when the asked one cannot be written.
TRunLog OpenUninstallLog(const TUninstallCommand& Command);
