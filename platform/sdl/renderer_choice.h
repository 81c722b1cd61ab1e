// Which renderer the window draws with, told from the environment before any graphics driver is
// loaded.
#pragma once

#include <optional>
#include <string_view>

namespace zan::platform::sdl {

/// Which renderer the window draws with.
enum class RendererChoice {
  Accelerated,  ///< the system's accelerated renderer (a GPU)
  Software,     ///< SDL's own software renderer, without OpenGL behind its window surface
  Users,        ///< the one SDL_RENDER_DRIVER names: the user's setting always wins
};

/// What a graphics driver would do here, as far as it can be told without loading one.
struct GraphicsSetting {
  /// The value of each environment variable that matters, or nothing where it is unset.
  std::optional<std::string_view> renderDriver;    // SDL_RENDER_DRIVER
  std::optional<std::string_view> alwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE
  std::optional<std::string_view> galliumDriver;   // GALLIUM_DRIVER
  std::optional<std::string_view> loaderOverride;  // MESA_LOADER_DRIVER_OVERRIDE
  std::optional<std::string_view> display;         // DISPLAY
  std::optional<std::string_view> waylandDisplay;  // WAYLAND_DISPLAY
  /// Whether the machine has a DRI render node (/dev/dri/renderD*), the way to a GPU.
  bool renderNode = false;
};

/// The software renderer where the accelerated one would only be a software rasteriser in
/// disguise (no render node, a software driver asked for, an X display on another machine); the
/// accelerated one otherwise.
RendererChoice chooseRenderer(const GraphicsSetting& setting);

/// How the window draws, once the video driver is running.
struct WindowDrawing {
  /// SDL's software renderer (or the window surface straight), not the accelerated one.
  bool software = false;
  /// Whether SDL may back the window surface with an accelerated renderer's texture.
  bool framebufferAcceleration = true;
};

/// The drawing for `choice`, where `renderDriver` is the renderer SDL_RENDER_DRIVER names (if any)
/// and `videoDriver` the running video driver (SDL_GetCurrentVideoDriver). Software drawing keeps
/// the surface off OpenGL, except on a driver that has no window framebuffer of its own (Wayland):
/// there the texture is the only way to a window surface, and so to the software renderer.
WindowDrawing windowDrawing(RendererChoice choice, std::optional<std::string_view> renderDriver,
                            std::string_view videoDriver);

}  // namespace zan::platform::sdl
