// Text and figure answers: quoting and commas, decimal, hexadecimal and octal numbers, type
// characters, exact rounding and the errors of value.
#include "console/answer_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "console/run_time_error.h"

namespace zan::console {

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr int64_t kFigureMin = INT32_MIN;
constexpr int64_t kFigureMax = INT32_MAX;
constexpr int64_t kShortMin = INT16_MIN;
constexpr int64_t kShortMax = INT16_MAX;
constexpr uint64_t kLargestRadixValue = 0xFFFFFFFFu;
constexpr uint64_t kLargestShortRadixValue = 0xFFFFu;
// Far beyond any exponent that can still matter, small enough that nothing overflows.
constexpr int32_t kExponentLimit = 1000000;
// Ten digits reach 10^10, beyond every figure, so one more digit settles any range check.
constexpr int64_t kDigitsEnoughForRange = 11;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

bool isTypeCharacter(char c) {
  return c == '%' || c == '&' || c == '!' || c == '#';
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  [[nodiscard]] bool atEnd() const { return position_ == text_.size(); }
  // At the end this gives a byte that no rule below accepts.
  [[nodiscard]] char peek() const { return atEnd() ? '\0' : text_[position_]; }
  char take() { return text_[position_++]; }
  void skipBlanks() {
    while (!atEnd() && text_[position_] == kBlank) ++position_;
  }
  // Quirk: Figures as they were read
  // Blanks between the characters of a decimal number are ignored, so "1 000" is 1000.
  char peekPastBlanks() {
    skipBlanks();
    return peek();
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

struct Decimal {
  bool negative = false;
  std::string digits;  // integer and fraction digits, without the point
  int32_t fractionDigits = 0;
  bool hasPoint = false;
  bool hasExponent = false;
  int32_t exponent = 0;
};

Decimal scanDecimal(Scanner& scanner) {
  Decimal number;
  if (const char sign = scanner.peekPastBlanks(); sign == '+' || sign == '-') {
    number.negative = scanner.take() == '-';
  }
  while (isDigit(scanner.peekPastBlanks())) number.digits += scanner.take();
  if (scanner.peekPastBlanks() == '.') {
    scanner.take();
    number.hasPoint = true;
    while (isDigit(scanner.peekPastBlanks())) {
      number.digits += scanner.take();
      ++number.fractionDigits;
    }
  }
  if (const char letter = scanner.peekPastBlanks();
      letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    scanner.take();
    number.hasExponent = true;
    bool negativeExponent = false;
    if (const char sign = scanner.peekPastBlanks(); sign == '+' || sign == '-') {
      negativeExponent = scanner.take() == '-';
    }
    int32_t exponent = 0;
    while (isDigit(scanner.peekPastBlanks())) {
      exponent = std::min(exponent * 10 + (scanner.take() - '0'), kExponentLimit);
    }
    number.exponent = negativeExponent ? -exponent : exponent;
  }
  return number;
}

// The number rounded to the nearest integer, halves to even, computed exactly on its digits; empty
// when it is far beyond the figure range.
std::optional<int64_t> roundedValue(const Decimal& number) {
  std::string_view digits = number.digits;
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  int64_t scale = int64_t{number.exponent} - number.fractionDigits;
  while (!digits.empty() && digits.back() == '0') {
    digits.remove_suffix(1);
    ++scale;
  }
  const auto length = static_cast<int64_t>(digits.size());
  const int64_t integerDigits = length + scale;
  if (integerDigits > kDigitsEnoughForRange) return std::nullopt;
  uint64_t magnitude = 0;
  for (int64_t i = 0; i < integerDigits; ++i) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(i < length ? digits[static_cast<size_t>(i)] - '0' : 0);
  }
  if (integerDigits >= 0 && integerDigits < length) {
    // The last digit kept is not zero, so any digit after the first fraction digit means "more than".
    const char first = digits[static_cast<size_t>(integerDigits)];
    const bool moreThanHalf = first > '5' || (first == '5' && integerDigits + 1 < length);
    const bool exactHalf = first == '5' && integerDigits + 1 == length;
    if (moreThanHalf || (exactHalf && magnitude % 2 == 1)) ++magnitude;
  }
  const auto value = static_cast<int64_t>(magnitude);
  return number.negative ? -value : value;
}

ParsedAnswer<int32_t> decimalFigure(const Decimal& number, char typeCharacter) {
  const std::optional<int64_t> value = roundedValue(number);
  const bool real = number.hasPoint || number.hasExponent;
  if (typeCharacter == '%' && (real || !value || *value < kShortMin || *value > kShortMax)) {
    return Rejection::TypeMismatch;
  }
  const bool fitsFigure = value && *value >= kFigureMin && *value <= kFigureMax;
  if (typeCharacter == '&' && (real || !fitsFigure)) return Rejection::TypeMismatch;
  if (!fitsFigure) return Rejection::Overflow;
  return static_cast<int32_t>(*value);
}

// A hexadecimal or octal number: its value, or empty beyond 32 bits.
std::optional<uint64_t> scanRadix(Scanner& scanner) {
  scanner.take();  // '&'
  int base = 8;
  if (const char letter = scanner.peek(); letter == 'H' || letter == 'h') {
    scanner.take();
    base = 16;
  } else if (letter == 'O' || letter == 'o') {
    scanner.take();
  }
  uint64_t value = 0;
  while (digitValue(scanner.peek()) < base) {
    const auto digit = static_cast<uint64_t>(digitValue(scanner.take()));
    if (value <= kLargestRadixValue) value = value * static_cast<uint64_t>(base) + digit;
  }
  if (value > kLargestRadixValue) return std::nullopt;
  return value;
}

ParsedAnswer<int32_t> radixFigure(std::optional<uint64_t> value, char typeCharacter) {
  if (!value) return Rejection::Overflow;
  const bool shortValue = *value <= kLargestShortRadixValue;
  if (typeCharacter == '%' && !shortValue) return Rejection::TypeMismatch;
  // Quirk: Figures as they were read
  // Up to FFFF the number is a signed 16-bit value, so "&HFFFF" is -1.
  if (shortValue && typeCharacter != '&') {
    return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(*value)));
  }
  return static_cast<int32_t>(static_cast<uint32_t>(*value));
}

}  // namespace

