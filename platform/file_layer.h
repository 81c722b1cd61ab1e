// What the output channels need from the machine's files: replacing a disk file, the printer, and
// the current directory. Outcomes are told in the file layer's own terms, free of any system's codes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zan::platform {

/// How a file-layer operation ended.
enum class FileStatus {
  Ok,
  BadName,            ///< the file system refuses the name itself (too long, for instance)
  PathNotFound,       ///< a directory on the path does not exist
  AccessDenied,       ///< the file or its directory may not be written, or the name is a directory
  Locked,             ///< the file is in use by another program, or its device is busy
  TooManyFiles,       ///< no further file may be opened
  DiskFull,           ///< the disk took fewer bytes than were written
  OutOfMemory,        ///< the system has too little memory for the operation
  DeviceUnavailable,  ///< no printer is configured, or its command or device does not exist
  DeviceFault,        ///< the printer's command failed
  DeviceIoError,      ///< the device refused a write, or reported an error of no other kind
  DeviceTimeout,      ///< the device did not answer in time
  OutOfPaper,         ///< the printer is out of paper
  DiskNotReady,       ///< there is no medium in the drive
  DiskMediaError,     ///< the medium is not recognised
  Interrupted,        ///< a request to end the program cut the operation short
};

/// One open destination: a disk file being replaced, or the printer. Destroying one that was not
/// finished abandons it: a replacement leaves the old file as it was and removes what it wrote.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  /// Hands every byte to the destination before it returns. After a failure the destination is
  /// abandoned and takes no further writes.
  virtual FileStatus write(std::string_view bytes) = 0;

  /// Completes the destination: a replacement is made durable and takes the old file's place; the
  /// printer is closed and its verdict awaited. Called once; on a failure the destination has
  /// been abandoned.
  virtual FileStatus finish() = 0;
};

/// A destination just opened, or why none could be.
struct OpenedFile {
  std::unique_ptr<OutputFile> file;
  FileStatus status = FileStatus::Ok;
};

/// The machine's files and printer.
class FileLayer {
 public:
  virtual ~FileLayer() = default;

  /// The current directory as an absolute, "/"-separated path in the file system's own bytes
  /// (UTF-8 where the system's names are UTF-16); nothing when it cannot be told (it was removed,
  /// for instance). Where drives are real it begins with its drive or share ("C:/Users").
  virtual std::optional<std::string> currentDirectory() = 0;

  /// True where every drive letter is a root of its own (Windows); false where the file system has
  /// one root, "/" (POSIX).
  virtual bool hasDrives() const { return false; }

  /// Where drives are real, the current directory of `drive` ('A'–'Z'), as currentDirectory tells
  /// the current drive's; nothing without drives or when it cannot be told.
  virtual std::optional<std::string> currentDirectoryOn(char /*drive*/) { return std::nullopt; }

  /// Opens the file at the absolute, "/"-separated path `path` to replace it, or to create it when it does
  /// not exist. The old file stays as it was until `finish` succeeds; then it holds exactly what was written.
  /// An existing file that may not be written is refused before anything is created.
  virtual OpenedFile openForReplacement(const std::string& path) = 0;

  /// Opens the system's printer; every byte written reaches it in order, unchanged on a device, a
  /// file or a command the user names (the system's spooler, which takes text, gets it as UTF-8).
  virtual OpenedFile openPrinter() = 0;
};

}  // namespace zan::platform
