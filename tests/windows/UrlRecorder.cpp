// Stands in for the browser in tests: registered as the handler of web addresses, it appends the address
// it was asked to open to a record file instead of opening anything. Given a second record, it first
// appends to that one who opened it: the program that started it (the one that asked the shell, unless
// it has ended already), and "administrator" or "user" for the rights it has itself.
//   url_recorder RECORD ADDRESS [OPENERS]
#include "InstallAccessories.h"
#include "KernelHandle.h"
#include "Text.h"
#include "WideArguments.h"

#include <windows.h>
#include <cstdio>
#include <shellapi.h>
#include <tlhelp32.h>

namespace {

// The file name of the program that started this one; empty when the system cannot tell.
std::string StarterName() {
    // A snapshot has INVALID_HANDLE_VALUE for none, as a file has.
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more && parent == 0;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == GetCurrentProcessId())
            parent = entry.th32ParentProcessID;
    for (BOOL more = parent != 0 && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == parent)
            return Narrow(entry.szExeFile);
    return {};
}

bool Append(const wchar_t* record, const std::string& line) {
    std::FILE* file = _wfopen(record, L"ab");
    if (!file)
        return false;
    std::fprintf(file, "%s\n", line.c_str());
    return std::fclose(file) == 0;
}

} // namespace

int main() {
    // The record's folder may hold any letters, which only the UTF-16 command line keeps.
    const std::vector<std::wstring> arguments = WideArguments();
    if (arguments.size() < 2 || arguments.size() > 3)
        return 2;
    // The opener first: whoever reads the address finds who opened it.
    if (arguments.size() == 3 &&
        !Append(arguments[2].c_str(), StarterName() + (IsAdministrator() ? " administrator" : " user")))
        return 1;
    return Append(arguments[0].c_str(), Narrow(arguments[1])) ? 0 : 1;
}
