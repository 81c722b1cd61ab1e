# The Windows build's unit tests and zan.exe, cross-built with mingw-w64 beside this build (in
# <build>/windows, with this build's make_glyphs) and run under wine: one wine prefix made for each
# test run, which every test program of the run shares. Left out of the sanitized build, which the cross build
# could not share, and wherever the compiler or wine is missing.
if(NOT ZAN_WINDOWS_TESTS OR ZAN_SANITIZE OR ZAN_FUZZ)
  return()
endif()
find_program(ZAN_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(ZAN_WINE wine)
if(NOT ZAN_MINGW_CXX OR NOT ZAN_WINE)
  message(STATUS "The Windows tests are left out: they need g++-mingw-w64-x86-64-posix and wine")
  return()
endif()

include(ExternalProject)
set(windows_dir ${CMAKE_BINARY_DIR}/windows)
set(windows_options "")
if(DEFINED ZAN_UNIFONT)
  list(APPEND windows_options -DZAN_UNIFONT=${ZAN_UNIFONT})
endif()
set(windows_depends make_glyphs)
if(TARGET make_icon)
  list(APPEND windows_options -DZAN_MAKE_ICON=$<TARGET_FILE:make_icon>)
  list(APPEND windows_depends make_icon)
endif()
ExternalProject_Add(zan_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_dir}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/platform/win32/toolchain.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DZAN_WINDOWS=ON
    -DZAN_WERROR=${ZAN_WERROR}
    -DZAN_MAKE_GLYPHS=$<TARGET_FILE:make_glyphs>
    ${windows_options}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS ${windows_depends})

set(wine_run ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_run)
set(wine_prefix ${CMAKE_BINARY_DIR}/windows-wine)
add_test(NAME windows.wine_prefix COMMAND ${wine_run} --prepare ${wine_prefix})
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP windows_wine TIMEOUT 120 PROCESSORS 2)
add_test(NAME windows.wine_end COMMAND ${wine_run} --end ${wine_prefix})
set_tests_properties(windows.wine_end PROPERTIES FIXTURES_CLEANUP windows_wine TIMEOUT 60)
foreach(program platform_tests console_tests calculator_tests win32_tests)
  add_test(NAME windows.${program} COMMAND ${wine_run} ${wine_prefix} ${windows_dir}/tests/windows/${program}.exe
                                           --gtest_brief=1)
  set_tests_properties(windows.${program} PROPERTIES FIXTURES_REQUIRED windows_wine TIMEOUT 120)
endforeach()
# zan.exe in a window under wine, on a virtual display and in a wine prefix of its own, against
# zan-headless (skipped where Xvfb, xauth, xdotool or ImageMagick is missing).
add_test(NAME windows.window COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_test ${wine_run}
                                     ${CMAKE_BINARY_DIR}/windows-wine-window ${windows_dir}/zan.exe
                                     $<TARGET_FILE:zan-headless>)
set_tests_properties(windows.window PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77 PROCESSORS 2)
