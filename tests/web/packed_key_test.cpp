// A key-down crosses to the page's script and back as one integer: every event the keyboard can
// get comes back as it went, and the bits the script reads say what it must do.
#include "platform/web/packed_key.h"

#include <gtest/gtest.h>

namespace zan::platform::web {
namespace {

// The rows take the ends of the ranges, 0 and 255, because a code cut short or mistaken for a
// missing one would show there. The character 0 in particular must come back as a keystroke and
// not as a press without one.
TEST(PackedKeyTest, EveryEventComesBackAsItWent) {
  struct Case {
    const char* name;
    KeyDown down;
  };
  const Case cases[] = {
      {"a press alone", asKeyDown(pressOnly())},
      {"a character", asKeyDown(typedCharacter('a'))},
      {"the character 255", asKeyDown(typedCharacter(255))},
      {"the character 0", asKeyDown(typedCharacter(0))},
      {"an extended key", asKeyDown(extendedKey(72))},
      {"the highest scan code", asKeyDown(extendedKey(255))},
      {"text", {KeyEvent{KeyEvent::Kind::Text, Keystroke{false, 130}}, false}},
      {"a break request", {KeyEvent{KeyEvent::Kind::Break, std::nullopt}, false}},
      {"a close", {KeyEvent{KeyEvent::Kind::Close, std::nullopt}, false}},
  };
  for (const Case& c : cases) {
    // Whether the page keeps the key is packed separately from the event, so both values must
    // leave the event unchanged.
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keep ? ", kept" : ""));
      const int32_t packed = packKeyDown(c.down, keep);
      // A packed key-down is never negative, which leaves values such as -1 free to mean that
      // there is none.
      EXPECT_GE(packed, 0);
      EXPECT_NE(packed & kPackedEvent, 0);
      EXPECT_EQ((packed & kPackedKeep) != 0, keep);
      EXPECT_EQ(packed & kPackedFullScreen, 0);
      const auto event = unpackKeyEvent(packed);
      ASSERT_TRUE(event.has_value());
      EXPECT_EQ(event->kind, c.down.event->kind);
      EXPECT_EQ(event->keystroke, c.down.event->keystroke);
    }
  }
}

// Switching to full screen is work for the page alone. The program must get no event from it,
// although the key is still kept from the browser.
TEST(PackedKeyTest, TheFullScreenSwitchCarriesNoEvent) {
  const int32_t packed = packKeyDown({std::nullopt, true}, true);
  EXPECT_NE(packed & kPackedFullScreen, 0);
  EXPECT_NE(packed & kPackedKeep, 0);
  EXPECT_EQ(packed & kPackedEvent, 0);
  EXPECT_FALSE(unpackKeyEvent(packed).has_value());
}

TEST(PackedKeyTest, WhatIsNoPackedKeyDownGivesNoEvent) {
  // The event bit by itself proves nothing: -1 has every bit set, and the last value joins the
  // event bit with bit 15, yet both must be refused.
  for (const int32_t packed : {-1, 0, int32_t{1} << 20, kPackedEvent | (int32_t{1} << 15)}) {
    SCOPED_TRACE(packed);
    EXPECT_FALSE(unpackKeyEvent(packed).has_value());
  }
}

}  // namespace
}  // namespace zan::platform::web
