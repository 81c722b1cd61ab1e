// The key script's refusals through the real zan-headless: status 2 and one readable line on
// standard error before anything runs, and a long script held in about its own size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/e2e/headless_run.h"

namespace zan::testing {
namespace {

using namespace std::string_view_literals;

struct RefusalCase {
  std::string_view script;
  std::string_view message;
};

void expectRefusedBeforeRunning(const HeadlessRun& run, std::string_view message, std::string_view what) {
  EXPECT_EQ(run.status, 2) << what;
  EXPECT_EQ(run.standardError, message) << what;
  EXPECT_EQ(run.standardOutput, "") << what;
  EXPECT_FALSE(std::filesystem::exists(run.directory + "/final.png")) << what << ": the program ran";
}

TEST(KeyScriptE2eTest, RefusedScriptsEndWithStatusTwoBeforeTheProgramRuns) {
  const RefusalCase cases[] = {
      {"x{F2147483648}", "zan-headless: key script line 1, column 2: unknown key name {F2147483648}\n"},
      {"x{F4294967297}", "zan-headless: key script line 1, column 2: unknown key name {F4294967297}\n"},
      {"x\n{Fo\0o}"sv, "zan-headless: key script line 2, column 1: unknown key name {Fo\\x00o}\n"},
      {"{\xFF\xC3}", "zan-headless: key script line 1, column 1: unknown key name {\\xFF\\xC3}\n"},
      {"x{snap a\0b}"sv,
       "zan-headless: key script line 1, column 2: a snapshot needs a plain name: {snap a\\x00b}\n"},
      {"ab\0"sv,
       "zan-headless: key script line 1, column 3: the character \"\\x00\" (U+0000) has no code page 437 "
       "code\n"},
  };
  for (const auto& c : cases) {
    expectRefusedBeforeRunning(runHeadless(c.script), c.message, c.message);
  }
}

TEST(KeyScriptE2eTest, AKeyScriptThatCannotBeReadGivesTheSystemsReason) {
  expectRefusedBeforeRunning(runHeadlessWithArguments("x", {"--keys", "."}),
                             "zan-headless: cannot read .: Is a directory\n", "a directory");
  expectRefusedBeforeRunning(runHeadlessWithArguments("x", {"--keys", "missing\x01.keys"}),
                             "zan-headless: cannot read missing\\x01.keys: No such file or directory\n",
                             "a missing file");
}

TEST(KeyScriptE2eTest, ALongScriptIsHeldInAboutItsOwnSize) {
  // Four million keystrokes, refused at their end so the whole script is read and checked first.
  constexpr size_t kKeystrokes = 4'000'000;
  const HeadlessRun run = runHeadlessMeasured(std::string(kKeystrokes, 'a') + "{Foo}");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.standardError, "zan-headless: key script line 1, column 4000001: unknown key name {Foo}\n");
  // A generous bound: the script's 4 MB and the program, far below a list of steps (over 150 MB).
  EXPECT_LT(run.peakResidentKib, 64 * 1024);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(KeyScriptE2eTest, AScriptTooLargeToHoldIsRefusedWithoutAnAbort) {
  // AddressSanitizer reserves far more address space than any such limit allows.
  if (kAddressSanitizer) GTEST_SKIP() << "an address space limit cannot be set under AddressSanitizer";
  // A sparse 4 GiB script against a 1 GiB address space: its bytes cannot all be held.
  const HeadlessRun run = runHeadlessWithArguments("", {"--keys", "huge.keys"},
                                                   "truncate -s 4G huge.keys || exit 99\nulimit -v 1048576");
  std::filesystem::remove(run.directory + "/huge.keys");
  expectRefusedBeforeRunning(
      run, "zan-headless: cannot read huge.keys: the key script is too large to hold in memory\n",
      "a 4 GiB script");
}

}  // namespace
}  // namespace zan::testing
