# Run by CTest before the tests (a test include file): lists the suites of one
# test executable and adds a CTest test for each, which runs that suite in one
# process. A process per suite rather than per test: under the sanitizers a
# process takes about a third of a second to start, which over every test of
# the tree was the larger part of the run. The list is read again only when the
# executable is newer than it.
#
# Set by the file that includes this one: QIV_TESTS_EXECUTABLE, QIV_TESTS_LIST,
# QIV_TESTS_LABEL, QIV_TESTS_TIMEOUT, QIV_TESTS_WORKING_DIRECTORY, and
# QIV_TESTS_LAUNCHER (empty, or the command each suite runs under, such as
# scripts/with-xvfb; listing the tests needs none).

if(NOT EXISTS "${QIV_TESTS_EXECUTABLE}")
  add_test("${QIV_TESTS_LABEL}_NOT_BUILT" "${QIV_TESTS_LABEL}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QIV_TESTS_LIST}" OR "${QIV_TESTS_EXECUTABLE}" IS_NEWER_THAN "${QIV_TESTS_LIST}")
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
  foreach(line IN LISTS lines)
    # Suites stand at the start of a line and end in a dot; tests are indented.
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      # Suites named ...X11 use desktop-wide X resources (a tray, key grabs): one at a time.
      set(properties "")
      if(suite MATCHES "X11$")
        set(properties " RESOURCE_LOCK x11-desktop")
      endif()
      # End-to-end suites take longest: started first, they do not leave
      # the run waiting on one of them at its end. CTest orders by the
      # times of an earlier run once it has them.
      if(suite MATCHES "EndToEnd$")
        string(APPEND properties " COST 100")
      endif()
      string(APPEND script
             "add_test([==[${suite}]==] ${launcher} [==[${QIV_TESTS_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${QIV_TESTS_LABEL}]==]"
             " TIMEOUT ${QIV_TESTS_TIMEOUT} WORKING_DIRECTORY [==[${QIV_TESTS_WORKING_DIRECTORY}]==]${properties})\n")
    endif()
  endforeach()
  file(WRITE "${QIV_TESTS_LIST}" "${script}")
endif()
include("${QIV_TESTS_LIST}")
