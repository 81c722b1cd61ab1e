// What a key table's tests expect of one key going down, for every host's table: a press alone, a
// character, an extended key, a break request or the full-screen switch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/key_press.h"

namespace zan::testing {

// The code counts only for Character and Extended; for the other kinds it stays 0 and is not
// compared.
struct ExpectedKeyDown {
  enum class What { Press, Character, Extended, Break, FullScreen };
  What what = What::Press;
  uint8_t code = 0;
};

inline ExpectedKeyDown pressOnly() {
  return {ExpectedKeyDown::What::Press, 0};
}
inline ExpectedKeyDown typed(uint8_t code) {
  return {ExpectedKeyDown::What::Character, code};
}
inline ExpectedKeyDown scan(uint8_t code) {
  return {ExpectedKeyDown::What::Extended, code};
}
inline ExpectedKeyDown breakRequest() {
  return {ExpectedKeyDown::What::Break, 0};
}
inline ExpectedKeyDown fullScreen() {
  return {ExpectedKeyDown::What::FullScreen, 0};
}

/// Checks `down` against `expected`.
inline void expectKeyDown(const platform::KeyDown& down, const ExpectedKeyDown& expected) {
  using platform::KeyEvent;
  // The full-screen switch comes without an event, so it has to be handled before the check below
  // that requires one.
  if (expected.what == ExpectedKeyDown::What::FullScreen) {
    EXPECT_TRUE(down.toggleFullScreen);
    EXPECT_FALSE(down.event.has_value());
    return;
  }
  EXPECT_FALSE(down.toggleFullScreen);
  // A fatal failure leaves only this helper, before the event is dereferenced. The calling test
  // goes on with its next row.
  ASSERT_TRUE(down.event.has_value());
  switch (expected.what) {
    case ExpectedKeyDown::What::Press:
      EXPECT_EQ(down.event->kind, KeyEvent::Kind::Press);
      EXPECT_FALSE(down.event->keystroke.has_value());
      break;
    case ExpectedKeyDown::What::Character:
    // Both kinds are presses with a keystroke and differ only in the extended flag, so typed(71)
    // does not match scan(71).
    case ExpectedKeyDown::What::Extended:
      EXPECT_EQ(down.event->kind, KeyEvent::Kind::Press);
      ASSERT_TRUE(down.event->keystroke.has_value());
      EXPECT_EQ(down.event->keystroke->extended, expected.what == ExpectedKeyDown::What::Extended);
      // Converting to int makes a failure print numbers instead of raw characters.
      EXPECT_EQ(int{down.event->keystroke->code}, int{expected.code});
      break;
    case ExpectedKeyDown::What::Break:
      EXPECT_EQ(down.event->kind, KeyEvent::Kind::Break);
      EXPECT_FALSE(down.event->keystroke.has_value());
      break;
    // This kind has already returned above; the label keeps the switch complete over What.
    case ExpectedKeyDown::What::FullScreen:
      break;
  }
}

}  // namespace zan::testing
