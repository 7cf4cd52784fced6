#pragma once

#include <functional>
#include <optional>
#include <string>

// Authenticode signatures for the Windows programs of a distribution, made by osslsigncode.

struct SigningOptions {
    std::string Certificate;                 // a PKCS#12 file with the key and its certificate chain
    std::optional<std::string> PasswordFile; // else the environment's PAYLOAD_SIGN_PASSWORD
    std::string TimestampUrl;                // empty: no timestamp
};

// Writes Target, the program Source with a signature.
using ProgramSigner = std::function<void(const std::string& Source, const std::string& Target)>;

// Checks that the certificate can be read and takes its password, before anything is signed.
ProgramSigner MakeSigner(const SigningOptions& Options);
