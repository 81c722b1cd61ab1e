// DOS-style names: upper-casing, drives, separators, "." and "..", the refusals, and the printer.
#include "console/dos_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_time_error.h"

namespace zan::console {
namespace {

// Two levels deep, so names with one or two steps up still resolve and a third step fails.
const std::optional<std::string> kCurrent = std::string("/work/reports");

struct FileCase {
  std::string name;
  std::string hostPath;
};

TEST(DosName, DiskFilesResolveOntoTheHostPath) {
  // A drive letter alone, as in C:Northlan.ZAN, keeps the current directory, while a separator at
  // the start, with or without C:, goes to the host's root. Either slash separates. Steps up are
  // worked out in the path itself: Sub\..\A.ZAN gives /work/reports/A.ZAN. Only the exact last
  // name PRN is special, so PRN.ZAN and Prnt are disk files.
  const std::vector<FileCase> cases = {
      {"Northlan.ZAN", "/work/reports/NORTHLAN.ZAN"},
      {"northlan.zan", "/work/reports/NORTHLAN.ZAN"},
      {"My Emp.ZAN", "/work/reports/MY EMP.ZAN"},
      {"Red Star.ZAN", "/work/reports/RED STAR.ZAN"},
      {"Iron-Fis.ZAN", "/work/reports/IRON-FIS.ZAN"},
      {"C:Northlan.ZAN", "/work/reports/NORTHLAN.ZAN"},
      {"c:northlan.zan", "/work/reports/NORTHLAN.ZAN"},
      {"C:\\Legion.ZAN", "/LEGION.ZAN"},
      {"\\Legion.ZAN", "/LEGION.ZAN"},
      {"/Legion.ZAN", "/LEGION.ZAN"},
      {"C:/Old/Legion.ZAN", "/OLD/LEGION.ZAN"},
      {"Sub\\A.ZAN", "/work/reports/SUB/A.ZAN"},
      {"Sub/A.ZAN", "/work/reports/SUB/A.ZAN"},
      {"Sub.Dir\\A.ZAN", "/work/reports/SUB.DIR/A.ZAN"},
      {".\\A.ZAN", "/work/reports/A.ZAN"},
      {"..\\A.ZAN", "/work/A.ZAN"},
      {"Sub\\..\\A.ZAN", "/work/reports/A.ZAN"},
      {"..\\..\\A.ZAN", "/A.ZAN"},
      {"C:\\.", "/"},
      {".", "/work/reports"},
      {"..", "/work"},
      {"A.", "/work/reports/A."},
      {"PRN.ZAN", "/work/reports/PRN.ZAN"},
      {"Prnt", "/work/reports/PRNT"},
      // Only a-z change case; code page 437 letters are carried over as UTF-8.
      {"\x84x.ZAN", "/work/reports/\xC3\xA4X.ZAN"},
      {"\x8E.ZAN", "/work/reports/\xC3\x84.ZAN"},
      {"~!@#$%^&()_-{}'`.ZAN", "/work/reports/~!@#$%^&()_-{}'`.ZAN"},
  };
  for (const auto& c : cases) {
    const DosNameResolution result = resolveDosName(c.name, kCurrent);
    // Error code 0 means that the name was resolved; the rest of the result is checked on top of
    // it.
    EXPECT_EQ(result.errorCode, 0) << c.name;
    EXPECT_FALSE(result.name.printer) << c.name;
    EXPECT_EQ(result.name.hostPath, c.hostPath) << c.name;
  }
}

TEST(DosName, TheCurrentDirectoryIsTakenAsItStands) {
  // Its case, blanks and backslashes belong to the host's names, not to the name typed.
  const auto result = resolveDosName("a\\b.zan", std::string("/tmp/My dir\\x+y/.hidden"));
  EXPECT_EQ(result.errorCode, 0);
  EXPECT_EQ(result.name.hostPath, "/tmp/My dir\\x+y/.hidden/A/B.ZAN");
  // The root has no parent, so a step up from it is an error and does not stay at the root.
  EXPECT_EQ(resolveDosName("..\\B.ZAN", std::string("/")).errorCode, error::kPathNotFound);
  // With the root as current directory the result must have one slash, not two.
  EXPECT_EQ(resolveDosName("B.ZAN", std::string("/")).name.hostPath, "/B.ZAN");
}

TEST(DosName, PrnInAnyCaseAndDirectoryIsThePrinter) {
  // The directory part is not followed for the printer: four steps up from /work/reports would
  // fail for a disk file but pass here. The host path stays empty, so a caller has to look at the
  // printer flag before using it.
  for (const std::string name : {"Prn", "PRN", "prn", "pRN", "C:Prn", "c:\\prn", "Sub\\Prn",
                                 "..\\..\\..\\..\\Prn", "/x/y/PRN", ".\\prn"}) {
    const auto result = resolveDosName(name, kCurrent);
    EXPECT_EQ(result.errorCode, 0) << name;
    EXPECT_TRUE(result.name.printer) << name;
    EXPECT_TRUE(result.name.hostPath.empty()) << name;
  }
  // The printer needs no current directory.
  EXPECT_TRUE(resolveDosName("Prn", std::nullopt).name.printer);
}

struct RefusedCase {
  std::string name;
  int errorCode;
};

TEST(DosName, RefusedNamesGiveTheirErrors) {
  // A part of the path may hold one dot, and not at its start, apart from . and .. themselves. An
  // empty name has an error of its own. Characters come first, then the drive: D:A+B is a bad
  // name, while D:A.ZAN is a missing path. The drive also comes before the printer, so Z:Prn is
  // refused. The name with a zero byte is given its length, because a plain literal would end at
  // that byte.
  std::vector<RefusedCase> cases = {
      {"", error::kBadFileNameOrNumber},
      {".ZAN", error::kBadFileName},
      {"A.B.ZAN", error::kBadFileName},
      {"A..ZAN", error::kBadFileName},
      {"Sub\\.ZAN", error::kBadFileName},
      {".Sub\\A.ZAN", error::kBadFileName},
      {"...", error::kBadFileName},
      {"A.B.C\\D.ZAN", error::kBadFileName},
      {"AB:C.ZAN", error::kBadFileName},
      {"1:A.ZAN", error::kBadFileName},
      {"C:A:B", error::kBadFileName},
      {"C:", error::kBadFileName},
      {"C:\\", error::kBadFileName},
      {"\\", error::kBadFileName},
      {"Sub\\", error::kBadFileName},
      {"Sub\\\\A.ZAN", error::kBadFileName},
      {"Sub//A.ZAN", error::kBadFileName},
      {std::string("A\0B", 3), error::kBadFileName},
      {"A\x1A.ZAN", error::kBadFileName},
      {"A\x1F.ZAN", error::kBadFileName},
      {"A\t.ZAN", error::kBadFileName},
      {"D:A.ZAN", error::kPathNotFound},
      {"d:\\A.ZAN", error::kPathNotFound},
      {"Z:Prn", error::kPathNotFound},
      {"..\\..\\..\\A.ZAN", error::kPathNotFound},
      {"C:\\..\\A.ZAN", error::kPathNotFound},
      {"C:\\..", error::kPathNotFound},
      // The name is checked before the drive is looked for.
      {"D:A+B", error::kBadFileName},
      {"Prn+", error::kBadFileName},
      {"+\\Prn", error::kBadFileName},
  };
  // Adds one name for each character that is refused inside a name, such as A+.ZAN and A?.ZAN.
  for (const char c : std::string_view("\"+,;<=>[]|*?"))
    cases.push_back({std::string("A") + c + ".ZAN", error::kBadFileName});
  for (const auto& c : cases) {
    const auto result = resolveDosName(c.name, kCurrent);
    EXPECT_EQ(result.errorCode, c.errorCode) << "name: \"" << c.name << "\"";
    // A refusal leaves no half-built path and no printer flag in the result.
    EXPECT_TRUE(result.name.hostPath.empty()) << c.name;
    EXPECT_FALSE(result.name.printer) << c.name;
  }
}

// A name that starts at the root does not need the current directory, so it resolves without one.
// A current directory that is not an absolute path is treated like a missing one and gives the
// same error.
TEST(DosName, WithoutACurrentDirectoryOnlyNamesFromTheRootResolve) {
  EXPECT_EQ(resolveDosName("A.ZAN", std::nullopt).errorCode, error::kPathNotFound);
  EXPECT_EQ(resolveDosName("C:A.ZAN", std::nullopt).errorCode, error::kPathNotFound);
  EXPECT_EQ(resolveDosName("A.ZAN", std::string("relative")).errorCode, error::kPathNotFound);
  const auto rooted = resolveDosName("C:\\Out\\A.ZAN", std::nullopt);
  EXPECT_EQ(rooted.errorCode, 0);
  EXPECT_EQ(rooted.name.hostPath, "/OUT/A.ZAN");
}

}  // namespace
}  // namespace zan::console
