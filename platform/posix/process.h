// Process-wide settings every program of the calculator makes at start.
#pragma once

namespace zan::platform::posix {

/// Writes that the system would answer with a signal fail with an error instead, so the program
/// ends in order and reports them: a write to a pipe whose reader has gone (SIGPIPE) and a write
/// beyond the file size limit (SIGXFSZ; the write fails with EFBIG). Both are ignored; programs
/// the calculator starts get the default dispositions back.
void ignoreWriteSignals();

}  // namespace zan::platform::posix
