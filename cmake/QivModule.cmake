# One static library per module: every .cpp under the module folder except tests/.
# Sources are globbed so that adding a file never means editing a list.

set(QIV_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QIV_WARNINGS -Wshadow=local)
else()
  list(APPEND QIV_WARNINGS -Wshadow-uncaptured-local)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer, shared by the sanitizer build
# (QIV_SANITIZE, scripts/sanitize) and the fuzz targets. Any undefined behaviour
# ends the process. clang 14 cannot emit the function-type check of
# -fsanitize=undefined for coroutines ("Cannot represent a difference across
# sections"), and the async code has many; that one check is left out.
set(QIV_SANITIZER_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND QIV_SANITIZER_COMPILE_OPTIONS -fno-sanitize=function)
endif()
# The web engine's own objects (the items behind a web view among them) are
# built without type information, so the object-type check takes every one of
# them that reaches our code, through an application event filter say, for a
# corrupt object. AddressSanitizer still catches objects used after they go.
list(APPEND QIV_SANITIZER_COMPILE_OPTIONS -fno-sanitize=vptr)
set(QIV_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)

function(qiv_set_common target)
  set_property(GLOBAL APPEND PROPERTY QIV_COMMON_TARGETS ${target})
  target_compile_options(${target} PRIVATE ${QIV_WARNINGS})
  if(QIV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  if(QIV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${QIV_UNITY_BATCH_SIZE})
  endif()
endfunction()

# Precompiled headers are built once and shared: every library reuses the one
# of QivPrecompiledLibrary, every test program the one of QivPrecompiledTests.
# Each costs about ten processor seconds to build, once per target before.
# A header records the flags that shape the language (sanitizers, coverage,
# -pthread), so a target built with other such flags keeps a header of its
# own (qiv_own_precompiled_header).
set(QIV_PRECOMPILED_HEADER "${PROJECT_SOURCE_DIR}/cmake/QivPrecompiled.h")
set(QIV_PRECOMPILED_TESTS_HEADER "${PROJECT_SOURCE_DIR}/cmake/QivPrecompiledTests.h")

function(qiv_add_precompiled_donors)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/qiv_precompiled_donor.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Only carries the shared precompiled header.\n")
  add_library(QivPrecompiledLibrary STATIC "${source}")
  target_link_libraries(QivPrecompiledLibrary PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  qiv_set_common(QivPrecompiledLibrary)
  target_precompile_headers(QivPrecompiledLibrary PRIVATE "${QIV_PRECOMPILED_HEADER}")
  add_library(QivPrecompiledTests STATIC "${source}")
  target_link_libraries(QivPrecompiledTests PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json
                        GTest::gtest GTest::gmock)
  qiv_set_common(QivPrecompiledTests)
  target_precompile_headers(QivPrecompiledTests PRIVATE "${QIV_PRECOMPILED_TESTS_HEADER}")
endfunction()

# Chooses a target's header, once every target is known
# (qiv_assign_precompiled_headers): own builds one for the target alone,
# another target's name reuses that one's (a target with the same flags).
function(qiv_own_precompiled_header target)
  cmake_parse_arguments(ARG "" "DONOR" "" ${ARGN})
  if(NOT ARG_DONOR)
    set(ARG_DONOR own)
  endif()
  set_property(TARGET ${target} PROPERTY QIV_PCH_DONOR ${ARG_DONOR})
endfunction()

function(qiv_assign_precompiled_headers)
  get_property(targets GLOBAL PROPERTY QIV_PCH_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} QIV_PCH_KIND)
    get_target_property(donor ${target} QIV_PCH_DONOR)
    get_target_property(extra ${target} QIV_PCH_EXTRA)
    if(kind STREQUAL "tests")
      set(header "${QIV_PRECOMPILED_TESTS_HEADER}")
      set(shared QivPrecompiledTests)
    else()
      set(header "${QIV_PRECOMPILED_HEADER}")
      set(shared QivPrecompiledLibrary)
    endif()
    if(NOT donor)
      set(donor ${shared})
    endif()
    if(extra OR donor STREQUAL "own" OR NOT TARGET ${donor})
      if(NOT extra)
        set(extra "")
      endif()
      target_precompile_headers(${target} PRIVATE "${header}" ${extra})
    else()
      target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
  endforeach()
endfunction()

# With Ninja, automoc runs again only when a file it saw before changes: a
# new header with Q_OBJECT, found by the glob, would stay without its moc
# until the build folder is made anew. When the list of sources changes, the
# target's automoc stamp goes, so the next build runs automoc again.
function(qiv_autogen_follows_sources target sources)
  list(JOIN sources "\n" listing)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(before "")
  if(EXISTS "${file}")
    file(READ "${file}" before)
  endif()
  if(NOT before STREQUAL "${listing}\n")
    file(WRITE "${file}" "${listing}\n")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# DEPS are what the module's public headers need (passed on to its users);
# PRIVATE_DEPS only what its sources need.
function(qiv_add_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;PRECOMPILE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "/(tests|Main)/")
  # A sub-folder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      list(FILTER sources EXCLUDE REGEX "^${child}/")
    endif()
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(NOT cpp_sources)
    # Header-only so far.
    add_library(${name} INTERFACE ${sources})
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  qiv_autogen_follows_sources(${name} "${sources}")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  # The precompiled header brings Qt Core, QCoro and JSON to every module.
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} Qt6::Core QCoro6::Core
                        nlohmann_json::nlohmann_json)
  qiv_set_common(${name})
  set_property(GLOBAL APPEND PROPERTY QIV_PCH_TARGETS ${name})
  set_target_properties(${name} PROPERTIES QIV_PCH_KIND library QIV_PCH_EXTRA "${ARG_PRECOMPILE}")
