# zunro_test(NAME target LABELS l1 l2 SOURCES a.cpp b.cpp LIBS x y)
# One GoogleTest executable per module folder; each test case becomes a CTest
# entry so that ctest -j spreads them over the cores.
function(zunro_test target)
  cmake_parse_arguments(ZT "" "" "LABELS;SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${target} ${ZT_SOURCES})
  target_link_libraries(${target} PRIVATE ${ZT_LIBS} GTest::gtest GTest::gtest_main zunro_warnings)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 600 ${ZT_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests flattens list-valued properties, so the labels are set
  # by an include file that runs after the discovered tests are declared.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ZT_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# Static libraries compiled into each deliverable keep their symbols hidden, so
# every deliverable carries its own module-wide values.
function(zunro_hidden_static target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# zunro_fuzzer(target source entry): a libFuzzer target over a fuzz entry
# library; only clang has the fuzzer, the tests replay the corpus elsewhere.
function(zunro_fuzzer target source entry)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${entry} zunro_warnings)
  endif()
endfunction()
