// The five categories, one row each.
#include "data/categories.h"

using namespace std::string_view_literals;

namespace {

constexpr std::array<Question, 4> ArtistQuestions = {{
    {"what type of artwork do you do? (ie, ansi, ascii, rip/vga, etc..)", 79},
    {"and how long have you been drawing?", 2},
    {"uh huh.. what program(s) do you use to draw?", 79},
    {"can you release every month? (if so, approximately how much?)", 79},
}};
constexpr std::array ArtistLabels = {"type of artwork done  : "sv, "years drawing         : "sv,
                                     "programs used         : "sv, "release every month?  : "sv};

constexpr std::array<Question, 4> WriterQuestions = {{
    {"what type of work do you do? (ie, literary, story type..)", 79},
    {"how long have you been writing?", 2},
    {"okay.. can you release every month? (if so, approximately how much?)", 79},
    {"and what is the BEST thing you've ever written?", 79},
}};
constexpr std::array WriterLabels = {"type of work done     : "sv, "years writing         : "sv,
                                     "release every month?  : "sv, "best thing written    : "sv};

constexpr std::array<Question, 4> MusicianQuestions = {{
    {"what type of musik do you do? (ie, mod, s3m, etc..)?", 79},
    {"how long have you been composing for?", 2},
    {"approximately how long are your modules?", 79},
    {"and do you create your *own* samples? (yes/no)", 3},
}};
constexpr std::array MusicianLabels = {"type of modules done  : "sv, "years composing       : "sv,
                                       "appox. length of mods : "sv, "own samples made?     : "sv};

constexpr std::array<Question, 3> CoderQuestions = {{
    {"what languages do you program in? (ie.. asm, c, tp, basiC, etc..)", 79},
    {"how long have you been programming for?", 2},
    {"what type of work do you do? (ie, loader/utility..?)", 79},
}};
constexpr std::array CoderLabels = {"known languages       : "sv, "years programming     : "sv,
                                    "type of work done     : "sv};

// Two questions, each answered on three lines; the second and third line of an answer
// carry the blank label.
constexpr std::array<Question, 2> DistroQuestions = {{
    {"what are your current bbs affiliations? (3 lines)", 75},
    {"anything else you might want to mention goes here.. (3 lines)", 75},
}};
constexpr std::string_view BlankLabel = "                      : ";
constexpr std::array DistroLabels = {"bbs affiliations      : "sv, BlankLabel, BlankLabel,
                                     "other bbs info        : "sv, BlankLabel, BlankLabel};

}  // namespace

// Every field by its name, in the order CategoryFacts declares them; a row that leaves
// FixedFileName out takes its file's name from the handle abbreviation.
const std::array<CategoryFacts, 5> CategoryTable = {{
    {.Name = "Artist",
     .MenuLabel = " ARTiST ",
     .ChatPhrase = "artist app...",
     .Questions = ArtistQuestions,
     .LinesPerAnswer = 1,
     .Answers = [] { return Applicant.ArtistAnswers.data(); },
     .SectionHeader = "  oO artist app Oo",
     .FileLabels = ArtistLabels,
     .SectionEndsWithEmptyLine = true,
     .AsksReasons = true},
    {.Name = "Writer",
     .MenuLabel = " WRiTAH ",
     .ChatPhrase = "writer app...",
     .Questions = WriterQuestions,
     .LinesPerAnswer = 1,
     .Answers = [] { return Applicant.WriterAnswers.data(); },
     .SectionHeader = "  oO writah app Oo",
     .FileLabels = WriterLabels,
     .SectionEndsWithEmptyLine = true,
     .AsksReasons = true},
    {.Name = "Musician",
     .MenuLabel = " MUSiC  ",
     .ChatPhrase = "muzik app...",
     .Questions = MusicianQuestions,
     .LinesPerAnswer = 1,
     .Answers = [] { return Applicant.MusicianAnswers.data(); },
     .SectionHeader = "  oO musician app Oo",
     .FileLabels = MusicianLabels,
     .SectionEndsWithEmptyLine = true,
     .AsksReasons = true},
    {.Name = "Coder",
     .MenuLabel = " CoDER  ",
     .ChatPhrase = "coding app...",
     .Questions = CoderQuestions,
     .LinesPerAnswer = 1,
     .Answers = [] { return Applicant.CoderAnswers.data(); },
     .SectionHeader = "  oO coder app Oo",
     .FileLabels = CoderLabels,
     .SectionEndsWithEmptyLine = true,
     .AsksReasons = true},
    {.Name = "Distro",
     .MenuLabel = " DiSTRo ",
     .ChatPhrase = "distro app...",
     .Questions = DistroQuestions,
     .LinesPerAnswer = 3,
     .Answers = [] { return Applicant.DistroAnswers.data(); },
     .SectionHeader = "  oO distro app Oo",
     .FileLabels = DistroLabels,
     .SectionEndsWithEmptyLine = false,
     .AsksReasons = false,
     .FixedFileName = "DISTRO.APP"},
}};

const CategoryFacts* FindCategory(std::string_view name) {
  for (const CategoryFacts& category : CategoryTable)
    if (category.Name == name) return &category;
  return nullptr;
}

const CategoryFacts* ChosenCategory() { return FindCategory(Applicant.Category.View()); }

bool ReasonsAsked() {
  const CategoryFacts* category = ChosenCategory();
  return !category || category->AsksReasons;
}
