// Telling the replies to the probe's queries from the keys among the sequences the terminal sends.
#include "platform/term/terminal_reply.h"

namespace zan::platform::term {

namespace {

// A modified F3 and a cursor position report look alike (CSI 1;2R): the key wins.
bool isModifiedF3(const Sequence& sequence) {
  const Parameters& parameters = sequence.parameters;
  return sequence.final == 'R' && parameters.marker() == 0 && parameters.fields() == 2 &&
         parameters.number(0, 1) == 1 && parameters.number(1, 1) >= 2 && parameters.number(1, 1) <= 255;
}

bool isReplySequence(const Sequence& sequence) {
  const Parameters& parameters = sequence.parameters;
  const char final = sequence.final;
  const bool cursorPosition = final == 'R' && !isModifiedF3(sequence) && parameters.fields() != 0;
  // Focus reports, CSI I and CSI O, are the terminal's news rather than keys.
  const bool focusReport =
      (final == 'I' || final == 'O') && parameters.fields() == 0 && parameters.intermediates().empty();
  return parameters.marker() != 0 || final == 't' || final == 'n' ||
         (final == 'y' && parameters.intermediates() == "$") || cursorPosition || focusReport;
}

TerminalReply controlStringReply(const Sequence& sequence) {
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::ControlString;
  reply.introducer = sequence.introducer;
  reply.text = sequence.text;
  reply.bytes = sequence.bytes;
  return reply;
}

TerminalReply controlSequenceReply(const Sequence& sequence) {
  const Parameters& parameters = sequence.parameters;
  TerminalReply reply;
  reply.marker = parameters.marker();
  for (size_t i = 0; i < parameters.fields(); ++i) reply.parameters.push_back(parameters.number(i, 0));
  reply.intermediates = parameters.intermediates();
  reply.final = sequence.final;
  reply.bytes = sequence.bytes;
  return reply;
}

}  // namespace

std::optional<TerminalReply> replyOf(const Sequence& sequence) {
  if (sequence.kind == Sequence::Kind::ControlString) return controlStringReply(sequence);
  if (sequence.kind == Sequence::Kind::ControlSequence && isReplySequence(sequence)) {
    return controlSequenceReply(sequence);
  }
  return std::nullopt;
}

bool isFocusIn(const TerminalReply& reply) {
  return reply.kind == TerminalReply::Kind::ControlSequence && reply.marker == 0 && reply.final == 'I' &&
         reply.parameters.empty() && reply.intermediates.empty();
}

}  // namespace zan::platform::term
