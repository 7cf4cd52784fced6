# libdeflate's zlib decoder (a faster decoder of the very same format) and encoder (whose strongest levels
# beat zlib's), static, from Debian's source package cached by deps.sh and built with each toolchain; only
# its zlib-format sources. The programs link only what they call: the installer takes no encoder.
set(LIBDEFLATE_SHA256 "89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac")
set(LIBDEFLATE_TARBALL "${PROJECT_SOURCE_DIR}/.cache/sources/libdeflate_1.14.orig.tar.gz")
if(NOT EXISTS "${LIBDEFLATE_TARBALL}")
  message(FATAL_ERROR "Missing ${LIBDEFLATE_TARBALL}: run ./deps.sh first")
endif()
file(SHA256 "${LIBDEFLATE_TARBALL}" libdeflate_hash)
if(NOT libdeflate_hash STREQUAL LIBDEFLATE_SHA256)
  message(FATAL_ERROR "${LIBDEFLATE_TARBALL} is not the pinned libdeflate source")
endif()

set(LIBDEFLATE_SOURCE "${CMAKE_BINARY_DIR}/libdeflate-1.14")
if(NOT EXISTS "${LIBDEFLATE_SOURCE}/libdeflate.h")
  file(ARCHIVE_EXTRACT INPUT "${LIBDEFLATE_TARBALL}" DESTINATION "${CMAKE_BINARY_DIR}")
endif()

add_library(deflate STATIC
  "${LIBDEFLATE_SOURCE}/lib/deflate_decompress.c"
  "${LIBDEFLATE_SOURCE}/lib/zlib_decompress.c"
  "${LIBDEFLATE_SOURCE}/lib/deflate_compress.c"
  "${LIBDEFLATE_SOURCE}/lib/zlib_compress.c"
  "${LIBDEFLATE_SOURCE}/lib/adler32.c"
  "${LIBDEFLATE_SOURCE}/lib/utils.c"
  "${LIBDEFLATE_SOURCE}/lib/x86/cpu_features.c"
  "${LIBDEFLATE_SOURCE}/lib/arm/cpu_features.c")
target_include_directories(deflate SYSTEM PUBLIC "${LIBDEFLATE_SOURCE}")
set_target_properties(deflate PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_compile_options(deflate PRIVATE -O2)
if(WIN32)
  # No unwind tables (nothing is thrown through C code): MinGW's linker keeps every .eh_frame, and with it
  # each function it describes, used or not.
  target_compile_options(deflate PRIVATE -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
endif()
