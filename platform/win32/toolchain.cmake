# The Windows program's toolchain: Debian's mingw-w64 with POSIX threads (the C++ library's
# std::thread and std::mutex need them), linked statically so the programs run on a bare Windows
# with no compiler run-time beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZAN_MINGW_TRIPLET x86_64-w64-mingw32 CACHE STRING "the mingw-w64 target the compiler is named after")
set(CMAKE_CXX_COMPILER ${ZAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_C_COMPILER ${ZAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZAN_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZAN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Nothing runs at build time: the tests run under wine from the native build's ctest.
set(CMAKE_CROSSCOMPILING_EMULATOR "" CACHE FILEPATH "no emulator: nothing runs at build time" FORCE)
