// The Linux console where it differs from other terminals: how it is recognised, the eight
// backgrounds it shows and its own cursor shapes.
#pragma once

#include <string_view>

#include "platform/term/cell_classifier.h"

namespace zan::platform::term {

/// Whether `termName` (the value of TERM) names the Linux console: "linux" or a name that starts
/// with it ("linux-16color", "linux-m").
bool isLinuxConsole(std::string_view termName);

/// Whether TERM names the Linux console; false where it is not set.
bool linuxConsoleFromEnvironment();

/// The look of a cell on the Linux console, which shows only the dark backgrounds (0–7). `written`
/// is the text grid's character for the cell.
/// - A blank or a block shape (U+0020, ▀ ▄ ▌ ▐ █) on a bright background with a dark foreground
///   (or none) is the inverse shape (█ for a blank, ▄ for ▀, …) with the two colours swapped,
///   which looks exactly the same; not where the shape is the one the program wrote (`written`),
///   other than a blank, so the text stays as written.
/// - Any other bright background is the same colour without its brightness; where that is the
///   foreground's colour, which would hide the character, the two colours are swapped instead.
/// Looks with a dark background, or with none that shows, are returned as they are.
CellLook withConsoleBackground(const CellLook& look, char32_t written);

/// The console's cursor types (CSI ? n c; it ignores DECSCUSR): a block, the lower half of the
/// cell, and its default for leaving it as it was.
inline constexpr std::string_view kConsoleBlockCursor = "\x1b[?6c";
inline constexpr std::string_view kConsoleLowerHalfCursor = "\x1b[?4c";
inline constexpr std::string_view kConsoleDefaultCursor = "\x1b[?0c";

}  // namespace zan::platform::term
