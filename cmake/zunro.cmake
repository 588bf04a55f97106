# Test programs, test-only plug-ins and benchmarks stay out of bin/, which
# holds what ships, so that bin/ reads as an installation. They reach its
# libraries by rpath and find its programs through zt::BinDir().
set(ZUNRO_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(ZUNRO_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test-modules)

# The headers every test program parses (GoogleTest and the standard library),
# precompiled once and shared by the test targets; a target that parses more
# names them with PCH and gets a header of its own.
set(ZUNRO_TEST_PCH ${CMAKE_SOURCE_DIR}/testing/include/testing/test_pch.h)
# Test code is compiled for quick builds and debugging, not for speed: the
# libraries under test keep the build type's optimisation.
set(ZUNRO_TEST_CODE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
# Two flavours, since GCC takes a header only where it was compiled with the
# same code model: plain test programs (-fPIE), and those that see Qt (-fPIC
# from Qt's targets, and Qt's definitions), which get Qt Widgets too.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
file(WRITE ${CMAKE_BINARY_DIR}/zunro_test_pch.cpp "// the shared precompiled headers of the tests\n")
add_library(zunro_test_pch OBJECT ${CMAKE_BINARY_DIR}/zunro_test_pch.cpp)
target_link_libraries(zunro_test_pch PRIVATE GTest::gtest)
target_compile_options(zunro_test_pch PRIVATE ${ZUNRO_TEST_CODE_OPTIONS} -fPIE)
target_precompile_headers(zunro_test_pch PRIVATE ${ZUNRO_TEST_PCH})
set_target_properties(zunro_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
add_library(zunro_test_pch_qt OBJECT ${CMAKE_BINARY_DIR}/zunro_test_pch.cpp)
target_link_libraries(zunro_test_pch_qt PRIVATE GTest::gtest Qt6::Widgets)
target_compile_options(zunro_test_pch_qt PRIVATE ${ZUNRO_TEST_CODE_OPTIONS} -fPIE)
target_precompile_headers(zunro_test_pch_qt PRIVATE ${ZUNRO_TEST_PCH} <QtWidgets/QtWidgets>)
set_target_properties(zunro_test_pch_qt PROPERTIES POSITION_INDEPENDENT_CODE OFF)

# _zunro_sees_qt(out libs...): whether Qt's compile settings reach a target
# that links these libraries (through their interface links).
function(_zunro_sees_qt out)
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    if(lib MATCHES "^\\$<LINK_ONLY:" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${lib})
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND queue ${deps})
      endif()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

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

# zunro_test(NAME target LABELS l1 l2 SOURCES a.cpp b.cpp LIBS x y [PCH <more.h>])
# One GoogleTest executable per module folder; each test case becomes a CTest
# entry so that ctest -j spreads them over the cores.
function(zunro_test target)
  cmake_parse_arguments(ZT "" "" "LABELS;SOURCES;LIBS;PROPERTIES;PCH" ${ARGN})
  add_executable(${target} ${ZT_SOURCES})
  target_link_libraries(${target} PRIVATE ${ZT_LIBS} zunro_testing GTest::gtest GTest::gtest_main zunro_warnings)
  zunro_test_output(${target})
  target_compile_options(${target} PRIVATE ${ZUNRO_TEST_CODE_OPTIONS})
  _zunro_sees_qt(sees_qt ${ZT_LIBS})
  if(ZT_PCH)
    target_precompile_headers(${target} PRIVATE ${ZUNRO_TEST_PCH} ${ZT_PCH})
  elseif(sees_qt)
    target_precompile_headers(${target} REUSE_FROM zunro_test_pch_qt)
  else()
    target_precompile_headers(${target} REUSE_FROM zunro_test_pch)
  endif()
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
