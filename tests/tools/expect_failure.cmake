# Passes when PROGRAM, run with ARGS (a list), ends with an exit code other
# than 0 and says MESSAGE (a regular expression) on standard error, and
# nothing that UNEXPECTED (another, optional) matches.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} succeeded:\n${out}${err}")
endif()
if(NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "${PROGRAM} failed (${rc}) without \"${MESSAGE}\" on standard error:\n${err}")
endif()
if(UNEXPECTED AND err MATCHES "${UNEXPECTED}")
  message(FATAL_ERROR "${PROGRAM} failed for another reason too (${CMAKE_MATCH_0}):\n${err}")
endif()
