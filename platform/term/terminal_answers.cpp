// What the probe's replies tell, and the way of drawing they lead to.
#include "platform/term/terminal_answers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/host.h"
#include "platform/term/cell_classifier.h"
#include "platform/term/keyboard_modes.h"
#include "platform/term/kitty_graphics.h"
#include "platform/term/linux_console.h"
#include "platform/term/terminal_host.h"

namespace zan::platform::term {

namespace {

bool plausible(int px, int most) {
  return px >= 1 && px <= most;
}

}  // namespace

std::string probeQueries() {
  return std::string(kKittyKeyboardQuery) + std::string(kKittyGraphicsQuery) + std::string(kAreaSizeQuery) +
         std::string(kCellSizeQuery) + std::string(kSixelGeometryQuery) +
         std::string(kPrimaryAttributesQuery);
}

void noteReply(const TerminalReply& reply, TerminalAnswers& answers) {
  if (isPrimaryAttributes(reply)) {
    answers.deviceAttributes = true;
    // The first parameter is the terminal's class; the rest are what it has, 4 for sixel graphics.
    for (size_t i = 1; i < reply.parameters.size(); ++i) {
      if (reply.parameters[i] == 4) answers.sixel = true;
    }
    return;
  }
  if (kittyKeyboardFlags(reply)) {
    answers.kittyKeyboard = true;
    return;
  }
  // CSI ? 2 ; status ; width ; height S, status 0 where it was read.
  if (reply.marker == '?' && reply.final == 'S' && reply.intermediates.empty() &&
      reply.parameters.size() == 4 && reply.parameters[0] == 2 && reply.parameters[1] == 0) {
    answers.sixelWidthPx = reply.parameters[2];
    answers.sixelHeightPx = reply.parameters[3];
    return;
  }
  if (reply.kind == TerminalReply::Kind::ControlString) {
    const auto found = findKittyGraphicsReply(reply.bytes);
    if (found && found->reply.imageId == kKittyQueryImageId && found->reply.ok) answers.kittyGraphics = true;
    return;
  }
  if (reply.marker == 0 && reply.final == 't' && reply.intermediates.empty() &&
      reply.parameters.size() == 3) {
    const int heightPx = reply.parameters[1];
    const int widthPx = reply.parameters[2];
    if (reply.parameters[0] == 4 && plausible(heightPx, kMaxAreaPx) && plausible(widthPx, kMaxAreaPx)) {
      answers.areaHeightPx = heightPx;
      answers.areaWidthPx = widthPx;
    } else if (reply.parameters[0] == 6 && plausible(heightPx, kMaxCellPx) &&
               plausible(widthPx, kMaxCellPx)) {
      answers.cellHeightPx = heightPx;
      answers.cellWidthPx = widthPx;
    }
  }
}

bool areaPlausible(const TerminalGeometry& geometry) {
  return geometry.columns > 0 && geometry.rows > 0 &&
         plausible(geometry.areaWidthPx / geometry.columns, kMaxCellPx) &&
         plausible(geometry.areaHeightPx / geometry.rows, kMaxCellPx);
}

void completeCellSize(TerminalGeometry& geometry) {
  if (!areaPlausible(geometry)) {
    geometry.areaWidthPx = 0;
    geometry.areaHeightPx = 0;
  }
  if (geometry.cellWidthPx > 0 && geometry.cellHeightPx > 0) return;
  if (geometry.areaWidthPx > 0 && geometry.areaHeightPx > 0 && geometry.columns > 0 && geometry.rows > 0) {
    geometry.cellWidthPx = geometry.areaWidthPx / geometry.columns;
    geometry.cellHeightPx = geometry.areaHeightPx / geometry.rows;
  }
}

namespace {

int cellsFor(int pixels, int cellPx) {
  return (pixels - 1) / cellPx + 1;
}

// The cells a whole scale takes, with the spare row.
PictureFit atScale(Graphics graphics, int scale, int cellWidthPx, int cellHeightPx) {
  if (graphics == Graphics::Kitty) {
    return {scale, kittyCellsFor(kRasterWidth, scale, cellWidthPx),
            kittyCellsFor(kRasterHeight, scale, cellHeightPx)};
  }
  // A row to spare below the picture: an image that reached the last row would scroll it.
  return {scale, cellsFor(kRasterWidth * scale, cellWidthPx),
          cellsFor(kRasterHeight * scale, cellHeightPx) + 1};
}

}  // namespace

PictureFit fitPicture(Graphics graphics, const TerminalGeometry& geometry) {
  const int cellWidthPx = geometry.cellWidthPx > 0 ? geometry.cellWidthPx : kCellWidth;
  const int cellHeightPx = geometry.cellHeightPx > 0 ? geometry.cellHeightPx : kCellHeight;
  const auto fits = [&](const PictureFit& fit) {
    const bool sixelCut = graphics == Graphics::Sixel && geometry.sixelWidthPx > 0 &&
                          geometry.sixelHeightPx > 0 &&
                          (kRasterWidth * fit.scale > geometry.sixelWidthPx ||
                           kRasterHeight * fit.scale > geometry.sixelHeightPx);
    return fit.columns <= geometry.columns && fit.rows <= geometry.rows && !sixelCut;
  };
  // Far past any screen: it bounds the search where a terminal tells a size that makes no sense.
  constexpr int kLargestScale = 64;
  PictureFit best = atScale(graphics, 1, cellWidthPx, cellHeightPx);
  best.shown = fits(best);
  if (best.shown) {
    for (int scale = 2; scale <= kLargestScale; ++scale) {
      const PictureFit fit = atScale(graphics, scale, cellWidthPx, cellHeightPx);
      if (!fits(fit)) break;
      best = fit;
    }
  }
  if (best.shown || graphics != Graphics::Kitty) return best;
  if (geometry.columns < kSmallestPictureColumns || geometry.rows < kSmallestPictureRows) {
    return {0, kSmallestPictureColumns, kSmallestPictureRows, false};
  }
  // Scaled down: the width that 4:3 allows in the rows there are, in whole cells, and the rows
  // nearest to 4:3 for it.
  const int64_t widthPx = std::min(int64_t{geometry.columns} * cellWidthPx,
                                   int64_t{geometry.rows} * cellHeightPx * kRasterWidth / kRasterHeight);
  const int columns = std::max(1, static_cast<int>(widthPx / cellWidthPx));
  const int64_t heightPx = int64_t{columns} * cellWidthPx * kRasterHeight / kRasterWidth;
  const int rows =
      std::clamp(static_cast<int>((heightPx + cellHeightPx / 2) / cellHeightPx), 1, geometry.rows);
  return {0, columns, rows};
}

Graphics chooseGraphics(Graphics requested, const TerminalAnswers& answers,
                        const TerminalGeometry& geometry) {
  if (requested != Graphics::Auto) return requested;
  const bool cellSizeKnown = geometry.cellWidthPx > 0 && geometry.cellHeightPx > 0;
  if (cellSizeKnown && answers.kittyGraphics) return Graphics::Kitty;
  if (cellSizeKnown && answers.sixel && fitPicture(Graphics::Sixel, geometry).shown) return Graphics::Sixel;
  return Graphics::Cells;
}

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// VTE draws the block characters of Symbols for Legacy Computing itself from 0.76 on.
constexpr long kVteWithSextants = 7600;

bool drawsSextants(const TerminalIdentity& identity) {
  if (identity.kittyWindow || identity.term == "xterm-kitty" || identity.term.starts_with("foot") ||
      identity.term == "wezterm" || identity.term == "xterm-ghostty") {
    return true;
  }
  for (const char* program : {"WezTerm", "ghostty", "kitty", "foot"}) {
    if (identity.termProgram == program) return true;
  }
  char* end = nullptr;
  const long vte = std::strtol(identity.vteVersion.c_str(), &end, 10);
  return !identity.vteVersion.empty() && *end == '\0' && vte >= kVteWithSextants;
}

}  // namespace

TerminalIdentity terminalIdentityFromEnvironment() {
  return {environmentValue("TERM"), environmentValue("TERM_PROGRAM"), environmentValue("VTE_VERSION"),
          std::getenv("KITTY_WINDOW_ID") != nullptr, linuxConsoleFromEnvironment()};
}

BlockShapes chooseBlockShapes(std::optional<BlockShapes> requested, const TerminalIdentity& identity,
                              const TerminalAnswers& answers) {
  if (requested) return *requested;
  // The console's font has code page 437's characters, not the quadrants or sextants.
  if (identity.linuxConsole) return BlockShapes::HalfBlocks;
  // The terminals that draw the kitty graphics draw the sextants too.
  if (answers.kittyGraphics || drawsSextants(identity)) return BlockShapes::Sextants;
  return BlockShapes::Quadrants;
}

}  // namespace zan::platform::term
