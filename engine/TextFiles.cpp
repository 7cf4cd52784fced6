/*
 * Reads files whole into byte strings, converts those bytes to and from the program's UTF-8 text,
 * and turns system errors into exceptions. Both readers open through OpenForReading and drain the
 * handle in ReadToEnd; they differ in how a failed open is reported, by system error or by
 * SetupFileError. Decoding is a separate step, left to the caller.
 */
#include "TextFiles.h"

#include "ArchiveError.h"
#include "InstallDatas.h"
#include "NativeFiles.h"
#include "Text.h"

#include <stdexcept>

namespace {

const char Utf8Mark[] = "\xEF\xBB\xBF";

std::string FileErrorText(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "File not found";
    case ERROR_PATH_NOT_FOUND:
        return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_ACCESS_DENIED:
        return "File access denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "Disk full";
    default:
        return "I/O error " + std::to_string(error);
    }
}

HANDLE OpenForReading(const std::string& path) {
    if (void* held = ReopenHeld(path))
        return held;
    // Sharing writes lets a file open elsewhere for writing be read; without delete sharing it
    // cannot be renamed or deleted meanwhile.
    return CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadToEnd(const UniqueFileHandle& file) {
    std::string content;
    char block[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block, sizeof block, &read, nullptr))
            RaiseFileError(GetLastError());
        // A successful read of zero bytes is the end of the file, so an empty file gives an empty
        // string.
        if (read == 0)
            return content;
        content.append(block, read);
    }
}

} // namespace

std::string DecodeTextFile(std::string_view bytes) {
    if (bytes.starts_with(Utf8Mark)) {
        // The array's size counts its closing zero: 4 - 1 skips the three bytes of the mark.
        const std::string_view text = bytes.substr(std::size(Utf8Mark) - 1);
        Wide(text); // refuses what is not UTF-8
        return std::string(text);
    }
    return FromCodePage(bytes);
}

std::string EncodeTextFile(std::string_view text) {
    if (std::optional<std::string> bytes = ToCodePage(text))
        return std::move(*bytes);
    return Utf8Mark + std::string(text);
}

void RaiseFileError(DWORD error) {
    throw EArchiveError(FileErrorText(error), error, {});
}

void RaiseFileError(DWORD error, const std::string& path) {
    throw EArchiveError(FileErrorText(error) + ": \"" + path + "\".", error, path, true);
}

std::string ReadWholeFile(const std::string& path) {
    UniqueFileHandle file(OpenForReading(path));
    if (!file)
        RaiseFileError(GetLastError());
    return ReadToEnd(file);
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Steps over CR LF. For "a\r\nb" start goes 0, 3, 6, giving "a" and "b"; a last line
        // without an end still counts, and a closing CR LF adds no empty line.
        start = end + 2;
    }
    return lines;
}

UniqueFileHandle OpenSetupFile(const std::string& path) {
    UniqueFileHandle file(OpenForReading(path));
    if (!file)
        throw std::runtime_error(SetupFileError(path));
    return file;
}

std::string ReadSetupFile(const std::string& path) {
    return ReadToEnd(OpenSetupFile(path));
}
