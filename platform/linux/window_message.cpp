// The message that asks for a larger window, laid out for a window of a given size.
#include "platform/linux/window_message.h"

#include <cstdio>
#include <cstring>

#include "platform/device.h"

namespace {

// One wording of the message: its sentences, the essential ones first, each beginning a
// line of its own.
constexpr int SentenceCount = 4;
constexpr int SentenceSize = 96;

struct Wording {
  char Sentences[SentenceCount][SentenceSize];
};

// In full where the window has room for each sentence on a line of its own.
void WordInFull(int columns, int rows, Wording& w) {
  std::snprintf(w.Sentences[0], SentenceSize, "zefapp needs a window of at least %dx%d.",
                ScreenColumns, ScreenRows);
  std::snprintf(w.Sentences[1], SentenceSize, "This one is %dx%d.", columns, rows);
  std::snprintf(w.Sentences[2], SentenceSize, "Make the window larger and the show starts.");
  std::snprintf(w.Sentences[3], SentenceSize, "Esc, q or Ctrl-C leaves.");
}

// Short enough for 20x5.
void WordBriefly(int columns, int rows, Wording& w) {
  std::snprintf(w.Sentences[0], SentenceSize, "zefapp needs %dx%d;", ScreenColumns, ScreenRows);
  std::snprintf(w.Sentences[1], SentenceSize, "this one is %dx%d.", columns, rows);
  std::snprintf(w.Sentences[2], SentenceSize, "Make it larger to start the show.");
  std::snprintf(w.Sentences[3], SentenceSize, "Esc or q leaves.");
}

// The lines as far as the message has room for them; Needed counts them all.
struct Layout {
  WindowMessage Message;
  int Needed;
};

void AddLine(Layout& layout, const char* text, int length) {
  ++layout.Needed;
  WindowMessage& m = layout.Message;
  if (m.Count == WindowMessageMostLines) return;
  WindowMessageLine& line = m.Lines[m.Count++];
  line.Length = length;
  std::memcpy(line.Text, text, static_cast<size_t>(length));
  line.Text[length] = 0;
}

// Breaks a sentence at spaces into lines of at most width characters; a word longer
// than that is cut.
void WrapSentence(Layout& layout, const char* text, int width) {
  int length = static_cast<int>(std::strlen(text));
  for (int at = 0; at < length;) {
    int end = at + width;
    if (end >= length) {
      end = length;
    } else {
      int space = end;
      while (space > at && text[space] != ' ') --space;
      if (space > at) end = space;
    }
    AddLine(layout, text + at, end - at);
    at = end;
    while (at < length && text[at] == ' ') ++at;
  }
}

// Each sentence on lines of its own.
Layout Wrap(const Wording& wording, int width) {
  Layout layout{};
  for (const char* sentence : wording.Sentences) WrapSentence(layout, sentence, width);
  return layout;
}

// The sentences run on, for a window wide enough but with few rows.
Layout WrapRunOn(const Wording& wording, int width) {
  char text[SentenceCount * SentenceSize];
  text[0] = 0;
  for (const char* sentence : wording.Sentences) {
    if (text[0]) std::strcat(text, " ");
    std::strcat(text, sentence);
  }
  Layout layout{};
  WrapSentence(layout, text, width);
  return layout;
}

// Centred in the window, as a block and line by line.
void Place(WindowMessage& message, int columns, int rows) {
  if (message.Count > rows) message.Count = rows;
  int top = (rows - message.Count) / 2 + 1;
  for (int i = 0; i < message.Count; ++i) {
    WindowMessageLine& line = message.Lines[i];
    line.Row = top + i;
    line.Column = (columns - line.Length) / 2 + 1;
  }
}

}  // namespace

void LayOutWindowMessage(int columns, int rows, WindowMessage& message) {
  // The last column stays empty: a terminal that wraps as soon as it is written would
  // scroll at the bottom-right cell.
  int width = columns - 1;
  if (width > WindowMessageLongestLine) width = WindowMessageLongestLine;
  if (width < 1) width = 1;
  Wording full, brief;
  WordInFull(columns, rows, full);
  WordBriefly(columns, rows, brief);
  Layout layout = Wrap(full, width);
  if (layout.Needed > SentenceCount || layout.Needed > rows) layout = Wrap(brief, width);
  if (layout.Needed > rows) layout = WrapRunOn(brief, width);
  message = layout.Message;
  Place(message, columns, rows);
}
