# Run by CTest before the tests (a test include file): lists the suites of one
# test executable and adds a CTest test for each, which runs that suite in one
# process. A process per suite rather than per test: under the sanitizers a
# process takes about a third of a second to start, which over every test of
# the tree was the larger part of the run. The list is read again only when the
# executable is newer than it.
#
# With QIV_TEST_SUITES_PER_PROCESS=<n> in the environment of ctest (the full
# run of scripts/sanitize sets it), up to n short suites of an executable share
# one process, named <executable>:<first suite>+<how many more>: a widget
# suite's own Xvfb, application and fonts cost up to a second, more than most
# of them take to run. End-to-end suites and suites that lock the desktop keep
# a process of their own.
#
# The cases of a suite that QIV_TESTS_CASE_SUITES matches (the real web
# engine's slowest, whose cases take half a minute or more each) get
# a test, and a process, each, with the shorter bound QIV_TESTS_CASE_TIMEOUT:
# CTest spreads them over the processors, and a case that hangs is ended in
# minutes rather than after its whole suite's bound. A case's own process, X
# server and engine cost seconds: suites of short cases are better left whole.
#
# Set by the file that includes this one, QIV_TESTS_SETTINGS: QIV_TESTS_EXECUTABLE, QIV_TESTS_LIST,
# QIV_TESTS_LABEL, QIV_TESTS_TIMEOUT, QIV_TESTS_WORKING_DIRECTORY,
# QIV_TESTS_LAUNCHER (empty, or the command each suite runs under, such as
# scripts/with-xvfb; listing the tests needs none), QIV_TESTS_CASE_SUITES (a
# regular expression of whole suite names, or empty) and QIV_TESTS_CASE_TIMEOUT.

if(NOT EXISTS "${QIV_TESTS_EXECUTABLE}")
  add_test("${QIV_TESTS_LABEL}_NOT_BUILT" "${QIV_TESTS_LABEL}_NOT_BUILT")
  return()
endif()

set(per_process 1)
if("$ENV{QIV_TEST_SUITES_PER_PROCESS}" MATCHES "^[1-9][0-9]*$")
  set(per_process "$ENV{QIV_TEST_SUITES_PER_PROCESS}")
endif()
if(per_process GREATER 1)
  string(REGEX REPLACE "\\.cmake$" ".${per_process}.cmake" QIV_TESTS_LIST "${QIV_TESTS_LIST}")
endif()

# Listed again also when this file or the one that sets the variables changed.
if(NOT EXISTS "${QIV_TESTS_LIST}" OR "${QIV_TESTS_EXECUTABLE}" IS_NEWER_THAN "${QIV_TESTS_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QIV_TESTS_LIST}"
   OR "${QIV_TESTS_SETTINGS}" IS_NEWER_THAN "${QIV_TESTS_LIST}")
  execute_process(COMMAND "${QIV_TESTS_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${QIV_TESTS_WORKING_DIRECTORY}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${QIV_TESTS_EXECUTABLE} failed (${result}):\n${listing}")
  endif()
  set(script "")
  set(launcher "")
  if(QIV_TESTS_LAUNCHER)
    set(launcher "[==[${QIV_TESTS_LAUNCHER}]==]")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(group "")
  # The suite whose cases are being listed one test each, if any.
  set(case_suite "")
  # Adds a test that runs the tests `filter` names, in one process.
  macro(qiv_append_test name filter timeout properties)
    string(APPEND script
           "add_test([==[${name}]==] ${launcher} [==[${QIV_TESTS_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${QIV_TESTS_LABEL}]==]"
           " TIMEOUT ${timeout} WORKING_DIRECTORY [==[${QIV_TESTS_WORKING_DIRECTORY}]==]${properties})\n")
  endmacro()
  # Adds one test that runs the suites in `group`, and empties it.
  macro(qiv_add_suite_test properties)
    list(LENGTH group count)
    list(GET group 0 first)
    set(name "${first}")
    set(filter "${first}.*")
    if(count GREATER 1)
      get_filename_component(executable_name "${QIV_TESTS_EXECUTABLE}" NAME)
      math(EXPR more "${count} - 1")
      set(name "${executable_name}:${first}+${more}")
      list(JOIN group ".*:" filter)
      set(filter "${filter}.*")
    endif()
    qiv_append_test("${name}" "${filter}" "${QIV_TESTS_TIMEOUT}" "${properties}")
    set(group "")
  endmacro()
  foreach(line IN LISTS lines)
    # Suites stand at the start of a line and end in a dot; tests are indented,
    # a parameterised one followed by its parameter after a '#'.
    if(NOT case_suite STREQUAL "" AND line MATCHES "^  ([A-Za-z0-9_/]+)")
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_")
        qiv_append_test("${case_suite}.${case}" "${case_suite}.${case}" "${QIV_TESTS_CASE_TIMEOUT}" " COST 100")
      endif()
    elseif(line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      set(case_suite "")
      if(NOT QIV_TESTS_CASE_SUITES STREQUAL "" AND suite MATCHES "${QIV_TESTS_CASE_SUITES}")
        set(case_suite "${suite}")
      # Suites named ...X11 use desktop-wide X resources (a tray, key grabs): one at a time.
      elseif(suite MATCHES "X11$")
        set(group_of_one "${group}")
        set(group "${suite}")
        qiv_add_suite_test(" RESOURCE_LOCK x11-desktop")
        set(group "${group_of_one}")
      # End-to-end suites take longest: started first, they do not leave
      # the run waiting on one of them at its end. CTest orders by the
      # times of an earlier run once it has them.
      elseif(suite MATCHES "EndToEnd$")
        set(group_of_one "${group}")
        set(group "${suite}")
        qiv_add_suite_test(" COST 100")
        set(group "${group_of_one}")
      else()
        list(APPEND group "${suite}")
        list(LENGTH group count)
        if(count EQUAL per_process)
          qiv_add_suite_test("")
        endif()
      endif()
    endif()
  endforeach()
  # Not if(group): a last suite named like a false constant (N, Off, No...) would be dropped.
  if(NOT group STREQUAL "")
    qiv_add_suite_test("")
  endif()
  file(WRITE "${QIV_TESTS_LIST}" "${script}")
endif()
include("${QIV_TESTS_LIST}")
