// The window: opening it, presenting frames scaled through the palette, and turning the window's
// events into key events while blocking in SDL's wait.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard_text.h"
#include "platform/palette_rgb.h"
#include "platform/posix/output_reader.h"
#include "platform/raster_fit.h"
#include "platform/sdl/x_errors.h"

namespace zan::platform::sdl {

namespace {

constexpr const char* kTitle = "ZAN Tank Calculator";

uint32_t videoWithHints(bool ownSignalHandling) {
  // Before the video starts, so that SDL's end puts this handler back and not Xlib's own.
  installXErrorHandler();
  // Termination signals are then ours: SDL's handlers would not know about a hang-up.
  if (ownSignalHandling) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A calculator has no business keeping the screen saver away or bypassing the compositor.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Only drivers that show something, never the off-screen or dummy ones SDL would fall back on;
  // Wayland only where a session names its display (its library complains on stderr otherwise).
  // A driver the user names still wins.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool waylandSession = wayland != nullptr && *wayland != '\0';
  SDL_SetHint(SDL_HINT_VIDEODRIVER, waylandSession ? "x11,wayland,kmsdrm" : "x11,kmsdrm");
  return SDL_INIT_VIDEO;
}

constexpr const char* kNoDisplay =
    "no display: DISPLAY or WAYLAND_DISPLAY must name one that can be opened; start zan in a desktop session";

// The environment and machine as the renderer choice needs them; no graphics driver is loaded.
GraphicsSetting graphicsSetting() {
  // An unset variable gives nullopt and an empty one an empty view, so the two stay
  // distinguishable. The views point into the environment and are valid only until it changes.
  const auto variable = [](const char* name) -> std::optional<std::string_view> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
  };
  GraphicsSetting setting;
  setting.renderDriver = variable(SDL_HINT_RENDER_DRIVER);
  setting.alwaysSoftware = variable("LIBGL_ALWAYS_SOFTWARE");
  setting.galliumDriver = variable("GALLIUM_DRIVER");
  setting.loaderOverride = variable("MESA_LOADER_DRIVER_OVERRIDE");
  setting.display = variable("DISPLAY");
  setting.waylandDisplay = variable("WAYLAND_DISPLAY");
  // Without this directory the loop is skipped and renderNode keeps its default.
  if (DIR* devices = ::opendir("/dev/dri")) {
    while (const dirent* entry = ::readdir(devices)) {
      if (std::string_view(entry->d_name).starts_with("renderD")) setting.renderNode = true;
    }
    ::closedir(devices);
  }
  return setting;
}

// Call it straight after the SDL call that failed, since a later failure would replace the text
// SDL_GetError returns.
[[noreturn]] void fail(const std::string& what) {
  throw WindowUnavailable(what + ": " + SDL_GetError());
}

// Wakes the event wait from another thread with an event of type `type`.
std::function<void()> eventPusher(uint32_t type) {
  return [type] {
    SDL_Event wake{};
    wake.type = type;
    SDL_PushEvent(&wake);
  };
}

struct SdlFree {
  void operator()(char* text) const { SDL_free(text); }
};

}  // namespace

