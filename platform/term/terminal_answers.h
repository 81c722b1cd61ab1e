// What the terminal says about itself when asked at start: the replies to the probe's queries, read
// out of the bytes it sends, and the choice of how to draw that follows from them.
#pragma once

#include <string>
#include <string_view>

#include "platform/term/terminal_reply.h"

namespace zan::platform::term {

enum class Graphics;

/// The queries of the probe beside the keyboard's and the graphics' own: the text area's and one
/// cell's size in pixels.
inline constexpr std::string_view kAreaSizeQuery = "\x1b[14t";
inline constexpr std::string_view kCellSizeQuery = "\x1b[16t";

/// All the probe asks, ended by the primary device attributes request, which every terminal
/// answers: once its reply is in, every other reply that will come has come.
std::string probeQueries();

/// The replies found so far.
struct TerminalAnswers {
  bool deviceAttributes = false;  ///< the sentinel's reply has come
  bool sixel = false;             ///< the device attributes list sixel graphics (4)
  bool kittyGraphics = false;     ///< the test image was accepted
  bool kittyKeyboard = false;     ///< the keyboard protocol's flags were reported
  int areaWidthPx = 0;            ///< the text area's size in pixels, 0 when not told
  int areaHeightPx = 0;
  int cellWidthPx = 0;  ///< one cell's size in pixels, 0 when not told
  int cellHeightPx = 0;
};

/// The largest cell, and text area, a terminal is believed to have, in pixels; a size beyond them
/// (or of 0) is treated as not told.
inline constexpr int kMaxCellPx = 512;
inline constexpr int kMaxAreaPx = 65535;

/// Notes what `reply` tells in `answers`; replies to nothing the probe asked change nothing, and
/// neither do sizes no terminal can have.
void noteReply(const TerminalReply& reply, TerminalAnswers& answers);

/// The terminal's size as the host knows it.
struct TerminalGeometry {
  int columns = 0;
  int rows = 0;
  int areaWidthPx = 0;  ///< from the terminal's reply or the kernel's window size, 0 when unknown
  int areaHeightPx = 0;
  int cellWidthPx = 0;
  int cellHeightPx = 0;
};

/// Whether the text area's size is told and gives cells of 1..kMaxCellPx pixels.
bool areaPlausible(const TerminalGeometry& geometry);

/// One cell's size in pixels: as the terminal told it, else the text area divided by the cells,
/// else 0. A text area whose cells would be beyond 1..kMaxCellPx is dropped (set to 0) first.
void completeCellSize(TerminalGeometry& geometry);

/// How to draw: what was asked for, or for Auto kitty graphics where it answered, sixel where it is
/// listed, else cells; an image mode only where the text area holds the 640 × 480 picture.
Graphics chooseGraphics(Graphics requested, const TerminalAnswers& answers, const TerminalGeometry& geometry);

}  // namespace zan::platform::term
