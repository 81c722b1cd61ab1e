// The window's host: the raster scaled into a resizable window, keys from the window's key events,
// the bell through SDL audio, and standard output as the console unless it is redirected.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/posix/output_reader.h"
#include "platform/posix/screen_host.h"
#include "platform/posix/termination.h"
#include "platform/raster_fit.h"
#include "platform/sdl/beeper.h"
#include "platform/sdl/key_translator.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/sdl_handles.h"

union SDL_Event;

namespace zan::platform::sdl {

/// No window could be opened; `what()` says why.
struct WindowUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// How the window opens and shows the picture.
struct WindowOptions {
  /// The factor of 640 × 480 the window opens at; 0: the largest whole one the desktop has room for.
  int scale = 0;
  /// Fill the window (scaled up by the next whole factor, then smoothly down to the window) instead
  /// of the largest whole factor that fits, centred.
  bool fill = false;
  /// Start in full screen.
  bool fullScreen = false;
};

/// The machine as the window program sees it: the screen host's loop on SDL's event wait.
class SdlHost final : public posix::ScreenHost {
 public:
  /// Opens the window "ZAN Tank Calculator", black until the first frame, at twice the raster's
  /// size where the desktop has room. Throws WindowUnavailable when it cannot. A request recorded
  /// by `termination` (when given) wakes the event wait and counts as closing the window; SDL's
  /// own signal handlers are then left out.
  explicit SdlHost(const posix::TerminationRequests* termination = nullptr, WindowOptions options = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  /// Expands the changed rows into the texture and shows the frame; the frame is kept for
  /// showing again when the window is exposed or resized.
  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// A short tone; silent without an audio device.
  void beep() override { beeper_.beep(); }

 private:
  void waitForEvents(std::optional<std::chrono::milliseconds> timeout) override;
  bool handleArrivedEvent() override;
  // Pushes an event of its own, which wakes the event wait and is otherwise ignored.
  std::function<void()> waker() override;
  void handle(const SDL_Event& event);
  void uploadRows(int firstRow, int lastRow);
  void redraw();
  void recreateTexture();
  void drawFilled(const PixelRect& place);
  bool startSurface();
  void drawSurface(int firstRow, int lastRow, bool whole);
  void toggleFullScreen();
  // Types `text` (SDL's copy of a selection, which this frees; null when SDL had none) as keys.
  void paste(char* text);
  // Puts the text of the screen shown on the clipboard.
  void copyScreen();

  SdlSubsystems video_;
  uint32_t tonePlayedEvent_ = 0;
  uint32_t wakeEvent_ = 0;
  Beeper beeper_;
  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle texture_;
  // For a filled window: the raster scaled up by a whole factor, then drawn smoothly to the window.
  TextureHandle upscaled_;
  int upscaledFactor_ = 0;
  WindowOptions options_;
  // Without a GPU the picture goes straight into the window's own surface, only the rows that
  // changed, with no renderer: a key then costs a band of the window, not the whole of it.
  bool drawsOnSurface_ = false;
  std::array<uint32_t, 16> surfacePalette_{};
  std::vector<uint32_t> scaledRow_;
  KeyTranslator translator_;
  std::array<uint32_t, 16> palette_{};
  Frame frame_{};
  RendererChoice rendererChoice_ = RendererChoice::Accelerated;
  bool shown_ = false;  // the window is shown with the first frame
  uint32_t terminationEvent_ = 0;
  // Last, so it stops before the window and SDL go.
  std::unique_ptr<posix::OutputReader> terminationWatch_;
};

}  // namespace zan::platform::sdl
