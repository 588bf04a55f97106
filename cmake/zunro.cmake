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

# zunro_sources(out folder...): the one policy for source lists. A target's
# sources are every .cpp below its folders, found again when a file is added
# (CONFIGURE_DEPENDS); a file is added to a target by putting it in the
# target's folder. Single-file targets (entry points, per-build tables, test
# plug-ins) name their file.
function(zunro_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# _zunro_batches(target): a target's unity batches, written here rather than
# by CMake: CMake includes each file by its absolute path, so a batch's text
# and every assertion's __FILE__ would name the clone's folder, and a clone in
# another folder (CI) would look each batch up in the compiler cache by
# running the preprocessor (libraries) or find nothing (test programs).
# These include their files by a path relative to the batch, in the order and
# the batch size CMake's own batches have. The files are ZUNRO_BATCH_SOURCES,
# but those named after the target, which compile on their own.
function(_zunro_batches target)
  get_target_property(sources ${target} ZUNRO_BATCH_SOURCES)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(dir ${binary_dir}/${target}.batches)
  set(members "")
  foreach(src IN LISTS sources)
    get_source_file_property(skip ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip AND NOT src IN_LIST ARGN)
      list(APPEND members ${src})
    endif()
  endforeach()
  list(LENGTH members total)
  set(start 0)
  set(index 0)
  while(start LESS total)
    list(SUBLIST members ${start} ${ZUNRO_UNITY_BATCH} chunk)
    set(text "// the batch's files, included from their folders\n")
    foreach(src IN LISTS chunk)
      file(RELATIVE_PATH rel ${dir} ${src})
      string(APPEND text "#include \"${rel}\"\n")
    endforeach()
    file(WRITE ${dir}/batch_${index}.cpp.in "${text}")
    # Copied only when it changed, so a new configure compiles nothing again.
    configure_file(${dir}/batch_${index}.cpp.in ${dir}/batch_${index}.cpp COPYONLY)
    target_sources(${target} PRIVATE ${dir}/batch_${index}.cpp)
    math(EXPR start "${start} + ${ZUNRO_UNITY_BATCH}")
    math(EXPR index "${index} + 1")
  endwhile()
  if(members)
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()

function(_zunro_targets_below out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    _zunro_targets_below(more ${folder})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# _zunro_cpp_sources(out target): the target's C++ files, by absolute path.
function(_zunro_cpp_sources out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$" AND NOT src MATCHES "^\\$<")
      if(NOT IS_ABSOLUTE ${src})
        set(src ${source_dir}/${src})
      endif()
      list(APPEND files ${src})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zunro_batch_targets(): once every folder is read, each target that CMake
# would batch gets the batches of _zunro_batches instead. A file that another
# target compiles on its own stays out of the batches, since the batched files
# are marked as headers in their folder, for every target there.
function(zunro_batch_targets)
  _zunro_targets_below(targets ${CMAKE_SOURCE_DIR})
  set(batched "")
  set(alone "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    _zunro_cpp_sources(files ${target})
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF ZUNRO_BATCH_SOURCES "${files}")
      list(APPEND batched ${target})
    else()
      get_target_property(in_batches ${target} ZUNRO_BATCH_SOURCES)
      if(in_batches)
        list(REMOVE_ITEM files ${in_batches})
      endif()
      list(APPEND alone ${files})
    endif()
  endforeach()
  foreach(target IN LISTS batched)
    _zunro_batches(${target} ${alone})
  endforeach()
endfunction()

# zunro_test(target LABELS l1 l2 [SOURCES a.cpp] [LIBS x y] [ENV A=1 B=2]
#            [PROPERTIES ...] [PCH <more.h>])
# One GoogleTest program per module: every .cpp of the module's tests/ folder
# (test plug-ins in tests/modules/ and tests/probe/ are their own targets),
# plus SOURCES. Each test case becomes a CTest entry so that ctest -j spreads
# them over the cores.
function(zunro_test target)
  cmake_parse_arguments(ZT "" "" "LABELS;SOURCES;LIBS;PROPERTIES;PCH;ENV" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(SORT test_sources)
  add_executable(${target} ${test_sources} ${ZT_SOURCES})
  if(ZUNRO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF ZUNRO_BATCH_SOURCES "${test_sources}")
    # After the folder is read, so that a file it leaves out of the batches is known.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _zunro_batches [[${target}]])")
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ZT_LIBS} zunro_testing zunro_test_main zunro_warnings)
  zunro_test_output(${target})
  # Each case runs in the program's warm copy where the run started one.
  if(NOT CMAKE_CROSSCOMPILING)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${ZUNRO_TEST_DIR}/warm-run)
    add_dependencies(${target} zunro_warm_run)
  endif()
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
  # gtest_discover_tests flattens list-valued properties, so the labels and
  # the environment are set by an include file that runs after the
  # discovered tests are declared. Qt tests run offscreen.
  set(env QT_QPA_PLATFORM=offscreen ${ZT_ENV})
  # Before its cases, in their environment and folder: the program's warm
  # copy, where the run asks for one (testing/include/testing/warm_program.h).
  add_test(NAME warm:${target} COMMAND $<TARGET_FILE:${target}> --zunro-warm)
  set_tests_properties(warm:${target} PROPERTIES FIXTURES_SETUP warm_${target}
    LABELS "${ZT_LABELS}" ENVIRONMENT "${env}" TIMEOUT 60)
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ZT_LABELS}\" ENVIRONMENT \"${env}\" FIXTURES_REQUIRED warm_${target})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# zunro_runtime_library(Name EXPORTS name_exports SOURCES ... LIBS ...): a
# deliverable library that callers bind at run time by file and export name
# (Vaultdb.so, Sheetguard.so, Setupdesk.so): no "lib" prefix, hidden symbols
# but its exports, no undefined symbols; its exports header lies in the
# module's folder, and the interface target EXPORTS gives callers that header
# and nothing of the library's insides.
function(zunro_runtime_library name)
  cmake_parse_arguments(RL "" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${RL_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${RL_LIBS} zunro_warnings)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  add_library(${RL_EXPORTS} INTERFACE)
  target_include_directories(${RL_EXPORTS} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# zunro_cad_plugin(core BUILDS Name Name2000 ... EXPORTS_MAP file): a CAD
# plug-in built once per release from one object library: each build adds
# builds/<lower-case name>_build.cpp (its table of differences) to the shared
# objects, and only the entry points named by the version script leave it.
function(zunro_cad_plugin core)
  cmake_parse_arguments(CP "" "EXPORTS_MAP" "BUILDS" ${ARGN})
  foreach(build IN LISTS CP_BUILDS)
    string(TOLOWER ${build} lower)
    add_library(${build} MODULE builds/${lower}_build.cpp)
    set_target_properties(${build} PROPERTIES PREFIX "" OUTPUT_NAME ${build}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      LINK_DEPENDS ${CP_EXPORTS_MAP})
    target_link_libraries(${build} PRIVATE ${core} zunro_warnings)
    target_link_options(${build} PRIVATE -Wl,--no-undefined -Wl,--version-script=${CP_EXPORTS_MAP})
  endforeach()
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

# zunro_fuzzer(target source entry corpus): a libFuzzer target over a fuzz
# entry library, started from the seed files of the corpus folder (relative
# to the calling CMakeLists); only clang has the fuzzer, the tests replay the
# corpus elsewhere. Every target and its corpus are listed in
# <build>/fuzz-targets.txt, the list scripts/fuzz-all runs.
# With ZUNRO_FUZZ_SANITIZE the target and every library of the project it
# links are built with AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzzer's coverage, so that a fault in the parser, not only in the entry,
# stops the run
# (scripts/fuzz-all builds such a tree and runs the targets).
# Written afresh by every configure: the targets add their lines below.
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
option(ZUNRO_FUZZ_SANITIZE "Build the fuzz targets and what they link with ASan and UBSan" OFF)
# The shared precompiled headers are compiled once for many targets, without
# the sanitizer flags a fuzz build gives only the targets it instruments; the
# compiler refuses a header compiled with other flags, so such a build goes
# without them.
if(ZUNRO_FUZZ_SANITIZE)
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
set(ZUNRO_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

function(zunro_fuzz_sanitize_links target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    return()
  endif()
  foreach(lib IN LISTS libs)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(type ${lib} TYPE)
    get_target_property(done ${lib} ZUNRO_FUZZ_SANITIZED)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY" OR done)
      continue()
    endif()
    set_property(TARGET ${lib} PROPERTY ZUNRO_FUZZ_SANITIZED ON)
    # Coverage too, so that the fuzzer is guided by the code it tests.
    target_compile_options(${lib} PRIVATE ${ZUNRO_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)
    zunro_fuzz_sanitize_links(${lib})
  endforeach()
endfunction()

function(zunro_fuzzer target source entry corpus)
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${corpus})
  file(GLOB seed_files ${seeds}/*)
  if(NOT seed_files)
    message(FATAL_ERROR "fuzz target ${target}: no seed corpus in ${seeds}")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    file(RELATIVE_PATH seeds_rel ${CMAKE_SOURCE_DIR} ${seeds})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${target} ${seeds_rel}\n")
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${entry} zunro_warnings)
    zunro_test_output(${target})
    if(ZUNRO_FUZZ_SANITIZE)
      target_compile_options(${target} PRIVATE ${ZUNRO_FUZZ_SANITIZERS})
      target_link_options(${target} PRIVATE ${ZUNRO_FUZZ_SANITIZERS})
      zunro_fuzz_sanitize_links(${target})
    endif()
  endif()
endfunction()

# zunro_help_pages(folder): a module's help pages ("<NAME>.help", beside the
# help file the module names) copied into bin/ next to the module.
function(zunro_help_pages folder)
  get_filename_component(name ${folder} NAME)
  file(GLOB pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.html)
  foreach(page IN LISTS pages)
    get_filename_component(file ${page} NAME)
    configure_file(${page} ${ZUNRO_BIN_DIR}/${name}/${file} COPYONLY)
  endforeach()
endfunction()

# The standard headers most of the project's files parse; precompiled once per
# target, they take a good part of a cold build's parsing away.
set(ZUNRO_STD_PCH
  <string> <string_view> <vector> <map> <set> <unordered_map> <memory> <functional>
  <algorithm> <optional> <utility> <filesystem> <fstream> <sstream> <chrono> <atomic>
  <mutex> <cmath> <cstdio> <cstdlib> <cstring> <cstdint>)

# Code inlined from a precompiled libstdc++ loses its system-header marking, so
# GCC 12's known false bounds warnings on std::string surface as errors.
set(ZUNRO_PCH_OPTIONS
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-restrict>)

# The precompiled headers of the libraries, compiled once for all of them
# rather than once per target. GCC takes a header only where it was compiled
# with the same code model, and the declarations it holds keep the visibility
# they were parsed with: so one owner per header set and visibility, each an
# object library of one empty file with the libraries' settings (-fPIC).
file(WRITE ${CMAKE_BINARY_DIR}/zunro_pch.cpp "// the shared precompiled headers of the libraries\n")
foreach(set IN ITEMS std qt)
  foreach(vis IN ITEMS default hidden)
    set(owner zunro_pch_${set}_${vis})
    add_library(${owner} OBJECT ${CMAKE_BINARY_DIR}/zunro_pch.cpp)
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(vis STREQUAL "hidden")
      set_target_properties(${owner} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_compile_options(${owner} PRIVATE ${ZUNRO_PCH_OPTIONS})
    target_link_libraries(${owner} PRIVATE zunro_warnings)
    if(set STREQUAL "qt")
      target_link_libraries(${owner} PRIVATE Qt6::Widgets)
      target_compile_definitions(${owner} PRIVATE QT_NO_KEYWORDS)
      target_precompile_headers(${owner} PRIVATE ${ZUNRO_STD_PCH} <QtWidgets/QtWidgets>)
    else()
      target_precompile_headers(${owner} PRIVATE ${ZUNRO_STD_PCH})
    endif()
  endforeach()
endforeach()

# _zunro_pch_reuse(target set): the target takes the shared header of its
# visibility; decided once the target's folder is read, after its properties
# are set.
function(_zunro_pch_reuse target set)
  get_target_property(vis ${target} CXX_VISIBILITY_PRESET)
  if(vis STREQUAL "hidden")
    get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
    if(NOT inlines)
      message(FATAL_ERROR "${target}: hidden visibility without hidden inlines has no shared precompiled header")
    endif()
  else()
    set(vis default)
  endif()
  target_precompile_headers(${target} REUSE_FROM zunro_pch_${set}_${vis})
endfunction()

# zunro_std_pch(target): those headers precompiled for a target without Qt.
function(zunro_std_pch target)
  target_compile_options(${target} PRIVATE ${ZUNRO_PCH_OPTIONS})
  # A deferred call reads its variables when it runs: the name goes in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _zunro_pch_reuse [[${target}]] std)")
endfunction()

# zunro_qt_pch(target): the standard and Qt Widgets headers that nearly every
# file of a Qt-using module parses. Its files then all see Qt, so Qt's
# keyword macros (slots, signals, emit) are kept out of their names; the
# modules use none of them.
function(zunro_qt_pch target)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_compile_options(${target} PRIVATE ${ZUNRO_PCH_OPTIONS})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _zunro_pch_reuse [[${target}]] qt)")
endfunction()
