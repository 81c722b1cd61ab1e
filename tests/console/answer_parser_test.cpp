// Answer parsing: the accepted text and figure forms, their values, and each kind of refusal.
#include "console/answer_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zan::console {
namespace {

struct FigureCase {
  std::string line;
  int32_t value = 0;
};

TEST(FigureAnswer, AcceptedFormsGiveTheirValues) {
  // A hexadecimal or octal value that fits in 16 bits is read as signed: &HFFFF is 65535 - 65536 =
  // -1, but &HFFFF& stays 65535. The value counts here, not the number of digits, so &H000000010
  // is 16 although it has nine digits.
  const FigureCase cases[] = {
      // Decimal integers, signs and blanks.
      {"", 0},
      {"     ", 0},
      {"42", 42},
      {"  42  ", 42},
      {"+7", 7},
      {"-7", -7},
      {"1 000", 1000},
      {"- 5", -5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-0", 0},
      // Rounding to the nearest integer, halves to the even neighbour.
      {"12.5", 12},
      {"13.5", 14},
      {"-2.5", -2},
      {"-3.5", -4},
      {"0.5", 0},
      {"1.5", 2},
      {"12.49999", 12},
      {"12.500001", 13},
      {"2.50000000000000000000001", 3},
      {".5", 0},
      {".6", 1},
      {"5.", 5},
      {"1 . 5", 2},
      {"2147483647.4", 2147483647},
      {"-2147483648.5", INT32_MIN},
      {"-2147483647.5", INT32_MIN},
      // Exponents, E or D in either case, blanks ignored.
      {"1e3", 1000},
      {"1E3", 1000},
      {"1D3", 1000},
      {"1d3", 1000},
      {"1E+3", 1000},
      {"15E-1", 2},
      {"25E-1", 2},
      {"1E-400", 0},
      {"0E999999999999", 0},
      {"1 e 3", 1000},
      {"0.000123E7", 1230},
      // Type characters.
      {"5%", 5},
      {"5 %", 5},
      {"-32768%", -32768},
      {"32767%", 32767},
      {"5&", 5},
      {"2147483647&", 2147483647},
      {"1.5#", 2},
      {"1.5!", 2},
      {"7!", 7},
      {"7#  ", 7},
      // Hexadecimal and octal, 16-bit values signed unless "&" follows.
      {"&H10", 16},
      {"&h10", 16},
      {"&Hff", 255},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&HFFFF&", 65535},
      {"&HFFFF%", -1},
      {"&HFFFF!", -1},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", INT32_MIN},
      {"&H000000010", 16},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&177777", -1},
      {"&37777777777", -1},
      {"  &H10  ", 16},
      // Missing digit runs read as zero.
      {".", 0},
      {"-", 0},
      {"+", 0},
      {"1E", 1},
      {"1E-", 1},
      {"&H", 0},
      {"&O", 0},
      {"&", 0},
  };
  for (const auto& [line, value] : cases) {
    const ParsedAnswer<int32_t> answer = parseFigureAnswer(line);
    // The assertion leaves the test at the first refused line, so value() is read only on an
    // accepted answer.
    ASSERT_TRUE(answer.accepted()) << '"' << line << '"';
    EXPECT_EQ(answer.value(), value) << '"' << line << '"';
  }
}

struct RejectedCase {
  std::string line;
  Rejection rejection = Rejection::Malformed;
};

TEST(FigureAnswer, RefusedLinesSayWhy) {
  // The type character decides the kind of refusal: 2147483648 alone overflows, but with % or & it
  // is a type mismatch. These two also refuse a point or an exponent whatever the value, so 5.%
  // and 1E2% fail although both are whole numbers. Blanks may split decimal digits, as in 1 000,
  // but not hexadecimal ones, so &H1 0 is malformed.
  const RejectedCase cases[] = {
      {"2147483648", Rejection::Overflow},
      {"-2147483649", Rejection::Overflow},
      {"2147483647.5", Rejection::Overflow},
      {"99999999999999999999", Rejection::Overflow},
      {"1E10", Rejection::Overflow},
      {"1E400", Rejection::Overflow},
      {"2147483648#", Rejection::Overflow},
      {"&H100000000", Rejection::Overflow},
      {"&HFFFFFFFFF&", Rejection::Overflow},
      {"&77777777777", Rejection::Overflow},
      {"40000%", Rejection::TypeMismatch},
      {"32768%", Rejection::TypeMismatch},
      {"-32769%", Rejection::TypeMismatch},
      {"1.5%", Rejection::TypeMismatch},
      {"5.%", Rejection::TypeMismatch},
      {"1E2%", Rejection::TypeMismatch},
      {"2147483648%", Rejection::TypeMismatch},
      {"&H10000%", Rejection::TypeMismatch},
      {"1.5&", Rejection::TypeMismatch},
      {"1E3&", Rejection::TypeMismatch},
      {"2147483648&", Rejection::TypeMismatch},
      {"1,000", Rejection::Malformed},
      {"12abc", Rejection::Malformed},
      {"abc", Rejection::Malformed},
      {"$5", Rejection::Malformed},
      {"5 tanks", Rejection::Malformed},
      {"E5", Rejection::Malformed},
      {"5%%", Rejection::Malformed},
      {"5% 3", Rejection::Malformed},
      {"5,", Rejection::Malformed},
      {"+-5", Rejection::Malformed},
      {"1.2.3", Rejection::Malformed},
      {"\"5\"", Rejection::Malformed},
      {"&HG", Rejection::Malformed},
      {"&H1 0", Rejection::Malformed},
      {"&8", Rejection::Malformed},
      {"&O9", Rejection::Malformed},
  };
  for (const auto& [line, rejection] : cases) {
    const ParsedAnswer<int32_t> answer = parseFigureAnswer(line);
    // The streamed part runs on failure alone, so value() is read here only when the line was
    // accepted after all.
    ASSERT_FALSE(answer.accepted()) << '"' << line << "\" gave " << answer.value();
    EXPECT_EQ(answer.rejection(), rejection) << '"' << line << '"';
  }
}

TEST(FigureAnswer, TheLongestLineOfDigitsIsRefusedWithoutTrouble) {
  // Each of the three lines is 255 characters long. The first is far beyond 32 bits, the second
  // rounds up to 1, and the third shows that leading zeros do not count towards overflow.
  EXPECT_EQ(parseFigureAnswer(std::string(255, '9')).rejection(), Rejection::Overflow);
  EXPECT_EQ(parseFigureAnswer("0." + std::string(253, '9')).value(), 1);
  EXPECT_EQ(parseFigureAnswer(std::string(250, '0') + "12345").value(), 12345);
}

struct TextCase {
  std::string line;
  std::string text;
};

TEST(TextAnswer, AcceptedFormsGiveTheirText) {
  // Blanks are trimmed outside quotes and kept inside them. An opening quote without a closing one
  // takes the rest of the line, trailing blanks included. A quote that comes after other text is
  // an ordinary character, as in Say "hi".
  const TextCase cases[] = {
      {"Iron Fist", "Iron Fist"},
      {"  Iron Fist  ", "Iron Fist"},
      {"", ""},
      {"    ", ""},
      {"\"Iron, Fist\"", "Iron, Fist"},
      {"  \"  Iron, Fist  \"   ", "  Iron, Fist  "},
      {"\"Iron Fist", "Iron Fist"},
      {"\"Iron, Fist  ", "Iron, Fist  "},
      {"\"\"", ""},
      {"\"", ""},
      {"Say \"hi\"", "Say \"hi\""},
      {"P", "P"},
      {"a\x01\x7f", "a\x01\x7f"},
  };
  for (const auto& [line, text] : cases) {
    const ParsedAnswer<std::string> answer = parseTextAnswer(line);
    ASSERT_TRUE(answer.accepted()) << '"' << line << '"';
    EXPECT_EQ(answer.value(), text) << '"' << line << '"';
  }
}

TEST(TextAnswer, CommasAndTextAfterTheClosingQuoteAreRefused) {
  // A comma is accepted only inside quotes. A doubled quote is no escape: in "a""b" the second
  // quote ends the text, and what follows it makes the line malformed.
  for (const std::string line :
       {"Iron, Fist", ",", "a,", "  ,b", "\"Iron\" Fist", "\"Iron\",", "\"a\"\"b\""}) {
    const ParsedAnswer<std::string> answer = parseTextAnswer(line);
    ASSERT_FALSE(answer.accepted()) << '"' << line << '"';
    EXPECT_EQ(answer.rejection(), Rejection::Malformed) << '"' << line << '"';
  }
}

TEST(Rejection, OnlyErrorsOfValueHaveAMessage) {
  EXPECT_EQ(rejectionMessage(Rejection::Overflow), "Overflow");
  EXPECT_EQ(rejectionMessage(Rejection::TypeMismatch), "Type mismatch");
  EXPECT_TRUE(rejectionMessage(Rejection::Malformed).empty());
}

}  // namespace
}  // namespace zan::console
