// DOS name resolution on arbitrary names against a fixed current directory: refusals carry no
// path, accepted paths are absolute and clean and stay where the name's components lead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_name.h"
#include "console/run_time_error.h"
#include "fuzz/fuzz_check.h"
#include "platform/cp437.h"

namespace {

using zan::console::DosNameResolution;
using zan::console::resolveDosName;
using zan::fuzz::require;
namespace error = zan::console::error;

// Lower case on purpose: only the name's own letters are upper-cased.
const std::optional<std::string> kCurrentDirectory = std::string("/home/zan/reports");
// The number of components in kCurrentDirectory; the two must change together, as checkAccepted
// counts directories from here.
constexpr size_t kCurrentDepth = 3;
// The colon is refused too, but partsOf takes a leading drive off before it looks, so C:A passes
// while AB:C does not.
constexpr std::string_view kRefusedCharacters = "\"+,;<=>[]|*?:";

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// All three fields count, so two refusals with different codes, or a printer and a file, never
// compare equal.
bool sameResolution(const DosNameResolution& a, const DosNameResolution& b) {
  return a.errorCode == b.errorCode && a.name.printer == b.name.printer && a.name.hostPath == b.name.hostPath;
}

// Only ASCII letters change; bytes from 128 up keep their value, so the code page 437 characters
// they stand for are the same afterwards.
std::string withLetterCase(std::string_view name, bool upper) {
  std::string changed(name);
  for (char& c : changed) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return changed;
}

std::string withSeparator(std::string_view name, char separator) {
  std::string changed(name);
  for (char& c : changed) {
    if (isSeparator(c)) c = separator;
  }
  return changed;
}

// The pieces are views into the path, which must outlive them. Empty pieces are kept: A\\B gives
// A, an empty one and B, and an empty path gives a single empty piece, so the result always has a
// last element.
std::vector<std::string_view> split(std::string_view path, bool (*separates)(char)) {
  std::vector<std::string_view> components;
  size_t start = 0;
  // The loop runs one past the last character so that the final piece is closed without a
  // separator after it.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || separates(path[i])) {
      components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

bool isHostSeparator(char c) {
  return c == '/';
}

// Three bytes are the longest form accepted, which is enough for code page 437, whose characters
// all lie below U+10000. Lead bytes from 80 to C1 and from F0 up get length 0 and fail.
bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                                                        : 0;
    // Checked before the continuation bytes are read, so a sequence cut off at the end fails
    // instead of reading past the text.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// What the name says once its drive is set apart.
struct NameParts {
  bool hasDrive = false;
  // A name without a drive counts as being on C, so one comparison serves both kinds.
  char drive = 'C';
  bool rooted = false;
  std::vector<std::string_view> components;
  bool refusedCharacter = false;
  bool refusedComponent = false;  // empty, with a second ".", or "." first and neither "." nor ".."
};

// The order matters: the drive goes first so that its colon is not refused, then the characters
// are checked, then one leading separator is taken off before the split. C:\A\..\B becomes drive
// C, rooted, with the components A, .. and B.
NameParts partsOf(std::string_view name) {
  NameParts parts;
  if (name.size() >= 2 && name[1] == ':' && isLetter(name[0])) {
    parts.hasDrive = true;
    parts.drive = withLetterCase(name.substr(0, 1), true)[0];
    name.remove_prefix(2);
  }
  for (const char c : name) {
    // The cast keeps bytes from 128 up from turning negative where char is signed, which would
    // make them look like control characters.
    if (static_cast<uint8_t>(c) < 32 || kRefusedCharacters.find(c) != std::string_view::npos) {
      parts.refusedCharacter = true;
    }
  }
  parts.rooted = !name.empty() && isSeparator(name.front());
  // Just one separator is removed. A second one leaves an empty first component, and so does a
  // name that is only a separator or only a drive, and these are refused.
  if (parts.rooted) name.remove_prefix(1);
  parts.components = split(name, isSeparator);
  for (const auto component : parts.components) {
    const size_t dots = static_cast<size_t>(std::count(component.begin(), component.end(), '.'));
    const bool dotsOnly = component == "." || component == "..";
    // The test for an empty component comes first because front() needs a character. A.B and A.
    // pass with one dot; A.B.C, .A and ... are refused.
    if (component.empty() || (!dotsOnly && (dots > 1 || component.front() == '.'))) {
      parts.refusedComponent = true;
    }
  }
  return parts;
}

// The resolution worked out on the name's parts: the refusals in their order (characters and
// components, the drive, the printer, a missing current directory, climbing above the root), then
// the path, the name's components upper-cased, their upper half carried from code page 437 into UTF-8.
DosNameResolution expectedResolution(std::string_view name, const NameParts& parts,
                                     const std::optional<std::string>& currentDirectory) {
  if (name.empty()) return {error::kBadFileNameOrNumber, {}};
  if (parts.refusedCharacter || parts.refusedComponent) return {error::kBadFileName, {}};
  if (parts.drive != 'C') return {error::kPathNotFound, {}};
  // Tested before the current directory and the climbing, so PRN is the printer without a current
  // directory, and after any directories, as in SUB\PRN.
  if (withLetterCase(parts.components.back(), true) == "PRN") return {0, {true, {}}};
  std::vector<std::string> resolved;
  if (!parts.rooted) {
    if (!currentDirectory) return {error::kPathNotFound, {}};
    // Dropping the leading slash avoids an empty first component. The directory's own letters keep
    // their case.
    for (const auto component : split(std::string_view(*currentDirectory).substr(1), isHostSeparator)) {
      resolved.emplace_back(component);
    }
  }
  for (const auto component : parts.components) {
    if (component == ".") continue;
    if (component == "..") {
      // A name fails as soon as it climbs past the root, even if later components would lead down
      // again. From the fixed directory, three ".." reach the root and a fourth is refused.
      if (resolved.empty()) return {error::kPathNotFound, {}};
      resolved.pop_back();
      continue;
    }
    std::string host;
    // The ASCII half, 127 included, is carried over as it is: file names know no graphic DEL.
    for (const char c : withLetterCase(component, true)) {
      const auto code = static_cast<uint8_t>(c);
      if (code < 128) {
        host += c;
      } else {
        zan::platform::appendUtf8(host, zan::platform::kCp437ToUnicode[code]);
      }
    }
    resolved.push_back(host);
  }
  std::string path;
  for (const auto& component : resolved) path += "/" + component;
  // Nothing left on the stack means the root itself, as for \. or for three ".." from the fixed
  // directory.
  return {0, {false, path.empty() ? "/" : path}};
}

// Checks properties that hold without knowing the exact path, so a mistake shared by the resolver
// and expectedResolution can still show up. It expects a name with code 0, whose parts hold no
// refused component.
void checkAccepted(const NameParts& parts, const DosNameResolution& resolution) {
  const std::string upperLast = withLetterCase(parts.components.back(), true);
  require(resolution.name.printer == (upperLast == "PRN"),
          "the printer is the last component PRN, in any case");
  if (resolution.name.printer) {
    require(resolution.name.hostPath.empty(), "the printer has no host path");
    return;
  }
  const std::string& path = resolution.name.hostPath;
  require(!path.empty() && path.front() == '/', "an accepted name's host path is absolute");
  require(path.find('\\') == std::string::npos, "a host path holds no backslash");
  require(isValidUtf8(path), "a host path is UTF-8");
  for (const char c : path) require(static_cast<uint8_t>(c) >= 32, "a host path holds no control byte");
  std::vector<std::string_view> hostComponents;
  // The root is left out because splitting the empty text after its slash would give one empty
  // component, which the check would reject; its count stays 0.
  if (path != "/") {
    hostComponents = split(std::string_view(path).substr(1), isHostSeparator);
    for (const auto component : hostComponents) {
      require(!component.empty() && component != "." && component != "..",
              "a host path has no empty, \".\" or \"..\" component");
    }
  }

  size_t climbs = 0;
  size_t descents = 0;
  for (const auto component : parts.components) {
    if (component == "..") ++climbs;
    if (component != "." && component != "..") ++descents;
  }
  const size_t base = parts.rooted ? 0 : kCurrentDepth;
  // The climbs are added on the left because subtracting them could wrap below zero. For A\..\B
  // from the current directory, 4 components and 1 climb equal 3 plus 2 descents.
  require(hostComponents.size() + climbs == base + descents,
          "each component of the name adds, keeps or takes away one directory");

  const std::string_view current = *kCurrentDirectory;
  if (!parts.rooted && climbs == 0) {
    // The slash test keeps a neighbour such as /home/zan/reportsX from passing as a path under the
    // directory. Equality covers names like "." that stay where they are.
    require(path == current || (path.substr(0, current.size()) == current && path[current.size()] == '/'),
            "a relative name without \"..\" resolves under the current directory");
    // The scan starts after the current directory, whose lower-case letters are meant to survive.
    for (const char c : std::string_view(path).substr(current.size())) {
      require(!(c >= 'a' && c <= 'z'), "the name's own components are upper-cased");
    }
  }
  if (parts.rooted) {
    for (const char c : path) require(!(c >= 'a' && c <= 'z'), "a rooted name's components are upper-cased");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name = zan::fuzz::asBytes(data, size);
  const DosNameResolution resolution = resolveDosName(name, kCurrentDirectory);
  require(sameResolution(resolution, resolveDosName(name, kCurrentDirectory)), "resolving twice agrees");

  const int code = resolution.errorCode;
  require(code == 0 || code == error::kBadFileNameOrNumber || code == error::kBadFileName ||
              code == error::kPathNotFound,
          "a refusal is a bad name or a missing path");
  if (code != 0) {
    require(resolution.name.hostPath.empty() && !resolution.name.printer, "a refused name has no host path");
  }
  require((code == error::kBadFileNameOrNumber) == name.empty(), "only the empty name is a bad file number");
  // An empty name has its own error code, yet partsOf would report an empty component for it, so
  // the checks below must not see it.
  if (name.empty()) return 0;

  const NameParts parts = partsOf(name);
  require((code == error::kBadFileName) == (parts.refusedCharacter || parts.refusedComponent),
          "a name is a bad file name exactly when it has a refused character or component");
  // Only a refusal is required here, since a refused character or component is reported ahead of
  // the drive.
  if (parts.drive != 'C') require(code != 0, "a drive other than C: is refused");
  if (code == 0) checkAccepted(parts, resolution);
  require(sameResolution(resolution, expectedResolution(name, parts, kCurrentDirectory)),
          "the name resolves to what its components say");

  // The drive letter changes case along with the rest, so c: and C: are also shown to be the same
  // drive.
  require(sameResolution(resolution, resolveDosName(withLetterCase(name, true), kCurrentDirectory)),
          "upper-casing the name changes nothing");
  require(sameResolution(resolution, resolveDosName(withLetterCase(name, false), kCurrentDirectory)),
          "lower-casing the name changes nothing");
  require(sameResolution(resolution, resolveDosName(withSeparator(name, '/'), kCurrentDirectory)),
          "\"/\" and \"\\\" separate alike");
  require(sameResolution(resolution, resolveDosName(withSeparator(name, '\\'), kCurrentDirectory)),
          "\"\\\" and \"/\" separate alike");
  // A name that already has a drive would get a second colon from the prefix, and that is a
  // refused character.
  if (!parts.hasDrive) {
    const std::string onDriveC = "C:" + std::string(name);
    require(sameResolution(resolution, resolveDosName(onDriveC, kCurrentDirectory)),
            "C: is the current drive");
    // A rooted name is left out: its own separator after ".\" would make an empty component and
    // turn it into a bad file name.
    if (!parts.rooted) {
      require(sameResolution(resolution, resolveDosName(".\\" + std::string(name), kCurrentDirectory)),
              "a leading \".\" component changes nothing");
    }
  }

  // Without a current directory only names from the root, and the printer, resolve.
  const DosNameResolution unknown = resolveDosName(name, std::nullopt);
  require(sameResolution(unknown, expectedResolution(name, parts, std::nullopt)),
          "without a current directory the name resolves to what its components say");
  // This holds for refused rooted names as well: they must fail with the same code whether or not
  // a current directory is known.
  if (parts.rooted || (code == 0 && resolution.name.printer)) {
    require(sameResolution(resolution, unknown), "a rooted name needs no current directory");
  } else if (code == 0) {
    require(unknown.errorCode == error::kPathNotFound, "a relative name needs a current directory");
  }
  return 0;
}
