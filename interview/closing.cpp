// The closing sequence: the reason lines, the fake download of the application file,
// the closing texts, the file itself, and the line drop that ends the run.
#include <string>
#include <string_view>

#include "appfile/appfile.h"
#include "call/call.h"
#include "console/console.h"
#include "console/effects.h"
#include "data/categories.h"
#include "data/theme.h"
#include "interview/interview.h"
#include "state/record.h"

namespace {

constexpr int ReasonLineLength = 75;

// "*", "*" and code 24, which the console shows as its glyph, an upward arrow.
constexpr std::string_view TransferStart = "**\x18";


void AskReasonLines() {
  CloseAnswer();
  TypeText(Theme.ReasonPrompt[0].View(), 100);
  Pause(100);
  PutLine();
  AskQuestion(Theme.ReasonPrompt[1].View(), ReasonLineLength);
  Applicant.ReasonLines[0] = Applicant.LastLine.View();
  AskNextLine(ReasonLineLength);
  Applicant.ReasonLines[1] = Applicant.LastLine.View();
  AskNextLine(ReasonLineLength);
  Applicant.ReasonLines[2] = Applicant.LastLine.View();
}

// The theme's text with its names put in, the file's name among them.
std::string Named(const NamedHostLine& text) {
  return ExpandThemeText(text.View(), ApplicationFileName());
}

// Every text after the first starts its own row.
void TypeOnNextRow(std::string_view text) {
  Pause(60);
  PutLine();
  TypeText(text, 100);
}

void TypeClosingTexts() {
  TypeText(Named(Theme.Thanks), 100);
  Pause(150);
  PutLine();
  SetAttribute(0x07);
  Pause(60);
  TypeText(Named(Theme.FileNamed), 100);
  if (ReasonsAsked()) TypeOnNextRow(Named(Theme.SendWork));
  TypeOnNextRow(Named(Theme.Upload));
  TypeOnNextRow(Named(Theme.GuestAccount));
  TypeOnNextRow(Named(Theme.Contact));
  TypeOnNextRow(Named(Theme.Goodbye));
}

}  // namespace

void RunClosing() {
  if (ReasonsAsked()) AskReasonLines();
  CloseAnswer();
  Pause(855);
  PutText(TransferStart);
  Pause(300);
  ShowTransferWindow();
  CloseAnswer();
  Pause(550);
  TypeClosingTexts();
  Pause(300);
  WriteApplicationFile();
  DropLineAfterClosing();
}
