// DOS-style name resolution and the refusal rules for names.
#include "console/dos_name.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/run_time_error.h"
#include "platform/cp437.h"

namespace zan::console {

namespace {

constexpr std::string_view kRefusedCharacters = "\"+,;<=>[]|:*?";

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isHostSeparator(char c) {
  return c == '/';
}

bool isRefused(char c) {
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
  return component.find('.') == component.rfind('.');
}

}  // namespace

DosNameResolution resolveDosName(std::string_view name, const std::optional<std::string>& currentDirectory) {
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
  char drive = 'C';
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
  if (drive != 'C') return {error::kPathNotFound, {}};
  // Deliberate: only "PRN" itself is the printer; "PRN.ZAN" is a file.
  if (last == "PRN") return {0, {true, {}}};

  std::vector<std::string_view> resolved;
  if (!fromRoot) {
    if (!currentDirectory || currentDirectory->empty() || currentDirectory->front() != '/') {
      return {error::kPathNotFound, {}};
    }
    resolved.reserve(
        count + static_cast<size_t>(std::count(currentDirectory->begin(), currentDirectory->end(), '/')));
    forEachComponent(*currentDirectory, isHostSeparator, [&](std::string_view component) {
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
  if (resolved.empty()) return {0, {false, "/"}};
  size_t length = 0;
  for (const auto& component : resolved) length += component.size() + 1;
  std::string hostPath(length, '/');
  size_t at = 0;
  for (const auto& component : resolved) {
    component.copy(hostPath.data() + at + 1, component.size());
    at += component.size() + 1;
  }
  return {0, {false, hostPath}};
}

}  // namespace zan::console
