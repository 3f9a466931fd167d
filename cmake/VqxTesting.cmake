# vqx_add_tests(<library> <folder>)
# Every *_test.cpp in <folder> becomes its own test program linked with <library>,
# so a test file can be built and run on its own. Each program runs in a working
# folder of its own below the build tree. Test names start with the file's name
# ("param_test.LinkTest.Clear") and carry the library as label (ctest -L vqx_plc).
# Shared test peers of every folder (common/tests, e.g. ChildProcess.h) are on the
# include path. RESOURCE_LOCK names a resource the folder's tests hold one at a
# time, such as fixed queue names on the shared broker; SERIAL_PER_PROGRAM runs the
# tests of one program one at a time (they share its singletons' files and queues),
# while programs run side by side; FIXTURES_REQUIRED a CTest fixture that makes what
# the tests read (such as the built package).
# The folder's test programs share one precompiled header of GoogleTest and the
# standard library, with the folder's own heavy headers named in PRECOMPILE: each
# program then compiles its own code only. The header is made once by a program of
# no tests of its own (<library>_tests_pch), built with the same options.
function(vqx_add_tests lib dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SERIAL_PER_PROGRAM" "RESOURCE_LOCK;FIXTURES_REQUIRED" "PRECOMPILE")
  set(extra_properties)
  if(arg_RESOURCE_LOCK)
    set(extra_properties RESOURCE_LOCK ${arg_RESOURCE_LOCK})
  endif()
  if(arg_FIXTURES_REQUIRED)
    list(APPEND extra_properties FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED})
  endif()
  set(pch ${lib}_tests_pch)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp CONTENT "")
  add_executable(${pch} EXCLUDE_FROM_ALL ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp)
  target_link_libraries(${pch} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(${pch} PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono> <filesystem>
                            <fstream> <functional> <map> <memory> <mutex> <string> <thread> <vector>
                            ${arg_PRECOMPILE})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(exe ${lib}_${name})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_precompile_headers(${exe} REUSE_FROM ${pch})
    target_compile_definitions(${exe} PRIVATE VQX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/common/tests)
    set(wd ${CMAKE_CURRENT_BINARY_DIR}/run/${exe})
    file(MAKE_DIRECTORY ${wd})
    set(program_properties ${extra_properties})
    if(arg_SERIAL_PER_PROGRAM)
      list(APPEND program_properties RESOURCE_LOCK ${exe})
    endif()
    gtest_discover_tests(${exe} WORKING_DIRECTORY ${wd} DISCOVERY_TIMEOUT 60
                         TEST_PREFIX ${name}. PROPERTIES LABELS ${lib} ${program_properties})
  endforeach()
endfunction()
