#pragma once
// The sysop chat: the opening, the personal questions, the questionnaire of the chosen
// category and the closing sequence with its transfer window.
#include <string_view>

#include "data/categories.h"

void RunChat();
void AskPersonalQuestions();

void AskQuestion(std::string_view question, int maxLength);
void CloseAnswer();
void AskNextLine(int maxLength);

// The questions of the category, its answers stored in its fields of the record, then
// the closing sequence.
[[noreturn]] void AskCategoryQuestions(const CategoryFacts& category);

[[noreturn]] void RunClosing();
void ShowTransferWindow();
