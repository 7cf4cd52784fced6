# Windows programs run under 64-bit Wine in a prefix and home private to this build tree.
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

# The main job's demonstration prefix, apart from the tests'.
quorvel_wine_runner("${CMAKE_BINARY_DIR}/demo-run" "${CMAKE_BINARY_DIR}/demo-wine" USER_DISPLAY)
