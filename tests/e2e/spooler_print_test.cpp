// Printing with ZAN_PRINTER unset, from zan-headless's menu: the report goes to lp as UTF-8 with a
// title, lp picks the queue from the environment; and, as root, through a print daemon of the
// test's own with a PDF printer, read back from the PDF it makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fault_support.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

extern char** environ;

namespace zan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using faults::Clock;
using faults::Launch;
using faults::Program;
using faults::reportsRunTimeError;

// An empire name with accented letters and frame and block characters: as typed (UTF-8) and as
// the report holds it (code page 437).
constexpr const char* kName = "Zürich ╔═╗ ░▒▓█";
const std::string kNameCp437 = "Z\x81rich \xC9\xCD\xBB \xB0\xB1\xB2\xDB";
constexpr int kTitleBlanks = 32;
const std::string kScript =
    std::string("x") + kName + std::string(kNorthlandAnswers.substr(9)) + "P{Enter}Q{Enter}";

// The name of an environment entry NAME=value.
std::string nameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// The environment of the test, less the variables that choose a printer or a print server and
// those `extra` sets, with `extra` added.
std::vector<std::string> printEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = nameOf(*entry);
    const bool setAnew =
        std::any_of(extra.begin(), extra.end(), [&](const auto& e) { return nameOf(e) == name; });
    if (setAnew || name == "ZAN_PRINTER" || name == "PRINTER" || name == "LPDEST" || name == "CUPS_SERVER")
      continue;
    entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

class SpoolerPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(program, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = program;
    dir_ = scratch_.path();
    ASSERT_FALSE(dir_.empty());
    // The print daemon's filters run as another user, who must reach the directories inside.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    work_ = dir_ / "work";
    fs::create_directory(work_);
  }

  // Runs zan-headless on the script that prints the report, in `work_`, with `environment`; its
  // exit status, -1 when it hung.
  int printFromMenu(const std::vector<std::string>& environment) {
    writeFile(dir_ / "keys.txt", kScript);
    Launch launch;
    launch.argv = {headless_, "--keys", (dir_ / "keys.txt").string(), "--out", work_.string()};
    launch.environment = environment;
    launch.workingDirectory = work_.string();
    launch.outputPath = (dir_ / "stdout.txt").string();
    launch.errorPath = (dir_ / "stderr.txt").string();
    Program headless(launch);
    return headless.waitFor().value_or(-1);
  }

  std::string headless_;
  ScratchDirectory scratch_{"zan-spooler"};
  fs::path dir_;
  fs::path work_;
};

// The report lp must get: UTF-8, the lines ended by CR LF as always.
std::string utf8Report() {
  return northlandReport(kName, kTitleBlanks);
}

