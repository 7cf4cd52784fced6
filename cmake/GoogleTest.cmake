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
    list(APPEND properties FIXTURES_REQUIRED ${QUORVEL_WINE_FIXTURE} RESOURCE_LOCK ${QUORVEL_WINE_FIXTURE}prefix)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "${QUORVEL_WINE_RUN}" --again-if-not-started)
  endif()
  if(QUORVEL_WINE_ARCH STREQUAL win32)
    # Under QEMU a process takes seconds to start: one test per suite instead of one per case.
    string(REPLACE ";" " " properties "${properties}")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT "set(PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(RUNNER [==[${QUORVEL_WINE_RUN}]==] --again-if-not-started)
set(SUFFIX [==[${QUORVEL_TEST_SUFFIX}]==])
set(WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(PROPERTIES [==[${properties}]==])
set(LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GoogleTestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    return()
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${properties})
endfunction()
