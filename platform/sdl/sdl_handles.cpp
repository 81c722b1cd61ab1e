// Releasing SDL's handles.
#include "platform/sdl/sdl_handles.h"

#include <SDL.h>

namespace zan::platform::sdl {

SdlSubsystems::SdlSubsystems(uint32_t flags) : flags_(flags), ok_(SDL_InitSubSystem(flags) == 0) {}

SdlSubsystems::~SdlSubsystems() {
  if (!ok_) return;
  SDL_QuitSubSystem(flags_);
  // SDL_WasInit returns the mask of subsystems still running, so zero means this owner was the
  // last. An earlier SDL_Quit would shut down subsystems that another owner still uses.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void WindowDestroyer::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}
void RendererDestroyer::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}
void TextureDestroyer::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

}  // namespace zan::platform::sdl
