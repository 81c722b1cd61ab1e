// Replacing a disk file atomically: the new contents go to a temporary file in the same directory,
// which takes the old file's place only once everything has been written and made durable.
#pragma once

#include <string>

#include "platform/file_layer.h"

namespace zan::platform {

/// Opens the file at the absolute path `path` for replacement, as FileLayer::openForReplacement
/// describes. The temporary file's name is the file layer's own (".zan-" and random letters), never
/// made from `path`. A new file gets the ordinary permissions the umask leaves; a replaced regular
/// file keeps its permission bits and, where the system allows, its owner. An existing symbolic
/// link is replaced as it stands, not followed; any other existing entry that is not a regular file
/// (a directory, a device) is refused as AccessDenied.
OpenedFile openReplacementFile(const std::string& path);

}  // namespace zan::platform
