#include "TextFiles.h"

#include <stdexcept>

void RaiseFileError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        throw std::runtime_error("File not found");
    case ERROR_PATH_NOT_FOUND:
        throw std::runtime_error("Invalid filename");
    case ERROR_TOO_MANY_OPEN_FILES:
        throw std::runtime_error("Too many open files");
    case ERROR_ACCESS_DENIED:
        throw std::runtime_error("File access denied");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        throw std::runtime_error("Disk full");
    default:
        throw std::runtime_error("I/O error " + std::to_string(error));
    }
}

std::string ReadWholeFile(const std::string& path) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        RaiseFileError(GetLastError());
    std::string content;
    char block[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block, sizeof block, &read, nullptr))
            RaiseFileError(GetLastError());
        if (read == 0)
            return content;
        content.append(block, read);
    }
}
