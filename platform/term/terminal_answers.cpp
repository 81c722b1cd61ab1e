// What the probe's replies tell, and the way of drawing they lead to.
#include "platform/term/terminal_answers.h"

#include <cstdlib>

#include "platform/host.h"
#include "platform/term/cell_classifier.h"
#include "platform/term/keyboard_modes.h"
#include "platform/term/kitty_graphics.h"
#include "platform/term/linux_console.h"
#include "platform/term/terminal_host.h"

namespace zan::platform::term {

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
    if (reply.parameters[0] == 4) {
      answers.areaHeightPx = reply.parameters[1];
      answers.areaWidthPx = reply.parameters[2];
    } else if (reply.parameters[0] == 6) {
      answers.cellHeightPx = reply.parameters[1];
      answers.cellWidthPx = reply.parameters[2];
    }
  }
}

void completeCellSize(TerminalGeometry& geometry) {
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
