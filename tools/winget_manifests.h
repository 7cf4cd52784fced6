#pragma once

#include <string>
#include <vector>

// The three manifests (schema 1.6.0) through which winget installs a distribution: it downloads the zip,
// checks its hash and runs the setup.exe inside it without questions.

struct WingetPackage {
    std::string Id; // Publisher.Package
    std::string Version;
    std::string Architecture; // x86, x64 or arm64
    std::string InstallerUrl;
    std::string InstallerSha256;
    std::string License;
};

struct WingetManifest {
    std::string Name;
    std::string Text;
};

// The manifests' file names for the package Id: the version, installer and default locale manifests.
std::vector<std::string> WingetManifestNames(const std::string& Id);

// The manifests, in the order of their names.
std::vector<WingetManifest> WingetManifests(const WingetPackage& Package);
