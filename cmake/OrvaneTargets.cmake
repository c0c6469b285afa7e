# What every target of the project shares, and the helpers that make test programs.
#
# Sources are listed by hand in each CMakeLists.txt: the layout test "every source is built" fails
# when a .cpp in the tree is in no target, so a file that moves is never silently dropped.

# Warnings for our own code. ORVANE_WERROR (on in scripts/test and CI) turns them into errors.
option(ORVANE_WERROR "Treat compiler warnings as errors" OFF)
add_library(orvane_warnings INTERFACE)
target_compile_options(orvane_warnings INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${ORVANE_WERROR}>:-Werror>)
# GCC 12 warns of out-of-bounds copies inside std::string's operator+ once it is inlined at -O2 (a
# false alarm of that release, mended in GCC 13); it would fail plain string concatenations.
# The test programs, whose expectations are built from string literals, meet the same false alarm
# under its two other names.
set(ORVANE_TEST_WARNINGS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(orvane_warnings INTERFACE -Wno-array-bounds)
  set(ORVANE_TEST_WARNINGS -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# orvane_target_defaults(target...): our warnings, and Qt's code generators only where Qt is used.
function(orvane_target_defaults)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE orvane_warnings)
  endforeach()
endfunction()

# Precompiled headers for the test programs: GoogleTest and GoogleMock are parsed once per kind of
# test program instead of once per test file. The first program of each kind makes the header; the
# others of that kind reuse it.
set(ORVANE_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory>
    <functional> <thread> <chrono> <atomic> <mutex>)

# orvane_test_program_defaults(target): what test and benchmark programs share: our warnings, the
# test helpers' folder, the paths of the test data, sources and build, and the programs they start.
function(orvane_test_program_defaults target)
  orvane_target_defaults(${target})
  target_compile_options(${target} PRIVATE ${ORVANE_TEST_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${target} orvane_programs)
  target_compile_definitions(${target} PRIVATE
    ORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# orvane_tests(SOURCES file... [LIBS lib...]): the test program <kind>_<folder> of the folder this is
# called from (tests/<kind>/<folder>/CMakeLists.txt), labelled <kind> for ctest. Every program of a
# kind links ORVANE_TEST_LIBS_<kind> (set in tests/CMakeLists.txt), LIBS adds to them. Suites whose
# name ends in "Soak" are long runs: they get the label soak instead, which the default run leaves
# out (ctest -LE soak).
function(orvane_tests)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_filename_component(kind_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(kind ${kind_dir} NAME)
  set(target ${kind}_${folder})
  set(libs ${ORVANE_TEST_LIBS_${kind}} ${arg_LIBS})
  if(kind STREQUAL "gui")
    # Window tests bring their own main: it creates the QApplication on the offscreen platform.
    add_executable(${target} ${arg_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock)
  else()
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  orvane_test_program_defaults(${target})
  # Window test programs differ in their compile definitions (Qt Test's build folder), which a
  # shared header would have to match: they go without.
  if(NOT kind STREQUAL "gui")
    get_property(pch_owner GLOBAL PROPERTY ORVANE_TEST_PCH_${kind})
    if(pch_owner)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${target} PRIVATE ${ORVANE_TEST_PCH_HEADERS})
      set_property(GLOBAL PROPERTY ORVANE_TEST_PCH_${kind} ${target})
    endif()
  endif()
  foreach(part "${kind};-*Soak.*" "soak;*Soak.*")
    list(GET part 0 part_label)
    list(GET part 1 part_filter)
    gtest_discover_tests(${target} TEST_FILTER ${part_filter}
      PROPERTIES LABELS ${part_label} DISCOVERY_TIMEOUT 60
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# orvane_benchmarks(SOURCES file... [LIBS lib...]): the benchmark program bench_<folder>, built with
# everything but run only by scripts/bench; some benchmarks start the programs and doubles.
function(orvane_benchmarks)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(target bench_${folder})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${ORVANE_TEST_LIBS_bench} ${arg_LIBS} benchmark::benchmark)
  orvane_test_program_defaults(${target})
endfunction()
