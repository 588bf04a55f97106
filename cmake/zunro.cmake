# Test programs, test-only plug-ins and benchmarks stay out of bin/, which
# holds what ships, so that bin/ reads as an installation. They reach its
# libraries by rpath and find its programs through zt::BinDir().
set(ZUNRO_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(ZUNRO_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test-modules)

# The headers every test program parses, compiled once per test target.
set(ZUNRO_TEST_PCH ${CMAKE_SOURCE_DIR}/testing/include/testing/test_pch.h)

# zunro_test_output(target): puts a test-only executable beside the tests.
function(zunro_test_output target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${ZUNRO_TEST_DIR}
    BUILD_RPATH "$ORIGIN/../bin")
endfunction()

# zunro_bench_output(target): benchmarks go to bench/ of the build tree.
function(zunro_bench_output target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "$ORIGIN/../bin")
endfunction()

# zunro_test(NAME target LABELS l1 l2 SOURCES a.cpp b.cpp LIBS x y)
# One GoogleTest executable per module folder; each test case becomes a CTest
# entry so that ctest -j spreads them over the cores.
function(zunro_test target)
  cmake_parse_arguments(ZT "" "" "LABELS;SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${target} ${ZT_SOURCES})
  target_link_libraries(${target} PRIVATE ${ZT_LIBS} zunro_testing GTest::gtest GTest::gtest_main zunro_warnings)
  zunro_test_output(${target})
  # Test code is compiled for quick builds and debugging, not for speed: the
  # libraries under test keep the build type's optimisation.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
  target_precompile_headers(${target} PRIVATE ${ZUNRO_TEST_PCH})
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

# zunro_test_module(target SOURCES ...): a plug-in or library built only for
# the tests, into test-modules/.
function(zunro_test_module target)
  cmake_parse_arguments(TM "" "" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${TM_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ZUNRO_TEST_MODULE_DIR}
    BUILD_RPATH "$ORIGIN/../bin")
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
    zunro_test_output(${target})
  endif()
endfunction()