SdlHost::SdlHost(const posix::TerminationRequests* termination, WindowOptions options)
    : ScreenHost(termination),
      video_(videoWithHints(termination != nullptr)),
      tonePlayedEvent_(SDL_RegisterEvents(1)),
      wakeEvent_(SDL_RegisterEvents(1)),
      beeper_(tonePlayedEvent_),
      options_(options),
      palette_(paletteArgb()),
      rendererChoice_(chooseRenderer(graphicsSetting())) {
  if (!video_.ok()) throw WindowUnavailable(kNoDisplay);
  // An off-screen driver (the user's SDL_VIDEODRIVER) would run the program invisibly, for ever.
  const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver.empty()) throw WindowUnavailable(kNoDisplay);
  const char* named = std::getenv(SDL_HINT_RENDER_DRIVER);
  const WindowDrawing drawing = windowDrawing(
      rendererChoice_, named != nullptr ? std::optional<std::string_view>(named) : std::nullopt, driver);
  const bool software = drawing.software;
  // Without this SDL backs even its software renderer's window surface with OpenGL (a setting of
  // the user's in the environment still wins).
  if (!drawing.framebufferAcceleration) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect usable{};
  int scale = options_.scale;
  if (scale <= 0) scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? openingScale(usable.w, usable.h) : 1;
  const uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options_.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kRasterWidth * scale,
                                 kRasterHeight * scale, flags));
  if (!window_) fail("no window");
  // A filled window needs the renderer's smooth scaling.
  drawsOnSurface_ = software && !options_.fill && startSurface();
  if (!drawsOnSurface_) {
    if (!software) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) fail("no renderer");
    recreateTexture();
    if (!texture_) fail("no texture");
  }
  // After the renderer, which may have made the window anew: the window manager keeps it at least
  // as large as the picture.
  SDL_SetWindowMinimumSize(window_.get(), kRasterWidth, kRasterHeight);
  SDL_StartTextInput();
  // The window is shown with the first frame, never black before it.
  if (termination != nullptr && termination->wakeFd() >= 0) {
    // The signal handler may not touch SDL; this thread turns its wake-up into an event.
    terminationEvent_ = SDL_RegisterEvents(1);
    terminationWatch_ =
        std::make_unique<posix::OutputReader>(termination->wakeFd(), eventPusher(terminationEvent_));
  }
}

SdlHost::~SdlHost() {
  // The status is decided: nothing the server says about the window going may change it.
  ignoreXErrorsFromNowOn();
  // Every thread that may push an event (and so wake the event wait with a message to the window)
  // ends before the window does.
  terminationWatch_.reset();
  beeper_.stop();
}

// Used at the start and again after a device reset. A new texture has no defined contents, so the
// kept frame is uploaded in full if there is one.
void SdlHost::recreateTexture() {
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   kRasterWidth, kRasterHeight));
  if (!texture_) return;
  SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
  if (frame_.pixels != nullptr) uploadRows(0, kRasterHeight - 1);
}

void SdlHost::present(const Frame& frame, int firstRow, int lastRow) {
  frame_ = frame;
  const RowSpan rows = rowsToPresent(firstRow, lastRow, !shown_);
  if (!shown_) {
    SDL_ShowWindow(window_.get());
    shown_ = true;
    if (drawsOnSurface_) {
      drawSurface(rows.first, rows.last, true);
      return;
    }
  }
  if (drawsOnSurface_) {
    if (!rows.empty()) drawSurface(rows.first, rows.last, false);
    return;
  }
  if (!rows.empty()) uploadRows(rows.first, rows.last);
  redraw();
}

bool SdlHost::startSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
  for (size_t i = 0; i < kPaletteRgb.size(); ++i) {
    surfacePalette_[i] =
        SDL_MapRGB(surface->format, kPaletteRgb[i].red, kPaletteRgb[i].green, kPaletteRgb[i].blue);
  }
  return true;
}

