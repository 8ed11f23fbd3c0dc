// The application file writer. Every line is a label of 24 characters and its answer,
// or a bare line, and ends in CR LF; the file layer (platform/files.h) keeps an
// earlier file intact until the whole new one is on disk.
#include "appfile/appfile.h"

#include <array>
#include <span>
#include <string_view>

#include "data/categories.h"
#include "platform/files.h"
#include "state/board.h"
#include "state/failure.h"
#include "state/record.h"

using namespace std::string_view_literals;

// A label's position picks its answer: WriteLabelledLines pairs entry i with
// Applicant.PersonalAnswers[i], so reordering or inserting a label here must be matched there.
constexpr std::array PersonalLabels = {
    "real name             : "sv, "handle                : "sv, "past handles          : "sv,
    "handle abbreviation   : "sv, "area code             : "sv, "sex/age               : "sv,
    "voice phone           : "sv, "data phone            : "sv, "city/state/province   : "sv,
    "bbs name/number/other : "sv, "past/present affils   : "sv,
};

// Worked out anew each time a section opens the file, so the chosen category and the handle must
// not change between WritePersonalSection and the last append, or a later section would go to
// another name. With no category chosen, the handle form is used.
std::string ApplicationFileName() {
  const CategoryFacts* category = ChosenCategory();
  if (category && !category->FixedFileName.empty()) return std::string(category->FixedFileName);
  return std::string(Applicant.HandleTag.View()) + "-ZEF.APP";
}


// Joins label, text and line end first, so each line reaches the file layer in one call; the 2
// reserved bytes are CR LF. Two empty arguments give a bare line.
static void WriteFileLine(std::string_view label, std::string_view text = {}) {
  std::string line;
  line.reserve(label.size() + text.size() + 2);
  line.append(label).append(text).append("\r\n");
  IoResult = WriteApplicationBytes(line);
  CheckIo();
}

// The labels alone set the count: answers is a bare pointer, so it must lead to at least
// labels.size() entries.
static void WriteLabelledLines(std::span<const std::string_view> labels, const Answer* answers) {
  for (size_t i = 0; i < labels.size(); ++i) WriteFileLine(labels[i], answers[i].View());
}

// Has to run before the other sections, since it creates the file that they append to.
void WritePersonalSection() {
  IoResult = CreateApplicationFile(ApplicationFileName());
  CheckIo();
  WriteFileLine("  oO personal app Oo");
  WriteFileLine("");
  WriteLabelledLines(PersonalLabels, Applicant.PersonalAnswers.data());
  WriteFileLine("");
  IoResult = CloseApplicationFile();
  CheckIo();
}

static void WriteSection(std::string_view header, std::span<const std::string_view> labels,
                         const Answer* answers, bool endsWithEmptyLine) {
  WriteFileLine(header);
  WriteFileLine("");
  WriteLabelledLines(labels, answers);
  if (endsWithEmptyLine) WriteFileLine("");
}

// Without a chosen category this adds no line, though WriteCategorySection still opens and closes
// the file.
static void WriteSectionOfCategory() {
  if (const CategoryFacts* category = ChosenCategory())
    WriteSection(category->SectionHeader, category->FileLabels, category->Answers(),
                 category->SectionEndsWithEmptyLine);
}

void WriteCategorySection() {
  IoResult = AppendApplicationFile(ApplicationFileName());
  CheckIo();
  WriteSectionOfCategory();
  IoResult = CloseApplicationFile();
  CheckIo();
}

void WriteReasonSection() {
  IoResult = AppendApplicationFile(ApplicationFileName());
  CheckIo();
  WriteFileLine("  oO applying reason/other info Oo");
  WriteFileLine("");
  // Reason lines carry no label, and an empty one still takes up a line.
  for (const Answer& line : Applicant.ReasonLines) WriteFileLine(line.View());
  IoResult = CloseApplicationFile();
  CheckIo();
}

void WriteApplicationFile() {
  WritePersonalSection();
  WriteCategorySection();
  if (ReasonsAsked()) WriteReasonSection();
  // Only now does the new file take the place of an earlier one.
  IoResult = CommitApplicationFile();
  CheckIo();
  NoteApplicationSaved();
}
