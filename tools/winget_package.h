#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// payload dist --winget: the distribution as a winget package, a zip of its files and the manifests that
// describe that zip, in a folder of its own beside the distribution's.

#include "pe_facts.h"

struct WingetOptions {
    std::string Id;                          // Publisher.Package
    std::optional<std::string> InstallerUrl; // where the zip is to be downloaded from
    std::optional<std::string> Version;      // the version the package is meant to have
};

// Refuses, as wrong arguments, an identifier or an address that winget's manifests cannot hold.
void CheckWingetOptions(const WingetOptions& Options);

// OUT_DIR-winget, beside the distribution's folder Out.
std::filesystem::path WingetFolder(const std::filesystem::path& Out);

// What the manifests say of the setup.exe at SetupPath; raises when it disagrees with the version asked for.
PeFacts WingetFacts(const WingetOptions& Options, const std::string& SetupPath);

// The package's file names: the zip, then the manifests.
std::vector<std::string> WingetFiles(const std::string& Id, const PeFacts& Setup);

// Writes the package's files into Folder, zipping the finished distribution files named Distribution there;
// the manifests name the license by the first line of License.
void WriteWingetPackage(const WingetOptions& Options, const PeFacts& Setup,
                        const std::filesystem::path& Folder, const std::vector<std::string>& Distribution,
                        const std::filesystem::path& License);
