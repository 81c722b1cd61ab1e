// Recognising the replies the keyboard probe waits for.
#include "platform/term/keyboard_modes.h"

namespace zan::platform::term {

namespace {

// Marker, intermediates and final byte must all match, so `CSI > … c` is not taken for an answer
// to a '?' query.
bool isPrivateSequence(const TerminalReply& reply, char final) {
  return reply.kind == TerminalReply::Kind::ControlSequence && reply.marker == '?' &&
         reply.intermediates.empty() && reply.final == final;
}

}  // namespace

std::optional<int> kittyKeyboardFlags(const TerminalReply& reply) {
  // A reply without parameters gives 0, which still counts as an answer.
  if (!isPrivateSequence(reply, 'u') || reply.parameters.size() > 1) return std::nullopt;
  return reply.parameters.empty() ? 0 : reply.parameters.front();
}

bool isPrimaryAttributes(const TerminalReply& reply) {
  return isPrivateSequence(reply, 'c');
}

}  // namespace zan::platform::term
