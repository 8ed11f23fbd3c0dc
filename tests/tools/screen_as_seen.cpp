// Reads what the tmux tests take of a pane (a line "cursor X/Y", 0-based, or "cursor
// hidden", then the pane's rows as `tmux capture-pane -e` gives them, its SGR state
// carried from row to row) and writes it again as a person sees it: the cursor line as
// it came, then each row with every cell's look spelt out in one canonical SGR where it
// changes. A blank (a space or a no-break space) shows only its background, blink and
// reverse video, so its foreground and its other attributes are left out, but not on the
// row of a shown cursor, which takes its colour from its cell. Two panes that look alike
// then give the same text, whichever pens the program drew their blanks in; the rows'
// lengths are kept as they came.
//
//   tmux capture-pane -p -e ... | screen_as_seen
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Look {
  std::string Foreground, Background;  // the SGR parameters that set them; empty: default
  bool Flags[10] = {};                 // SGR 1-9: bold, dim, italic, underline, blink, ...
};

// The SGR parameters of one escape sequence, split at ';' (and ':', which tmux uses for
// some underline styles), applied in order.
void ApplySgr(Look& look, const std::string& parameters) {
  std::vector<std::string> p;
  std::string current;
  for (char c : parameters) {
    if (c == ';' || c == ':') p.push_back(current), current.clear();
    else current += c;
  }
  p.push_back(current);
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i].empty() ? 0 : std::stoi(p[i]);
    if (v == 0) look = Look{};
    else if (v >= 1 && v <= 9) look.Flags[v] = true;
    else if (v == 21 || v == 22) look.Flags[1] = look.Flags[2] = false;
    else if (v >= 23 && v <= 29) look.Flags[v - 20] = false;
    else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) look.Foreground = p[i];
    else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) look.Background = p[i];
    else if (v == 39) look.Foreground.clear();
    else if (v == 49) look.Background.clear();
    else if (v == 38 || v == 48) {
      size_t count = i + 1 < p.size() && p[i + 1] == "5" ? 2 : 4;  // 5;n or 2;r;g;b
      std::string colour = p[i];
      for (size_t k = 1; k <= count && i + k < p.size(); ++k) colour += ";" + p[i + k];
      i += count;
      (v == 38 ? look.Foreground : look.Background) = colour;
    }
  }
}

std::string Canonical(const Look& look, bool blank) {
  std::string sgr = "\x1b[0";
  if (!blank && !look.Foreground.empty()) sgr += ";" + look.Foreground;
  if (!look.Background.empty()) sgr += ";" + look.Background;
  for (int flag = 1; flag <= 9; ++flag)
    if (look.Flags[flag] && (!blank || flag == 5 || flag == 7)) sgr += ";" + std::to_string(flag);
  return sgr + "m";
}

size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// One row; look carries the SGR state into the next.
std::string SeenRow(const std::string& row, Look& look, bool exact) {
  std::string seen, last = Canonical(Look{}, false);
  for (size_t at = 0; at < row.size();) {
    if (row[at] == '\x1b' && at + 1 < row.size() && row[at + 1] == '[') {
      size_t end = row.find_first_of("ABCDEFGHJKSTfhlmnpqrsu", at + 2);
      if (end == std::string::npos) end = row.size() - 1;
      if (row[end] == 'm') ApplySgr(look, row.substr(at + 2, end - at - 2));
      at = end + 1;
      continue;
    }
    std::string character = row.substr(at, CharacterLength(static_cast<unsigned char>(row[at])));
    at += character.size();
    bool blank = !exact && (character == " " || character == "\xc2\xa0");
    std::string sgr = Canonical(look, blank);
    if (sgr != last) seen += sgr, last = sgr;
    seen += blank ? " " : character;
  }
  return seen;
}

}  // namespace

int main() {
  std::string cursor, row;
  if (!std::getline(std::cin, cursor)) return 1;
  int cursorX = 0, cursorY = -1;
  if (std::sscanf(cursor.c_str(), "cursor %d/%d", &cursorX, &cursorY) != 2) cursorY = -1;
  std::cout << cursor << '\n';
  Look look;
  for (int y = 0; std::getline(std::cin, row); ++y) std::cout << SeenRow(row, look, y == cursorY) << '\n';
  return 0;
}
