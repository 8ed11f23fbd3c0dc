#include "bench/terminal_model.h"

#include <cstdio>

#include "console/console.h"
#include "platform/linux/renderer.h"
#include "platform/linux/tty.h"

namespace {

struct Model {
  std::FILE* Bytes = nullptr;
  std::FILE* Writes = nullptr;
  bool Failed = false;
  TerminalView View{};
  OutputBuffer Out{};
};

Model TheModel;

// One write of the device: whatever the buffer holds, as the device would write it.
void Emit(uint64_t now) {
  if (!TheModel.Bytes || TheModel.Out.Length == 0) return;
  size_t length = TheModel.Out.Length;
  if (std::fwrite(TheModel.Out.Bytes, 1, length, TheModel.Bytes) != length) TheModel.Failed = true;
  if (std::fprintf(TheModel.Writes, "%llu %zu\n", static_cast<unsigned long long>(now), length) < 0)
    TheModel.Failed = true;
  TheModel.Out.Length = 0;
}

}  // namespace

bool OpenModel(const std::string& prefix) {
  TheModel.Bytes = std::fopen((prefix + ".out").c_str(), "wb");
  TheModel.Writes = std::fopen((prefix + ".writes").c_str(), "w");
  return TheModel.Bytes && TheModel.Writes;
}

bool CloseModel() {
  if (!TheModel.Bytes) return true;
  bool closed = std::fclose(TheModel.Bytes) == 0;
  closed = std::fclose(TheModel.Writes) == 0 && closed;
  TheModel.Bytes = TheModel.Writes = nullptr;
  return closed && !TheModel.Failed;
}

// The benchmark's terminal: 80x25, UTF-8, without true colour.
void ModelStart() {
  if (!TheModel.Bytes) return;
  TheModel.View = TerminalView{};
  TheModel.View.Columns = ScreenColumns;
  TheModel.View.Rows = ScreenRows;
  TheModel.View.Colours = ColourForm::Sixteen;
  TheModel.View.RawBytes = false;
  TheModel.Out.Length = 0;
  // The terminal device's start asks where the cursor is, for its style (DECRQSS), where
  // the cursor is again, then once more after one box glyph (the double line, in
  // UTF-8), with the cursor saved before and restored after, in a write of its own;
  // then it rubs out what that covered: zefbench-pty answers the n-th question with
  // column n, so two cells.
  static const char probe[] = "\x1b" "7\x1b[6n\x1bP$q q\x1b\\\x1b[6n\xe2\x95\x90\x1b[6n\x1b" "8";
  AppendOutput(TheModel.Out, probe, sizeof probe - 1);
  Emit(0);
  AppendOutput(TheModel.Out, "\x1b[2X", 4);
  Emit(0);
}

void ModelShow(const ScreenState& screen, Refresh kind, uint64_t now) {
  if (!TheModel.Bytes) return;
  RenderScreen(TheModel.View, screen, kind, TheModel.Out);
  Emit(now);
}

void ModelBell() {
  if (TheModel.Bytes) AppendOutput(TheModel.Out, "\a", 1);
}

void ModelRestoreMode(uint8_t blankAttribute, uint64_t now) {
  if (!TheModel.Bytes) return;
  RenderRestoredMode(TheModel.View, blankAttribute, TheModel.Out);
  Emit(now);
}

void ModelLeave(uint64_t now) {
  if (!TheModel.Bytes) return;
  char bytes[128];
  AppendOutput(TheModel.Out, bytes, FormatGiveBack(bytes, Console.CursorX, Console.CursorY));
  Emit(now);
}
