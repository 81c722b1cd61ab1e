// Process-wide settings every program of the calculator makes at start.
#pragma once

namespace zan::platform {

/// Writes to a pipe whose reader has gone fail with an error instead of killing the program, so
/// its end is still orderly. Programs the calculator starts get the default disposition back.
void ignoreBrokenPipes();

}  // namespace zan::platform
