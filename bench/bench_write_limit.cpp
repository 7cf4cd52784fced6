// The limit that the file system sets to any installer of a product: the product folder's files (what its
// Setup.dat holds) read into memory first, then made with their folders in a fresh target folder by a pool
// of writer threads, as an installer with nothing to read or inflate would make them. Windows only (run
// under Wine, as bench/peers does).
//   bench_write_limit [--threads N] PRODUCT TARGET
// N defaults to 4. TARGET must not exist. Prints the reading's time, then the writing's alone: from the
// target folder made to the last file closed, the writers' start included.

#include "KernelHandle.h"
#include "ProcessArguments.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TFile {
    fs::path Name; // below the product folder
    std::string Bytes;
};

struct TProduct {
    std::vector<fs::path> Folders; // each after its parent
    std::vector<TFile> Files;
    std::uint64_t Bytes = 0;
};

[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
    throw std::runtime_error(what + " " + Narrow(path.wstring()) + ": error " +
                             std::to_string(GetLastError()));
}

std::string ReadWhole(const fs::path& path) {
    const UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size))
        Fail("cannot open", path);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD read = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(file.get(), bytes.data() + done, piece, &read, nullptr) || read == 0)
            Fail("cannot read", path);
        done += read;
    }
    return bytes;
}

TProduct ReadProduct(const fs::path& folder) {
    TProduct product;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
        const fs::path name = item.path().lexically_relative(folder);
        if (item.is_directory()) {
            product.Folders.push_back(name);
        } else if (item.is_regular_file()) {
            product.Files.push_back({name, ReadWhole(item.path())});
            product.Bytes += product.Files.back().Bytes.size();
        }
    }
    // In the order of the archive's entries, by path.
    std::sort(product.Files.begin(), product.Files.end(),
              [](const TFile& a, const TFile& b) { return a.Name < b.Name; });
    return product;
}

// Made as an installer makes a file: new (never someone else's), written whole, closed.
void WriteNewFile(const fs::path& path, const std::string& bytes) {
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        Fail("cannot create", path);
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(file.get(), bytes.data() + done, piece, &written, nullptr) || written == 0)
            Fail("cannot write", path);
        done += written;
    }
    if (!CloseHandle(file.release()))
        Fail("cannot close", path);
}

// The seconds from the first folder made to the last file closed.
double WriteProduct(const TProduct& product, const fs::path& target, unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    fs::create_directories(target);
    for (const fs::path& folder : product.Folders)
        if (!CreateDirectoryW((target / folder).c_str(), nullptr))
            Fail("cannot make the folder", target / folder);
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    std::vector<std::thread> writers;
    for (unsigned i = 0; i < threads; ++i)
        writers.emplace_back([&] {
            for (std::size_t index = next++; index < product.Files.size(); index = next++) {
                try {
                    WriteNewFile(target / product.Files[index].Name, product.Files[index].Bytes);
                } catch (const std::exception& error) {
                    const std::lock_guard lock(failureMutex);
                    if (failure.empty())
                        failure = error.what();
                    next = product.Files.size();
                }
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!failure.empty())
        throw std::runtime_error(failure);
    return seconds;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    try {
        std::vector<std::string> arguments = ProcessArguments();
        unsigned threads = 4;
        if (arguments.size() == 4 && arguments[0] == "--threads") {
            threads = static_cast<unsigned>(std::stoul(arguments[1]));
            arguments.erase(arguments.begin(), arguments.begin() + 2);
        }
        if (arguments.size() != 2 || threads == 0) {
            std::fputs("usage: bench_write_limit [--threads N] PRODUCT TARGET\n", stderr);
            return 2;
        }
        const fs::path product = Wide(arguments[0]);
        const fs::path target = Wide(arguments[1]);
        if (fs::exists(target))
            throw std::runtime_error(arguments[1] + " exists already");

        const auto readStart = std::chrono::steady_clock::now();
        const TProduct files = ReadProduct(product);
        const double readSeconds = SecondsSince(readStart);
        std::printf("read %zu files (%.1f MiB, %zu folders) into memory in %.3f s\n", files.Files.size(),
                    static_cast<double>(files.Bytes) / (1 << 20), files.Folders.size(), readSeconds);
        const double seconds = WriteProduct(files, target, threads);
        std::printf("wrote them with %u threads in %.3f s, %.1f MiB/s\n", threads, seconds,
                    static_cast<double>(files.Bytes) / (1 << 20) / seconds);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_write_limit: %s\n", error.what());
        return 1;
    }
}
