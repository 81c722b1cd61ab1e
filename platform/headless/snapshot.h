// Snapshots of the headless screen: the raster as a 4-bit palette PNG and the text grid as UTF-8.
#pragma once

#include <string>

#include "platform/host.h"

namespace zan::platform::headless {

/// Writes `path`: the 640 × 480 raster as a 4-bit palette PNG with the 16 colours. False on failure.
bool writeRasterPng(const std::string& path, const Frame& frame);

/// Writes DIR/NAME.png and DIR/NAME.txt. False on failure.
bool writeSnapshot(const std::string& directory, const std::string& name, const Frame& frame);

}  // namespace zan::platform::headless
