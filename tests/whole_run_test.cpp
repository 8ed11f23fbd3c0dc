// Whole runs on the test console, every key typed ahead at the DOS prompt, checked
// against the exact bytes of the application file they leave.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/console.h"
#include "platform/files.h"
#include "run/run.h"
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

// "jane rox", Backspace, "e" is "jane roe"; "ab" becomes AB.
const std::vector<std::string> PersonalKeys = {
    "jane rox\be", "quiet storm", "qs, stormy", "ab", "604", "f19", "555-0101", "555-0102",
    "vancouver, bc", "the outpost 555-0103", "none"};

const std::string PersonalSection =
    "  oO personal app Oo\r\n"
    "\r\n"
    "real name             : jane roe\r\n"
    "handle                : quiet storm\r\n"
    "past handles          : qs, stormy\r\n"
    "handle abbreviation   : AB\r\n"
    "area code             : 604\r\n"
    "sex/age               : f19\r\n"
    "voice phone           : 555-0101\r\n"
    "data phone            : 555-0102\r\n"
    "city/state/province   : vancouver, bc\r\n"
    "bbs name/number/other : the outpost 555-0103\r\n"
    "past/present affils   : none\r\n"
    "\r\n";

const std::vector<std::string> ReasonKeys = {"i like the group", "", "l8r"};

const std::string ReasonSection =
    "  oO applying reason/other info Oo\r\n"
    "\r\n"
    "i like the group\r\n"
    "\r\n"
    "l8r\r\n";

struct Category {
  const char* Name;
  int Downs;
  std::vector<std::string> Keys;  // the category's answers, then the reasons
  std::string FileName;
  std::string Section;
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Category>& Categories() {
  static const std::vector<Category> categories = {
      {"Artist", 0, Joined({"ansi, ascii", "123", "pablodraw", "2 packs"}, ReasonKeys), "AB-ZEF.APP",
       "  oO artist app Oo\r\n"
       "\r\n"
       "type of artwork done  : ansi, ascii\r\n"
       "years drawing         : 12\r\n"
       "programs used         : pablodraw\r\n"
       "release every month?  : 2 packs\r\n"
       "\r\n" + ReasonSection},
      {"Writer", 1, Joined({"literary", "5", "yes, 3 pieces", "a poem about modems"}, ReasonKeys),
       "AB-ZEF.APP",
       "  oO writah app Oo\r\n"
       "\r\n"
       "type of work done     : literary\r\n"
       "years writing         : 5\r\n"
       "release every month?  : yes, 3 pieces\r\n"
       "best thing written    : a poem about modems\r\n"
       "\r\n" + ReasonSection},
      {"Musician", 2, Joined({"mod, s3m", "3", "4 minutes", "yes!"}, ReasonKeys), "AB-ZEF.APP",
       "  oO musician app Oo\r\n"
       "\r\n"
       "type of modules done  : mod, s3m\r\n"
       "years composing       : 3\r\n"
       "appox. length of mods : 4 minutes\r\n"
       "own samples made?     : yes\r\n"
       "\r\n" + ReasonSection},
      {"Coder", 3, Joined({"asm, c", "10", "intros"}, ReasonKeys), "AB-ZEF.APP",
       "  oO coder app Oo\r\n"
       "\r\n"
       "known languages       : asm, c\r\n"
       "years programming     : 10\r\n"
       "type of work done     : intros\r\n"
       "\r\n" + ReasonSection},
      {"Distro", 4, {"the outpost", "", "node 2", "fast uploads", "", "bye"}, "DISTRO.APP",
       "  oO distro app Oo\r\n"
       "\r\n"
       "bbs affiliations      : the outpost\r\n"
       "                      : \r\n"
       "                      : node 2\r\n"
       "other bbs info        : fast uploads\r\n"
       "                      : \r\n"
       "                      : bye\r\n"},
  };
  return categories;
}

TEST_F(WholeRunTest, EachCategoryLeavesItsApplicationFile) {
  for (const auto& category : Categories()) {
    ResetTestConsole();
    TypeAhead(category.Downs, Joined(PersonalKeys, category.Keys));
    RunOutcome outcome = RunOnTestConsole(RunProgram);
    EXPECT_EQ(outcome.How, RunEnd::Ended) << category.Name;
    EXPECT_EQ(outcome.ExitCode, 0) << category.Name;
    EXPECT_EQ(outcome.ErrorLine, "") << category.Name;
    EXPECT_EQ(FileBytes(category.FileName), PersonalSection + category.Section) << category.Name;
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{category.FileName}) << category.Name;
    EXPECT_EQ(RowText(1, 1, 59), "Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd.") << category.Name;
    unlink(category.FileName.c_str());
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
  WriteFileBytes("AB-ZEF.APP", "earlier");
  chmod("AB-ZEF.APP", 0444);
  const Category& coder = Categories()[3];
  TypeAhead(coder.Downs, Joined(PersonalKeys, coder.Keys));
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