// Draws the given raster rows; `whole` also repaints the margins and updates the entire window, as
// needed after a resize or exposure. With factor 2 and place.y 10, raster row 3 lands on surface
// rows 16 and 17.
void SdlHost::drawSurface(int firstRow, int lastRow, bool whole) {
  // The surface is made anew when the window's size changes; SDL hands out the current one.
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || frame_.pixels == nullptr) return;
  const PixelRect place = fitRaster(surface->w, surface->h);
  const int factor = place.width / kRasterWidth;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole) {
    for (const PixelRect& margin : marginsAround(place, surface->w, surface->h)) {
      const SDL_Rect rect{margin.x, margin.y, margin.width, margin.height};
      SDL_FillRect(surface, &rect, surfacePalette_[0]);
    }
  }
  // The part of the picture inside the window (it overhangs a window smaller than itself).
  const int left = std::max(place.x, 0);
  // With place.x at -20, a picture 640 wide and a surface 600 wide, left is 0 and right 600, and
  // each copy starts at scaledRow_[20].
  const int right = std::min(place.x + place.width, surface->w);
  scaledRow_.resize(static_cast<size_t>(place.width));
  // Starts as an empty range, top below bottom, so that if every row falls outside the surface no
  // update is sent.
  int top = surface->h;
  int bottom = 0;
  for (int y = firstRow; y <= lastRow; ++y) {
    // Each raster row is expanded once, then copied `factor` times below itself.
    expandRowScaled(frame_.pixels + static_cast<ptrdiff_t>(y) * kRasterWidth, factor, scaledRow_.data(),
                    surfacePalette_);
    for (int copy = 0; copy < factor; ++copy) {
      const int row = place.y + y * factor + copy;
      if (row < 0 || row >= surface->h || left >= right) continue;
      // The pitch is in bytes and may exceed the visible width, so the row is found with byte
      // arithmetic; `left` is added after the cast and counts pixels.
      auto* target = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                 static_cast<ptrdiff_t>(row) * surface->pitch) +
                     left;
      std::memcpy(target, scaledRow_.data() + (left - place.x), static_cast<size_t>(right - left) * 4);
      top = std::min(top, row);
      bottom = std::max(bottom, row + 1);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_.get());
  } else if (top < bottom) {
    const SDL_Rect changed{left, top, right - left, bottom - top};
    SDL_UpdateWindowSurfaceRects(window_.get(), &changed, 1);
  }
}

// Callers pass a clamped, non-empty range and a frame with pixels. Both ends are included: rows 10
// to 12 lock a rectangle of height 3. SDL's lock returns the address of the first locked row, not
// of the texture's top.
void SdlHost::uploadRows(int firstRow, int lastRow) {
  if (!texture_) return;
  const SDL_Rect rows{0, firstRow, kRasterWidth, lastRow - firstRow + 1};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), &rows, &pixels, &pitch) != 0) return;
  expandRows(frame_.pixels, firstRow, lastRow, static_cast<uint32_t*>(pixels), pitch, palette_);
  SDL_UnlockTexture(texture_.get());
}

void SdlHost::redraw() {
  // Nothing is shown before the first frame: the window would flash black.
  if (!shown_ || frame_.pixels == nullptr) return;
  if (drawsOnSurface_) {
    drawSurface(0, kRasterHeight - 1, true);
    return;
  }
  SDL_Renderer* renderer = renderer_.get();
  // This colour serves both the margin rectangles and the SDL_RenderClear used when the texture or
  // the output size is not available.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  int width = 0;
  int height = 0;
  if (texture_ && SDL_GetRendererOutputSize(renderer, &width, &height) == 0) {
    const PixelRect place = options_.fill ? fillRaster(width, height) : fitRaster(width, height);
    // Only the margins are cleared; the picture covers the rest.
    std::vector<SDL_Rect> margins;
    for (const PixelRect& margin : marginsAround(place, width, height))
      margins.push_back({margin.x, margin.y, margin.width, margin.height});
    if (!margins.empty()) SDL_RenderFillRects(renderer, margins.data(), static_cast<int>(margins.size()));
    if (options_.fill) {
      drawFilled(place);
    } else {
      const SDL_Rect target{place.x, place.y, place.width, place.height};
      SDL_RenderCopy(renderer, texture_.get(), nullptr, &target);
    }
  } else {
    SDL_RenderClear(renderer);
  }
  SDL_RenderPresent(renderer);
}

