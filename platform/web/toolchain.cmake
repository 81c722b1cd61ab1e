# The page's toolchain: Debian's Emscripten, whose own CMake toolchain this wraps. Its tools run
# on the machine's Node, which finds Debian's acorn only through NODE_PATH; and the build runs
# nothing under Node, so no emulator (emcmake's would pass Node a flag it no longer takes).
set(ZAN_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "where Emscripten is installed")
set(ZAN_NODE_PATH "/usr/share/nodejs" CACHE PATH "where Emscripten's tools find their Node modules")
set(ENV{NODE_PATH} "${ZAN_NODE_PATH}")
include("${ZAN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
set(CMAKE_CROSSCOMPILING_EMULATOR "" CACHE FILEPATH "no emulator: nothing runs under Node" FORCE)
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZAN_NODE_PATH}")
