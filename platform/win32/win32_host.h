// The Windows program's host: the raster scaled into a window by GDI, keys from the window's key
// messages, the bell through PlaySound, and standard output as the console unless it is redirected.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/host.h"
#include "platform/raster_fit.h"
#include "platform/win32/win32_keys.h"

namespace zan::platform::win32 {

/// No window could be opened; `what()` says why.
struct WindowUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// How the window opens.
struct WindowOptions {
  /// The factor of 640 × 480 the window opens at; 0: the largest whole one the work area has room for.
  int scale = 0;
  /// Start in full screen.
  bool fullScreen = false;
};

/// The machine as the Windows program sees it: one window, driven by its message queue on the
/// program's thread.
class Win32Host final : public Host {
 public:
  /// Opens the window "ZAN Tank Calculator", hidden until the first frame. Throws
  /// WindowUnavailable when it cannot.
  explicit Win32Host(WindowOptions options = {});
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  /// Draws the changed rows at the largest whole scale that fits, centred on black; the frame is
  /// kept for repainting.
  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// The next key event; with `wait` true, blocks in GetMessageW until one comes. Close once the
  /// window's close has been asked for (or the message queue has ended), ahead of any key still
  /// pending, and again on every later call.
  std::optional<KeyEvent> nextKeyEvent(bool wait) override;
  /// The shared tone, played asynchronously (a beep during a beep starts it again); silent
  /// without a sound device.
  void beep() override;
  /// Writes every byte to the standard output handle, where there is one.
  void writeStandardOutput(std::string_view bytes) override;
  /// True when neither standard input nor standard output is a file or a pipe.
  bool consoleIsInteractive() const override { return consoleIsInteractive_; }
  /// True when standard output is not a file or a pipe: console output is then shown in the window.
  bool screenIsConsole() const override { return screenIsConsole_; }
  /// This build has no command interpreter yet: CannotStart.
  InterpreterOutcome runInterpreter(InterpreterConsole& console) override;

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void handleMessage(const MSG& message);
  void keyDown(WPARAM wParam, LPARAM lParam);
  // Draws raster rows `rows` (and with `margins` the black around the picture) on `dc`.
  void draw(HDC dc, RowSpan rows, bool margins);
  void toggleFullScreen();
  [[nodiscard]] HeldModifiers heldModifiers() const;

  HWND window_ = nullptr;
  std::deque<KeyEvent> pending_;
  bool endRequested_ = false;
  Frame frame_{};
  bool shown_ = false;
  bool fullScreen_ = false;
  WINDOWPLACEMENT windowedPlacement_{};
  LONG_PTR windowedStyle_ = 0;
  CharacterInput characters_;
  std::vector<uint8_t> wave_;  // the tone as a WAVE file, kept while it may play
  bool consoleIsInteractive_ = false;
  bool screenIsConsole_ = false;
};

}  // namespace zan::platform::win32