TEST_F(SpoolerPrintTest, TheDefaultPrinterIsLpGivenUtf8AndATitleWhileASetDestinationGetsTheBytes) {
  // A stand-in for lp, first on PATH, that keeps its arguments, the queue variables and its input.
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  writeFile(bin / "lp",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > args\n"
            "printf '%s|%s' \"$LPDEST\" \"$PRINTER\" > queue\ncat > input\necho request id is x-1\n");
  fs::permissions(bin / "lp", fs::perms::owner_all);
  // And for lpstat, asked whether the spooler runs at all where a queue is named.
  writeFile(bin / "lpstat", "#!/bin/sh\nprintf '%s' \"$*\" > asked\necho scheduler is running\n");
  fs::permissions(bin / "lpstat", fs::perms::owner_all);
  const std::string path =
      "PATH=" + bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/bin");

  ASSERT_EQ(printFromMenu(printEnvironment({path, "LPDEST=front desk", "PRINTER=back office"})), 0)
      << readFile(dir_ / "stdout.txt");
  EXPECT_EQ(readFile(work_ / "asked"), "-r");
  EXPECT_EQ(readFile(work_ / "input"), utf8Report());
  EXPECT_EQ(readFile(work_ / "args"), std::string("-t\0ZAN report: ", 15) + kName + '\0');
  EXPECT_EQ(readFile(work_ / "queue"), "front desk|back office");
  // What lp says goes to standard error, off the calculator's output.
  EXPECT_EQ(readFile(dir_ / "stdout.txt"), "");
  EXPECT_EQ(readFile(dir_ / "stderr.txt"), "request id is x-1\n");

  // A spooler that is not running has no printer, however the queue is named.
  writeFile(bin / "lpstat", "#!/bin/sh\necho scheduler is not running\n");
  fs::remove(work_ / "input");
  EXPECT_EQ(printFromMenu(printEnvironment({path, "LPDEST=front desk"})), 1);
  EXPECT_TRUE(reportsRunTimeError(readFile(dir_ / "stdout.txt"), "Device unavailable"));
  EXPECT_FALSE(fs::exists(work_ / "input")) << "lp was given the print";

  // The same lp named by the user is a command like any other: the report's own bytes.
  fs::remove(work_ / "input");
  ASSERT_EQ(printFromMenu(printEnvironment({path, "ZAN_PRINTER=|lp"})), 0);
  EXPECT_EQ(readFile(work_ / "input"), northlandReport(kNameCp437, kTitleBlanks));
  EXPECT_EQ(readFile(work_ / "args"), "");
}

// ---- through a print daemon ----------------------------------------------------------------------

constexpr const char* kDaemon = "/usr/sbin/cupsd";
constexpr const char* kAdmin = "/usr/sbin/lpadmin";
constexpr const char* kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPdfModel = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* kLp = "/usr/bin/lp";
constexpr const char* kLpstat = "/usr/bin/lpstat";
constexpr const char* kPdfToText = "/usr/bin/pdftotext";
constexpr const char* kPdfToImage = "/usr/bin/pdftoppm";
// How long the daemon may take to answer, and a job to come out as a PDF; reaching it means a hang.
constexpr auto kDaemonPatience = 30s;

// Runs `argv` with `environment` to its end; its exit status, -1 when it hung.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const fs::path& output = {}) {
  Launch launch;
  launch.argv = argv;
  launch.environment = environment;
  launch.outputPath = output.string();
  launch.errorPath = output.empty() ? std::string() : output.string() + ".err";
  Program program(launch);
  return program.waitFor().value_or(-1);
}

