// The calculator in the terminal it was started from: the screen drawn where the terminal can show
// it (its own graphics, or character cells), keys decoded from what the terminal sends, the
// interpreter on a pseudo-terminal inside the screen, and the terminal left as it was.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/owned_fd.h"
#include "platform/posix/screen_host.h"
#include "platform/term/key_decoder.h"
#include "platform/term/terminal_mode.h"

namespace zan::platform::term {

/// How the screen is shown.
enum class Graphics {
  Auto,   ///< what the terminal's answers allow: kitty graphics, sixel, else cells
  Kitty,  ///< the kitty graphics protocol: the raster exactly
  Sixel,  ///< sixel images: the raster with the sixel palette's nearest levels
  Cells,  ///< characters where a cell is a glyph, block shapes elsewhere, in colour
  Text,   ///< characters only, no backdrop and no colours
  Lines,  ///< each screen's rows as lines, no cursor addressing and no escape sequences at all
};

enum class BlockShapes;

/// The most keys typed ahead that the host keeps for the calculator (or keeps back while the
/// terminal is too small); beyond them typed keys are dropped, with one bell.
inline constexpr size_t kMaxTypedAhead = 4096;

/// The choices of the command line.
struct TerminalOptions {
  Graphics graphics = Graphics::Auto;
  /// The block characters of the cells; nothing: what the terminal is known to draw.
  std::optional<BlockShapes> cells;
};

class ScreenPainter;

/// The machine as the terminal program sees it: the screen host's loop on one poll of the terminal,
/// its resizes, the termination requests and the waker.
class TerminalHost final : public posix::ScreenHost {
 public:
  /// Takes the controlling terminal (raw mode, the alternate screen), asks it what it can show (one
  /// second at most) and chooses how to draw. Throws TerminalUnavailable without a terminal. A
  /// request recorded by `termination` (when given) ends the program as Q does, and so does the
  /// terminal hanging up.
  explicit TerminalHost(const posix::TerminationRequests* termination = nullptr,
                        TerminalOptions options = {});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  /// Sends the terminal what changed in rows firstRow..lastRow (and the cursor), nothing more.
  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// The terminal's bell.
  void beep() override;

  /// How the screen is being drawn (after the probe).
  [[nodiscard]] Graphics graphics() const { return graphics_; }

  /// A failed print's reason is held, one line for each, and written to standard error once the
  /// terminal has been given back; a printer's words never reach the screen.
  void printerSaid(std::string_view said, bool failed) override;

 private:
  // Lines written to standard error when it goes, which is after the terminal has been given back.
  class HeldMessages {
   public:
    HeldMessages() = default;
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;
    ~HeldMessages();
    void add(std::string line);

   private:
    std::vector<std::string> lines_;
  };

  void waitForEvents(std::optional<std::chrono::milliseconds> timeout) override;
  bool handleArrivedEvent() override;
  // Writes a byte to a pipe of the host's own that the wait watches.
  std::function<void()> waker() override;
  void beforeKeysTaken() override { handleRedraw(); }
  void readInput();
  void takeTyped(const KeyEvent& event);
  void handleRedraw();
  // Clears the terminal and draws the screen again at the terminal's present size.
  void redrawWhole();
  void drawWhole();
  bool fits() const;

  // Chosen before the terminal is taken: a terminal that cannot place the cursor gets no escape
  // sequence at all.
  bool lines_ = false;
  HeldMessages heldMessages_;  // before mode_, so that it outlives it
  TerminalMode mode_;
  Graphics graphics_ = Graphics::Cells;
  std::unique_ptr<ScreenPainter> painter_;
  KeyDecoder decoder_;
  Frame frame_{};
  TerminalMode::Size size_{};
  int cellWidthPx_ = 0;
  int cellHeightPx_ = 0;
  int sixelWidthPx_ = 0;
  int sixelHeightPx_ = 0;
  // Typed while the terminal is too small: acted on once the screen fits.
  std::deque<KeyEvent> keptBack_;
  // Ctrl+C came while the terminal was too small: the run is ending, and takes keys at any size.
  bool breaking_ = false;
  // The end after that break waits for a key, and the request to enlarge the terminal says so.
  bool breakPrompted_ = false;
  // Keys have been dropped and the bell rung for it, since the keys typed ahead last ran out.
  bool overflowRung_ = false;
  posix::OwnedFd wakeRead_;
  posix::OwnedFd wakeWrite_;
};

}  // namespace zan::platform::term
