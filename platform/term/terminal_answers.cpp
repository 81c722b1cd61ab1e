// What the probe's replies tell, and the way of drawing they lead to.
#include "platform/term/terminal_answers.h"

#include "platform/host.h"
#include "platform/term/keyboard_modes.h"
#include "platform/term/kitty_graphics.h"
#include "platform/term/terminal_host.h"

namespace zan::platform::term {

namespace {

bool plausible(int px, int most) {
  return px >= 1 && px <= most;
}

}  // namespace

std::string probeQueries() {
  return std::string(kKittyKeyboardQuery) + std::string(kKittyGraphicsQuery) + std::string(kAreaSizeQuery) +
         std::string(kCellSizeQuery) + std::string(kPrimaryAttributesQuery);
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

Graphics chooseGraphics(Graphics requested, const TerminalAnswers& answers,
                        const TerminalGeometry& geometry) {
  if (requested != Graphics::Auto) return requested;
  const int widthPx =
      geometry.areaWidthPx > 0 ? geometry.areaWidthPx : geometry.cellWidthPx * geometry.columns;
  const int heightPx =
      geometry.areaHeightPx > 0 ? geometry.areaHeightPx : geometry.cellHeightPx * geometry.rows;
  const bool holdsPicture = widthPx >= kRasterWidth && heightPx >= kRasterHeight &&
                            geometry.cellWidthPx > 0 && geometry.cellHeightPx > 0;
  if (holdsPicture && answers.kittyGraphics) return Graphics::Kitty;
  if (holdsPicture && answers.sixel) return Graphics::Sixel;
  return Graphics::Cells;
}

}  // namespace zan::platform::term
