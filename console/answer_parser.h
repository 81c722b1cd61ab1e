// Reading an answer line as a text or a figure: the accepted forms, their values, and why a line
// is refused when it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zan::console {

/// Why an answer line was refused.
enum class Rejection {
  Malformed,     ///< not an answer of the kind asked for: only "Redo from start" is reported
  Overflow,      ///< an error of value: the figure lies outside the figure range
  TypeMismatch,  ///< an error of value: the type character does not suit the number before it
};

/// The message an error of value is reported with ("Overflow", "Type mismatch"); empty for a
/// malformed answer, which has none of its own.
std::string_view rejectionMessage(Rejection rejection);

/// An answer's value, or why its line was refused.
template <typename Value>
class ParsedAnswer {
 public:
  /// An accepted answer.
  ParsedAnswer(Value value) : content_(std::move(value)) {}
  /// A refused answer.
  ParsedAnswer(Rejection rejection) : content_(rejection) {}

  /// True when the line was accepted and `value` holds the answer.
  [[nodiscard]] bool accepted() const { return std::holds_alternative<Value>(content_); }
  /// The answer; only when `accepted`.
  [[nodiscard]] const Value& value() const { return std::get<Value>(content_); }
  /// Why the line was refused; only when not `accepted`.
  [[nodiscard]] Rejection rejection() const { return std::get<Rejection>(content_); }

 private:
  std::variant<Value, Rejection> content_;
};

/// Reads `line` as a text answer: leading blanks skipped; either a quoted text (closing quote
/// optional, only blanks after it) or everything up to the end with trailing blanks removed, where a
/// comma refuses the line. Blanks only give the empty text. Refusals are always `Malformed`.
ParsedAnswer<std::string> parseTextAnswer(std::string_view line);

/// Reads `line` as a figure answer: a decimal number (sign, digits, point, fraction, E or D
/// exponent; blanks inside it ignored), "&H" hexadecimal, or "&O" or "&" octal, then an optional
/// type character (% & ! #) and only blanks. A missing run of digits reads as zero, so "", "-", "."
/// and "&H" give 0 and "1E" gives 1. Decimals are rounded to the nearest integer, halves to even;
/// hexadecimal and octal numbers up to FFFF are signed 16-bit values unless "&" follows.
ParsedAnswer<int32_t> parseFigureAnswer(std::string_view line);

}  // namespace zan::console
