// What the terminal says about itself when asked at start: the replies to the probe's queries, read
// out of the bytes it sends, and the choice of how to draw that follows from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/term/shown_raster.h"
#include "platform/term/terminal_reply.h"

namespace zan::platform::term {

enum class Graphics;
enum class BlockShapes;

/// The queries of the probe beside the keyboard's and the graphics' own: the text area's and one
/// cell's size in pixels.
inline constexpr std::string_view kAreaSizeQuery = "\x1b[14t";
inline constexpr std::string_view kCellSizeQuery = "\x1b[16t";
/// The largest sixel image the terminal can be set to show, in pixels (XTSMGRAPHICS, reading the
/// maximum; the value after it is needed, though ignored): a larger one is cut. Within it an
/// image is cut only at the window's edge, which the cells already keep it from.
inline constexpr std::string_view kSixelGeometryQuery = "\x1b[?2;4;0S";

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
  int sixelWidthPx = 0;  ///< the largest sixel image, 0 when not told
  int sixelHeightPx = 0;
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
  int sixelWidthPx = 0;  ///< the largest sixel image the terminal shows, 0 where it has no limit
  int sixelHeightPx = 0;
};

/// Whether the text area's size is told and gives cells of 1..kMaxCellPx pixels.
bool areaPlausible(const TerminalGeometry& geometry);

/// One cell's size in pixels: as the terminal told it, else the text area divided by the cells,
/// else 0. A text area whose cells would be beyond 1..kMaxCellPx is dropped (set to 0) first.
void completeCellSize(TerminalGeometry& geometry);

/// The smallest terminal, in cells, that kitty graphics scale the picture down into: a smaller one
/// is asked to be enlarged.
inline constexpr int kSmallestPictureColumns = 8;
inline constexpr int kSmallestPictureRows = 3;

/// How big `graphics` (kitty graphics or sixel) shows the picture in the terminal's cells (a cell
/// size of 0 counts as the picture's own): at the largest whole scale whose cells fit (for sixel
/// with a row to spare below, and within the largest sixel image), since whole scales are crisp; where not
/// even scale 1 fits, kitty graphics scale the whole picture down into the largest cells that keep 4:3 (in a
/// terminal of the smallest size at least) and sixel shows nothing (and its fit tells the cells scale 1
/// needs).
PictureFit fitPicture(Graphics graphics, const TerminalGeometry& geometry);

/// How to draw: what was asked for, or for Auto kitty graphics where it answered and the cell size
/// is known, sixel where it is listed and the picture fits at scale 1 at least, else cells.
Graphics chooseGraphics(Graphics requested, const TerminalAnswers& answers, const TerminalGeometry& geometry);

/// What the environment tells about the terminal that draws the characters.
struct TerminalIdentity {
  std::string term;          ///< TERM
  std::string termProgram;   ///< TERM_PROGRAM
  std::string vteVersion;    ///< VTE_VERSION: 7600 for 0.76
  bool kittyWindow = false;  ///< KITTY_WINDOW_ID is set
  bool linuxConsole = false;
};

/// The identity from the process's environment.
TerminalIdentity terminalIdentityFromEnvironment();

/// The block characters for the cells: what was asked for, else the sextants where the terminal is
/// known to draw them itself rather than from a font, as few fonts have them (kitty, foot, WezTerm,
/// Ghostty, VTE 0.76 or later, or a terminal that answered the kitty graphics query); the Linux
/// console's half blocks there; the quadrants, which every monospace font has, everywhere else.
BlockShapes chooseBlockShapes(std::optional<BlockShapes> requested, const TerminalIdentity& identity,
                              const TerminalAnswers& answers);

}  // namespace zan::platform::term
