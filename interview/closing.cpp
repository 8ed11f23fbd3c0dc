// The closing sequence: the reason lines, the fake download of the application file,
// the closing texts, the file itself, and the line drop that ends the run.
#include <string>
#include <string_view>

#include "appfile/appfile.h"
#include "call/call.h"
#include "console/console.h"
#include "console/effects.h"
#include "data/categories.h"
#include "interview/interview.h"
#include "state/record.h"
#include "settings.h"

namespace {

constexpr std::string_view ReasonPrompt[] = {
    "finally, here you can give us any other information that you think might",
    "be useful, as well as the reason you want to join zef. you have 3 lines..",
};
constexpr int ReasonLineLength = 75;

// "*", "*" and code 24, which the console shows as its glyph, an upward arrow.
constexpr std::string_view TransferStart = "**\x18";


void AskReasonLines() {
  CloseAnswer();
  TypeText(ReasonPrompt[0], 100);
  Pause(100);
  PutLine();
  AskQuestion(ReasonPrompt[1], ReasonLineLength);
  Applicant.ReasonLines[0] = Applicant.LastLine.View();
  AskNextLine(ReasonLineLength);
  Applicant.ReasonLines[1] = Applicant.LastLine.View();
  AskNextLine(ReasonLineLength);
  Applicant.ReasonLines[2] = Applicant.LastLine.View();
}

std::string DownloadedFileText() {
  std::string text = "you have now d/led a file called, '" + ApplicationFileName() + "'.";
  return text.substr(0, 47);
}

std::string UploadText() {
  return std::string("upload your app by calling brenna outpost at ") + BoardPhoneNumber + " and logon as";
}

std::string GuestAccountText() {
  return std::string("\"GUEST\" .. your password being, \"") + GuestPassword +
         "\". (birthdate and other shit all zeroes.)";
}

// Every text after the first starts its own row.
void TypeOnNextRow(std::string_view text) {
  Pause(60);
  PutLine();
  TypeText(text, 100);
}

void TypeClosingTexts() {
  TypeText("thank you for taking the time to apply to zef.", 100);
  Pause(150);
  PutLine();
  SetAttribute(0x07);
  Pause(60);
  TypeText(DownloadedFileText(), 100);
  if (ReasonsAsked())
    TypeOnNextRow("to get this file to us, zip it up with at least 5 examples of your work...");
  TypeOnNextRow(UploadText());
  TypeOnNextRow(GuestAccountText());
  TypeOnNextRow("we will go over your application and contact you within a week's time.");
  TypeOnNextRow("thanx again for applying to zef.. l8rz.");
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
