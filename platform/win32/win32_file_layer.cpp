// The Windows file layer: the current directories, replacement files through a temporary file
// moved over the old one.
#include "platform/win32/win32_file_layer.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/temporary_names.h"
#include "platform/win32/error_status.h"
#include "platform/win32/wide_text.h"

namespace zan::platform::win32 {

namespace {

constexpr int kTemporaryAttempts = 100;
// Below this length a path needs no "\\?\" prefix, a directory's included (which must leave room
// for an 8.3 name).
constexpr size_t kOrdinaryPathLength = MAX_PATH - 12;
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes the handle; whether that went well.
  bool reset() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

FileStatus lastStatus() {
  return diskStatus(::GetLastError());
}

// The host path of `name` in `directory`.
std::string joined(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  return path.append(name);
}

// Removes from `directory` the temporary files that no running save holds open: a running save
// keeps its file open, sharing it with nobody but the move that puts it in place.
void removeLeftovers(const std::string& directory) {
  const std::optional<std::wstring> pattern = windowsPath(joined(directory, ".zan-*.tmp"));
  if (!pattern) return;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> candidates;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        TemporaryNames::isOne(utf8FromWide(found.cFileName)))
      candidates.push_back(utf8FromWide(found.cFileName));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::string& name : candidates) {
    const std::optional<std::wstring> path = windowsPath(joined(directory, name));
    if (!path) continue;
    // Opened by nobody else, or not at all; deleted as it closes, so nothing can take its name
    // between the check and the removal.
    OwnedHandle leftover(::CreateFileW(path->c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  }
}

class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(OwnedHandle file, std::wstring temporary, std::wstring target, std::string directory)
      : file_(std::move(file)),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        directory_(std::move(directory)) {}
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() override { abandon(); }

  FileStatus write(std::string_view bytes) override {
    if (!file_) return FileStatus::DeviceIoError;
    while (!bytes.empty()) {
      const DWORD asked = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(file_.get(), bytes.data(), asked, &written, nullptr)) return fail(lastStatus());
      // A disk file takes every byte or refuses them; nothing taken is a full disk.
      if (written == 0) return fail(FileStatus::DiskFull);
      bytes.remove_prefix(written);
    }
    return FileStatus::Ok;
  }

  FileStatus finish() override {
    if (!file_) return FileStatus::DeviceIoError;
    if (!::FlushFileBuffers(file_.get())) return fail(lastStatus());
    // Moved while still open, so no other save can take it for a leftover meanwhile.
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return fail(lastStatus());
    temporary_.clear();
    file_.reset();
    removeLeftovers(directory_);
    return FileStatus::Ok;
  }

 private:
  FileStatus fail(FileStatus status) {
    abandon();
    return status;
  }

  void abandon() {
    file_.reset();
    if (!temporary_.empty()) ::DeleteFileW(temporary_.c_str());
    temporary_.clear();
  }

  OwnedHandle file_;
  std::wstring temporary_;  // empty once it is in place or gone
  std::wstring target_;
  std::string directory_;
};

std::optional<std::string> fullPathOf(const wchar_t* path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return hostPath(std::wstring_view(buffer.data(), length));
    buffer.resize(length);
  }
}

}  // namespace

std::optional<std::wstring> windowsPath(const std::string& path) {
  const bool onDrive = path.size() >= 3 && path[1] == ':' && path[2] == '/' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  const bool onShare = path.size() > 2 && path.starts_with("//") && path[2] != '/';
  if (!onDrive && !onShare) return std::nullopt;
  std::optional<std::wstring> wide = wideFromUtf8(path);
  if (!wide) return std::nullopt;
  std::replace(wide->begin(), wide->end(), L'/', L'\\');
  if (wide->size() < kOrdinaryPathLength) return wide;
  // The long form takes the path exactly as it stands: it is already absolute and resolved.
  if (onDrive) return L"\\\\?\\" + *wide;
  return L"\\\\?\\UNC" + wide->substr(1);
}

std::string hostPath(std::wstring_view path) {
  std::wstring plain;
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    plain = L"\\" + std::wstring(path.substr(7));
  } else if (path.starts_with(L"\\\\?\\")) {
    plain = path.substr(4);
  } else {
    plain = path;
  }
  std::string host = utf8FromWide(plain);
  std::replace(host.begin(), host.end(), '\\', '/');
  // A directory's trailing separator goes, but a drive's root keeps its own.
  while (host.size() > 3 && host.back() == '/') host.pop_back();
  return host;
}

std::optional<std::string> Win32FileLayer::currentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return hostPath(std::wstring_view(buffer.data(), length));
    buffer.resize(length);
  }
}

std::optional<std::string> Win32FileLayer::currentDirectoryOn(char drive) {
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  const wchar_t name[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  return fullPathOf(name);
}

OpenedFile Win32FileLayer::openForReplacement(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::optional<std::wstring> target = windowsPath(path);
  if (!target || slash == std::string::npos) return {nullptr, FileStatus::BadName};
  const std::string name = path.substr(slash + 1);
  if (name.empty()) return {nullptr, FileStatus::AccessDenied};
  // A root keeps its separator: "C:" alone is the drive's current directory, and a share is
  // reached as "\\server\share\".
  const bool inRoot =
      path[slash - 1] == ':' || (path.starts_with("//") && std::count(path.begin(), path.end(), '/') == 4);
  const std::string directory = path.substr(0, inRoot ? slash + 1 : slash);

  const std::optional<std::wstring> directoryPath = windowsPath(directory);
  if (!directoryPath) return {nullptr, FileStatus::BadName};
  const DWORD directoryAttributes = ::GetFileAttributesW(directoryPath->c_str());
  if (directoryAttributes == INVALID_FILE_ATTRIBUTES) return {nullptr, lastStatus()};
  if ((directoryAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {nullptr, FileStatus::PathNotFound};

  // Opening for writing without truncating changes nothing, and tells whether we may write it. A
  // device name ("CON", "NUL") opens its device, which is refused as POSIX refuses one.
  DWORD newAttributes = FILE_ATTRIBUTE_NORMAL;
  const DWORD oldAttributes = ::GetFileAttributesW(target->c_str());
  if (oldAttributes != INVALID_FILE_ATTRIBUTES) {
    if ((oldAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
      return {nullptr, FileStatus::AccessDenied};
    if ((oldAttributes & kKeptAttributes) != 0) newAttributes = oldAttributes & kKeptAttributes;
  }
  {
    const OwnedHandle probe(::CreateFileW(target->c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!probe) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return {nullptr, diskStatus(error)};
    } else if (::GetFileType(probe.get()) != FILE_TYPE_DISK) {
      return {nullptr, FileStatus::AccessDenied};
    }
  }

  TemporaryNames names;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::optional<std::wstring> temporary = windowsPath(joined(directory, names.next()));
    if (!temporary) return {nullptr, FileStatus::BadName};
    OwnedHandle file(::CreateFileW(temporary->c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, newAttributes, nullptr));
    if (!file) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return {nullptr, diskStatus(error)};
    }
    return {std::make_unique<ReplacementFile>(std::move(file), std::move(*temporary), *target, directory),
            FileStatus::Ok};
  }
  return {nullptr, FileStatus::TooManyFiles};
}

OpenedFile Win32FileLayer::openPrinter() {
  return {nullptr, FileStatus::DeviceUnavailable};
}

}  // namespace zan::platform::win32
