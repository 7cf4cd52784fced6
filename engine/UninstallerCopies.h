#pragma once

#include "InstallAccessories.h"

#include <string>

// The uninstaller runs from a copy of itself in a folder of its own in a temporary folder, which the copy
// has removed after it ends. A run that is killed leaves that folder; the next run of setup or of the
// uninstaller removes it, found through a record that only those who may make such a copy can write:
// for all users (an elevated run) under HKEY_LOCAL_MACHINE, for the user alone under their own
// HKEY_CURRENT_USER, never by its name in a folder that others may write too.

// The record: the folders, one a line, in this REG_MULTI_SZ value of the product's key (in the 64-bit
// registry view, so that the 32-bit and the 64-bit programs share it). Each folder's name begins with
// Layout::UninstallerCopyPrefix(); the copy in it is Layout::Uninstaller.
inline constexpr char UninstallerCopiesValue[] = "UninstallerCopies";

// Where the scope's copies are made, ending with "\", as a handle to it names it (long names, links
// resolved), so that the record names each copy as its own handle does: for all users the Windows
// folder's Temp, where users may not rename or delete an administrator's folder; for the user alone, the
// user's own. Raises a message when it cannot be found.
std::string UninstallerCopiesFolder(TInstallScope Scope);

// Adds the folder to the scope's record before it is made, so that a run killed at any moment after leaves
// it named; raises a message when it cannot.
void RecordUninstallerCopy(TInstallScope Scope, const std::string& Folder);

// Takes the folder off the record again, for one that this run did not make.
void ForgetUninstallerCopy(TInstallScope Scope, const std::string& Folder);

// Removes the folders of copies that killed runs left, as the record of this process's own scope
// (GetInstallScope) names them. Only a real folder, not a link, directly in the scope's temporary folder,
// named like a copy's and shown by its handle to be where the record says, is touched: the copy's own file
// in it, then the folder if that left it empty, both deleted through their handles. A line that names
// anything else is taken off with what it names left alone; a folder that stays keeps its line for the
// next run. Call it holding the one run's claim (OneRun.h), so that no copy is running. Never raises: a
// folder left over is no reason to stop a run.
void RemoveLeftUninstallerCopies();
