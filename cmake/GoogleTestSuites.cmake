# Run by CTest before the tests (see quorvel_add_gtest): registers one test per suite of a GoogleTest
# program, listed through the program itself and kept until the program changes. Given
#   PROGRAM, RUNNER (a command line, as a list), SUFFIX, WORKING_DIRECTORY,
#   PROPERTIES (a list for set_tests_properties), LIST_FILE
if(NOT EXISTS "${PROGRAM}")
  add_test("${PROGRAM}_NOT_BUILT" "${PROGRAM}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${LIST_FILE}" OR "${PROGRAM}" IS_NEWER_THAN "${LIST_FILE}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${LIST_FILE}")
  execute_process(COMMAND ${RUNNER} "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIRECTORY}" OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 300)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} did not list its tests (${status}):\n${listing}")
  endif()
  # Suites are the lines that do not start with a blank: "Name." or "Instance/Name.  # TypeParam = ...".
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  list(JOIN RUNNER "]==] [==[" runner)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content "add_test([==[${suite}${SUFFIX}]==] [==[${runner}]==] [==[${PROGRAM}]==] "
        "[==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}${SUFFIX}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
        "${PROPERTIES})\n")
    endif()
  endforeach()
  file(WRITE "${LIST_FILE}" "${content}")
endif()
include("${LIST_FILE}")
