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

}  // namespace zan::platform::sdl
