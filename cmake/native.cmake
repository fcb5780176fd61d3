# Native build: the portable parts and their tests, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(portable PUBLIC ${sanitizers})
target_link_options(portable PUBLIC ${sanitizers})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE ${sanitizers})
target_compile_options(gtest_main PRIVATE ${sanitizers})

# One test program per file in tests/native. Suites shared with the Windows build are
# headers in tests/shared, included by one test file in each build.
file(GLOB native_tests CONFIGURE_DEPENDS tests/native/*_test.cpp)
foreach(source ${native_tests})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE tests)
  target_link_libraries(${name} PRIVATE portable gtest_main)
  add_test(NAME native.${name} COMMAND ${name})
endforeach()
