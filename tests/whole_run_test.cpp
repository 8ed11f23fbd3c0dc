// Whole runs on the test console, every key typed ahead at the DOS prompt, checked
// against the exact bytes of the application file they leave. The keys and the files
// are the ones the whole runs in tmux use (tests/runs).
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/console.h"
#include "platform/files.h"
#include "run/run.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_console.h"

namespace {

class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestConsole();
    FileFaults = {};
    EnterScratchDirectory();
  }
  void TearDown() override { LeaveScratchDirectory(); }
};

// Enter for the splash, which takes the first waiting key; the menu's Down keys and
// Enter; every answer with its Enter; a key for the wait after "NO CARRIER".
void TypeAhead(int downs, const std::vector<std::string>& answers) {
  PressKey(0, PlainKey(13));
  for (int i = 0; i < downs; ++i) PressKey(0, ExtendedKey(80));
  PressKey(0, PlainKey(13));
  for (const auto& answer : answers) {
    PressKeys(0, answer);
    PressKey(0, PlainKey(13));
  }
  PressKey(0, PlainKey('q'));
}

// The key scripts of the five categories' runs in tmux, every key typed ahead, each
// with the file its answers must make.
const char* const CategoryScripts[] = {"typed_ahead_artist.keys", "typed_ahead_writer.keys",
                                       "typed_ahead_musician.keys", "typed_ahead_coder.keys",
                                       "typed_ahead_distro.keys"};

KeyScript CategoryScript(const char* name) {
  KeyScript script = ReadKeyScript(RunsPath(name));
  EXPECT_EQ(script.Unread, std::vector<std::string>{}) << name;
  EXPECT_NE(script.FileName, "") << name;
  return script;
}

std::string ExpectedBytes(const KeyScript& script) {
  std::string bytes = FileBytes(script.ExpectedPath);
  EXPECT_NE(bytes, "<missing>") << script.ExpectedPath;
  return bytes;
}

TEST_F(WholeRunTest, EachCategoryLeavesItsApplicationFile) {
  for (const char* name : CategoryScripts) {
    KeyScript script = CategoryScript(name);
    ResetTestConsole();
    PressScriptKeys(script);
    RunOutcome outcome = RunOnTestConsole(RunProgram);
    EXPECT_EQ(outcome.How, RunEnd::Ended) << name;
    EXPECT_EQ(outcome.ExitCode, 0) << name;
    EXPECT_EQ(outcome.ErrorLine, "") << name;
    EXPECT_EQ(FileBytes(script.FileName), ExpectedBytes(script)) << name;
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{script.FileName}) << name;
    EXPECT_EQ(RowText(1, 1, 59), "Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd.") << name;
    unlink(script.FileName.c_str());
  }
}

TEST_F(WholeRunTest, WithEveryAnswerEmptyTheFilesHaveTheirSizes) {
  for (const auto& [downs, lines, name, size] :
       {std::tuple{0, 4 + 3, "-ZEF.APP", 484u}, {1, 4 + 3, "-ZEF.APP", 484u}, {2, 4 + 3, "-ZEF.APP", 486u},
        {3, 3 + 3, "-ZEF.APP", 457u}, {4, 6, "DISTRO.APP", 490u}}) {
    ResetTestConsole();
    TypeAhead(downs, std::vector<std::string>(11 + lines, ""));
    RunOutcome outcome = RunOnTestConsole(RunProgram);
    EXPECT_EQ(outcome.ExitCode, 0) << downs;
    EXPECT_EQ(FileBytes(name).size(), size) << downs;
    unlink(name);
  }
}

TEST_F(WholeRunTest, AReadOnlyEarlierFileEndsTheRunWithFiveBeforeTheLineDrop) {
  KeyScript coder = CategoryScript("typed_ahead_coder.keys");
  ASSERT_EQ(coder.FileName, "AB-ZEF.APP");
  WriteFileBytes("AB-ZEF.APP", "earlier");
  chmod("AB-ZEF.APP", 0444);
  PressScriptKeys(coder);
  RunOutcome outcome = RunOnTestConsole(RunProgram);
  EXPECT_EQ(outcome.How, RunEnd::Ended);
  EXPECT_EQ(outcome.ExitCode, 5);
  EXPECT_EQ(outcome.ErrorLine.substr(0, 21), "Runtime error 005 at ");
  EXPECT_EQ(TestConsole.StandardOutput, outcome.ErrorLine);
  chmod("AB-ZEF.APP", 0644);
  EXPECT_EQ(FileBytes("AB-ZEF.APP"), "earlier");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"AB-ZEF.APP"});
  // The closing texts were typed; the line was never dropped.
  bool thanked = false, dropped = false;
  for (int row = 1; row <= 23; ++row) {
    thanked |= RowText(row, 1, 39) == "thanx again for applying to zef.. l8rz.";
    dropped |= RowText(row, 1, 10) == "NO CARRIER";
  }
  EXPECT_TRUE(thanked);
  EXPECT_FALSE(dropped);
}

}  // namespace
