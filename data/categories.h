#pragma once
// The five categories an applicant can choose in the board's menu, one row each: what
// the menu shows, what the host says, what it asks, where the answers go and how the
// application file writes them. The menu, the chat, the closing sequence and the file
// writer all read their category's row, so a category's facts stand in one place.
#include <array>
#include <span>
#include <string_view>

#include "state/record.h"

// A question the host types, and the longest answer the line editor takes for it.
struct Question {
  std::string_view Text;
  int MaxLength;
};

struct CategoryFacts {
  // The exact value of Applicant.Category, upper and lower case included.
  std::string_view Name;
  // Eight characters, swept inside the logo's frame.
  std::string_view MenuLabel;
  // Typed after "moving on to the ".
  std::string_view ChatPhrase;
  std::span<const Question> Questions;
  // Lines typed for each answer: one, or three for the distro's blocks.
  int LinesPerAnswer;
  // The record's answers of this category, one per answer line.
  Answer* (*Answers)();
  std::string_view SectionHeader;
  // Twenty-four characters each, one per answer line.
  std::span<const std::string_view> FileLabels;
  bool SectionEndsWithEmptyLine;
  // Whether the closing sequence asks the three lines of reasons (and the file gets
  // their section) and tells the applicant to send examples of their work.
  bool AsksReasons;
  // The file's name when it does not come from the handle abbreviation; empty, and
  // left out of the row, when it does.
  std::string_view FixedFileName = {};
};

// In menu order: Artist, Writer, Musician, Coder, Distro.
extern const std::array<CategoryFacts, 5> CategoryTable;

// The menu's sixth choice, after the five categories.
inline constexpr std::string_view LogoffLabel = " LoGoFF ";

// The row whose Name equals the text exactly, or none.
const CategoryFacts* FindCategory(std::string_view name);

// The row of Applicant.Category, or none.
const CategoryFacts* ChosenCategory();

// Whether the closing sequence asks the reason lines for Applicant.Category: a name
// that is none of the five is taken as every category but the distro's.
bool ReasonsAsked();
