#pragma once
// A frames file: the screen as the device was asked to show it, one frame per Show (and
// one for the start and one for the restored video mode), each the 4000 cell bytes, the
// cursor and its shape. The recorder writes it, the ncurses replayer reads it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int FrameCellBytes = 4000;

enum class FrameKind : uint8_t { Start, Cells, WholeScreen, RestoredMode };

struct Frame {
  FrameKind Kind;
  uint8_t Cells[FrameCellBytes];
  uint8_t CursorX, CursorY;  // screen coordinates, 1-based
  bool CursorHidden;
};

bool WriteFrame(std::FILE* file, const Frame& frame);
// Every frame of the file; empty when it cannot be read.
std::vector<Frame> ReadFrames(const std::string& path);

// The fewest bytes that can carry the screens: the UTF-8 glyph bytes of every cell that
// differs from the one before it (the first frame against a blank terminal), with no
// cursor move and no attribute change counted at all.
uint64_t ChangedGlyphBytes(const std::vector<Frame>& frames);
