// The answer parsers on one line of arbitrary bytes, cut at 255 as line entry cuts it: no crash,
// the same result every time, and the properties every reading of a line keeps.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer_parser.h"
#include "console/line_editor.h"
#include "fuzz/fuzz_check.h"

namespace {

using zan::console::ParsedAnswer;
using zan::console::parseFigureAnswer;
using zan::console::parseTextAnswer;
using zan::console::Rejection;
using zan::fuzz::require;

// Taken from the line editor itself, so the cut made here follows the limit of line entry if that
// limit changes.
constexpr size_t kLongestLine = zan::console::LineEditor::kMaxLength;
// Held in 64 bits so that kFigureMax + 1, which is 2147483648 and the magnitude of INT32_MIN, can
// be written and compared without overflow.
constexpr int64_t kFigureMax = INT32_MAX;
constexpr int64_t kShortMin = INT16_MIN;
constexpr int64_t kShortMax = INT16_MAX;

// The accepted state is compared first, because value() is read only from accepted answers and
// rejection() only from refused ones. Two refusals agree only if they give the same reason.
template <typename Value>
bool sameOutcome(const ParsedAnswer<Value>& a, const ParsedAnswer<Value>& b) {
  if (a.accepted() != b.accepted()) return false;
  return a.accepted() ? a.value() == b.value() : a.rejection() == b.rejection();
}

// The expected value stays in 64 bits, so one outside the 32-bit range simply compares unequal
// instead of being cut down to a figure that might match.
bool accepts(const ParsedAnswer<int32_t>& answer, int64_t value) {
  return answer.accepted() && answer.value() == value;
}

bool refuses(const ParsedAnswer<int32_t>& answer, Rejection rejection) {
  return !answer.accepted() && answer.rejection() == rejection;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only the space counts as a blank here; a tab or a NUL is text. An empty view counts as all
// blanks.
bool allBlanks(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view withoutLeadingBlanks(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  // A line of blanks must be handled apart, since substr(npos) would throw.
  return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

std::string withoutBlanks(std::string_view line) {
  std::string kept;
  for (const char c : line) {
    if (c != ' ') kept += c;
  }
  return kept;
}

std::string upperCased(std::string_view line) {
  std::string upper(line);
  for (char& c : upper) {
    // Only ASCII letters change, whatever the locale, and bytes from 128 up are left alone.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The value of a run of decimal digits, saturated far above the figure range.
int64_t digitsValue(std::string_view digits) {
  // The cap of 1099511627776 is applied at each digit, so a run of any length stays well inside 64
  // bits, and a capped value stays at the cap. Numbers of up to ten digits lie below it and come
  // out exact. An empty run gives 0, which checkKnownFigures needs for a fraction with nothing
  // before its point.
  int64_t value = 0;
  for (const char c : digits) value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
  return value;
}

// Nothing here computes the expected text. The checks bind the answer to the line from several
// sides until one value is left: it must be a prefix of the text, and what follows it must be a
// closing quote, blanks or the end of the line.
void checkTextAnswer(std::string_view line) {
  const ParsedAnswer<std::string> answer = parseTextAnswer(line);
  require(sameOutcome(answer, parseTextAnswer(line)), "text: parsing the same line twice agrees");
  const std::string_view rest = withoutLeadingBlanks(line);
  require(sameOutcome(answer, parseTextAnswer(rest)), "text: leading blanks change nothing");
  // Returning here keeps rest.front() below from reading an empty view.
  if (rest.empty()) {
    require(answer.accepted() && answer.value().empty(), "text: blanks only give the empty text");
    return;
  }
  const bool quoted = rest.front() == '"';
  if (!answer.accepted()) {
    require(answer.rejection() == Rejection::Malformed, "text: every refusal is malformed");
    if (quoted) {
      // The search starts at 1 to pass over the opening quote. For "AB" C the closing quote is at
      // 3 and a C follows the blank, so a refusal is right; with only blanks after the quote, a
      // refusal would break the property.
      const size_t close = rest.find('"', 1);
      require(close != std::string_view::npos && !allBlanks(rest.substr(close + 1)),
              "text: a quoted answer is refused only for text after its closing quote");
    } else {
      require(rest.find(',') != std::string_view::npos,
              "text: an unquoted answer is refused only for a comma");
    }
    return;
  }
  const std::string& value = answer.value();
  if (quoted) {
    const std::string_view content = rest.substr(1);
    require(value.find('"') == std::string::npos, "text: a quoted answer holds no quote");
    require(content.substr(0, value.size()) == value, "text: a quoted answer is what follows the quote");
    if (content.find('"') == std::string_view::npos) {
      // Trailing blanks belong to an unclosed answer: a quote followed by AB and two blanks gives
      // all four characters.
      require(value == content, "text: without a closing quote the answer is the rest of the line");
    } else {
      // The size is compared first so that the index is within the content. With content AB" and
      // value AB, content[2] is the quote.
      require(content.size() > value.size() && content[value.size()] == '"',
              "text: a quoted answer ends at the closing quote");
    }
  } else {
    require(value.find(',') == std::string::npos, "text: an unquoted answer holds no comma");
    // The prefix test comes first: once it holds, the value is no longer than the rest, so the
    // second substr cannot throw. Blanks between words stay, as in A B.
    require(rest.substr(0, value.size()) == value && allBlanks(rest.substr(value.size())),
            "text: an unquoted answer is the line less its blanks at either end");
    require(!value.empty() && value.back() != ' ', "text: an unquoted answer keeps no trailing blank");
  }
}

// Lines built from the input's bytes whose values are known independently: decimal integers, a
// decimal fraction rounded halves to even, and hexadecimal numbers with and without type characters.
void checkKnownFigures(std::string_view bytes) {
  std::string digits;
  for (size_t i = 0; i < bytes.size() && digits.size() < 10; ++i) {
    // Any byte gives a digit, so no input is wasted: the bytes 65 and 66 give 56. Ten digits reach
    // 9999999999, which puts values on both sides of the 32-bit limit.
    digits += static_cast<char>('0' + static_cast<uint8_t>(bytes[i]) % 10);
  }
  // The first and last bytes are read below and the digit count is a divisor, so an empty input
  // has to stop here.
  if (digits.empty()) return;
  const int64_t value = digitsValue(digits);
  const ParsedAnswer<int32_t> plain = parseFigureAnswer(digits);
  if (digits.size() <= 9)
    require(accepts(plain, value), "figure: up to nine digits give exactly their value");
  require(value <= kFigureMax ? accepts(plain, value) : refuses(plain, Rejection::Overflow),
          "figure: a decimal integer is taken exactly, or is an overflow");
  // The negative side reaches one further: -2147483648 is a value, while 2147483648 is an
  // overflow.
  require(value <= kFigureMax + 1 ? accepts(parseFigureAnswer("-" + digits), -value)
                                  : refuses(parseFigureAnswer("-" + digits), Rejection::Overflow),
          "figure: a negative decimal integer is taken exactly, or is an overflow");
  // Values above the limit are let through unchecked here; the plain form above already covers
  // their overflow.
  require(accepts(parseFigureAnswer("+" + digits), value) || value > kFigureMax,
          "figure: a plus sign changes nothing");
  // With a type character, too large a value is a type mismatch and not an overflow, even beyond
  // 32 bits, as in 9999999999%.
  require(value <= kShortMax ? accepts(parseFigureAnswer(digits + "%"), value)
                             : refuses(parseFigureAnswer(digits + "%"), Rejection::TypeMismatch),
          "figure: \"%\" takes a 16-bit integer and refuses a larger one as a type mismatch");
  require(value <= kFigureMax ? accepts(parseFigureAnswer(digits + "&"), value)
                              : refuses(parseFigureAnswer(digits + "&"), Rejection::TypeMismatch),
          "figure: \"&\" takes a 32-bit integer and refuses a larger one as a type mismatch");

  // "I.F" rounds to the nearest integer, an exact half to the even neighbour.
  const size_t split = static_cast<uint8_t>(bytes[0]) % digits.size();
  // At most nine digits stand before the point, so even 999999999 rounded up fits and the checks
  // below need no overflow case.
  const std::string whole = digits.substr(0, std::min<size_t>(split, 9));
  const std::string fraction = digits.substr(split);
  int64_t scale = 1;
  for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
  const int64_t wholeValue = digitsValue(whole);
  const int64_t fractionValue = digitsValue(fraction);
  // Doubling the fraction compares it with one half in integers alone. In 2.5 the fraction is 5
  // and the scale 10, a tie, and 2 is even, so the result is 2; 3.5 ties as well and goes up to 4;
  // 5.6 gives 12 against 10 and goes up to 6.
  const bool up = 2 * fractionValue > scale || (2 * fractionValue == scale && wholeValue % 2 == 1);
  require(accepts(parseFigureAnswer(whole + "." + fraction), wholeValue + (up ? 1 : 0)),
          "figure: a fraction rounds to the nearest integer, halves to even");
  require(accepts(parseFigureAnswer("-" + whole + "." + fraction), -(wholeValue + (up ? 1 : 0))),
          "figure: rounding is symmetric about zero");

  // "I.FEk" is the digits IF scaled by ten to the k - |F|, rounded the same way, or an overflow.
  const int exponent = static_cast<uint8_t>(bytes.back()) % 21 - 10;
  // Moving the point to the end of the digits costs one power of ten per fraction digit, so the
  // shift runs from -20 to 9.
  const int shift = exponent - static_cast<int>(fraction.size());
  // 128 bits are needed: the power reaches 10^20 for a shift of -20, beyond any 64-bit integer.
  unsigned __int128 scaled = static_cast<unsigned __int128>(digitsValue(digits));
  unsigned __int128 power = 1;
  for (int i = 0; i < (shift < 0 ? -shift : shift); ++i) power *= 10;
  if (shift >= 0) {
    scaled *= power;
  } else {
    // The remainder has to be taken before the division overwrites the number. For 2.5E0 the
    // digits are 25 and the shift is -1: the remainder is 5 and the quotient 2, a tie that stays
    // at the even 2.
    const unsigned __int128 remainder = scaled % power;
    scaled /= power;
    if (2 * remainder > power || (2 * remainder == power && scaled % 2 == 1)) ++scaled;
  }
  // Even exponents are written with E and odd ones with d, so both letters, and both letter cases,
  // are tried.
  const std::string scientific =
      whole + "." + fraction + (exponent % 2 == 0 ? "E" : "d") + std::to_string(exponent);
  // The comparison is made in 128 bits, so the cast to 64 bits is reached only by values that fit.
  require(scaled <= static_cast<unsigned __int128>(kFigureMax)
              ? accepts(parseFigureAnswer(scientific), static_cast<int64_t>(scaled))
              : refuses(parseFigureAnswer(scientific), Rejection::Overflow),
          "figure: an exponent scales the digits before they are rounded");

  // Hexadecimal: up to FFFF a signed 16-bit value unless "&" follows, up to FFFFFFFF a 32-bit one.
  // Up to 20 digits, so that a value beyond 64 bits is among them; it saturates here.
  std::string hex;
  // The branch below is chosen by value and not by the number of digits, so leading zeros do not
  // matter: 0000F is still a 16-bit number. The cap lies above FFFFFFFF, so a capped value still
  // lands in the overflow branch.
  uint64_t hexValue = 0;
  for (size_t i = 0; i < bytes.size() && hex.size() < 20; ++i) {
    const int digit = static_cast<uint8_t>(bytes[i]) % 16;
    hex += "0123456789ABCDEF"[digit];
    hexValue = std::min<uint64_t>(hexValue * 16 + static_cast<uint64_t>(digit), uint64_t{1} << 40);
  }
  const ParsedAnswer<int32_t> radix = parseFigureAnswer("&H" + hex);
  const ParsedAnswer<int32_t> positive = parseFigureAnswer("&H" + hex + "&");
  if (hexValue <= 0xFFFF) {
    // The bits are read again as signed: 7FFF is 32767, 8000 is -32768 and FFFF is -1. With "&"
    // after it, FFFF is 65535.
    const auto shortValue = static_cast<int16_t>(static_cast<uint16_t>(hexValue));
    require(accepts(radix, shortValue), "figure: hexadecimal up to FFFF is a signed 16-bit value");
    require(accepts(positive, static_cast<int64_t>(hexValue)), "figure: \"&\" keeps hexadecimal positive");
    require(accepts(parseFigureAnswer("&h" + hex + "%"), shortValue),
            "figure: \"%\" takes 16-bit hexadecimal");
  } else if (hexValue <= 0xFFFFFFFF) {
    // At this width "&" no longer keeps the number positive: FFFFFFFF is -1 with or without it.
    const auto longValue = static_cast<int32_t>(static_cast<uint32_t>(hexValue));
    require(accepts(radix, longValue) && accepts(positive, longValue),
            "figure: hexadecimal beyond FFFF is a 32-bit value");
    require(refuses(parseFigureAnswer("&H" + hex + "%"), Rejection::TypeMismatch),
            "figure: \"%\" refuses hexadecimal beyond FFFF as a type mismatch");
  } else {
    require(refuses(radix, Rejection::Overflow), "figure: hexadecimal beyond 32 bits is an overflow");
  }
}

// Numbers at and around the limits where the reading of a figure changes, written in decimal and
// in hexadecimal, with and without type characters.
void checkLimits(std::string_view bytes) {
  // Each entry is a point at or next to which some form of a number changes its outcome: the sign,
  // the 16-bit limit, the step from 16-bit to 32-bit hexadecimal, the 32-bit limit and the last
  // 32-bit hexadecimal number.
  constexpr std::array<int64_t, 8> kLimits = {0,       kShortMax,  kShortMax + 1,  0xFFFF,
                                              0x10000, kFigureMax, kFigureMax + 1, 0xFFFFFFFF};
  if (bytes.empty()) return;
  const auto choice = static_cast<uint8_t>(bytes[0]);
  // One byte picks both the limit and a distance from -2 to 2. Byte 10 takes entry 2, which is
  // 32768, and the distance 1 - 2 = -1, giving 32767.
  const int64_t value = kLimits[choice % kLimits.size()] + (choice / kLimits.size()) % 5 - 2;
  // The forms below write their own minus sign, so a value below the limit 0 would turn into text
  // with two signs.
  if (value < 0) return;
  const std::string decimal = std::to_string(value);
  require(value <= kFigureMax ? accepts(parseFigureAnswer(decimal), value)
                              : refuses(parseFigureAnswer(decimal), Rejection::Overflow),
          "figure: a decimal integer near a limit is taken exactly, or is an overflow");
  require(value <= kFigureMax + 1 ? accepts(parseFigureAnswer("-" + decimal), -value)
                                  : refuses(parseFigureAnswer("-" + decimal), Rejection::Overflow),
          "figure: a negative decimal integer near a limit is taken exactly, or is an overflow");
  require(value <= kShortMax ? accepts(parseFigureAnswer(decimal + "%"), value)
                             : refuses(parseFigureAnswer(decimal + "%"), Rejection::TypeMismatch),
          "figure: \"%\" near its limit");
  // As with plain figures, the negative side goes one further: -32768% is taken and -32769% is
  // refused.
  require(value <= kShortMax + 1 ? accepts(parseFigureAnswer("-" + decimal + "%"), -value)
                                 : refuses(parseFigureAnswer("-" + decimal + "%"), Rejection::TypeMismatch),
          "figure: \"%\" near its negative limit");
  require(value <= kFigureMax ? accepts(parseFigureAnswer(decimal + "&"), value)
                              : refuses(parseFigureAnswer(decimal + "&"), Rejection::TypeMismatch),
          "figure: \"&\" near its limit");
  char hex[24];
  // The largest value is FFFFFFFF plus 2, nine hexadecimal digits, so the text with its prefix and
  // NUL takes 12 of the 24 bytes.
  std::snprintf(hex, sizeof hex, "&H%llX", static_cast<unsigned long long>(value));
  const ParsedAnswer<int32_t> radix = parseFigureAnswer(hex);
  if (value <= 0xFFFF) {
    // The same number differs by notation here: 32768 in decimal stays positive, while &H8000 is
    // -32768.
    require(accepts(radix, static_cast<int16_t>(static_cast<uint16_t>(value))),
            "figure: hexadecimal up to FFFF is a signed 16-bit value");
  } else if (value <= 0xFFFFFFFF) {
    require(accepts(radix, static_cast<int32_t>(static_cast<uint32_t>(value))),
            "figure: hexadecimal beyond FFFF is a 32-bit value");
  } else {
    require(refuses(radix, Rejection::Overflow), "figure: hexadecimal beyond 32 bits is an overflow");
  }
}

// The line's true value is mostly unknown here, so the checks change the line in ways that must
// not matter, or must matter in a known way, and compare the two outcomes.
void checkFigureAnswer(std::string_view line) {
  const ParsedAnswer<int32_t> answer = parseFigureAnswer(line);
  require(sameOutcome(answer, parseFigureAnswer(line)), "figure: parsing the same line twice agrees");
  if (!answer.accepted()) {
    const std::string_view message = zan::console::rejectionMessage(answer.rejection());
    require(answer.rejection() == Rejection::Malformed
                ? message.empty()
                : message == (answer.rejection() == Rejection::Overflow ? "Overflow" : "Type mismatch"),
            "figure: an error of value is reported with its message, a malformed line with none");
  }
  const std::string_view rest = withoutLeadingBlanks(line);
  require(sameOutcome(answer, parseFigureAnswer(rest)), "figure: leading blanks change nothing");
  require(sameOutcome(answer, parseFigureAnswer(upperCased(line))), "figure: letter case changes nothing");
  // A line already at the limit is left out, since one more blank would make it longer than line
  // entry allows.
  if (line.size() < kLongestLine) {
    require(sameOutcome(answer, parseFigureAnswer(std::string(line) + " ")),
            "figure: a trailing blank changes nothing");
  }
  if (rest.empty()) {
    require(accepts(answer, 0), "figure: blanks only give 0");
    return;
  }
  const char first = rest.front();
  // A line starting with "&" may be well formed or not, so it is neither held to be malformed nor
  // put through the decimal checks.
  const bool decimal = isDigit(first) || first == '.' || first == '+' || first == '-';
  if (!decimal && first != '&') {
    require(refuses(answer, Rejection::Malformed), "figure: a line that starts with no number is malformed");
  }
  if (decimal) {
    // Blanks between digits are skipped, so 1 2 3 reads as 123.
    require(sameOutcome(answer, parseFigureAnswer(withoutBlanks(rest))),
            "figure: blanks inside and after a decimal number change nothing");
  }
  // Lines with a sign of their own are left out, as another in front would make two.
  if (decimal && first != '+' && first != '-') {
    const ParsedAnswer<int32_t> negated = parseFigureAnswer("-" + std::string(rest));
    // Only malformed against well formed is compared, because the limits differ by sign:
    // 2147483648 overflows while -2147483648 is accepted.
    require(refuses(answer, Rejection::Malformed) == refuses(negated, Rejection::Malformed),
            "figure: a minus sign does not make a line malformed or well formed");
    if (answer.accepted()) {
      require(accepts(negated, -int64_t{answer.value()}), "figure: a minus sign negates the value");
      require(accepts(parseFigureAnswer("+" + std::string(rest)), answer.value()),
              "figure: a plus sign changes nothing");
    }
  }
  // The rest is not empty and starts with no blank, so a last character is always found and
  // trimmed.back() below is valid.
  const std::string_view trimmed = rest.substr(0, rest.find_last_not_of(' ') + 1);
  if (trimmed.find_first_not_of("0123456789") == std::string_view::npos) {
    const int64_t value = digitsValue(trimmed);
    require(value <= kFigureMax ? accepts(answer, value) : refuses(answer, Rejection::Overflow),
            "figure: a line of decimal digits is taken exactly, or is an overflow");
  }
  if (answer.accepted() && trimmed.back() == '%') {
    require(answer.value() >= kShortMin && answer.value() <= kShortMax,
            "figure: a value typed with \"%\" is a 16-bit integer");
  }
}

}  // namespace

// The line parsers get the input cut to an entry line, while the built numbers draw on the whole
// of it, so their exponent may come from a byte past the cut. The four checks share no state and
// could run in any order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = zan::fuzz::asBytes(data, size);
  const std::string_view line = bytes.substr(0, kLongestLine);
  checkTextAnswer(line);
  checkFigureAnswer(line);
  checkKnownFigures(bytes);
  checkLimits(bytes);
  return 0;
}
