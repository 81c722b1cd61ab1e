// Owners for SDL's handles: the initialised subsystems, the window, its renderer and a texture,
// each released in the right way when its owner goes.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zan::platform::sdl {

/// Initialises SDL subsystems (SDL_INIT_* flags) and shuts them down again; SDL as a whole is shut
/// down when the last of them goes.
class SdlSubsystems {
 public:
  explicit SdlSubsystems(uint32_t flags);
  ~SdlSubsystems();
  SdlSubsystems(const SdlSubsystems&) = delete;
  SdlSubsystems& operator=(const SdlSubsystems&) = delete;

  /// False when initialisation failed (SDL_GetError says why); nothing is shut down then.
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  uint32_t flags_ = 0;
  bool ok_ = false;
};

/// Destroys an SDL window.
struct WindowDestroyer {
  void operator()(SDL_Window* window) const;
};
/// Destroys an SDL renderer.
struct RendererDestroyer {
  void operator()(SDL_Renderer* renderer) const;
};
/// Destroys an SDL texture.
struct TextureDestroyer {
  void operator()(SDL_Texture* texture) const;
};

/// Owners of a window, a renderer and a texture.
using WindowHandle = std::unique_ptr<SDL_Window, WindowDestroyer>;
using RendererHandle = std::unique_ptr<SDL_Renderer, RendererDestroyer>;
using TextureHandle = std::unique_ptr<SDL_Texture, TextureDestroyer>;

}  // namespace zan::platform::sdl
