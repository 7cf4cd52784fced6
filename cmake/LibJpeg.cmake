# libjpeg-turbo's decoder for the Windows builds, static, from Debian's source package cached by deps.sh.
include(ExternalProject)

set(LIBJPEG_SHA256 "254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c")
set(LIBJPEG_TARBALL "${PROJECT_SOURCE_DIR}/.cache/sources/libjpeg-turbo_2.1.5.orig.tar.gz")
if(NOT EXISTS "${LIBJPEG_TARBALL}")
  message(FATAL_ERROR "Missing ${LIBJPEG_TARBALL}: run ./deps.sh first")
endif()

set(LIBJPEG_PREFIX "${CMAKE_BINARY_DIR}/libjpeg")
ExternalProject_Add(libjpeg_turbo
  URL "${LIBJPEG_TARBALL}"
  URL_HASH SHA256=${LIBJPEG_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP ON
  PREFIX "${LIBJPEG_PREFIX}"
  PATCH_COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/LibJpegOptions.cmake"
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    # Optimised for size: the SIMD code does most of the work, and the C code built for speed decodes the
    # 2x pictures only about 0.15 ms (a tenth) sooner.
    -DCMAKE_BUILD_TYPE=MinSizeRel
    # The programs only decode: with a section per function the linker drops the encoder, whose SIMD
    # dispatch (jsimd.c) would otherwise bring its code and Huffman tables along. No unwind tables: MinGW's
    # linker keeps every .eh_frame, and with it each function it describes; errors leave the decoder
    # through longjmp, never as C++ exceptions. The system's printf, not MinGW's, formats its messages.
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -D__USE_MINGW_ANSI_STDIO=0"
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DENABLE_SHARED=OFF
    -DENABLE_STATIC=ON
    -DWITH_TURBOJPEG=OFF
    -DWITH_SIMD=ON
    -DCMAKE_ASM_NASM_COMPILER=nasm
  BUILD_BYPRODUCTS <INSTALL_DIR>/lib/libjpeg.a
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_INSTALL ON)

ExternalProject_Get_Property(libjpeg_turbo INSTALL_DIR)
file(MAKE_DIRECTORY "${INSTALL_DIR}/include")
add_library(jpeg STATIC IMPORTED GLOBAL)
set_target_properties(jpeg PROPERTIES
  IMPORTED_LOCATION "${INSTALL_DIR}/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${INSTALL_DIR}/include")
add_dependencies(jpeg libjpeg_turbo)
