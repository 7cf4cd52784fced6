#pragma once

#include <string_view>

// Called as a run reaches each point that a run cut short there (a power cut, a killed process) must be
// recovered from: a journal line on the disk ("new", "tmp", "bak", "dir", "put", "end", "old"), a file
// moved into place ("moved"), the entry among the installed programs written ("registered"), a backup
// removed after the end ("cleaned"), a file of the product removed by the uninstaller ("removed").
// Does nothing in the programs; the fault-injection build of the tests links its own, which stops there.
void ReachedStep(std::string_view Step);
