# dunvex_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [ENV <k=v...>])
# One GoogleTest executable per module. In the Windows build CTest runs it under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR; in the host build natively.
if(DUNVEX_TESTS AND NOT TARGET gtest)
  set(DUNVEX_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # GoogleTest's own sources do not build warning-free with every compiler.
  add_subdirectory(${DUNVEX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
  enable_testing()
endif()

# Windows tests run under Wine, each in one of DUNVEX_WINE_SLOTS Wine
# environments of its own (no registry, temporary folder, window or atom is
# shared between slots): every test asks CTest for one slot of the "wine"
# resource, and `ctest -j N --resource-spec-file BUILD/wine-slots.json` runs
# up to that many at once (scripts/test.sh does). Without the file every
# test runs in slot 0, one at a time as before.
set(DUNVEX_WINE_SLOTS 2 CACHE STRING "Wine environments the Windows tests run in at once")
if(WIN32)
  set(wine_slots "")
  math(EXPR last_slot "${DUNVEX_WINE_SLOTS} - 1")
  foreach(slot RANGE ${last_slot})
    if(NOT slot EQUAL 0)
      string(APPEND wine_slots ",")
    endif()
    string(APPEND wine_slots "{\"id\":\"${slot}\",\"slots\":1}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/wine-slots.json
    "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"wine\":[${wine_slots}]}]}\n")
endif()

function(dunvex_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gtest_main)
  if(WIN32)
    # Console test programs; keep the stub's subsystem out of them.
    target_link_options(${T_NAME} PRIVATE -mconsole)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "DUNVEX_BUILD_DIR=${CMAKE_BINARY_DIR};DUNVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(WIN32)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_GROUPS wine:1)
  endif()
endfunction()

# dunvex_plant_library(<test> <folder> <names...>): builds the planted library
# of tests/planted into <folder> under each name, as an attacker would leave
# a DLL beside a program; the test checks that it is never loaded.
function(dunvex_plant_library test folder)
  foreach(name IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "planted_${test}_${name}" target)
    get_filename_component(base ${name} NAME_WE)
    get_filename_component(suffix ${name} EXT)
    add_library(${target} SHARED ${PROJECT_SOURCE_DIR}/tests/planted/planted_library.cpp)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${suffix}
      RUNTIME_OUTPUT_DIRECTORY ${folder} ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target})
    add_dependencies(${test} ${target})
  endforeach()
endfunction()