std::string_view rejectionMessage(Rejection rejection) {
  switch (rejection) {
    case Rejection::Malformed:
      return {};
    case Rejection::Overflow:
      return errorMessage(error::kOverflow);
    case Rejection::TypeMismatch:
      return errorMessage(error::kTypeMismatch);
  }
  return {};
}

ParsedAnswer<std::string> parseTextAnswer(std::string_view line) {
  const size_t start = std::min(line.find_first_not_of(kBlank), line.size());
  line.remove_prefix(start);
  if (!line.empty() && line.front() == kQuote) {
    line.remove_prefix(1);
    const size_t close = line.find(kQuote);
    // Quirk: Line editing as it always was
    if (close == std::string_view::npos) return std::string(line);
    if (line.find_first_not_of(kBlank, close + 1) != std::string_view::npos) return Rejection::Malformed;
    return std::string(line.substr(0, close));
  }
  // Quirk: Line editing as it always was
  if (line.find(',') != std::string_view::npos) return Rejection::Malformed;
  const size_t last = line.find_last_not_of(kBlank);
  return std::string(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

ParsedAnswer<int32_t> parseFigureAnswer(std::string_view line) {
  Scanner scanner(line);
  scanner.skipBlanks();
  if (scanner.atEnd()) return 0;
  const char first = scanner.peek();
  std::optional<Decimal> decimal;
  std::optional<uint64_t> radixValue;
  if (first == '&') {
    radixValue = scanRadix(scanner);
  } else if (first == '+' || first == '-' || first == '.' || isDigit(first)) {
    decimal = scanDecimal(scanner);
  } else {
    return Rejection::Malformed;
  }
  scanner.skipBlanks();
  char typeCharacter = '\0';
  if (isTypeCharacter(scanner.peek())) typeCharacter = scanner.take();
  scanner.skipBlanks();
  if (!scanner.atEnd()) return Rejection::Malformed;
  return decimal ? decimalFigure(*decimal, typeCharacter) : radixFigure(radixValue, typeCharacter);
}

}  // namespace zan::console
