# Windows programs run under Wine in a prefix and home private to this build tree: the 64-bit build under
# the machine's Wine, the 32-bit one under the i386 Wine of tools/i386-wine (run through QEMU).
# One CTest run covers both builds, so the 32-bit one's fixture, locks and test names are its own.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(QUORVEL_WINE_ARCH win64)
  set(QUORVEL_WINE_FIXTURE wine)
  set(QUORVEL_TEST_SUFFIX "")
else()
  set(QUORVEL_WINE_ARCH win32)
  set(QUORVEL_WINE_FIXTURE wine32)
  set(QUORVEL_TEST_SUFFIX .i686)
endif()
set(QUORVEL_I386_WINE "${PROJECT_SOURCE_DIR}/.cache/i386-wine" CACHE PATH
  "The i386 Debian root with Wine, and its QEMU, that run the 32-bit build")
# The folders that the 32-bit programs see at their own paths inside that root.
set(QUORVEL_I386_BINDS "\"${PROJECT_SOURCE_DIR}\"")
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${CMAKE_BINARY_DIR}" binary_dir_inside)
if(NOT binary_dir_inside)
  string(APPEND QUORVEL_I386_BINDS " \"${CMAKE_BINARY_DIR}\"")
endif()

# Makes RUNNER, a script that runs Windows programs under Wine with its prefix and home below ROOT, on a
# private X server, or with USER_DISPLAY on the user's display when there is one.
function(quorvel_wine_runner runner root)
  set(QUORVEL_WINE_ROOT "${root}")
  set(QUORVEL_WINE_DISPLAY private)
  if("USER_DISPLAY" IN_LIST ARGN)
    set(QUORVEL_WINE_DISPLAY user)
  endif()
  file(MAKE_DIRECTORY "${root}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in" "${runner}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

set(QUORVEL_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run")
quorvel_wine_runner("${QUORVEL_WINE_RUN}" "${CMAKE_BINARY_DIR}/wine")
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEL_WINE_RUN}")

if(QUORVEL_RUN_TESTS)
  # One wineserver for the whole run takes a test from seconds to a tenth of one.
  add_test(NAME ${QUORVEL_WINE_FIXTURE}.start COMMAND "${QUORVEL_WINE_RUN}" --start)
  add_test(NAME ${QUORVEL_WINE_FIXTURE}.stop COMMAND "${QUORVEL_WINE_RUN}" --stop)
  set_tests_properties(${QUORVEL_WINE_FIXTURE}.start PROPERTIES FIXTURES_SETUP ${QUORVEL_WINE_FIXTURE})
  set_tests_properties(${QUORVEL_WINE_FIXTURE}.stop PROPERTIES FIXTURES_CLEANUP ${QUORVEL_WINE_FIXTURE})
endif()

# The main job's demonstration prefix, apart from the tests'.
quorvel_wine_runner("${CMAKE_BINARY_DIR}/demo-run" "${CMAKE_BINARY_DIR}/demo-wine" USER_DISPLAY)
