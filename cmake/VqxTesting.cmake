# vqx_add_tests(<library> <folder>)
# The *_test.cpp files in <folder> are built into one test program per folder,
# <library>_tests, linked with <library>: one link instead of one per file. CTest
# still sees each file's tests apart: their names start with the file's name
# ("param_test.LinkTest.Clear"), each file's tests run in a working folder of their
# own below the build tree, and the library is their label (ctest -L vqx_plc). A
# file's tests are found by the names of its test suites, so a suite belongs to one
# file of the folder. An environment a file registers acts for that file's tests
# only (common/tests/FileEnvironment.h). Shared test peers of every folder
# (common/tests, e.g. ChildProcess.h) are on the include path. SERIAL_PER_PROGRAM
# runs the tests of one file one at a time (they share its singletons' files and
# queues), while files run side by side;
# FIXTURES_REQUIRED a CTest fixture that makes what the tests read (such as the
# built package). The tests of a file that registers the stream port lock
# (common/tests/StreamPortLock.h) take turns in CTest too, whatever their folder, so
# none of them holds one of CTest's places while it waits for that lock, and they
# start first even before CTest has measured times (a fresh build): their one chain,
# rather than the other tests, bounds a pass. A unity build (CMAKE_UNITY_BUILD)
# compiles a few test files of a folder as one, so file-local names stay apart
# across a folder's test files.
# They share one precompiled header of GoogleTest and the standard library, with
# the folder's own heavy headers named in PRECOMPILE.
# A cross build's tests run under its emulator, and so do the programs of the board
# they start: VQX_TEST_EMULATOR is its command, words separated by blanks
# (common/tests/ChildProcess.h). Tests that cannot hold under emulation are listed
# with their reasons in cmake/EmulationBreaks.cmake and do not run there.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " VQX_TEST_EMULATOR)

function(vqx_add_tests lib dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SERIAL_PER_PROGRAM" "FIXTURES_REQUIRED" "PRECOMPILE")
  set(extra_properties)
  if(arg_FIXTURES_REQUIRED)
    list(APPEND extra_properties FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED})
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set(exe ${lib}_tests)
  add_executable(${exe} ${test_sources})
  target_link_libraries(${exe} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The test programs' own code waits on peers and time-outs far more than it
  # computes, and at -O2 its GoogleTest-heavy sources took half of each build's
  # compile time: -O1 compiles them a third faster. Under the sanitizers, whose
  # checks every optimisation pass works through, -O0 compiles them three times
  # faster than -O1 and the checks stay the same. The libraries, programs and peers
  # under test keep the build's optimisation. No fuzzer drives the test programs:
  # only the libraries the fuzz targets link need its coverage instrumentation.
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    if(VQX_SANITIZE OR VQX_TSAN)
      target_compile_options(${exe} PRIVATE -O0)
    else()
      target_compile_options(${exe} PRIVATE -O1)
    endif()
  endif()
  if(VQX_FUZZ)
    target_compile_options(${exe} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono> <filesystem>
                            <fstream> <functional> <map> <memory> <mutex> <string> <thread> <vector>
                            ${arg_PRECOMPILE})
  target_compile_definitions(${exe} PRIVATE VQX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/common/tests)
  if(VQX_TEST_EMULATOR)
    target_compile_definitions(${exe} PRIVATE VQX_TEST_EMULATOR="${VQX_TEST_EMULATOR}")
  endif()
  set(suites_seen)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    file(READ ${src} text)
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+"
                          declarations "${text}")
    set(suites)
    foreach(declaration ${declarations})
      string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${declaration}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      message(FATAL_ERROR "${src} declares no test")
    endif()
    set(filter)
    foreach(suite ${suites})
      if(suite IN_LIST suites_seen)
        message(FATAL_ERROR "test suite ${suite} of ${src} is declared by another test file of ${dir}")
      endif()
      list(APPEND suites_seen ${suite})
      # Plain, parameterized ("Values/Suite.Case/0") and typed ("Suite/0.Case") tests.
      list(APPEND filter "${suite}.*" "*/${suite}.*" "${suite}/*")
    endforeach()
    list(JOIN filter ":" filter)
    set(wd ${CMAKE_CURRENT_BINARY_DIR}/run/${lib}_${name})
    file(MAKE_DIRECTORY ${wd})
    set(file_properties ${extra_properties})
    # The stream port lock already runs the file's tests one at a time.
    if(text MATCHES "VQX_FILE_ENVIRONMENT\\(new vqxtest::StreamPortLock\\)")
      list(APPEND file_properties RESOURCE_LOCK vqx_stream_ports COST 1000)
    elseif(arg_SERIAL_PER_PROGRAM)
      list(APPEND file_properties RESOURCE_LOCK ${lib}_${name})
    endif()
    gtest_discover_tests(${exe} TEST_FILTER "${filter}" WORKING_DIRECTORY ${wd} DISCOVERY_TIMEOUT 60
                         TEST_PREFIX ${name}. PROPERTIES LABELS ${lib} ${file_properties})
  endforeach()
  # After the folder's discovered tests, which CTest reads from files of their own.
  if(VQX_TEST_EMULATOR)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PROJECT_SOURCE_DIR}/cmake/EmulationBreaks.cmake)
  endif()
endfunction()
