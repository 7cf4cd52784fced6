#pragma once

#include "CommandLine.h"
#include "RunLog.h"

#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>

// Shows a question or a message as a message box with these flags and returns the button pressed, or 0
// when none could be shown (no desktop).
using TShowMessage = std::function<int(const std::string& Text, UINT Flags)>;

// The command's mode and values over the settings' defaults (InitInstallSettings).
void ApplySetupCommand(const TSetupCommand& Command);

using TShowProgress = std::function<void(std::int64_t Done, std::int64_t Total, const std::string& Status)>;

// The installation without the wizard, from the command's values and the wizard's defaults: the same
// checks with the same messages, every question answered by ShowMessage or, with /SUPPRESSMSGBOXES or
// when no box can be shown, by its safe answer; each step, question, answer and error into Log. Returns
// the exit code. The caller holds the one-run claim and has checked the rights for the mode.
int RunSilentSetup(const TSetupCommand& Command, TRunLog& Log, const TShowMessage& ShowMessage,
                   const TShowProgress& ShowProgress);
