#pragma once

// The exit codes of setup and the uninstaller: Windows system error codes, as deployment tools and
// package managers read them.
namespace ExitCode {
constexpr int Done = 0;
constexpr int FileInUse = 32;            // ERROR_SHARING_VIOLATION
constexpr int BadCommandLine = 87;       // ERROR_INVALID_PARAMETER
constexpr int DiskFull = 112;            // ERROR_DISK_FULL
constexpr int NeedsElevation = 740;      // ERROR_ELEVATION_REQUIRED
constexpr int Cancelled = 1602;          // ERROR_INSTALL_USEREXIT
constexpr int Failed = 1603;             // ERROR_INSTALL_FAILURE
constexpr int AnotherRun = 1618;         // ERROR_INSTALL_ALREADY_RUNNING
constexpr int InstalledElsewhere = 1638; // ERROR_PRODUCT_VERSION
constexpr int OtherMode = 1639;  // ERROR_INVALID_COMMAND_LINE: a mode switch against the installed one
constexpr int Downgrade = 15622; // ERROR_INSTALL_PACKAGE_DOWNGRADE
} // namespace ExitCode
