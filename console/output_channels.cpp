// Opening, writing and closing output channels, and the file layer's failures as run-time errors.
#include "console/output_channels.h"

#include <algorithm>

#include "console/dos_name.h"
#include "console/end_sequence.h"
#include "console/run_time_error.h"

namespace zan::console {

namespace {

// Filtered out only on the way to the printer; a disk file keeps this byte like any other.
constexpr char kEndOfFile = 26;
constexpr int32_t kBlanksModulus = 255;

// Guards every index into `channels_`, which has 256 slots: 0 is refused here, so slot 0 stays
// empty and a channel's number is its index.
bool isChannelNumber(int channel) {
  return channel >= OutputChannels::kFirstChannel && channel <= OutputChannels::kLastChannel;
}

// A failure of the file layer as what it ends the program with: a request to end the program that
// cut the operation short ends it as a closed window does, anything else with its run-time error.
[[noreturn]] void raiseFailure(platform::FileStatus status, const std::source_location& where) {
  // Must come before the lookup: Interrupted maps to code 0 and would otherwise be reported as a
  // device I/O error.
  if (status == platform::FileStatus::Interrupted) endProgram();
  const int code = fileStatusErrorCode(status);
  // Code 0 can still arrive here when an open reports Ok but hands over no file; it is raised as a
  // device I/O error.
  raiseRunTimeError(code != 0 ? code : error::kDeviceIoError, where);
}

}  // namespace

int fileStatusErrorCode(platform::FileStatus status) {
  using platform::FileStatus;
  switch (status) {
    case FileStatus::Ok:
      return 0;
    case FileStatus::BadName:
      return error::kBadFileName;
    case FileStatus::PathNotFound:
      return error::kPathNotFound;
    case FileStatus::AccessDenied:
      return error::kPathFileAccessError;
    case FileStatus::Locked:
      return error::kPermissionDenied;
    case FileStatus::TooManyFiles:
      return error::kTooManyFiles;
    case FileStatus::DiskFull:
      return error::kDiskFull;
    case FileStatus::OutOfMemory:
      return error::kOutOfMemory;
    case FileStatus::DeviceUnavailable:
      return error::kDeviceUnavailable;
    case FileStatus::DeviceFault:
      return error::kDeviceFault;
    case FileStatus::DeviceIoError:
      return error::kDeviceIoError;
    case FileStatus::DeviceTimeout:
      return error::kDeviceTimeout;
    case FileStatus::OutOfPaper:
      return error::kOutOfPaper;
    case FileStatus::DiskNotReady:
      return error::kDiskNotReady;
    case FileStatus::DiskMediaError:
      return error::kDiskMediaError;
    case FileStatus::Interrupted:
      return 0;
  }
  // Reached only by a status that matches no case above.
  return error::kDeviceIoError;
}

OutputChannels::OutputChannels(platform::FileLayer& files) : files_(files) {}

OutputChannels::~OutputChannels() = default;

// The slot is filled by the last statement, so a refusal or failure at any earlier step leaves the
// number free and the other channels untouched.
void OutputChannels::openForOutput(std::string_view name, int channel, std::source_location where) {
  if (name.empty() || !isChannelNumber(channel)) raiseRunTimeError(error::kBadFileNameOrNumber, where);
  if (isOpen(channel)) raiseRunTimeError(error::kFileAlreadyOpen, where);
  HostDrives drives;
  if (files_.hasDrives()) {
    drives.real = true;
    drives.currentDirectoryOf = [this](char drive) { return files_.currentDirectoryOn(drive); };
  }
  const DosNameResolution resolution = resolveDosName(name, files_.currentDirectory(), drives);
  if (resolution.errorCode != 0) raiseRunTimeError(resolution.errorCode, where);
  const DosName& resolved = resolution.name;
  if (!resolved.printer) {
    // Only disk paths are compared, so several channels may be bound to the printer at once.
    const bool openElsewhere = std::any_of(channels_.begin(), channels_.end(), [&](const auto& other) {
      return other && !other->printer && other->hostPath == resolved.hostPath;
    });
    if (openElsewhere) raiseRunTimeError(error::kFileAlreadyOpen, where);
  }
  platform::OpenedFile opened =
      resolved.printer ? files_.openPrinter() : files_.openForReplacement(resolved.hostPath);
  if (opened.status != platform::FileStatus::Ok || !opened.file) raiseFailure(opened.status, where);
  auto bound = std::make_unique<Channel>();
  bound->printer = resolved.printer;
  bound->hostPath = resolved.hostPath;
  bound->file = std::move(opened.file);
  // Kept because the write calls take no call site: a failure in `send` is reported at this one.
  bound->openedAt = where;
  if (!bound->printer) bound->buffer.reserve(kDiskBufferBytes);
  channels_[static_cast<size_t>(channel)] = std::move(bound);
}

void OutputChannels::writeText(int channel, std::string_view text) {
  send(channel, text);
}

void OutputChannels::writeBlanks(int channel, int32_t count) {
  // Checked first so that an unbound number raises its error even when the count yields no blanks.
  bound(channel);
  const std::string blanks = blanksFor(count);
  if (!blanks.empty()) send(channel, blanks);
}

// The count wraps instead of being capped: 254 gives 254 blanks, 255 gives none and 300 gives 45.
std::string blanksFor(int32_t count) {
  if (count <= 0) return {};
  return std::string(static_cast<size_t>(count % kBlanksModulus), ' ');
}

void OutputChannels::writeLineEnd(int channel) {
  // The pair may straddle two disk writes: with 511 bytes waiting, byte 13 completes the piece and
  // byte 10 starts the next.
  send(channel, "\r\n");
}

void OutputChannels::closeChannel(int channel, std::source_location where) {
  if (!isOpen(channel)) return;
  Channel& open = *channels_[static_cast<size_t>(channel)];
  // Holds at most 511 bytes, since `send` empties a full buffer at once; for a printer it is
  // always empty. The remainder must be written before `finish`.
  if (!open.buffer.empty()) {
    const platform::FileStatus status = open.file->write(open.buffer);
    if (status != platform::FileStatus::Ok) fail(channel, status, where);
    open.buffer.clear();
  }
  const platform::FileStatus status = open.file->finish();
  // Failures here carry the site of the close, not that of the open.
  if (status != platform::FileStatus::Ok) fail(channel, status, where);
  channels_[static_cast<size_t>(channel)].reset();
}

void OutputChannels::closeAll() {
  // Deliberate: an unfinished save is dropped, not written out, so the old file survives intact.
  for (auto& channel : channels_) {
    // The returned status is ignored, so a failing printer does not keep the remaining channels
    // from being released.
    if (channel && channel->printer) channel->file->finish();
    channel.reset();
  }
}

bool OutputChannels::isOpen(int channel) const {
  return isChannelNumber(channel) && channels_[static_cast<size_t>(channel)] != nullptr;
}

OutputChannels::Channel& OutputChannels::bound(int channel) {
  if (!isOpen(channel)) raiseRunTimeError(error::kBadFileNameOrNumber);
  return *channels_[static_cast<size_t>(channel)];
}

void OutputChannels::send(int channel, std::string_view bytes) {
  Channel& open = bound(channel);
  if (open.printer) {
    std::string kept(bytes);
    std::erase(kept, kEndOfFile);
    // Text made up only of byte 26 causes no printer write at all.
    if (kept.empty()) return;
    const platform::FileStatus status = open.file->write(kept);
    if (status != platform::FileStatus::Ok) fail(channel, status, open.openedAt);
    return;
  }
  while (!bytes.empty()) {
    // The buffer is never full at this point, so each pass takes at least one byte and the loop
    // ends. With 500 bytes waiting and 30 arriving, 12 complete a piece of 512, which is written,
    // and 18 stay buffered.
    const size_t taken = std::min(bytes.size(), kDiskBufferBytes - open.buffer.size());
    open.buffer.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (open.buffer.size() == kDiskBufferBytes) {
      const platform::FileStatus status = open.file->write(open.buffer);
      if (status != platform::FileStatus::Ok) fail(channel, status, open.openedAt);
      open.buffer.clear();
    }
  }
}

void OutputChannels::fail(int channel, platform::FileStatus status, const std::source_location& where) {
  // A copy is needed because `where` may refer to the channel's own `openedAt`, which the reset on
  // the next line destroys.
  const std::source_location site = where;
  // Freed before raising, so the number is unbound by the time the exception leaves, and `finish`
  // is not called after a failure.
  channels_[static_cast<size_t>(channel)].reset();
  raiseFailure(status, site);
}

}  // namespace zan::console
