# Windows build: the program, and the test programs that run under Wine.
enable_language(RC)
# Optimised for size: the program waits on the registry and the window system, never on
# its own code, and inlining for speed made it twice as large.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(static_runtime -static -static-libgcc -static-libstdc++)
# Wide throughout: every system call of the program's own takes and gives UTF-16, the
# entry point included (wWinMain).
target_compile_definitions(portable PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
  UNICODE _UNICODE)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -DUNICODE -D_UNICODE")

file(GLOB win32_sources CONFIGURE_DEPENDS
  platform/*_win32.cpp platform/vcl/*.cpp ui/*.cpp)
list(FILTER win32_sources EXCLUDE REGEX "_rules\\.cpp$|ui/main\\.cpp$")
add_library(forms STATIC ${win32_sources})
target_link_libraries(forms PUBLIC portable comctl32 advapi32 user32 gdi32)

configure_file(ui/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
add_executable(orvanecfg WIN32 ui/main.cpp ui/orvanecfg.rc)
target_include_directories(orvanecfg PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(orvanecfg PRIVATE forms)
target_link_options(orvanecfg PRIVATE ${static_runtime} -municode -s)  # stripped: it ships alone

# The console program beside it, orvanecfg.com: the same store, rules and texts, and the
# registry alone of the system's parts; no window.
add_executable(orvanecfg_console console/main.cpp console/orvanecfg_console.rc
  platform/registry_win32.cpp platform/ui_languages_win32.cpp)
set_target_properties(orvanecfg_console PROPERTIES OUTPUT_NAME orvanecfg SUFFIX .com)
target_include_directories(orvanecfg_console PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(orvanecfg_console PRIVATE portable advapi32)
target_link_options(orvanecfg_console PRIVATE ${static_runtime} -municode -s)

# The release: orvanecfg-<version>-win64.zip (or -win32), the programs and a read-me.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(RELEASE_PLATFORM win64)
else()
  set(RELEASE_PLATFORM win32)
endif()
set(release_dir ${CMAKE_BINARY_DIR}/release)
set(release_zip ${CMAKE_BINARY_DIR}/orvanecfg-${PROJECT_VERSION}-${RELEASE_PLATFORM}.zip)
configure_file(docs/release-readme.txt.in ${release_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${release_zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvanecfg> ${release_dir}/orvanecfg.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvanecfg_console> ${release_dir}/orvanecfg.com
  COMMAND ${CMAKE_COMMAND} -E chdir ${release_dir}
          ${CMAKE_COMMAND} -E tar cf ${release_zip} --format=zip orvanecfg.exe orvanecfg.com
          README.txt
  DEPENDS orvanecfg orvanecfg_console ${release_dir}/README.txt
  COMMENT "Packing ${release_zip}")
add_custom_target(release ALL DEPENDS ${release_zip})
# What the release must be: the right PE format, a GUI program and a console program
# importing only system libraries, and the zip holding exactly the programs and the read-me.
add_test(NAME release.check
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-release ${release_zip} $<TARGET_FILE:orvanecfg>
          ${RELEASE_PLATFORM} $<TARGET_FILE:orvanecfg_console>)

# The benchmark's programs (./bench).
include(cmake/bench.cmake OPTIONAL)

if(ORVANE_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # Programs that tests start: the broadcast listener.
  file(GLOB helper_programs CONFIGURE_DEPENDS tests/wine/programs/*.cpp)
  foreach(source ${helper_programs})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} WIN32 ${source})
    target_link_options(${name} PRIVATE ${static_runtime})
    list(APPEND helper_targets ${name})
  endforeach()

  # What the Windows tests share: driving the windows, the BBS keys, the listener.
  file(GLOB wine_support CONFIGURE_DEPENDS tests/wine/support/*.cpp)
  add_library(wine_test_support STATIC ${wine_support})
  target_include_directories(wine_test_support PUBLIC tests)
  target_link_libraries(wine_test_support PUBLIC forms gtest oleacc ole32 oleaut32 uuid)

  # The test programs look as the program does (manifest and icon), so that the forms
  # are tested with the same common controls.
  file(GLOB wine_tests CONFIGURE_DEPENDS tests/wine/*_test.cpp)
  foreach(source ${wine_tests})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ui/look.rc)
    target_link_libraries(${name} PRIVATE wine_test_support gtest_main version oleacc ole32 oleaut32 uuid)
    target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/generated)
    target_link_options(${name} PRIVATE ${static_runtime})
    add_dependencies(${name} orvanecfg orvanecfg_console ${helper_targets})
    add_test(NAME wine.${name} COMMAND ${name})
    # In English whatever the locale of the shell that runs them: Wine takes the user's
    # interface language from it.
    set_tests_properties(wine.${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "LC_ALL=C.UTF-8")
  endforeach()
  # The console program from a Unix shell, `wine orvanecfg.com ...`, on the test prefix.
  add_test(NAME wine.console_from_unix
    COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/console_from_unix_test.sh $<TARGET_FILE:orvanecfg_console>)
  set_tests_properties(wine.console_from_unix PROPERTIES TIMEOUT 300 ENVIRONMENT "LC_ALL=C.UTF-8")
  # Writes every form's layout in every language and at 96 and 144 dpi, to compare two
  # builds' (tests/wine/tools/layout_dump.cpp); built, never run by the tests.
  add_executable(layout_dump tests/wine/tools/layout_dump.cpp ui/look.rc)
  target_link_libraries(layout_dump PRIVATE wine_test_support gtest_main version oleacc ole32 oleaut32 uuid)
  target_include_directories(layout_dump PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_link_options(layout_dump PRIVATE ${static_runtime})
  add_dependencies(layout_dump orvanecfg ${helper_targets})
  # Opens and closes the editor five hundred times: slow on a busy machine.
  set_tests_properties(wine.leak_test PROPERTIES TIMEOUT 900)

  # The texts, the registry editor's files and the texts edited and saved through the
  # windows once more under the double-byte code page 932: Wine takes the ANSI code page
  # from the Unix locale, a Japanese one made here for the build.
  set(locales ${CMAKE_BINARY_DIR}/locale)
  add_custom_command(OUTPUT ${locales}/ja_JP.UTF-8/LC_CTYPE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${locales}
    COMMAND localedef -i ja_JP -f UTF-8 ${locales}/ja_JP.UTF-8
    VERBATIM)
  add_custom_target(japanese_locale ALL DEPENDS ${locales}/ja_JP.UTF-8/LC_CTYPE)
  set(code_page_932 "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;LOCPATH=${locales};ORVANE_CODE_PAGE=932")
  foreach(name regfile_restore_test unicode_ui_test)
    add_test(NAME wine.${name}.cp932 COMMAND ${name})
  endforeach()
  add_test(NAME wine.nothing_lost_test.cp932 COMMAND nothing_lost_test
    --gtest_filter=CodePage932*)
  set_tests_properties(wine.regfile_restore_test.cp932 wine.unicode_ui_test.cp932
    wine.nothing_lost_test.cp932 PROPERTIES TIMEOUT 300 ENVIRONMENT "${code_page_932}")

  # The windows started in a locale of each language spoken: Wine takes the user's
  # interface language from it. These tests run once more in each.
  set(tests_in_each_language language_test translated_layout_test)
  foreach(locale es_ES de_DE fr_FR it_IT pt_PT)
    add_custom_command(OUTPUT ${locales}/${locale}.UTF-8/LC_CTYPE
      COMMAND ${CMAKE_COMMAND} -E make_directory ${locales}
      COMMAND localedef -i ${locale} -f UTF-8 ${locales}/${locale}.UTF-8
      VERBATIM)
    list(APPEND language_locales ${locales}/${locale}.UTF-8/LC_CTYPE)
  endforeach()
  add_custom_target(language_locales ALL DEPENDS ${language_locales})
  foreach(language es de fr it pt)
    string(TOUPPER ${language} country)
    set(started_in "LANG=${language}_${country}.UTF-8;LC_ALL=${language}_${country}.UTF-8")
    foreach(name ${tests_in_each_language})
      add_test(NAME wine.${name}.${language} COMMAND ${name})
      set_tests_properties(wine.${name}.${language} PROPERTIES TIMEOUT 300 ENVIRONMENT
        "${started_in};LOCPATH=${locales};ORVANE_EXPECTED_LANGUAGE=${language}")
    endforeach()
  endforeach()
  # A language that the program does not speak: English, as in the plain run.
  add_test(NAME wine.language_test.ja COMMAND language_test --gtest_filter=*TheSystems*)
  set_tests_properties(wine.language_test.ja PROPERTIES TIMEOUT 300
    ENVIRONMENT "${code_page_932};ORVANE_EXPECTED_LANGUAGE=en")
endif()
