// Stands in for the browser in tests: registered as the http handler, it appends the address it was
// asked to open to a record file instead of opening anything.
#include "Text.h"

#include <windows.h>
#include <cstdio>
#include <shellapi.h>

int main() {
    // The record's folder may hold any letters, which only the UTF-16 command line keeps.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3)
        return 2;
    std::FILE* record = _wfopen(argv[1], L"ab");
    if (!record)
        return 1;
    std::fprintf(record, "%s\n", Narrow(argv[2]).c_str());
    return std::fclose(record) == 0 ? 0 : 1;
}
