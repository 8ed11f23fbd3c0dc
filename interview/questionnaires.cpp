// The questionnaires of the five categories. Each ends in the closing sequence, whose
// first steps stand in for the CloseAnswer of its last question.
#include <array>
#include <span>
#include <string_view>

#include "interview/interview.h"
#include "run/record.h"

namespace {

constexpr std::array<Question, 4> ArtistQuestions = {{
    {"what type of artwork do you do? (ie, ansi, ascii, rip/vga, etc..)", 79},
    {"and how long have you been drawing?", 2},
    {"uh huh.. what program(s) do you use to draw?", 79},
    {"can you release every month? (if so, approximately how much?)", 79},
}};

constexpr std::array<Question, 4> WriterQuestions = {{
    {"what type of work do you do? (ie, literary, story type..)", 79},
    {"how long have you been writing?", 2},
    {"okay.. can you release every month? (if so, approximately how much?)", 79},
    {"and what is the BEST thing you've ever written?", 79},
}};

constexpr std::array<Question, 4> MusicianQuestions = {{
    {"what type of musik do you do? (ie, mod, s3m, etc..)?", 79},
    {"how long have you been composing for?", 2},
    {"approximately how long are your modules?", 79},
    {"and do you create your *own* samples? (yes/no)", 3},
}};

constexpr std::array<Question, 3> CoderQuestions = {{
    {"what languages do you program in? (ie.. asm, c, tp, basiC, etc..)", 79},
    {"how long have you been programming for?", 2},
    {"what type of work do you do? (ie, loader/utility..?)", 79},
}};

constexpr int DistroLineLength = 75;

// Every answer but the last is closed; the last leaves the cursor right after it.
[[noreturn]] void AskQuestionnaire(std::span<const Question> questions, Answer* answers) {
  for (size_t i = 0; i < questions.size(); ++i) {
    AskQuestion(questions[i].Text, questions[i].MaxLength);
    answers[i] = Applicant.LastLine.View();
    if (i + 1 < questions.size()) CloseAnswer();
  }
  RunClosing();
}

// One question answered on three lines, all typed in 0x08.
void AskThreeLineQuestion(std::string_view question, Answer* answers) {
  AskQuestion(question, DistroLineLength);
  answers[0] = Applicant.LastLine.View();
  AskNextLine(DistroLineLength);
  answers[1] = Applicant.LastLine.View();
  AskNextLine(DistroLineLength);
  answers[2] = Applicant.LastLine.View();
}

}  // namespace

void AskArtistQuestions() { AskQuestionnaire(ArtistQuestions, Applicant.ArtistAnswers.data()); }
void AskWriterQuestions() { AskQuestionnaire(WriterQuestions, Applicant.WriterAnswers.data()); }
void AskMusicianQuestions() { AskQuestionnaire(MusicianQuestions, Applicant.MusicianAnswers.data()); }
void AskCoderQuestions() { AskQuestionnaire(CoderQuestions, Applicant.CoderAnswers.data()); }

void AskDistroQuestions() {
  AskThreeLineQuestion("what are your current bbs affiliations? (3 lines)", &Applicant.DistroAnswers[0]);
  CloseAnswer();
  AskThreeLineQuestion("anything else you might want to mention goes here.. (3 lines)",
                       &Applicant.DistroAnswers[3]);
  RunClosing();
}
