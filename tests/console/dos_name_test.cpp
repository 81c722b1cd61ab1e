// DOS-style names: upper-casing, drives, separators, "." and "..", the refusals, and the printer.
#include "console/dos_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_time_error.h"

namespace zan::console {
namespace {

// Lower case on purpose: it shows that the current directory is carried over unchanged while the
// typed parts are upper-cased.
const std::optional<std::string> kCurrent = std::string("/work/reports");

// A name as typed and the host path it must resolve to.
struct FileCase {
  std::string name;
  std::string hostPath;
};

TEST(DosName, DiskFilesResolveOntoTheHostPath) {
  // "." adds nothing and ".." removes one part: "..\A.ZAN" drops "reports" and gives /work/A.ZAN,
  // and "Sub\..\A.ZAN" ends where it began. A leading separator replaces the current directory by
  // the root. Here "C:" is accepted in either case and then dropped. A directory may contain a dot
  // as well, and "PRN.ZAN" and "Prnt" are ordinary files, since only the bare name is the printer.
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
    // Code 0 means the name was resolved; the printer flag and the host path count only then.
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
  // Going above the root is an error here, unlike on POSIX, where "/.." is simply "/".
  EXPECT_EQ(resolveDosName("..\\B.ZAN", std::string("/")).errorCode, error::kPathNotFound);
  EXPECT_EQ(resolveDosName("B.ZAN", std::string("/")).name.hostPath, "/B.ZAN");
}

TEST(DosName, PrnInAnyCaseAndDirectoryIsThePrinter) {
  // The last part alone decides. The directories before it need not exist and may even climb above
  // the root: four ".." from a directory two levels deep would be refused for a file but not for
  // the printer.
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

// A name that must be refused and the error it must give.
struct RefusedCase {
  std::string name;
  int errorCode;
};

TEST(DosName, RefusedNamesGiveTheirErrors) {
  // A name that breaks the rules of spelling is a bad file name: more than one dot in a part,
  // nothing before the dot, an empty part, a control character, or a colon that doesn't follow a
  // single leading letter. A well-spelled name that leads nowhere is "path not found", such as
  // another drive, or three ".." from a directory only two levels deep. Without real drives this
  // also holds for "Z:Prn". The std::string built with a length of 3 keeps its zero byte; as a
  // plain literal it would end after "A" and be accepted.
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
  // Each character is tried alone in an otherwise good name, so a single one missing from the
  // refused set is reported by name.
  for (const char c : std::string_view("\"+,;<=>[]|*?"))
    cases.push_back({std::string("A") + c + ".ZAN", error::kBadFileName});
  for (const auto& c : cases) {
    const auto result = resolveDosName(c.name, kCurrent);
    EXPECT_EQ(result.errorCode, c.errorCode) << "name: \"" << c.name << "\"";
    // A refusal must leave the result blank, so that a caller can't go on with a half-resolved
    // path.
    EXPECT_TRUE(result.name.hostPath.empty()) << c.name;
    EXPECT_FALSE(result.name.printer) << c.name;
  }
}

TEST(DosName, WithoutACurrentDirectoryOnlyNamesFromTheRootResolve) {
  EXPECT_EQ(resolveDosName("A.ZAN", std::nullopt).errorCode, error::kPathNotFound);
  EXPECT_EQ(resolveDosName("C:A.ZAN", std::nullopt).errorCode, error::kPathNotFound);
  // A current directory that isn't absolute counts as none at all.
  EXPECT_EQ(resolveDosName("A.ZAN", std::string("relative")).errorCode, error::kPathNotFound);
  // A name that starts at the root never consults the current directory, so it resolves even when
  // there is none.
  const auto rooted = resolveDosName("C:\\Out\\A.ZAN", std::nullopt);
  EXPECT_EQ(rooted.errorCode, 0);
  EXPECT_EQ(rooted.name.hostPath, "/OUT/A.ZAN");
}

// A host whose drives are real: the current drive is D:, C: has a current directory of its own,
// and every other drive's is unknown.
HostDrives driveDirectories() {
  // The first value says that drives are real; the function then gives a drive's own current
  // directory, or nothing when it is unknown. The mixed case in the paths shows that they are kept
  // as they are.
  return {true, [](char drive) -> std::optional<std::string> {
            if (drive == 'C') return std::string("C:/Users/Me");
            if (drive == 'D') return std::string("D:/Work/Reports");
            return std::nullopt;
          }};
}

// `current` is the directory the program runs in, or empty when there is none; `hostPath` is empty
// when an error is expected.
struct DriveCase {
  std::optional<std::string> current;
  std::string name;
  int errorCode;
  std::string hostPath;
};

TEST(DosName, WhereDrivesAreRealEachIsARootWithItsOwnCurrentDirectory) {
  const std::optional<std::string> onD = std::string("D:/Work/Reports");
  const std::optional<std::string> onShare = std::string("//Server/Share/Dir");
  // For the drive the program is on, `current` is used and not the per-drive lookup: with
  // "d:/work", "D:A.ZAN" gives d:/work/A.ZAN, so drive letters are matched without regard to case.
  // For another drive the lookup supplies the directory, so "c:..\A.ZAN" climbs from C:/Users/Me
  // to C:/Users. On a network share, //Server/Share is the root that ".." can't pass. "E:A.ZAN"
  // fails because that drive's directory is unknown, while "Z:\A.ZAN" needs none. "\A.ZAN" without
  // a current directory has no drive to start from.
  const std::vector<DriveCase> cases = {
      {onD, "Northlan.ZAN", 0, "D:/Work/Reports/NORTHLAN.ZAN"},
      {onD, "\\Legion.ZAN", 0, "D:/LEGION.ZAN"},
      {onD, "D:A.ZAN", 0, "D:/Work/Reports/A.ZAN"},
      {onD, "d:/Old/A.ZAN", 0, "D:/OLD/A.ZAN"},
      {onD, "C:A.ZAN", 0, "C:/Users/Me/A.ZAN"},
      {onD, "c:..\\A.ZAN", 0, "C:/Users/A.ZAN"},
      {onD, "C:\\Old\\A.ZAN", 0, "C:/OLD/A.ZAN"},
      {onD, "C:\\.", 0, "C:/"},
      {onD, "Z:\\A.ZAN", 0, "Z:/A.ZAN"},
      {onD, "..\\..\\A.ZAN", 0, "D:/A.ZAN"},
      {std::string("d:/work"), "D:A.ZAN", 0, "d:/work/A.ZAN"},
      {onShare, "A.ZAN", 0, "//Server/Share/Dir/A.ZAN"},
      {onShare, "\\A.ZAN", 0, "//Server/Share/A.ZAN"},
      {onShare, "C:A.ZAN", 0, "C:/Users/Me/A.ZAN"},
      {std::nullopt, "C:\\A.ZAN", 0, "C:/A.ZAN"},
      {std::nullopt, "C:A.ZAN", 0, "C:/Users/Me/A.ZAN"},
      {onD, "..\\..\\..\\A.ZAN", error::kPathNotFound, ""},
      {onD, "C:\\..\\A.ZAN", error::kPathNotFound, ""},
      {onD, "E:A.ZAN", error::kPathNotFound, ""},
      {onShare, "..\\..\\A.ZAN", error::kPathNotFound, ""},
      {std::nullopt, "A.ZAN", error::kPathNotFound, ""},
      {std::nullopt, "\\A.ZAN", error::kPathNotFound, ""},
      {std::string("Work"), "A.ZAN", error::kPathNotFound, ""},
      {std::string("//Server"), "A.ZAN", error::kPathNotFound, ""},
      // The refusal rules are the same as without drives.
      {onD, "C:", error::kBadFileName, ""},
      {onD, "E:A+B", error::kBadFileName, ""},
      {onD, "A.B.ZAN", error::kBadFileName, ""},
      {onD, "1:A.ZAN", error::kBadFileName, ""},
  };
  for (const auto& c : cases) {
    const auto result = resolveDosName(c.name, c.current, driveDirectories());
    EXPECT_EQ(result.errorCode, c.errorCode) << c.name << " from " << c.current.value_or("nowhere");
    EXPECT_EQ(result.name.hostPath, c.hostPath) << c.name << " from " << c.current.value_or("nowhere");
  }
  // Any drive's printer is the printer, even one whose current directory is unknown.
  for (const std::string name : {"Prn", "E:Prn", "z:\\prn"}) {
    // "E:Prn" passes although "E:A.ZAN" is refused, because the printer needs no directory.
    EXPECT_TRUE(resolveDosName(name, std::nullopt, driveDirectories()).name.printer) << name;
  }
}

}  // namespace
}  // namespace zan::console
