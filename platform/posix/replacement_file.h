// Replacing a disk file atomically: the new contents go to a new file in the same directory, which
// takes the old file's place only once everything has been written and made durable.
#pragma once

#include <string>

#include "platform/file_layer.h"

namespace zan::platform::posix {

/// Opens the file at the absolute path `path` for replacement, as FileLayer::openForReplacement
/// describes; the path may be longer than the system lets one path be. The new file has no name
/// while it is written (where the file system cannot do that, it is named from the start), so a
/// program killed meanwhile leaves nothing behind; when finished it is linked under a temporary
/// name, the file layer's own (".zan-", eight random lower-case hexadecimal digits, ".tmp"; never made from
/// `path`), and at once renamed over the old file. A new file gets the ordinary permissions the
/// umask leaves; a replaced regular file keeps its permission bits and, where the system allows,
/// its owner. An existing symbolic link is replaced as it stands, not followed; any other existing
/// entry that is not a regular file (a directory, a device) is refused as AccessDenied, and so is a
/// directory that is append-only or immutable, before anything is made.
///
/// The new file is locked (flock) for as long as it may have a temporary name. Once it is in place,
/// the save removes from the directory every regular file named as the file layer names them that
/// it can lock without waiting: what saves killed before their rename left. Nothing else is
/// removed, no symbolic link is followed, and whatever fails there leaves the save as it was.
OpenedFile openReplacementFile(const std::string& path);

}  // namespace zan::platform::posix