// A print daemon of the test's own: its configuration, spool and logs under `root`, listening only
// on a socket there. It ends with its owner, and with the test process if that dies first.
class PrintDaemon {
 public:
  explicit PrintDaemon(const fs::path& root) : root_(root), socket_(root / "cups.sock") {
    fs::create_directory(root);
    for (const char* name : {"conf", "spool", "cache", "state", "log"}) fs::create_directory(root / name);
    writeFile(root / "conf" / "cupsd.conf",
              "LogLevel warn\nListen " + socket_.string() +
                  "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "PreserveJobFiles Yes\nPreserveJobHistory Yes\nDirtyCleanInterval 0\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                  "  </Limit>\n</Policy>\n");
    writeFile(root / "conf" / "cups-files.conf",
              "ServerRoot " + (root / "conf").string() + "\nRequestRoot " + spool().string() + "\nCacheDir " +
                  (root / "cache").string() + "\nStateDir " + (root / "state").string() + "\nErrorLog " +
                  (root / "log" / "error_log").string() + "\nAccessLog " +
                  (root / "log" / "access_log").string() + "\nPageLog " +
                  (root / "log" / "page_log").string() + "\nPrintcap " +
                  (root / "state" / "printcap").string() + "\n");
    const std::string conf = (root / "conf" / "cupsd.conf").string();
    const std::string files = (root / "conf" / "cups-files.conf").string();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(126);
      ::execl(kDaemon, kDaemon, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PrintDaemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 10s;
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  PrintDaemon(const PrintDaemon&) = delete;
  PrintDaemon& operator=(const PrintDaemon&) = delete;

  /// Waits until the daemon takes connections; false when it ended or never did.
  bool awaitReady() const {
    const auto deadline = Clock::now() + kDaemonPatience;
    while (Clock::now() < deadline) {
      if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0) return false;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      socket_.string().copy(address.sun_path, sizeof address.sun_path - 1);
      const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (connected) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  /// The environment entry that sends the spooler's commands to this daemon.
  [[nodiscard]] std::string server() const { return "CUPS_SERVER=" + socket_.string(); }
  [[nodiscard]] fs::path spool() const { return root_ / "spool"; }
  [[nodiscard]] std::string log() const { return readFile(root_ / "log" / "error_log"); }

 private:
  fs::path root_;
  fs::path socket_;
  pid_t pid_ = -1;
};

// The documents of the jobs the daemon with the spool `spool` has taken.
std::vector<fs::path> documentsIn(const fs::path& spool) {
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(spool)) {
    if (entry.path().filename().string().starts_with("d")) documents.push_back(entry.path());
  }
  return documents;
}

// A print daemon of the test's own, with no queue until a test adds one.
class OwnDaemonTest : public SpoolerPrintTest {
 protected:
  void SetUp() override {
    SpoolerPrintTest::SetUp();
    if (HasFatalFailure()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "the print daemon needs root";
    for (const char* needed : {kDaemon, kLp, kLpstat}) {
      if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing: install cups";
    }
    daemon_ = std::make_unique<PrintDaemon>(dir_ / "cups");
    ASSERT_TRUE(daemon_->awaitReady()) << daemon_->log();
  }

  // Prints from the menu with `extra` in the environment; what the calculator said on standard
  // output, or why it did not end as a run-time error does.
  std::string printFailing(const std::vector<std::string>& extra) {
    const int status = printFromMenu(printEnvironment(extra));
    if (status != 1) return "exit status " + std::to_string(status);
    return readFile(dir_ / "stdout.txt");
  }

  std::unique_ptr<PrintDaemon> daemon_;
};

TEST_F(OwnDaemonTest, WithoutAQueueOrASpoolerThePrinterIsUnavailableBeforeLpGetsAnything) {
  const std::string server = daemon_->server();
  // No default queue, and nothing names one: PRINTER=lp is no name to the spooler either.
  EXPECT_TRUE(reportsRunTimeError(printFailing({server}), "Device unavailable"));
  EXPECT_TRUE(reportsRunTimeError(printFailing({server, "PRINTER=lp"}), "Device unavailable"));
  // The daemon gone, answering nobody: the same, and at once rather than after the printer's patience.
  const fs::path spool = daemon_->spool();
  daemon_.reset();
  const auto started = Clock::now();
  EXPECT_TRUE(reportsRunTimeError(printFailing({server}), "Device unavailable"));
  // Also where a queue is named: lp is not asked to refuse what nobody would take.
  EXPECT_TRUE(reportsRunTimeError(printFailing({server, "LPDEST=nowhere"}), "Device unavailable"));
  EXPECT_LT(Clock::now() - started, 20s);
  EXPECT_EQ(readFile(dir_ / "stderr.txt").find("request id"), std::string::npos);
  EXPECT_EQ(documentsIn(spool), std::vector<fs::path>{});
}

TEST_F(OwnDaemonTest, AQueueTheEnvironmentNamesIsLpsToRefuseWhenThePrintCloses) {
  // lp is given the report and refuses the queue it does not find: a fault at the close, as for
  // any command that fails then.
  for (const char* named : {"LPDEST=nowhere", "PRINTER=nowhere"}) {
    SCOPED_TRACE(named);
    EXPECT_TRUE(reportsRunTimeError(printFailing({daemon_->server(), named}), "Device fault"));
    EXPECT_NE(readFile(dir_ / "stderr.txt").find("lp: "), std::string::npos) << readFile(dir_ / "stderr.txt");
  }
  EXPECT_EQ(documentsIn(daemon_->spool()), std::vector<fs::path>{});
}

// The text of a PDF literal string that starts at `at` (just after its opening parenthesis).
std::string pdfLiteral(const std::string& pdf, size_t at) {
  std::string text;
  int depth = 1;
  for (size_t i = at; i < pdf.size(); ++i) {
    const char c = pdf[i];
    if (c == '\\' && i + 1 < pdf.size()) {
      const char next = pdf[++i];
      if (next >= '0' && next <= '7') {
        int value = 0;
        for (int digits = 0; digits < 3 && i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '7'; ++digits, ++i)
          value = value * 8 + (pdf[i] - '0');
        --i;
        text += static_cast<char>(value);
      } else {
        text += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
      }
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) break;
    text += c;
  }
  return text;
}

// The code points of a UTF-8 text.
std::u32string codePoints(const std::string& text) {
  std::u32string points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    points += point;
    i += static_cast<size_t>(length);
  }
  return points;
}

// The words of each line of `text` that has any: what is between the blanks.
std::vector<std::vector<std::u32string>> wordsOfLines(const std::string& text) {
  std::vector<std::vector<std::u32string>> lines(1);
  std::u32string word;
  for (const char32_t c : codePoints(text) + U'\n') {
    if (c != U' ' && c != U'\n' && c != U'\r' && c != U'\f') {
      word += c;
      continue;
    }
    if (!word.empty()) lines.back().push_back(word);
    word.clear();
    if (c == U'\n' && !lines.back().empty()) lines.emplace_back();
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// Whether the page text `found` holds the lines `expected` word for word, each character drawn
// with a glyph of its own: one character in `found` for each distinct one in `expected`, both
// ways. The text filter's font carries no map back to the characters, so this is how far the text
// of the page can be read back; a character lost, doubled or drawn with another's glyph breaks it.
::testing::AssertionResult holdsTheLinesGlyphForCharacter(const std::string& found,
                                                          const std::string& expected) {
  const auto foundLines = wordsOfLines(found);
  const auto expectedLines = wordsOfLines(expected);
  if (foundLines.size() != expectedLines.size()) {
    return ::testing::AssertionFailure()
           << foundLines.size() << " lines with text on the page, not " << expectedLines.size() << ":\n"
           << found;
  }
  std::map<char32_t, char32_t> glyphOf;
  std::map<char32_t, char32_t> characterOf;
  for (size_t row = 0; row < expectedLines.size(); ++row) {
    const std::u32string want =
        std::accumulate(expectedLines[row].begin(), expectedLines[row].end(), std::u32string(),
                        [](auto all, const auto& w) { return all + w + U' '; });
    const std::u32string got =
        std::accumulate(foundLines[row].begin(), foundLines[row].end(), std::u32string(),
                        [](auto all, const auto& w) { return all + w + U' '; });
    bool same = want.size() == got.size();
    for (size_t column = 0; same && column < want.size(); ++column) {
      const char32_t character = want[column];
      const char32_t glyph = got[column];
      same = (character == U' ') == (glyph == U' ') &&
             glyphOf.try_emplace(character, glyph).first->second == glyph &&
             characterOf.try_emplace(glyph, character).first->second == character;
    }
    if (!same) {
      return ::testing::AssertionFailure() << "line " << row + 1 << " with text does not match the report:\n"
                                           << found;
    }
  }
  return ::testing::AssertionSuccess();
}

// The title in the Info dictionary of a PDF; nothing when it has none.
std::optional<std::string> pdfTitle(const std::string& pdf) {
  const size_t key = pdf.find("/Title");
  const size_t open = key == std::string::npos ? key : pdf.find('(', key);
  if (open == std::string::npos) return std::nullopt;
  std::string title = pdfLiteral(pdf, open + 1);
  // The PDF printer keeps the parentheses of the PostScript title around it.
  if (title.size() >= 2 && title.front() == '(' && title.back() == ')')
    title = title.substr(1, title.size() - 2);
  return title;
}

class PrintDaemonTest : public OwnDaemonTest {
 protected:
  void SetUp() override {
    OwnDaemonTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    if (!othersCanReach(dir_)) {
      GTEST_SKIP() << "the PDF printer, run as another user, cannot pass through the directories above "
                   << dir_;
    }
    for (const char* needed : {kAdmin, kPdfBackend, kPdfModel, kPdfToText, kPdfToImage}) {
      if (!fs::exists(needed)) {
        GTEST_SKIP() << needed << " is missing: install cups, printer-driver-cups-pdf and poppler-utils";
      }
    }
    queue_ = "zan-test-" + std::to_string(::getpid());
    pdfs_ = dir_ / "pdf";
    fs::create_directory(pdfs_);
    // The PDF printer reads its settings from a fixed directory, by the name of its queue: a file
    // of this test's own there, gone at the end, sends the PDFs into the test's directory.
    pdfSettings_ = fs::path("/etc/cups") / ("cups-pdf-" + queue_ + ".conf");
    writeFile(pdfSettings_, "Out " + pdfs_.string() + "\nAnonDirName " + pdfs_.string() + "\nSpool " +
                                (dir_ / "pdf-spool").string() + "\nLog " + (dir_ / "pdf-log").string() +
                                "\n");
    ASSERT_TRUE(fs::exists(pdfSettings_));
    environment_ = printEnvironment({daemon_->server()});
    ASSERT_EQ(run({kAdmin, "-p", queue_, "-E", "-v", "cups-pdf:/" + queue_, "-P", kPdfModel}, environment_,
                  dir_ / "lpadmin.txt"),
              0)
        << readFile(dir_ / "lpadmin.txt.err") << daemon_->log();
  }
  void TearDown() override {
    daemon_.reset();
    std::error_code ignored;
    if (!pdfSettings_.empty()) fs::remove(pdfSettings_, ignored);
  }

  // The number of the job a spooler's "request id is ..." in `said` names; 0 when none.
  int jobNumber(const std::string& said) const {
    std::smatch job;
    if (!std::regex_search(said, job, std::regex("request id is " + queue_ + "-([0-9]+)"))) return 0;
    return std::stoi(job[1]);
  }

  // Prints the file `path` with lp, titled `title`; the job's number, 0 when lp failed.
  int printWithLp(const fs::path& path, const std::string& title) {
    const fs::path said = dir_ / "lp.txt";
    if (run({kLp, "-d", queue_, "-t", title, path.string()}, environment_, said) != 0) return 0;
    return jobNumber(readFile(said));
  }

  // The PDF of job `number` once it is whole; empty when none came in time.
  fs::path awaitPdf(int number) const {
    const std::string ending = "-job_" + std::to_string(number) + ".pdf";
    const auto deadline = Clock::now() + kDaemonPatience;
    while (Clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(pdfs_)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > ending.size() && name.ends_with(ending) &&
            readFile(entry.path()).find("%%EOF") != std::string::npos) {
          return entry.path();
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }

  // The page of a one-page PDF as an image (grey levels); empty when it cannot be drawn.
  std::string pageImage(const fs::path& pdf) const {
    const fs::path stem = pdf.parent_path() / (pdf.stem().string() + "-page");
    if (run({kPdfToImage, "-r", "60", "-gray", "-singlefile", pdf.string(), stem.string()}, environment_) !=
        0)
      return {};
    return readFile(stem.string() + ".pgm");
  }

  // The job's file `kind` ("d" the document, "c" its attributes) in the daemon's spool.
  std::string spooled(const std::string& kind, int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d%s", kind.c_str(), number, kind == "d" ? "-001" : "");
    return readFile(daemon_->spool() / name);
  }

  std::string queue_;
  fs::path pdfs_;
  fs::path pdfSettings_;
  std::vector<std::string> environment_;
};

TEST_F(PrintDaemonTest, AReportPrintedByDefaultComesOutAsAPdfWithTheNameAndTitle) {
  ASSERT_EQ(printFromMenu(printEnvironment({daemon_->server(), "PRINTER=" + queue_})), 0)
      << readFile(dir_ / "stdout.txt") << readFile(dir_ / "stderr.txt");
  const int job = jobNumber(readFile(dir_ / "stderr.txt"));
  ASSERT_NE(job, 0) << readFile(dir_ / "stderr.txt");
  const fs::path pdf = awaitPdf(job);
  ASSERT_FALSE(pdf.empty()) << "no PDF came\n" << daemon_->log();

  // The job as the daemon holds it: the 26 lines in UTF-8, under the title.
  EXPECT_EQ(spooled("d", job), utf8Report());
  const std::string title = std::string("ZAN report: ") + kName;
  const std::string jobName = std::string("job-name") + static_cast<char>(title.size() >> 8) +
                              static_cast<char>(title.size() & 0xFF) + title;
  EXPECT_NE(spooled("c", job).find(jobName), std::string::npos)
      << "the job is not titled \"" << title << "\"";
  EXPECT_EQ(pdfTitle(readFile(pdf)), title);

  // The text of the page: every line with text, word for word.
  ASSERT_EQ(run({kPdfToText, "-layout", pdf.string(), (dir_ / "page.txt").string()}, environment_), 0);
  const std::string figures = utf8Report().substr(utf8Report().find('\n') + 1);
  const std::string page = readFile(dir_ / "page.txt");
  EXPECT_TRUE(holdsTheLinesGlyphForCharacter(page.substr(page.find('\n') + 1), figures));

  // The page itself, the name's letters and frame and blocks included, is the page the report in
  // UTF-8 makes, and not the one its code page 437 bytes would make.
  writeFile(dir_ / "utf8.txt", utf8Report());
  writeFile(dir_ / "cp437.txt", northlandReport(kNameCp437, kTitleBlanks));
  const fs::path utf8Pdf = awaitPdf(printWithLp(dir_ / "utf8.txt", title));
  const fs::path cp437Pdf = awaitPdf(printWithLp(dir_ / "cp437.txt", title));
  ASSERT_FALSE(utf8Pdf.empty() || cp437Pdf.empty()) << daemon_->log();
  const std::string printed = pageImage(pdf);
  ASSERT_FALSE(printed.empty());
  EXPECT_TRUE(printed == pageImage(utf8Pdf)) << "the page differs from the UTF-8 report's";
  EXPECT_FALSE(printed == pageImage(cp437Pdf)) << "the page is the code page 437 bytes' page";
}

TEST_F(PrintDaemonTest, TheDaemonsDefaultQueueServesWhenNothingNamesOneInAnyLanguage) {
  ASSERT_EQ(run({kAdmin, "-d", queue_}, environment_, dir_ / "default.txt"), 0)
      << readFile(dir_ / "default.txt.err") << daemon_->log();
  // The spooler's own messages are translated: the question must not depend on their language.
  for (const char* language : {"LC_ALL=C", "LC_ALL=de_DE.UTF-8", "LANGUAGE=fr"}) {
    SCOPED_TRACE(language);
    const std::vector<fs::path> before = documentsIn(daemon_->spool());
    ASSERT_EQ(printFromMenu(printEnvironment({daemon_->server(), language, "LANG=de_DE.UTF-8"})), 0)
        << readFile(dir_ / "stdout.txt") << readFile(dir_ / "stderr.txt");
    std::vector<fs::path> added;
    for (const fs::path& document : documentsIn(daemon_->spool())) {
      if (std::find(before.begin(), before.end(), document) == before.end()) added.push_back(document);
    }
    ASSERT_EQ(added.size(), 1u) << readFile(dir_ / "stderr.txt");
    EXPECT_EQ(readFile(added.front()), utf8Report());
  }
}

}  // namespace
}  // namespace zan::testing
