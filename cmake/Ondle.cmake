# Helpers shared by every folder.
#
# ondle_library(name [DEPS lib...] [PKG pkgconfig-module...])
#   One library per folder: every *.cpp of the calling folder is a source. A folder without
#   sources yet becomes a header-only (INTERFACE) library. Headers are included from the
#   repository root, as "kit/app/Message.h" or "store/NTree.h".
#
# ondle_test(name [DEPS lib...])
#   The tests of the calling folder of tests/: *ConcurrentTest.cpp files form the binary
#   <name>_concurrent_tests, labelled "concurrent" (run again under ThreadSanitizer);
#   *X11Test.cpp files form <name>_x11_tests, labelled "x11": they need a real X server, which
#   scripts/test starts (Xvfb on a free display, exported as DISPLAY); they run with SDL's x11
#   driver. All other *.cpp form <name>_tests. Files under support/ are linked into all.

function(ondle_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    set(scope INTERFACE)
  endif()
  foreach(pkg ${ARG_PKG})
    string(MAKE_C_IDENTIFIER "${pkg}" id)
    pkg_check_modules(PKG_${id} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} ${scope} PkgConfig::PKG_${id})
  endforeach()
endfunction()

function(ondle_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(plain "")
  set(concurrent "")
  set(x11 "")
  foreach(f ${all})
    if(f MATCHES "ConcurrentTest\\.cpp$")
      list(APPEND concurrent ${f})
    elseif(f MATCHES "X11Test\\.cpp$")
      list(APPEND x11 ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  foreach(kind plain concurrent x11)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "plain")
      set(target ${name}_tests)
    elseif(kind STREQUAL "x11")
      set(target ${name}_x11_tests)
    else()
      set(target ${name}_concurrent_tests)
    endif()
    add_executable(${target} ${${kind}} ${support})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE ONDLE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    if(kind STREQUAL "concurrent")
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS concurrent TIMEOUT 300)
      add_dependencies(concurrent_tests ${target})
    elseif(kind STREQUAL "x11")
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS x11 TIMEOUT 300 ENVIRONMENT "SDL_VIDEODRIVER=x11"
        # One X display is shared: tests that move its pointer and keyboard focus take turns.
        RESOURCE_LOCK x11_display)
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()

# ondle_bench(name SOURCES file... DEPS lib...)
function(ondle_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)
endif()
