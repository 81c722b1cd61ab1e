// The page's host: the raster on the page's canvas, keys from the page's keydown events, the bell
// through Web Audio, and the page's downloads and print view for the files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/web/web_file_layer.h"

namespace zan::platform::web {

/// The machine as the page sees it. One per page: it starts the page's key handling.
class WebHost final : public Host, public PageOutput {
 public:
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  /// Draws the changed rows on the canvas and gives the screen's text to the page.
  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// The next key the page has taken, or with `wait` true the first one to come: the calculator
  /// suspends there (and only there) until a key arrives, the page using no CPU meanwhile. Never
  /// Close: closing the page ends everything.
  std::optional<KeyEvent> nextKeyEvent(bool wait) override;
  /// The window's tone, once the first key has allowed the page to play sound.
  void beep() override;
  /// Writes to the browser's console, as UTF-8.
  void writeStandardOutput(std::string_view bytes) override;
  /// True: the canvas is the console, so the key prompt of the end is shown and waited for there.
  bool consoleIsInteractive() const override { return true; }
  bool screenIsConsole() const override { return true; }
  /// The built-in stand-in: it greets, answers every command but EXIT, and exits on EXIT.
  InterpreterOutcome runInterpreter(InterpreterConsole& console) override;

  void offerDownload(const std::string& name, std::string_view bytes) override;
  void showPrintView(const std::string& title, const std::vector<std::string>& lines) override;

  /// Tells the page the calculator has ended with `status`: the last screen stays, the keys go back
  /// to the browser, and the page offers to start again.
  void showEnded(int status);

 private:
  std::array<uint32_t, 16> palette_{};
  std::vector<uint32_t> canvasPixels_;  // RGBA, as the canvas takes them
  std::vector<uint8_t> text_;           // the text grid last given to the page
  std::vector<int16_t> tone_;           // the bell's samples, made at the first beep
};

}  // namespace zan::platform::web