// Draws in two passes through upscaled_. For a place 1000 wide the factor is (1000 + 639) / 640 =
// 2, so the raster is enlarged to 1280 across and then shrunk to 1000. The lower bound of 1 covers
// a place of width 0.
void SdlHost::drawFilled(const PixelRect& place) {
  SDL_Renderer* renderer = renderer_.get();
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  // Up by the next whole factor, crisp; then down to the window, smoothly, so no pixel blurs
  // into more than its neighbour.
  const int factor = std::max(1, (place.width + kRasterWidth - 1) / kRasterWidth);
  // The intermediate texture is kept while the factor stays the same, so resizing within one
  // factor does not allocate again. A failed creation is tried again at the next redraw.
  if (!upscaled_ || upscaledFactor_ != factor) {
    upscaled_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      kRasterWidth * factor, kRasterHeight * factor));
    upscaledFactor_ = factor;
    if (upscaled_) SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
  }
  // Without a usable render target the raster is scaled straight to the window in one step, which
  // still shows a picture.
  if (!upscaled_ || SDL_SetRenderTarget(renderer, upscaled_.get()) != 0) {
    SDL_RenderCopy(renderer, texture_.get(), nullptr, &target);
    return;
  }
  SDL_RenderCopy(renderer, texture_.get(), nullptr, nullptr);
  // Drawing must return to the window first; otherwise the next copy would use the texture as both
  // source and target.
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_RenderCopy(renderer, upscaled_.get(), nullptr, &target);
}

void SdlHost::toggleFullScreen() {
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so this test recognises
  // the mode set below.
  const bool fullScreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullScreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlHost::paste(char* text) {
  const std::unique_ptr<char, SdlFree> owned(text);
  if (!owned) return;
  for (const Keystroke& keystroke : pastedKeystrokes(owned.get())) {
    queueKey({KeyEvent::Kind::Press, keystroke});
  }
}

void SdlHost::copyScreen() {
  if (frame_.text == nullptr) return;
  SDL_SetClipboardText(screenTextToCopy(frame_).c_str());
}

void SdlHost::waitForEvents(std::optional<std::chrono::milliseconds> timeout) {
  SDL_Event event{};
  if (!timeout) {
    // A failing wait means the window system is gone: the program ends as if closed.
    if (SDL_WaitEvent(&event) == 0) {
      requestEnd();
    } else {
      handle(event);
    }
  } else if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout->count())) != 0) {
    handle(event);
  }
}

bool SdlHost::handleArrivedEvent() {
  SDL_Event event{};
  if (SDL_PollEvent(&event) == 0) return false;
  handle(event);
  return true;
}

std::function<void()> SdlHost::waker() {
  return eventPusher(wakeEvent_);
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      requestEnd();
      return;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const KeyDown down = translator_.keyDown(key.scancode, key.sym, key.mod);
      if (const ClipboardChord chord = clipboardChord(key.scancode, key.sym, key.mod);
          chord != ClipboardChord::None) {
        // A chord held down acts once, not again at every repeat of the key.
        if (event.key.repeat != 0) return;
        if (chord == ClipboardChord::CopyScreen) {
          copyScreen();
        } else {
          paste(SDL_GetClipboardText());
        }
        return;
      }
      if (down.toggleFullScreen && event.key.repeat == 0) toggleFullScreen();
      if (down.event) queueKey(*down.event);
      return;
    }
    case SDL_KEYUP:
      translator_.keyUp(event.key.keysym.mod);
      return;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_MIDDLE) paste(SDL_GetPrimarySelectionText());
      return;
    case SDL_TEXTINPUT:
      for (const KeyEvent& typed : translator_.textInput(event.text.text)) queueKey(typed);
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redraw();
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          translator_.focusLost();
          return;
        case SDL_WINDOWEVENT_CLOSE:
          requestEnd();
          return;
        default:
          return;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (drawsOnSurface_) return;
      upscaled_.reset();
      recreateTexture();
      redraw();
      return;
    default:
      if (event.type == tonePlayedEvent_) beeper_.tonePlayed();
      if (terminationWatch_ && event.type == terminationEvent_) {
        terminationWatch_->take();
        noticeTermination();
      }
      return;
  }
}

}  // namespace zan::platform::sdl
