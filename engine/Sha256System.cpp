#include "Sha256Engines.h"

#include "Text.h"
#include "UniqueHandle.h"

#include <windows.h>
#include <algorithm>
#include <bcrypt.h>
#include <stdexcept>
#include <winternl.h>

namespace {

using UniqueModule = UniqueHandle<NullHandleTraits<HMODULE, FreeLibrary>>;

std::runtime_error Failure(const std::string& what, DWORD error) {
    return std::runtime_error("Windows' SHA-256 (bcrypt.dll) cannot be used: " + what + ": " +
                              SystemMessage(error) + ".");
}

// CNG's functions, from the system folder only: bcrypt.dll is no KnownDLL, so a static import would let a
// DLL of that name beside setup.exe be loaded instead.
struct TBcrypt {
    UniqueModule Module;
    decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) CloseAlgorithmProvider = nullptr;
    decltype(&BCryptCreateHash) CreateHash = nullptr;
    decltype(&BCryptHashData) HashData = nullptr;
    decltype(&BCryptFinishHash) FinishHash = nullptr;
    decltype(&BCryptDestroyHash) DestroyHash = nullptr;

    TBcrypt() : Module(LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        if (!Module)
            throw Failure("cannot load it", GetLastError());
        Find(OpenAlgorithmProvider, "BCryptOpenAlgorithmProvider");
        Find(CloseAlgorithmProvider, "BCryptCloseAlgorithmProvider");
        Find(CreateHash, "BCryptCreateHash");
        Find(HashData, "BCryptHashData");
        Find(FinishHash, "BCryptFinishHash");
        Find(DestroyHash, "BCryptDestroyHash");
    }

    template <typename Function> void Find(Function& function, const char* name) const {
        function =
            reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(Module.get(), name)));
        if (!function)
            throw Failure(std::string("it has no ") + name, GetLastError());
    }
};

// Loaded once; a process that could not load it tries again at the next hash.
const TBcrypt& Bcrypt() {
    static const TBcrypt loaded;
    return loaded;
}

void Check(NTSTATUS status, const char* call) {
    if (BCRYPT_SUCCESS(status))
        return;
    // ntdll.dll is in every process.
    const auto errorOf = reinterpret_cast<decltype(&RtlNtStatusToDosError)>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError")));
    throw Failure(std::string(call) + " failed", errorOf ? errorOf(status) : static_cast<DWORD>(status));
}

// Closed through the module, which outlives them: the provider is made after it, so it is destroyed first.
struct TProviderTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle provider) noexcept { Bcrypt().CloseAlgorithmProvider(provider, 0); }
};

struct THashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle hash) noexcept { Bcrypt().DestroyHash(hash); }
};

// SHA-256's provider, opened once for the process (the opening is costly); it serves every thread.
BCRYPT_ALG_HANDLE Provider() {
    static const UniqueHandle<TProviderTraits> provider = [] {
        UniqueHandle<TProviderTraits> opened;
        Check(Bcrypt().OpenAlgorithmProvider(opened.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0),
              "BCryptOpenAlgorithmProvider");
        return opened;
    }();
    return provider.get();
}

} // namespace

std::unique_ptr<TSha256::TFallback> TSha256::TFallback::Make() {
    // One hash object of the system's per hashing, its memory CNG's own.
    class TSystem final : public TFallback {
      public:
        TSystem() {
            const BCRYPT_ALG_HANDLE provider = Provider();
            Check(Bcrypt().CreateHash(provider, hash_.put(), nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
        }

        void Update(const void* data, std::size_t size) override {
            auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
            // The call takes a ULONG of bytes.
            while (size > 0) {
                const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1 << 30));
                Check(Bcrypt().HashData(hash_.get(), bytes, piece, 0), "BCryptHashData");
                bytes += piece;
                size -= piece;
            }
        }

        TDigest Final() override {
            TDigest digest;
            Check(Bcrypt().FinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0),
                  "BCryptFinishHash");
            return digest;
        }

      private:
        UniqueHandle<THashTraits> hash_;
    };
    return std::make_unique<TSystem>();
}