endfunction()

# One test executable per module, from <module>/tests/*.cpp. CTest runs it one
# suite per process (cmake/QivTestSuites.cmake), discovered when the tests run
# (GUI tests cannot be listed at build time without a display).
# DEPS: what the tests use directly beyond the module and TestSupport.
# GUI: the tests make a QApplication (TestSupport/Gui) and each suite runs on
# an Xvfb of its own (scripts/with-xvfb).
# DIR: the module's folder when it is not named like the module (a Views/ library).
# MAIN: a GUI test main of the module's own instead of TestSupport's.
# CASE_SUITES: a regular expression of the suites whose cases CTest runs one
# per process, under a bound of their own (the real engine's end-to-end suites).
function(qiv_add_module_tests module)
  cmake_parse_arguments(ARG "GUI" "DIR;MAIN;CASE_SUITES" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${module}")
  endif()
  set(dir "${PROJECT_SOURCE_DIR}/${ARG_DIR}/tests")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  if(NOT sources)
    return()
  endif()
  set(target ${module}Tests)
  add_executable(${target} ${sources})
  qiv_autogen_follows_sources(${target} "${sources}")
  if(ARG_GUI)
    if(NOT ARG_MAIN)
      set(ARG_MAIN QivGuiTestMain)
    endif()
    target_link_libraries(${target} PRIVATE ${module} TestSupport TestSupportGui ${ARG_MAIN} ${ARG_DEPS})
    set(launcher "${PROJECT_SOURCE_DIR}/scripts/with-xvfb")
  else()
    target_link_libraries(${target} PRIVATE ${module} TestSupport QivTestMain ${ARG_DEPS})
    set(launcher "")
  endif()
  qiv_set_common(${target})
  set_property(GLOBAL APPEND PROPERTY QIV_PCH_TARGETS ${target})
  set_target_properties(${target} PROPERTIES QIV_PCH_KIND tests)
  # Labelled by module, so that ctest -L runs one module's suites.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  string(CONCAT content
         "set(QIV_TESTS_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
         "set(QIV_TESTS_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])\n"
         "set(QIV_TESTS_LABEL [==[${module}]==])\n"
         # A suite of end-to-end tests runs them one after another.
         "set(QIV_TESTS_TIMEOUT 600)\n"
         "set(QIV_TESTS_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
         "set(QIV_TESTS_LAUNCHER [==[${launcher}]==])\n"
         "set(QIV_TESTS_CASE_SUITES [==[${ARG_CASE_SUITES}]==])\n"
         # A case run alone: one that hangs is ended after seven minutes, three
         # times what the slowest (the looping-page table) takes on two busy
         # processors under the sanitizers.
         "set(QIV_TESTS_CASE_TIMEOUT 420)\n"
         "set(QIV_TESTS_SETTINGS [==[${include_file}]==])\n"
         "include([==[${PROJECT_SOURCE_DIR}/cmake/QivTestSuites.cmake]==])\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# An object of its own for each source of a target built in unity batches,
# compiled for its syntax only: inside a batch a source compiles when a
# neighbour before it included what it uses, which a build without batches
# (scripts/build) then fails on. scripts/check-sources-alone builds those of
# the sources that may lean on a neighbour. They reuse the target's
# precompiled header, its flags and its generated moc files, and leave an
# empty object (cmake/qiv-syntax-only), so a source is checked again only when
# it or a header it reads changes. Targets left out of the build (the
# benchmarks) get them too.
function(qiv_check_sources_alone)
  if(NOT QIV_CHECK_SOURCES_ALONE)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY QIV_COMMON_TARGETS)
  foreach(target IN LISTS targets)
    if(target MATCHES "^QivPrecompiled")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type STREQUAL "INTERFACE_LIBRARY" OR NOT (unity OR excluded))
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    get_target_property(all_sources ${target} SOURCES)
    set(sources "")
    foreach(source IN LISTS all_sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}")
      get_source_file_property(generated "${source}" TARGET_DIRECTORY ${target} GENERATED)
      if(generated OR source MATCHES "^${CMAKE_BINARY_DIR}/")
        continue()
      endif()
      list(APPEND sources "${source}")
    endforeach()
    # A batch of one is the source alone.
    list(LENGTH sources count)
    if(count EQUAL 0 OR (count EQUAL 1 AND NOT excluded))
      continue()
    endif()
    set(check ${target}.alone)
    # Built only where scripts/check-sources-alone asks for a source.
    add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources})
    # Qt's targets ask for position-independent code, which the headers were
    # precompiled with.
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                          POSITION_INDEPENDENT_CODE ON
                          CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/qiv-syntax-only")
    # The target's flags as its own sources get them, with what its libraries
    # pass on (an imported library is only seen in its own folder, so the
    # check takes the flags rather than the libraries).
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>
                               "${binary_dir}/${target}_autogen/include")
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
    # What it reads is generated by the time the target's own sources compile:
    # after the target, or for one left out of the build, after its libraries.
    if(excluded)
      get_target_property(libraries ${target} LINK_LIBRARIES)
      foreach(library IN LISTS libraries)
        if(TARGET ${library})
          get_target_property(imported ${library} IMPORTED)
          if(NOT imported)
            add_dependencies(${check} ${library})
          endif()
        endif()
      endforeach()
    else()
      add_dependencies(${check} ${target})
    endif()
    get_target_property(donor ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own_header ${target} PRECOMPILE_HEADERS)
    if(donor)
      target_precompile_headers(${check} REUSE_FROM ${donor})
    elseif(own_header)
      target_precompile_headers(${check} REUSE_FROM ${target})
    elseif(excluded AND TARGET QivPrecompiledLibrary)
      # A target with no header of its own (a benchmark): the libraries' one,
      # built with the same flags, spares parsing Qt anew for each source.
      target_precompile_headers(${check} REUSE_FROM QivPrecompiledLibrary)
    endif()
  endforeach()
endfunction()
