# Windows programs run under 64-bit Wine in a prefix and home private to this build tree.
set(QUORVEL_WINE_ROOT "${CMAKE_BINARY_DIR}/wine")
file(MAKE_DIRECTORY "${QUORVEL_WINE_ROOT}")
configure_file(cmake/wine-run.sh.in "${CMAKE_BINARY_DIR}/wine-run" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QUORVEL_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEL_WINE_RUN}")
else()
  # This machine cannot run 32-bit x86 programs: the 32-bit build is built, not run.
  set(QUORVEL_RUN_TESTS OFF)
endif()

if(QUORVEL_RUN_TESTS)
  # One wineserver for the whole run takes a test from seconds to a tenth of one.
  add_test(NAME wine.start COMMAND "${QUORVEL_WINE_RUN}" --start)
  add_test(NAME wine.stop COMMAND "${QUORVEL_WINE_RUN}" --stop)
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
endif()
