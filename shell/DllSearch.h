#pragma once

// Makes every later load of a DLL by name look in the system folder only, never in the program's own
// folder (a Downloads or temporary folder, where anyone may have left a DLL named like a system one).
// The first call of a program entry, before anything else runs.
void LoadDllsFromSystemFolderOnly();
