// The terminal program's two stored screens, built when the program is compiled: the
// frames drawn by loops, the splash title set in a small block-letter font, and the
// notices placed at their rows.
#include <array>
#include <string_view>

#include "data/box_glyphs.h"
#include "data/call_data.h"

namespace {

constexpr void PutCell(ScreenImage& image, int column, int row, char character, uint8_t attribute) {
  int cell = CellOffset(column, row);
  image[cell] = static_cast<uint8_t>(character);
  image[cell + 1] = attribute;
}

constexpr void PutRun(ScreenImage& image, int column, int row, std::string_view text, uint8_t attribute) {
  for (char c : text) PutCell(image, column++, row, c, attribute);
}

constexpr void FillRow(ScreenImage& image, int row, int first, int last, char c, uint8_t attribute) {
  for (int column = first; column <= last; ++column) PutCell(image, column, row, c, attribute);
}

constexpr ScreenImage BlankImage(uint8_t attribute) {
  ScreenImage image{};
  for (int row = 1; row <= ScreenRows; ++row) FillRow(image, row, 1, ScreenColumns, ' ', attribute);
  return image;
}

// ---- The splash screen ---------------------------------------------------------------

constexpr uint8_t SplashFrame = 0x1E;  // yellow on blue: frames, paragraphs, blanks
constexpr uint8_t SplashTitle = 0x1F;  // white on blue: the title and its three lines

// Block letters five cells high, each as wide as its rows; every '#' is drawn as a
// lower half block.
struct BlockLetter {
  char Letter;
  std::array<std::string_view, 5> Rows;
};

constexpr std::array<BlockLetter, 4> BlockFont = {{
    {'T', {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  "}},
    {'E', {"######", "##    ", "##### ", "##    ", "######"}},
    {'L', {"##    ", "##    ", "##    ", "##    ", "######"}},
    {'X', {"##   ##", " ## ## ", "  ###  ", " ## ## ", "##   ##"}},
}};

constexpr const BlockLetter& FindBlockLetter(char letter) {
  for (const BlockLetter& glyph : BlockFont)
    if (glyph.Letter == letter) return glyph;
  return BlockFont[0];
}

constexpr std::string_view SplashTitleWord = "TELEX";
constexpr int BlockGap = 1;
constexpr int TitleFirstRow = 2;
// The title spans columns 4 to 38, centred in the small frame.
constexpr int TitleFirstColumn = 4;
constexpr int TitleLastColumn = 38;

constexpr int BlockWidth(const BlockLetter& glyph) { return static_cast<int>(glyph.Rows[0].size()); }

constexpr int TitleWidth() {
  int width = -BlockGap;
  for (char letter : SplashTitleWord) width += BlockWidth(FindBlockLetter(letter)) + BlockGap;
  return width;
}
static_assert(TitleFirstColumn + TitleWidth() - 1 == TitleLastColumn);

constexpr void DrawBlockTitle(ScreenImage& image) {
  int column = TitleFirstColumn;
  for (char letter : SplashTitleWord) {
    const BlockLetter& glyph = FindBlockLetter(letter);
    for (int row = 0; row < 5; ++row)
      for (int x = 0; x < BlockWidth(glyph); ++x)
        if (glyph.Rows[row][x] == '#')
          PutCell(image, column + x, TitleFirstRow + row, LowerHalfBlock, SplashTitle);
    column += BlockWidth(glyph) + BlockGap;
  }
}

// Centred under the title, about the small frame's middle column.
constexpr std::array<std::string_view, 3> SplashSubtitle = {
    "Communications Program",
    "Version 4.2 for DOS",
    "Evaluation Release",
};

constexpr void DrawSubtitle(ScreenImage& image) {
  for (int i = 0; i < 3; ++i) {
    int length = static_cast<int>(SplashSubtitle[i].size());
    PutRun(image, 21 - (length - 1) / 2, 8 + i, SplashSubtitle[i], SplashTitle);
  }
}

struct PlacedLine {
  int Row;
  std::string_view Text;
};

constexpr int ParagraphColumn = 4;
// Row 24 is the note about the key that holds this screen.
constexpr std::array<PlacedLine, 11> SplashParagraphs = {{
    {12, "Thank you for trying TELEX, a communications program for the IBM PC and"},
    {13, "compatibles. It dials, logs on, captures, runs scripts and moves files with"},
    {14, "the common transfer protocols, and keeps a dialing list of 200 systems."},
    {15, "This is an evaluation copy: use it for 30 days to see whether it suits you."},
    {16, "If you go on using it after that, please register. Registered users get"},
    {17, "the printed manual, the script compiler and word of each new release by"},
    {18, "mail, and the opening screen no longer waits."},
    {20, "Registration and support: Lakeshore Line Software, Box 4417, Kingsbridge,"},
    {21, "Ontario. Site licences and disk-vendor terms are available on request."},
    {22, "Share this copy freely, as long as every file stays as you received it."},
    {24, "Press P to hold this screen, or any other key to continue."},
}};

// The small frame round the title, columns 1 to 41 of rows 1 to 11.
constexpr void DrawSmallFrame(ScreenImage& image) {
  PutCell(image, 1, 1, BoxDoubleTopLeft, SplashFrame);
  FillRow(image, 1, 2, 40, BoxDoubleHorizontal, SplashFrame);
  PutCell(image, 41, 1, BoxDoubleTopRight, SplashFrame);
  for (int row = 2; row <= 10; ++row) {
    PutCell(image, 1, row, BoxDoubleVertical, SplashFrame);
    PutCell(image, 41, row, BoxDoubleVertical, SplashFrame);
  }
  PutCell(image, 1, 11, BoxDoubleBottomLeft, SplashFrame);
  FillRow(image, 11, 3, 40, BoxDoubleHorizontal, SplashFrame);
  PutCell(image, 41, 11, BoxDoubleBottomRight, SplashFrame);
}

// The large frame, columns 2 to 80 of rows 10 to 25: its top edge joins the small
// frame's right side, and its left side begins in the small frame's bottom edge.
constexpr void DrawLargeFrame(ScreenImage& image) {
  FillRow(image, 10, 42, 79, BoxDoubleHorizontal, SplashFrame);
  PutCell(image, 80, 10, BoxDoubleTopRight, SplashFrame);
  PutCell(image, 2, 11, BoxDoubleTeeDown, SplashFrame);
  PutCell(image, 80, 11, BoxDoubleVertical, SplashFrame);
  for (int row = 12; row <= 24; ++row) {
    PutCell(image, 2, row, BoxDoubleVertical, SplashFrame);
    PutCell(image, 80, row, BoxDoubleVertical, SplashFrame);
  }
  PutCell(image, 2, 25, BoxDoubleBottomLeft, SplashFrame);
  FillRow(image, 25, 3, 79, BoxDoubleHorizontal, SplashFrame);
  PutCell(image, 80, 25, BoxDoubleBottomRight, SplashFrame);
}

constexpr ScreenImage BuildSplashImage() {
  ScreenImage image = BlankImage(SplashFrame);
  DrawSmallFrame(image);
  DrawLargeFrame(image);
  DrawBlockTitle(image);
  DrawSubtitle(image);
  for (const PlacedLine& line : SplashParagraphs)
    PutRun(image, ParagraphColumn, line.Row, line.Text, SplashFrame);
  return image;
}

// ---- The start-up screen -------------------------------------------------------------

constexpr uint8_t StartNotice = 0x07;  // light grey on black
constexpr uint8_t StartBlank = 0x0F;   // white on black
constexpr uint8_t StatusBarBlank = 0x4F;
constexpr uint8_t StatusBarEnd = 0x4E;

// Each notice is light grey from column 1 to the end of its text; row 1 is exactly a
// screen wide.
constexpr std::array<PlacedLine, 4> StartNotices = {{
    {1, "TELEX 4.2  Evaluation copy  640K memory  VGA colour  COM2 at 02F8, IRQ 3, 16550A"},
    {2, "Reading setup file SETUP.DAT..."},
    {4, "Loading dialing list PHONE.DIR: 137 systems..."},
    {6, "  Script compiler ready, 14 scripts in \\SCRIPTS\\."},
}};

constexpr ScreenImage BuildStartImage() {
  ScreenImage image = BlankImage(StartBlank);
  for (const PlacedLine& line : StartNotices) PutRun(image, 1, line.Row, line.Text, StartNotice);
  FillRow(image, 25, 1, 79, ' ', StatusBarBlank);
  PutCell(image, 80, 25, ' ', StatusBarEnd);
  return image;
}

}  // namespace

constinit const ScreenImage SplashImage = BuildSplashImage();
constinit const ScreenImage StartImage = BuildStartImage();
