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

# The reading of the ports on two threads, once more under ThreadSanitizer (which cannot
# share a program with AddressSanitizer): the loader's tests with what they use, and
# GoogleTest, built apart for it.
set(gtest_dir /usr/src/googletest/googletest)
add_executable(loader_test_tsan tests/native/loader_test.cpp store/port_loader.cpp
  store/port_record.cpp platform/registry_memory.cpp platform/registry_names.cpp platform/text.cpp
  texts/texts.cpp texts/languages.cpp
  ${gtest_dir}/src/gtest-all.cc ${gtest_dir}/src/gtest_main.cc)
target_include_directories(loader_test_tsan PRIVATE tests ${gtest_dir} ${gtest_dir}/include)
target_compile_options(loader_test_tsan PRIVATE -fsanitize=thread -O1 -g)
target_link_options(loader_test_tsan PRIVATE -fsanitize=thread)
add_test(NAME native.loader_test.tsan COMMAND loader_test_tsan)
set_tests_properties(native.loader_test.tsan PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")

# The checks that no product source holds an operator text, or names a driver type
# outside the driver types' table, read the sources.
target_compile_definitions(texts_test PRIVATE ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_compile_definitions(driver_types_test PRIVATE ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
