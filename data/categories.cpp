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

const std::array<CategoryFacts, 5> CategoryTable = {{
    {"Artist", " ARTiST ", "artist app...", ArtistQuestions, 1,
     [] { return Applicant.ArtistAnswers.data(); }, "  oO artist app Oo", ArtistLabels, true, true, ""},
    {"Writer", " WRiTAH ", "writer app...", WriterQuestions, 1,
     [] { return Applicant.WriterAnswers.data(); }, "  oO writah app Oo", WriterLabels, true, true, ""},
    {"Musician", " MUSiC  ", "muzik app...", MusicianQuestions, 1,
     [] { return Applicant.MusicianAnswers.data(); }, "  oO musician app Oo", MusicianLabels, true, true, ""},
    {"Coder", " CoDER  ", "coding app...", CoderQuestions, 1,
     [] { return Applicant.CoderAnswers.data(); }, "  oO coder app Oo", CoderLabels, true, true, ""},
    {"Distro", " DiSTRo ", "distro app...", DistroQuestions, 3,
     [] { return Applicant.DistroAnswers.data(); }, "  oO distro app Oo", DistroLabels, false, false,
     "DISTRO.APP"},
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
