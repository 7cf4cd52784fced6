#include "VerifiedSetupFiles.h"

#include "NativeFiles.h"
#include "Text.h"
#include "TextFiles.h"

#include <windows.h>
#include <bcrypt.h>
#include <future>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

// bcrypt.dll is no KnownDLL: imported, it could be taken from setup's own folder before the program
// restricts where DLLs come from. Loaded from the system folder, its functions are looked up by name.
class TBcrypt {
  public:
    TBcrypt() : module_(LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        if (!module_)
            throw std::runtime_error(
                "Cannot load bcrypt.dll from the system folder: " + SystemMessage(GetLastError()) + ".");
    }
    ~TBcrypt() { FreeLibrary(module_); }
    TBcrypt(const TBcrypt&) = delete;
    TBcrypt& operator=(const TBcrypt&) = delete;

    // Function is the pointer type of the declaration, so that the calling convention is its own.
    template <typename Function> Function Get(const char* name) const {
        const auto found =
            reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
        if (!found)
            throw std::runtime_error(std::string("bcrypt.dll has no ") + name + ".");
        return found;
    }

  private:
    HMODULE module_;
};

void Check(NTSTATUS status, const char* what) {
    if (!BCRYPT_SUCCESS(status))
        throw std::runtime_error(std::string("Cannot compute the digest of setup's files (") + what +
                                 "): " + SystemMessage(static_cast<unsigned long>(status)) + ".");
}

// Read from the file's start to its end.
SetupDigests::Digest Sha256Of(HANDLE file, const TBcrypt& bcrypt, BCRYPT_ALG_HANDLE algorithm) {
    const auto createHash = bcrypt.Get<decltype(&BCryptCreateHash)>("BCryptCreateHash");
    const auto hashData = bcrypt.Get<decltype(&BCryptHashData)>("BCryptHashData");
    const auto finishHash = bcrypt.Get<decltype(&BCryptFinishHash)>("BCryptFinishHash");
    const auto destroyHash = bcrypt.Get<decltype(&BCryptDestroyHash)>("BCryptDestroyHash");
    BCRYPT_HASH_HANDLE hash = nullptr;
    Check(createHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
    SetupDigests::Digest digest{};
    try {
        std::vector<unsigned char> block(1 << 20);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr))
                RaiseFileError(GetLastError());
            if (read == 0)
                break;
            Check(hashData(hash, block.data(), read, 0), "BCryptHashData");
        }
        Check(finishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0), "BCryptFinishHash");
    } catch (...) {
        destroyHash(hash);
        throw;
    }
    destroyHash(hash);
    return digest;
}

std::string DiffersMessage(const std::string& path, std::size_t file) {
    return std::string(SetupDigests::Files[file]) +
           " is not the file this setup was made with. Download the complete setup again.\n\n\"" + path +
           "\"";
}

// Each file is held before any is read: from the start nobody may change, replace, rename or delete one.
std::vector<std::string> HoldSetupFiles(const std::string& folder) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < SetupDigests::FileCount; ++i) {
        const std::string path = folder + SetupDigests::Files[i];
        UniqueFileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                          nullptr));
        if (!file)
            throw std::runtime_error(DiffersMessage(path, i));
        HoldForReading(path, file.release());
        paths.push_back(path);
    }
    return paths;
}

// The files' digests against the expected ones, from first to last of Which, each read through its held
// file; raises for the first that differs.
void CheckDigests(const std::vector<std::string>& paths, const SetupDigests::Digests& expected,
                  std::initializer_list<std::size_t> which) {
    const TBcrypt bcrypt;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    Check(bcrypt.Get<decltype(&BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider")(
              &algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
          "BCryptOpenAlgorithmProvider");
    const auto closeAlgorithm =
        bcrypt.Get<decltype(&BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider");
    try {
        for (std::size_t i : which) {
            const UniqueFileHandle file(ReopenHeld(paths[i]));
            if (!file || Sha256Of(file.get(), bcrypt, algorithm) != expected[i])
                throw std::runtime_error(DiffersMessage(paths[i], i));
        }
    } catch (...) {
        closeAlgorithm(algorithm, 0);
        throw;
    }
    closeAlgorithm(algorithm, 0);
}

// The check of both archives, on a thread of its own; its refusal is raised again by every wait for it.
std::shared_future<void> ArchivesChecked;

} // namespace

void StartVerifyingSetupFiles(const std::string& Folder, const SetupDigests::Digests& Expected) {
    const std::vector<std::string> paths = HoldSetupFiles(Folder);
    // The license page reads the license from the start, so it is checked at once; nothing reads the
    // archives until the run.
    CheckDigests(paths, Expected, {2});
    ArchivesChecked = std::async(std::launch::async, [paths, Expected] {
                          CheckDigests(paths, Expected, {0, 1});
                      }).share();
}

void FinishVerifyingSetupFiles() {
    if (ArchivesChecked.valid())
        ArchivesChecked.get();
}
