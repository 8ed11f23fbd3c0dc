#pragma once
// The sysop chat: the opening, the personal questions, the questionnaire of the chosen
// category and the closing sequence with its transfer window.
#include <string_view>

// A question the host types, and the longest answer the line editor takes for it.
struct Question {
  std::string_view Text;
  int MaxLength;
};

void RunChat();
void AskPersonalQuestions();

void AskQuestion(std::string_view question, int maxLength);
void CloseAnswer();
void AskNextLine(int maxLength);

[[noreturn]] void AskArtistQuestions();
[[noreturn]] void AskWriterQuestions();
[[noreturn]] void AskMusicianQuestions();
[[noreturn]] void AskCoderQuestions();
[[noreturn]] void AskDistroQuestions();

[[noreturn]] void RunClosing();
void ShowTransferWindow();
