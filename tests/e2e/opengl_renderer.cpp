// The window tests of this program run zan with the accelerated renderer (OpenGL), unless the
// environment names another.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kOpenGl = ::setenv("SDL_RENDER_DRIVER", "opengl", 0) == 0;

}  // namespace
