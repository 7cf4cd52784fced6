# Runs fuzz_extract for a bounded time on a copy of the seed corpus, so that the committed seeds stay as
# they are. Called by CTest with FUZZER, SEEDS and WORK set.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(COPY "${SEEDS}/" DESTINATION "${WORK}/corpus")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=60 -timeout=10 -max_len=4096 "-artifact_prefix=${WORK}/" "${WORK}/corpus"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzz_extract failed (${result}); the input that failed is in ${WORK}")
endif()
