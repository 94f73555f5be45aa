# Run by CTest (from a test directory's TEST_INCLUDE_FILES): one CTest test per Google Test suite of
# a test program, run as `program --gtest_filter=Suite.*`. A process per test case paid the
# program's start-up (Qt, the embedded engine, the template database) for every case.
#
# Expects QV_SUITES_EXE, QV_SUITES_PREFIX, QV_SUITES_LABEL, QV_SUITES_LOCK (may be empty),
# QV_SUITES_TIMEOUT and QV_SUITES_LIST (file where the suites of the built program are kept).
if(NOT EXISTS "${QV_SUITES_EXE}")
  add_test("${QV_SUITES_PREFIX}_NOT_BUILT" "${QV_SUITES_EXE}")
  return()
endif()
if(NOT EXISTS "${QV_SUITES_LIST}" OR "${QV_SUITES_EXE}" IS_NEWER_THAN "${QV_SUITES_LIST}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${QV_SUITES_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    add_test("${QV_SUITES_PREFIX}_NOT_LISTED" "${QV_SUITES_EXE}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_suites "")
  foreach(_l IN LISTS _lines)
    # A suite line starts at column 0 and ends its name with '.'; test lines are indented.
    if(_l MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND _suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${QV_SUITES_LIST}" "${_suites}")
endif()
file(READ "${QV_SUITES_LIST}" _suites)
foreach(_s IN LISTS _suites)
  set(_name "${QV_SUITES_PREFIX}:${_s}")
  add_test("${_name}" "${QV_SUITES_EXE}" "--gtest_filter=${_s}.*")
  set_tests_properties("${_name}" PROPERTIES LABELS "${QV_SUITES_LABEL}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "${QV_SUITES_TIMEOUT}")
  if(QV_SUITES_LOCK)
    # The suites that hold a lock run one after another: started first (until CTest has timed a
    # run of its own), their chain is not left to finish alone at the end.
    set_tests_properties("${_name}" PROPERTIES RESOURCE_LOCK "${QV_SUITES_LOCK}" COST 1000)
  endif()
endforeach()
