// What the console services need from the machine underneath. Every host (the window, the
// terminal, the headless runner, the page) implements this interface; nothing above platform/ talks
// to the machine directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zan::platform {

inline constexpr int kRasterWidth = 640;
inline constexpr int kRasterHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

/// One colour of the palette, each component on the scale 0..63.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

/// The standard 16-colour palette, indexed by colour number.
inline constexpr std::array<PaletteEntry, 16> kPalette = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

/// A palette component 0..63 as an 8-bit intensity, rounded.
constexpr uint8_t expandComponent(uint8_t component) {
  return static_cast<uint8_t>((component * 255 + 31) / 63);
}

/// The text cursor of line entry and of the interpreter's screen: a cell (row 1–30, column 1–80)
/// whose pixels are exclusive-ored with a colour, whole or its lower half. The raster already shows
/// it; a host that shows characters rather than pixels undoes the inversion in that cell and shows
/// its own cursor there instead.
struct TextCursor {
  enum class Shape {
    None,       ///< no cursor is shown
    FullCell,   ///< the whole cell is inverted (overwrite mode)
    LowerHalf,  ///< the lower 8 pixel rows are inverted (insert mode, the interpreter's cursor)
  };
  Shape shape = Shape::None;
  int row = 0;
  int column = 0;
  uint8_t color = 0;  ///< the colour number the cell's pixels are exclusive-ored with

  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

/// What the program shows: the raster of colour numbers (640 × 480, row by row), the text grid
/// (80 × 30 code page 437 characters, row by row) and the text cursor. The raster and the grid stay
/// valid for the whole run.
struct Frame {
  const uint8_t* pixels = nullptr;
  const uint8_t* text = nullptr;
  TextCursor cursor;
};

/// One keystroke for the type-ahead buffer: a character byte, or an extended key by scan code.
struct Keystroke {
  bool extended = false;
  uint8_t code = 0;

  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

/// What the keyboard reports.
struct KeyEvent {
  enum class Kind {
    Press,  ///< a key was pressed; `keystroke` is what it typed, if anything (not for Shift alone)
    Text,   ///< a keystroke that belongs to a press already reported (text after a key press)
    Break,  ///< Ctrl+Break was pressed: a press that records a break request and types nothing
    Close,  ///< the user asked the host to end (the window's close button, the terminal's hang-up, ...)
  };
  Kind kind = Kind::Press;
  std::optional<Keystroke> keystroke;
};

/// How a run of the command interpreter ended.
enum class InterpreterOutcome {
  Exited,        ///< it ran and has exited (its status is not looked at)
  OutOfMemory,   ///< it could not be started for lack of memory or processes
  CannotStart,   ///< it could not be started for any other reason (no such program, ...)
  EndRequested,  ///< the program was asked to end while it ran (as by Close); it has been ended
};

/// Where the command interpreter's output goes while it runs.
class InterpreterConsole {
 public:
  virtual ~InterpreterConsole() = default;
  /// Shows bytes the interpreter wrote, at the screen's cursor.
  virtual void show(std::string_view bytes) = 0;
  /// Called before the host waits for the interpreter or a key: the screen is presented then.
  virtual void beforeWait() = 0;
  /// Called when the wait is over, before anything else is shown.
  virtual void afterWait() = 0;
};

/// The machine: presentation, keys, bell and console.
class Host {
 public:
  virtual ~Host() = default;

  /// Shows the frame; pixel rows firstRow..lastRow (inclusive) changed since the last call.
  virtual void present(const Frame& frame, int firstRow, int lastRow) = 0;

  /// The next key event. With `wait` false only an event that has already arrived is returned;
  /// with `wait` true the call blocks (using no CPU) until one arrives.
  virtual std::optional<KeyEvent> nextKeyEvent(bool wait) = 0;

  /// Sounds the bell.
  virtual void beep() = 0;

  /// Writes bytes to the process's standard output, unchanged.
  virtual void writeStandardOutput(std::string_view bytes) = 0;

  /// True when standard input and output are both the console (so the end of the program may ask
  /// for a key there).
  virtual bool consoleIsInteractive() const = 0;

  /// True when the console is the host's own screen, so console output is shown there.
  virtual bool screenIsConsole() const = 0;

  /// Runs the command interpreter (the machine's choice: COMSPEC, ...) with an empty command line
  /// and returns when it exits. Its output goes to `console`; the keys typed meanwhile go to it.
  virtual InterpreterOutcome runInterpreter(InterpreterConsole& console) = 0;
};

}  // namespace zan::platform
