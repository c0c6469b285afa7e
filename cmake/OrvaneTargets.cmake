# Helpers that turn a folder of sources into a target, so that adding a file needs no CMake edit.

# orvane_glob(OUT dir...) : the .cpp files directly inside each folder.
function(orvane_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# orvane_test_folders(kind label libs...) : one GoogleTest program per sub-folder of tests/<kind>,
# named <kind>_<folder>, labelled for ctest. Suites whose name ends in "Soak" are long runs: they
# get the label soak instead, which the default run leaves out (ctest -LE soak).
function(orvane_test_folders kind label)
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/*)
  foreach(dir ${subdirs})
    if(IS_DIRECTORY ${dir})
      get_filename_component(name ${dir} NAME)
      file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(srcs)
        set(target ${kind}_${name})
        if(label STREQUAL "gui")
          # Window tests bring their own main: it creates the QApplication on the offscreen platform.
          add_executable(${target} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
          target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
        else()
          add_executable(${target} ${srcs})
          target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
        endif()
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        add_dependencies(${target} orvane_programs)
        target_compile_definitions(${target} PRIVATE
          ORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
          ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
          ORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
        foreach(part "${label};-*Soak.*" "soak;*Soak.*")
          list(GET part 0 part_label)
          list(GET part 1 part_filter)
          gtest_discover_tests(${target} TEST_FILTER ${part_filter}
            PROPERTIES LABELS ${part_label} DISCOVERY_TIMEOUT 60
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        endforeach()
      endif()
    endif()
  endforeach()
endfunction()
