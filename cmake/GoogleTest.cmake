# GoogleTest and GoogleMock from Debian's googletest source package, built with each toolchain.
include(GoogleTest)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# Registers a GoogleTest program with CTest; Windows ones run under Wine in the build's private prefix.
function(quorvel_add_gtest target)
  if(NOT QUORVEL_RUN_TESTS)
    return()
  endif()
  set(properties LABELS ${ARGN})
  if(WIN32)
    list(APPEND properties FIXTURES_REQUIRED wine RESOURCE_LOCK wineprefix)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${properties})
endfunction()
