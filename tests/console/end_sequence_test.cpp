// The end sequence: the report line, the key prompt only on an interactive console, the channels
// closed, and the exit statuses.
#include "console/end_sequence.h"

#include <gtest/gtest.h>

#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

// Runs the end sequence for a chosen reason and error code, always with the same address, on a
// fake host that records standard output and counts waits for keys. The callback that should close
// the channels only counts its calls.
class EndSequenceTest : public ::testing::Test {
 protected:
  int end(ProgramEnd::Reason reason, int code = 0) {
    return runEndSequence(ProgramEnd{reason, code, "1A2B:0042"}, host, display, keyboard,
                          [this] { ++closes; });
  }

  testing::FakeHost host;
  Display display{host};
  Keyboard keyboard{host, display};
  // How often the sequence asked for the channels to be closed; the tests that check it expect
  // exactly one call.
  int closes = 0;
};

TEST_F(EndSequenceTest, TheReportLineByteForByte) {
  EXPECT_EQ(runTimeErrorReport(error::kOverflow, "1A2B:0042"),
            "\r\nOverflow in module ZAN      at address 1A2B:0042\r\n");
  // Code 99 has no message of its own and falls back to the general text, so a report is produced
  // for it too.
  EXPECT_EQ(runTimeErrorReport(99, "0000:0001"),
            "\r\nUnprintable error in module ZAN      at address 0000:0001\r\n");
}

TEST_F(EndSequenceTest, RedirectedOutputGetsTheReportAndNoPrompt) {
  // A key is ready, so an unwanted prompt would return at once; the count of waits reveals it.
  host.type("k");
  EXPECT_EQ(end(ProgramEnd::Reason::RunTimeError, error::kDiskFull), 1);
  EXPECT_EQ(host.standardOutput, "\r\nDisk full in module ZAN      at address 1A2B:0042\r\n");
  EXPECT_EQ(host.waits, 0);
  EXPECT_EQ(closes, 1);
}

TEST_F(EndSequenceTest, AnInteractiveConsoleWaitsForOneNewKey) {
  // `arrived` holds events already pending when the sequence starts, `events` those that later
  // waits deliver. Pending keys are thrown away first, so that one typed earlier can't dismiss the
  // prompt before it is read.
  host.interactive = true;
  host.arrived.push_back(
      testing::FakeHost::press(platform::Keystroke{false, 'a'}));  // typed before: discarded
  host.events.push_back(testing::FakeHost::press(std::nullopt));   // Shift alone is no key
  host.type("bc");
  EXPECT_EQ(end(ProgramEnd::Reason::RunTimeError, error::kOverflow), 1);
  EXPECT_EQ(
      host.standardOutput,
      "\r\nOverflow in module ZAN      at address 1A2B:0042\r\n\r\nHit any key to return to system\r\n");
  EXPECT_EQ(host.waits, 2);           // Shift, then "b"
  EXPECT_EQ(host.events.size(), 1u);  // "c" is left alone
}

TEST_F(EndSequenceTest, BreakWritesItsMessageAtTheCursor) {
  host.arrived.push_back(testing::FakeHost::press(platform::Keystroke{false, 'z'}));
  // 130 is the usual shell status for a program ended by Ctrl+C: 128 plus signal number 2.
  EXPECT_EQ(end(ProgramEnd::Reason::Break), 130);
  EXPECT_EQ(host.standardOutput, "*Break*");
  // The pending "z" was discarded by the break and must not turn up as a keystroke.
  EXPECT_FALSE(keyboard.takeKeystroke().has_value());
}

TEST_F(EndSequenceTest, ACloseAmongTheKeysABreakDiscardsChangesNothing) {
  host.arrived.push_back(testing::FakeHost::press(platform::Keystroke{false, 'z'}));
  host.arrived.push_back({platform::KeyEvent::Kind::Close, std::nullopt});
  // The pending close request is thrown away with the key, so the status stays that of a break and
  // does not become the 0 of a quit.
  EXPECT_EQ(end(ProgramEnd::Reason::Break), 130);
  EXPECT_EQ(host.standardOutput, "*Break*");
  EXPECT_EQ(closes, 1);
}

TEST_F(EndSequenceTest, QuitWritesNothingAndWaitsForNothing) {
  // Interactive on purpose: the missing prompt is then due to the reason and not to the console.
  host.interactive = true;
  EXPECT_EQ(end(ProgramEnd::Reason::Quit), 0);
  EXPECT_EQ(host.standardOutput, "");
  EXPECT_EQ(host.waits, 0);
  EXPECT_EQ(closes, 1);
}

TEST_F(EndSequenceTest, InTheWindowTheReportIsDrawnAtTheCursorInLightGrey) {
  host.screenConsole = true;
  // Leaves the cursor in the middle of row 29, which shows that the report's leading line end
  // takes it to a fresh line.
  display.placeCursor(29, 1);
  display.write("Tanks?");
  EXPECT_EQ(end(ProgramEnd::Reason::RunTimeError, error::kOverflow), 1);
  EXPECT_EQ(host.standardOutput, "");
  // The line end first scrolls, so the report stands on row 28 (scrolled once more by its own end).
  std::string row;
  // The report has 48 characters; the three further columns show that nothing of the old row
  // remains behind it.
  for (int column = 1; column <= 51; ++column) row += static_cast<char>(display.character(28, column));
  EXPECT_EQ(row, "Overflow in module ZAN      at address 1A2B:0042   ");
  bool grey = false;
  for (int y = 27 * 16; y < 28 * 16; ++y) grey = grey || display.pixel(1, y) == 7 || display.pixel(2, y) == 7;
  EXPECT_TRUE(grey);
  EXPECT_EQ(display.cursorRow(), 29);
  EXPECT_EQ(display.cursorColumn(), 1);
}

}  // namespace
}  // namespace zan::console
