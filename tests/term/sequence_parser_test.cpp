// The terminal input's framing alone: byte strings against the sequences they are framed into, with
// their parts, however the bytes are split into reads; the pause (flush); the bound on what is held.
#include "platform/term/sequence_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/term/input_bytes.h"

namespace zan::platform::term {
namespace {

using testing::csi;
using testing::esc;
using testing::ss3;
// Runs byte strings through a SequenceParser into a sink that writes each sequence down as text,
// so that a case is simply an input and the list of texts expected from it. The parser holds an
// unfinished sequence from one feed to the next, and only flush, standing for a pause in typing,
// settles what is still held. Most cases therefore go through a helper that cuts the input in many
// ways, flushes once and checks that nothing stays behind. The pause and the bound on held bytes
// are also tested on a parser driven directly, since they concern its state between calls.
const std::string kSt = "\x1b\\";

std::string hex(uint32_t value) {
  // 32 bits need at most eight digits and the closing zero, so 16 is enough. Short values are
  // padded to two digits and long ones grow: 3 gives 03, 0x1F600 gives 1F600.
  char text[16];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The fields of a control sequence as they were written: ';' between fields, ':' between
// sub-parameters, nothing for an empty one.
std::string fieldsOf(const Parameters& parameters) {
  std::string out;
  for (size_t i = 0; i < parameters.fields(); ++i) {
    if (i > 0) out += ';';
    const auto numbers = parameters.field(i);
    for (size_t j = 0; j < numbers.size(); ++j) {
      if (j > 0) out += ':';
      // A negative number marks an empty place, so 97::97 comes back with both colons and nothing
      // between them.
      if (numbers[j] >= 0) out += std::to_string(numbers[j]);
    }
  }
  return out;
}

// A sequence as text, so that a failing case shows what came instead: `char 61`, `alt ctrl 03`,
// `esc`, `CSI ?62;4 c`, `CSI 2026;2 $y`, `SS3 5 A`, `linux A`, `APC Gi=1;OK`.
std::string describe(const Sequence& sequence) {
  const std::string alt = sequence.alt ? "alt " : "";
  const Parameters& parameters = sequence.parameters;
  const std::string intermediates(parameters.intermediates());
  switch (sequence.kind) {
    case Sequence::Kind::Character:
      return alt + "char " + hex(sequence.character);
    case Sequence::Kind::Control:
      return alt + "ctrl " + hex(sequence.character);
    case Sequence::Kind::Escape:
      return alt + "esc";
    case Sequence::Kind::ControlSequence:
    case Sequence::Kind::Ss3:
      // The space before the intermediates is written even without fields. That is why the text
      // expected for ESC [ A has two spaces before the A, and the one for ESC [ space q has three
      // before the q. A marker of 0 means there is none and must not enter the text as a zero
      // byte.
      return alt + (sequence.kind == Sequence::Kind::Ss3 ? "SS3 " : "CSI ") +
             (parameters.marker() ? std::string(1, parameters.marker()) : "") + fieldsOf(parameters) + " " +
             intermediates + sequence.final;
    case Sequence::Kind::LinuxFunction:
      return alt + "linux " + sequence.final;
    case Sequence::Kind::ControlString:
      return alt +
             (sequence.introducer == 'P'   ? "DCS "
              : sequence.introducer == ']' ? "OSC "
                                           : "APC ") +
             std::string(sequence.text);
  }
  // Reached only by a kind the switch does not name; no case expects this text, so the comparison
  // fails.
  return "?";
}

// Keeps what the parser hands on, as text, and the bytes of each sequence that has them.
struct Framed : SequenceSink {
  std::vector<std::string> sequences;
  // Not in step with the sequences above: one that has no bytes adds nothing here, so the two
  // lists cannot be matched by index.
  std::vector<std::string> bytes;
  void take(const Sequence& sequence) override {
    // Turned into text during the call, so nothing kept here depends on the sequence or its views
    // afterwards.
    sequences.push_back(describe(sequence));
    if (!sequence.bytes.empty()) bytes.emplace_back(sequence.bytes);
  }
};

// `input` fed in reads: the first `split` bytes, then the rest `piece` bytes at a time (all at
// once by default); then the pause, after which nothing is held.
Framed frame(const std::string& input, size_t split, size_t piece = std::string::npos) {
  SequenceParser parser;
  Framed framed;
  const std::string_view bytes(input);
  // A split of 0 makes this an empty read, which must change nothing; a split of the full length
  // leaves the loop with nothing to do.
  parser.feed(bytes.substr(0, split), framed);
  for (size_t at = split; at < bytes.size();) {
    // piece must be at least 1, or the loop would never advance. The default is larger than any
    // input, so the minimum is all that is left.
    const size_t size = std::min(piece, bytes.size() - at);
    parser.feed(bytes.substr(at, size), framed);
    at += size;
  }
  parser.flush(framed);
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_FALSE(parser.pending());
  EXPECT_EQ(parser.heldBytes(), 0U);
  return framed;
}

struct FrameCase {
  const char* name;
  std::string input;
  std::vector<std::string> framed;
};

// Each case fed whole, a byte at a time, and split in two at every place: the same sequences.
void expectFrames(const std::vector<FrameCase>& cases) {
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame(c.input, 0, 1).sequences, c.framed) << "a byte at a time";
    // The full length is included, so the three bytes of ESC [ A are split at 0, 1, 2 and 3. The
    // end of a read must never be taken for a pause: ESC at the end of one read and [A in the next
    // still make one sequence.
    for (size_t split = 0; split <= c.input.size(); ++split) {
      EXPECT_EQ(frame(c.input, split).sequences, c.framed) << "split at " << split;
    }
  }
}

// Bad UTF-8 leaves nothing behind, not even a replacement character, and the x after it shows
// where reading picks up again. The three-byte form E0 80 80 would spell U+0000, ED A0 80 the
// surrogate U+D800, and F4 90 80 80 the value U+110000, one past the last character.
TEST(TermSequenceParserTest, CharactersAndControlBytes) {
  expectFrames({
      {"printable ASCII", "a Z~", {"char 61", "char 20", "char 5A", "char 7E"}},
      {"control bytes and DEL", "\x03\r\x7f", {"ctrl 03", "ctrl 0D", "ctrl 7F"}},
      {"a character of two bytes", "\xc3\xa9", {"char E9"}},
      {"of three", "\xe2\x94\x8c", {"char 250C"}},
      {"of four", "\xf0\x9f\x98\x80", {"char 1F600"}},
      {"a stray continuation byte is swallowed", "\x80x", {"char 78"}},
      {"invalid leads are swallowed", "\xff\xc0\xf5x", {"char 78"}},
      {"a character cut short: the byte after starts afresh", "\xe2\x82x", {"char 78"}},
      {"an overlong form is swallowed", "\xe0\x80\x80x", {"char 78"}},
      {"a surrogate is swallowed", "\xed\xa0\x80x", {"char 78"}},
      {"past U+10FFFF is swallowed", "\xf4\x90\x80\x80x", {"char 78"}},
  });
}

// What a second ESC means depends on what follows: before a letter the first is the Esc key,
// before a whole sequence it is Alt. ESC with [, O, P, ] or _ may be an Alt key or the start of
// something longer, and the next byte decides. When that byte cannot continue it, the Alt key
// comes out first and the byte is then read for itself.
TEST(TermSequenceParserTest, AnEscapeBeforeAKeyIsAlt) {
  expectFrames({
      {"ESC and a letter", esc("x"), {"alt char 78"}},
      {"ESC and a control byte", esc("\x03"), {"alt ctrl 03"}},
      {"ESC and DEL", esc("\x7f"), {"alt ctrl 7F"}},
      {"ESC and a UTF-8 character", esc("\xc3\xa9"), {"alt char E9"}},
      {"ESC and a bad lead: both swallowed", esc("\xff") + "x", {"char 78"}},
      {"ESC ESC and a letter: Esc, then Alt with it", esc(esc("x")), {"esc", "alt char 78"}},
      {"ESC ESC before a sequence (rxvt)", esc(csi("A")), {"alt CSI  A"}},
      {"ESC ESC before SS3", esc(ss3("a")), {"alt SS3  a"}},
      {"ESC [ and a control byte: Alt+[, then the byte", csi("\x03"), {"alt char 5B", "ctrl 03"}},
      {"ESC O and a control byte", ss3("\r"), {"alt char 4F", "ctrl 0D"}},
      {"ESC ESC [ and a control byte", esc(csi("\x03")), {"esc", "alt char 5B", "ctrl 03"}},
      {"ESC P and no reply after it: Alt+P", esc("Px"), {"alt char 50", "char 78"}},
      {"ESC ] and a letter", esc("]x"), {"alt char 5D", "char 78"}},
      {"ESC _ and a letter", esc("_x"), {"alt char 5F", "char 78"}},
  });
}

// A malformed sequence is swallowed through its final byte; if it were dropped earlier, the D of 1
// 5D would arrive as a typed letter. A control byte or an ESC inside a sequence discards what was
// begun but keeps its own meaning. The x after 3$ shows that the sequence ended at the $, whereas
// after two numbers the parser waits for one more byte.
TEST(TermSequenceParserTest, ControlSequencesWithTheirParts) {
  expectFrames({
      {"no parameters", csi("A"), {"CSI  A"}},
      {"fields", csi("1;5A"), {"CSI 1;5 A"}},
      {"empty fields", csi(";;5~"), {"CSI ;;5 ~"}},
      {"a private marker", csi("?62;4;22c"), {"CSI ?62;4;22 c"}},
      {"a marker alone", csi("?u"), {"CSI ? u"}},
      {"kitty's sub-parameters", csi("97:65:97;6:1u"), {"CSI 97:65:97;6:1 u"}},
      {"an empty sub-parameter", csi("97::97;5u"), {"CSI 97::97;5 u"}},
      {"an intermediate byte", csi("?2026;2$y"), {"CSI ?2026;2 $y"}},
      {"intermediates without parameters", csi(" q"), {"CSI   q"}},
      {"a number too large is cut", csi("99999999999999999999;5D"), {"CSI 99999999;5 D"}},
      {"rxvt's $ after a lone number is the final byte", csi("3$") + "x", {"CSI 3 $", "char 78"}},
      {"$ after two numbers is an intermediate", csi("3;5$y"), {"CSI 3;5 $y"}},
      {"a parameter after an intermediate: swallowed", csi("1 5D") + "x", {"char 78"}},
      {"a marker after the numbers: swallowed", csi("1?5D") + "x", {"char 78"}},
      {"a control byte ends it and is itself", csi("1;") + "\x03", {"ctrl 03"}},
      {"ESC starts the next", csi("1;5") + csi("B"), {"CSI  B"}},
      {"a byte past ASCII ends it and starts afresh", csi("1\xc3\xa9"), {"char E9"}},
      {"between keys", "a" + csi("A") + "b", {"char 61", "CSI  A", "char 62"}},
  });
}

// The second [ of the Linux console's keys would itself be a valid final byte of a control
// sequence, so the parser must not stop there but take one more byte. Unlike ESC [ alone, ESC [ [
// cut by a control byte leaves no Alt key behind, just that byte.
TEST(TermSequenceParserTest, Ss3AndTheLinuxConsolesFunctionKeys) {
  expectFrames({
      {"SS3 letter", ss3("P"), {"SS3  P"}},
      {"the modifier straight after SS3", ss3("5A"), {"SS3 5 A"}},
      {"SS3 with two fields", ss3("1;5P"), {"SS3 1;5 P"}},
      {"SS3 with an intermediate: Alt+O, then the bytes", ss3(" A"), {"alt char 4F", "char 20", "char 41"}},
      {"SS3 parameters past their bound: swallowed to the final byte", ss3("123456789A") + "z", {"char 7A"}},
      {"the Linux console's F1", csi("[A"), {"linux A"}},
      {"any printable byte ends it", csi("[Z"), {"linux Z"}},
      {"after ESC ESC", esc(csi("[B")), {"alt linux B"}},
      {"a control byte cuts it and is itself", csi("[\r"), {"ctrl 0D"}},
  });
}

// Inside a string, control bytes such as 01 are text; BEL and ESC are the ones that matter. After
// an ESC the next byte decides: a backslash completes the ST, and anything else drops the string
// and makes that ESC the start of what follows.
TEST(TermSequenceParserTest, ControlStringsEndAtStOrBel) {
  expectFrames({
      {"APC ended by ST", esc("_Gi=31;OK") + kSt, {"APC Gi=31;OK"}},
      {"OSC ended by BEL", esc("]11;rgb:0000/0000/0000") + "\x07", {"OSC 11;rgb:0000/0000/0000"}},
      {"DCS ended by ST", esc("P>|XTerm(379)") + kSt, {"DCS >|XTerm(379)"}},
      {"DCS beginning with a digit", esc("P1$r0m") + kSt, {"DCS 1$r0m"}},
      {"control bytes and UTF-8 inside are text", esc("]0;\x01\xc3\xa9") + "\x07", {"OSC 0;\x01\xc3\xa9"}},
      {"one byte of text", esc("]1") + "\x07", {"OSC 1"}},
      {"ESC and another byte cut it: swallowed, the ESC begins anew", esc("_Gi=1") + csi("B"), {"CSI  B"}},
      {"cut by ESC and a letter", esc("_Gi=1") + esc("x"), {"alt char 78"}},
  });
}

TEST(TermSequenceParserTest, SequencesKeepTheirBytesWithoutTheAltEscape) {
  // The last "a" is a literal of its own because \x07a would be read as a single hex escape. It is
  // also the one sequence here that has no bytes, so it is absent from the expected list.
  const std::string input = csi("1;5A") + esc(csi("?1u")) + ss3("5P") + csi("[A") + esc("_Gi=1;OK") + kSt +
                            esc("]11;x") + "\x07" + "a";
  // The second entry lacks the ESC that made it Alt, and the strings keep their terminators, ST or
  // BEL, although their text leaves them out.
  const std::vector<std::string> expected{csi("1;5A"),           csi("?1u"),           ss3("5P"), csi("[A"),
                                          esc("_Gi=1;OK") + kSt, esc("]11;x") + "\x07"};
  EXPECT_EQ(frame(input, input.size()).bytes, expected);
  // Read a byte at a time, no sequence lies whole in one read, so its bytes have to be put
  // together from what was held.
  EXPECT_EQ(frame(input, 0, 1).bytes, expected);
}

TEST(TermSequenceParserTest, ThePauseEndsWhatIsHeld) {
  // Two-byte beginnings could have been typed, so the pause turns them into Alt keys. Once more
  // has arrived, as in ESC [ 1 ; 5, no key explains the bytes and they are dropped. An unfinished
  // UTF-8 character goes the same way, together with any Alt before it.
  const FrameCase cases[] = {
      {"nothing held", "", {}},
      {"a lone ESC is the Esc key", esc(""), {"esc"}},
      {"ESC ESC is Esc twice", esc(esc("")), {"esc", "esc"}},
      {"ESC [ is Alt+[", esc("["), {"alt char 5B"}},
      {"ESC ESC [ is Esc and Alt+[", esc(esc("[")), {"esc", "alt char 5B"}},
      {"ESC O is Alt+O", esc("O"), {"alt char 4F"}},
      {"ESC ESC O is Esc and Alt+O", esc(esc("O")), {"esc", "alt char 4F"}},
      {"ESC P is Alt+P", esc("P"), {"alt char 50"}},
      {"ESC ] is Alt+]", esc("]"), {"alt char 5D"}},
      {"ESC _ is Alt+_", esc("_"), {"alt char 5F"}},
      {"a cut-off control sequence is swallowed", csi("1;5"), {}},
      {"a cut-off SS3 sequence", ss3("5"), {}},
      {"a cut-off Linux function key", csi("["), {}},
      {"a cut-off control string", esc("_Gi=1;OK"), {}},
      {"a control string cut at its ESC", esc("_Gi=1;OK") + "\x1b", {}},
      {"a cut-off character", "\xe2\x82", {}},
      {"an Alt character cut off", esc("\xe2\x82"), {}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceParser parser;
    Framed framed;
    parser.feed(c.input, framed);
    // Each input is only a beginning, so nothing may come out until the pause; even ESC ESC waits,
    // since a sequence could still follow it.
    EXPECT_TRUE(framed.sequences.empty());
    EXPECT_EQ(parser.pending(), !c.input.empty());
    parser.flush(framed);
    EXPECT_EQ(framed.sequences, c.framed);
    EXPECT_FALSE(parser.pending());
    EXPECT_EQ(parser.heldBytes(), 0U);
    // Shows that no state outlives the pause: after a lone ESC a leftover would make this Alt+z,
    // and after ESC [ 1 ; 5 the z would be taken as the final byte.
    parser.feed("z", framed);
    EXPECT_EQ(framed.sequences.back(), "char 7A") << "the next byte is itself";
  }
}

// The longest sequences held are framed; one byte more and they are swallowed to their end, never
// held past the bound, and what follows is itself.
TEST(TermSequenceParserTest, OverLongSequencesAreSwallowedToTheirEnd) {
  // ESC [, the parameters, the final byte: kMaxSequenceBytes in all at most.
  const std::string longestParameters(kMaxSequenceBytes - 3, ';');
  // ESC _ G, the text, ESC \ or BEL: the string held before its terminator at most
  // kMaxSequenceBytes - 1.
  const std::string longestText(kMaxSequenceBytes - 4, 'x');
  // The longest parameters are semicolons because empty fields are written back one for one,
  // whereas a long run of digits would be cut to 99999999 and no longer match. The z after an
  // over-long input proves that swallowing stops exactly at its end: one byte too few would show
  // up as an extra key, one too many would lose the z.
  const std::vector<FrameCase> cases = {
      {"the longest control sequence", csi(longestParameters + "A"), {"CSI " + longestParameters + " A"}},
      {"one byte longer", csi(longestParameters + ";A") + "z", {"char 7A"}},
      {"far longer, with intermediates", csi(std::string(1000, ';') + "  A") + "z", {"char 7A"}},
      {"far longer, cut by a control byte", csi(std::string(1000, '1')) + "\x03", {"ctrl 03"}},
      {"far longer, cut by ESC", csi(std::string(1000, '1')) + csi("B"), {"CSI  B"}},
      {"an SS3 sequence far longer", ss3(std::string(1000, '1') + "A") + "z", {"char 7A"}},
      {"the longest control string, with ST", esc("_G" + longestText) + kSt, {"APC G" + longestText}},
      {"with BEL", esc("_G" + longestText) + "\x07", {"APC G" + longestText}},
      {"one byte longer, with ST", esc("_G" + longestText + "x") + kSt + "z", {"char 7A"}},
      {"one byte longer, with BEL", esc("_G" + longestText + "x") + "\x07z", {"char 7A"}},
      {"far longer, cut by ESC and a key", esc("_G" + std::string(1000, 'x')) + esc("y"), {"alt char 79"}},
  };
  expectFrames(cases);
  // A second pass, because the helper looks at the held bytes only after the flush, when they are
  // 0 in any case; the bound has to hold after every single byte.
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceParser parser;
    Framed framed;
    for (const char byte : c.input) {
      // The view covers a loop variable that is gone by the next round, so whatever the parser
      // holds must be its own copy.
      parser.feed(std::string_view(&byte, 1), framed);
      ASSERT_LE(parser.heldBytes(), kMaxSequenceBytes);
    }
  }
}

}  // namespace
}  // namespace zan::platform::term
