// The application file writer. Every line is a label of 24 characters and its answer,
// or a bare line, and ends in CR LF; the file layer (platform/files.h) keeps an
// earlier file intact until the whole new one is on disk.
#include "appfile/appfile.h"

#include <array>
#include <span>
#include <string_view>

#include "platform/files.h"
#include "run/failure.h"
#include "run/record.h"

using namespace std::string_view_literals;

constexpr std::array PersonalLabels = {
    "real name             : "sv, "handle                : "sv, "past handles          : "sv,
    "handle abbreviation   : "sv, "area code             : "sv, "sex/age               : "sv,
    "voice phone           : "sv, "data phone            : "sv, "city/state/province   : "sv,
    "bbs name/number/other : "sv, "past/present affils   : "sv,
};
constexpr std::array ArtistLabels = {"type of artwork done  : "sv, "years drawing         : "sv,
                                     "programs used         : "sv, "release every month?  : "sv};
constexpr std::array WriterLabels = {"type of work done     : "sv, "years writing         : "sv,
                                     "release every month?  : "sv, "best thing written    : "sv};
constexpr std::array MusicianLabels = {"type of modules done  : "sv, "years composing       : "sv,
                                       "appox. length of mods : "sv, "own samples made?     : "sv};
constexpr std::array CoderLabels = {"known languages       : "sv, "years programming     : "sv,
                                    "type of work done     : "sv};
constexpr std::string_view BlankLabel = "                      : ";
constexpr std::array DistroLabels = {"bbs affiliations      : "sv, BlankLabel, BlankLabel,
                                     "other bbs info        : "sv, BlankLabel, BlankLabel};

std::string ApplicationFileName() {
  if (Applicant.Category == "Distro") return "DISTRO.APP";
  return std::string(Applicant.HandleTag.View()) + "-ZEF.APP";
}

static void WriteFileLine(std::string_view label, std::string_view text = {}) {
  std::string line;
  line.reserve(label.size() + text.size() + 2);
  line.append(label).append(text).append("\r\n");
  WriteApplicationBytes(line);
  CheckIo();
}

static void WriteLabelledLines(std::span<const std::string_view> labels, const Answer* answers) {
  for (size_t i = 0; i < labels.size(); ++i) WriteFileLine(labels[i], answers[i].View());
}

void WritePersonalSection() {
  CreateApplicationFile(ApplicationFileName());
  CheckIo();
  WriteFileLine("  oO personal app Oo");
  WriteFileLine("");
  WriteLabelledLines(PersonalLabels, Applicant.PersonalAnswers.data());
  WriteFileLine("");
  CloseApplicationFile();
  CheckIo();
}

static void WriteSection(std::string_view header, std::span<const std::string_view> labels,
                         const Answer* answers, bool endsWithEmptyLine) {
  WriteFileLine(header);
  WriteFileLine("");
  WriteLabelledLines(labels, answers);
  if (endsWithEmptyLine) WriteFileLine("");
}

static void WriteSectionOfCategory() {
  const auto& category = Applicant.Category;
  if (category == "Artist")
    WriteSection("  oO artist app Oo", ArtistLabels, Applicant.ArtistAnswers.data(), true);
  else if (category == "Writer")
    WriteSection("  oO writah app Oo", WriterLabels, Applicant.WriterAnswers.data(), true);
  else if (category == "Musician")
    WriteSection("  oO musician app Oo", MusicianLabels, Applicant.MusicianAnswers.data(), true);
  else if (category == "Coder")
    WriteSection("  oO coder app Oo", CoderLabels, Applicant.CoderAnswers.data(), true);
  else if (category == "Distro")
    WriteSection("  oO distro app Oo", DistroLabels, Applicant.DistroAnswers.data(), false);
}

void WriteCategorySection() {
  AppendApplicationFile(ApplicationFileName());
  CheckIo();
  WriteSectionOfCategory();
  CloseApplicationFile();
  CheckIo();
}

void WriteReasonSection() {
  AppendApplicationFile(ApplicationFileName());
  CheckIo();
  WriteFileLine("  oO applying reason/other info Oo");
  WriteFileLine("");
  for (const Answer& line : Applicant.ReasonLines) WriteFileLine(line.View());
  CloseApplicationFile();
  CheckIo();
}

void WriteApplicationFile() {
  WritePersonalSection();
  WriteCategorySection();
  if (!(Applicant.Category == "Distro")) WriteReasonSection();
  // Only now does the new file take the place of an earlier one.
  CommitApplicationFile();
  CheckIo();
}
