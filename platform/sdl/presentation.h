// How the raster meets the window: the opening size, the whole-number scaling that fits, and the
// expansion of colour numbers through the palette into 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/pixel_rect.h"

namespace zan::platform {

/// The factor the window opens at: the largest whole one for which the raster and a title bar fit
/// a desktop area of `usableWidth` × `usableHeight` (2 on 1600 × 1200, 3 on 2560 × 1600, 4 on
/// 3840 × 2160), at least 1.
int openingScale(int usableWidth, int usableHeight);

/// Where the raster goes when it fills an output of `outputWidth` × `outputHeight` pixels: as large
/// as fits with its shape kept, centred.
PixelRect fillRaster(int outputWidth, int outputHeight);

/// Where the raster goes in an output of `outputWidth` × `outputHeight` pixels: scaled by the
/// largest whole factor that fits (at least 1) and centred; it overhangs an output smaller than it.
PixelRect fitRaster(int outputWidth, int outputHeight);

/// The rectangles of an output of `outputWidth` × `outputHeight` pixels that `place` leaves
/// uncovered (the black margins), none where the raster covers it all.
std::vector<PixelRect> marginsAround(const PixelRect& place, int outputWidth, int outputHeight);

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

/// The 16 palette colours as 0xAARRGGBB, opaque, each component expanded to 8 bits.
std::array<uint32_t, 16> paletteArgb();

/// Expands one raster row of 640 colour numbers through `palette` into `destination`, each pixel
/// repeated `factor` times (640 × `factor` pixels): the row of a picture scaled by a whole factor.
void expandRowScaled(const uint8_t* row, int factor, uint32_t* destination,
                     const std::array<uint32_t, 16>& palette);

/// Expands raster rows firstRow..lastRow (inclusive) of `pixels` into `destination`, whose first row
/// is `firstRow` and whose rows are `pitchBytes` apart.
void expandRows(const uint8_t* pixels, int firstRow, int lastRow, uint32_t* destination, int pitchBytes,
                const std::array<uint32_t, 16>& palette);

}  // namespace zan::platform
