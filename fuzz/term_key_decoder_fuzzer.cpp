// The terminal's key decoder on arbitrary bytes: it holds no more than its bound; splitting the input
// anywhere gives the keys and replies of the whole; every keystroke is one the window's keyboard can
// type; plain bytes are one key each; and a reply is always bytes of the input, never made up.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/key_codes.h"
#include "platform/term/key_decoder.h"

namespace {

namespace platform = zan::platform;
using platform::KeyEvent;
using platform::term::KeyDecoder;
using platform::term::TerminalReply;
using zan::fuzz::require;

// The scan codes the window's keyboard can type, from the key vocabulary.
std::array<bool, 256> windowScanCodes() {
  std::array<bool, 256> allowed{};
  const auto allow = [&](int code, int count) {
    for (int i = 0; i < count; ++i) allowed[static_cast<size_t>(code + i)] = true;
  };
  allow(platform::kScanShiftTab, 1);
  for (const uint8_t code : platform::kAltLetterScanCodes) allow(code, 1);
  allow(platform::kScanF1, 10);
  allow(platform::kScanShiftF1, 10);
  allow(platform::kScanCtrlF1, 10);
  allow(platform::kScanAltF1, 10);
  allow(platform::kScanF11, 2);
  allow(platform::kScanShiftF11, 2);
  allow(platform::kScanCtrlF11, 2);
  allow(platform::kScanAltF11, 2);
  for (const uint8_t code :
       {platform::kScanHome, platform::kScanUp, platform::kScanPgUp, platform::kScanLeft,
        platform::kScanRight, platform::kScanEnd, platform::kScanDown, platform::kScanPgDn,
        platform::kScanIns, platform::kScanDel, platform::kScanCtrlLeft, platform::kScanCtrlRight,
        platform::kScanCtrlEnd, platform::kScanCtrlPgDn, platform::kScanCtrlHome, platform::kScanCtrlPgUp}) {
    allow(code, 1);
  }
  allow(platform::kScanAlt1, 9);
  allow(platform::kScanAlt0, 1);
  return allowed;
}

void checkWindowVocabulary(const std::vector<KeyEvent>& keys) {
  static const std::array<bool, 256> kAllowed = windowScanCodes();
  for (const KeyEvent& key : keys) {
    require(key.kind == KeyEvent::Kind::Press || key.kind == KeyEvent::Kind::Break,
            "a terminal key is a press or a break request");
    if (key.kind == KeyEvent::Kind::Break) {
      require(!key.keystroke, "a break request types nothing");
      continue;
    }
    if (!key.keystroke) continue;
    if (key.keystroke->extended) {
      require(kAllowed[key.keystroke->code], "an extended key is one the window's keyboard types");
    } else {
      require(key.keystroke->code != 0, "no key types the byte 0 (it has no character)");
    }
  }
}

struct Decoded {
  std::vector<KeyEvent> keys;
  std::vector<TerminalReply> replies;
};

void take(KeyDecoder& decoder, std::vector<KeyEvent> keys, Decoded& into) {
  require(decoder.heldBytes() <= platform::term::kMaxSequenceBytes,
          "the decoder holds no more than its bound");
  into.keys.insert(into.keys.end(), keys.begin(), keys.end());
  for (TerminalReply& reply : decoder.takeReplies()) into.replies.push_back(std::move(reply));
}

// Feeds `input` in pieces of the sizes `nextSize` gives, then the pause.
template <typename NextSize>
Decoded decodeInPieces(std::string_view input, NextSize nextSize) {
  KeyDecoder decoder;
  Decoded decoded;
  for (size_t at = 0; at < input.size();) {
    const size_t size = std::min(nextSize(), input.size() - at);
    take(decoder, decoder.feed(input.substr(at, size)), decoded);
    at += size;
    if (!decoder.pending()) {
      require(decoder.flush().empty(), "a pause with nothing held gives nothing");
    }
  }
  take(decoder, decoder.flush(), decoded);
  require(!decoder.pending() && decoder.heldBytes() == 0, "after the pause nothing is held");
  return decoded;
}

// The replies of a split against those of the whole: the same, unless the whole reached the bound
// of replies kept untaken, when it has the first of them.
bool sameReplies(const std::vector<TerminalReply>& split, const std::vector<TerminalReply>& whole) {
  if (whole.size() < zan::platform::term::kMaxHeldReplies) return split == whole;
  return split.size() >= whole.size() && std::equal(whole.begin(), whole.end(), split.begin());
}

bool sameKeys(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].keystroke != b[i].keystroke) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = zan::fuzz::asBytes(data, size);

  const Decoded whole = decodeInPieces(input, [&] { return input.size(); });
  checkWindowVocabulary(whole.keys);
  require(whole.keys.size() <= input.size(), "no key without a byte of its own");
  for (const TerminalReply& reply : whole.replies) {
    require(!reply.bytes.empty() && reply.bytes[0] == '\x1b', "a reply begins with ESC");
    require(input.find(reply.bytes) != std::string_view::npos, "a reply is bytes of the input");
  }

  const Decoded byteByByte = decodeInPieces(input, [] { return size_t{1}; });
  require(sameKeys(byteByByte.keys, whole.keys), "a byte at a time gives the keys of the whole");
  require(sameReplies(byteByByte.replies, whole.replies), "a byte at a time gives the replies of the whole");

  // Pieces of sizes drawn from the input itself, so that every split is within reach.
  uint32_t state = static_cast<uint32_t>(size) * 2654435761U + (size > 0 ? data[0] : 0U);
  const Decoded pieces = decodeInPieces(input, [&] {
    state = state * 1103515245U + 12345U;
    return size_t{1} + (state >> 16) % 16;
  });
  require(sameKeys(pieces.keys, whole.keys), "any split gives the keys of the whole");
  require(sameReplies(pieces.replies, whole.replies), "any split gives the replies of the whole");

  // Without ESC and without UTF-8, every byte is a key of its own and printable ASCII types itself.
  if (input.find_first_of(std::string_view("\x1b", 1)) == std::string_view::npos) {
    bool plain = true;
    for (const char c : input) plain = plain && static_cast<uint8_t>(c) < 0x80;
    if (plain) {
      require(whole.keys.size() == input.size() && whole.replies.empty(), "a plain byte is one key");
      for (size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<uint8_t>(input[i]);
        if (byte >= 0x20 && byte < 0x7F) {
          require(whole.keys[i].keystroke && !whole.keys[i].keystroke->extended &&
                      whole.keys[i].keystroke->code == byte,
                  "printable ASCII types itself");
        }
      }
    }
  }
  return 0;
}
