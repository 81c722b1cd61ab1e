// DOS-style name resolution and the refusal rules for names.
#include "console/dos_name.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "console/run_time_error.h"
#include "platform/cp437.h"

namespace zan::console {

namespace {

// Turns a DOS-style name into an absolute host path, the printer or an error code. The name is
// upper-cased, loses its drive, and is checked byte by byte, then component by component, before
// the current directory is looked at. The components are then applied to a stack that starts empty
// or with the current directory. The first failing check returns, so their order decides the error
// of a name with several faults.
constexpr std::string_view kRefusedCharacters = "\"+,;<=>[]|:*?";

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isHostSeparator(char c) {
  return c == '/';
}

bool isRefused(char c) {
  // The cast keeps bytes from 128 up out of the control range where char is signed.
  return static_cast<uint8_t>(c) < 32 || kRefusedCharacters.find(c) != std::string_view::npos;
}

char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Calls `each` with every piece of `path` between separators, empty ones included (they point
// into `path`), and stops at the first for which it returns false; whether it went through them
// all. No list of the pieces is made: a name is resolved at every open.
template <typename Each>
bool forEachComponent(std::string_view path, bool (*separates)(char), Each&& each) {
  size_t start = 0;
  for (size_t at = 0; at < path.size(); ++at) {
    if (separates(path[at])) {
      if (!each(path.substr(start, at - start))) return false;
      start = at + 1;
    }
  }
  return each(path.substr(start));
}

bool isAcceptedComponent(std::string_view component) {
  if (component.empty()) return false;
  if (component == "." || component == "..") return true;
  if (component.front() == '.') return false;
  // Both searches give npos without a dot and the same index with one dot; "A.B.C" gives 1 and 3
  // and is refused.
  return component.find('.') == component.rfind('.');
}

// An absolute host path as its root and the rest, which is empty or begins with "/". Without real
// drives the root is empty and the rest the whole path; with them the root is a drive ("C:") or a
// network share ("//SERVER/SHARE").
struct RootedPath {
  std::string_view root;
  std::string_view rest;
};

// Nothing when `path` is not absolute.
std::optional<RootedPath> splitRoot(std::string_view path, bool realDrives) {
  if (!realDrives) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    return RootedPath{{}, path};
  }
  size_t end = 0;
  if (path.size() >= 2 && path[1] == ':' && upperCase(path[0]) >= 'A' && upperCase(path[0]) <= 'Z') {
    end = 2;
  } else if (path.starts_with("//")) {
    const size_t server = path.find('/', 2);
    if (server == std::string_view::npos || server == 2) return std::nullopt;
    end = std::min(path.find('/', server + 1), path.size());
    if (end == server + 1) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const std::string_view rest = path.substr(end);
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return RootedPath{path.substr(0, end), rest};
}

bool isDriveRoot(std::string_view root, char drive) {
  return root.size() == 2 && upperCase(root[0]) == drive;
}

}  // namespace

DosNameResolution resolveDosName(std::string_view name, const std::optional<std::string>& currentDirectory,
                                 const HostDrives& drives) {
  if (name.empty()) return {error::kBadFileNameOrNumber, {}};
  // Upper-cased and carried from code page 437 into UTF-8 before anything is looked at, as every
  // byte the rules look for (separators, dots, the drive, the refused ones) is ASCII, which UTF-8
  // keeps as it is and never uses within the upper half's characters.
  std::string host;
  host.reserve(name.size());
  for (const char c : name) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 128) {
      host += upperCase(c);
    } else {
      platform::appendUtf8(host, platform::kCp437ToUnicode[code]);
    }
  }

  std::string_view path = host;
  std::optional<char> drive;
  if (path.size() >= 2 && path[1] == ':' && path[0] >= 'A' && path[0] <= 'Z') {
    drive = path[0];
    path.remove_prefix(2);
  }
  for (const char c : path) {
    if (isRefused(c)) return {error::kBadFileName, {}};
  }
  const bool fromRoot = !path.empty() && isSeparator(path.front());
  if (fromRoot) path.remove_prefix(1);
  std::string_view last;
  size_t count = 0;
  const bool accepted = forEachComponent(path, isSeparator, [&](std::string_view component) {
    last = component;
    ++count;
    return isAcceptedComponent(component);
  });
  if (!accepted) return {error::kBadFileName, {}};
  if (!drives.real && drive.value_or('C') != 'C') return {error::kPathNotFound, {}};
  // Deliberate: only "PRN" itself is the printer; "PRN.ZAN" is a file.
  if (last == "PRN") return {0, {true, {}}};

  // The root the name is on, and for a relative name the directory below the root it starts from.
  const std::optional<RootedPath> current =
      currentDirectory ? splitRoot(*currentDirectory, drives.real) : std::nullopt;
  std::string_view root;
  std::optional<std::string_view> start;
  std::optional<std::string> driveDirectory;
  const std::string driveRoot = drive ? std::string{*drive, ':'} : std::string();
  if (!drive || !drives.real || (current && isDriveRoot(current->root, *drive))) {
    if (current) {
      root = current->root;
      start = current->rest;
    } else if (!fromRoot || drives.real) {
      return {error::kPathNotFound, {}};
    }
  } else {
    root = driveRoot;
    if (!fromRoot) {
      if (drives.currentDirectoryOf) driveDirectory = drives.currentDirectoryOf(*drive);
      const std::optional<RootedPath> other =
          driveDirectory ? splitRoot(*driveDirectory, true) : std::nullopt;
      if (!other || !isDriveRoot(other->root, *drive)) return {error::kPathNotFound, {}};
      start = other->rest;
    }
  }

  std::vector<std::string_view> resolved;
  if (!fromRoot) {
    resolved.reserve(count + static_cast<size_t>(std::count(start->begin(), start->end(), '/')));
    forEachComponent(*start, isHostSeparator, [&](std::string_view component) {
      if (!component.empty()) resolved.push_back(component);
      return true;
    });
  } else {
    resolved.reserve(count);
  }
  const bool inside = forEachComponent(path, isSeparator, [&](std::string_view component) {
    if (component == ".") return true;
    if (component == "..") {
      if (resolved.empty()) return false;
      resolved.pop_back();
      return true;
    }
    resolved.push_back(component);
    return true;
  });
  if (!inside) return {error::kPathNotFound, {}};
  if (resolved.empty()) return {0, {false, std::string(root) + "/"}};
  size_t length = root.size();
  for (const auto& component : resolved) length += component.size() + 1;
  std::string hostPath(length, '/');
  root.copy(hostPath.data(), root.size());
  size_t at = root.size();
  for (const auto& component : resolved) {
    component.copy(hostPath.data() + at + 1, component.size());
    at += component.size() + 1;
  }
  return {0, {false, hostPath}};
}

}  // namespace zan::console
