# Run by ctest before it runs anything (a TEST_INCLUDE_FILES script): lists the test program's
# suites and adds one ctest test per suite, which runs that suite's tests in one process.
#
# A process per test would start the sanitizer-built program, with its hundreds of megabytes of
# instrumented code, once for every one of the tests: on two cores that start alone took longer
# than all the tests together. A suite's tests share their fixture code and were written together;
# the program as a whole also runs in one process in any order (docs/test-isolation.md).
#
# Expects SUITE_TEST_PROGRAM, SUITE_TEST_ENVIRONMENT (a ;-list of NAME=value) and
# SUITE_TEST_TIMEOUT, set by the file that includes this one.
if(NOT EXISTS "${SUITE_TEST_PROGRAM}")
  add_test(dadez_tests_not_built "${SUITE_TEST_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${SUITE_TEST_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE _listing RESULT_VARIABLE _listed ERROR_QUIET TIMEOUT 120)
if(NOT _listed EQUAL 0)
  message(WARNING "${SUITE_TEST_PROGRAM} --gtest_list_tests failed (${_listed})")
  add_test(dadez_tests_listing_failed "${SUITE_TEST_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" _lines "${_listing}")
foreach(_line IN LISTS _lines)
  # Suite lines start in the first column and end with a dot (before a "# TypeParam" note).
  if(_line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(_suite "${CMAKE_MATCH_1}")
    add_test("${_suite}" "${SUITE_TEST_PROGRAM}" "--gtest_filter=${_suite}.*" --gtest_brief=1)
    set_tests_properties("${_suite}" PROPERTIES ENVIRONMENT "${SUITE_TEST_ENVIRONMENT}"
      TIMEOUT "${SUITE_TEST_TIMEOUT}")
  endif()
endforeach()
