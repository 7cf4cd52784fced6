# cmake -DFILE=path -P PrintSize.cmake: prints the file's size, for the build output.
file(SIZE "${FILE}" size)
math(EXPR kib "(${size} + 1023) / 1024")
message(STATUS "${FILE}: ${size} bytes (${kib} KiB)")
