// Stands in for the browser in tests: registered as the http handler, it appends the address it was
// asked to open to a record file instead of opening anything.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::FILE* record = std::fopen(argv[1], "ab");
    if (!record)
        return 1;
    std::fprintf(record, "%s\n", argv[2]);
    return std::fclose(record) == 0 ? 0 : 1;
}
