/*
 * Stores screens as fixed-size binary records and reads them back, so a file needs neither header
 * nor frame count. WriteFrame and ReadFrames share one byte layout and must be changed together.
 * ChangedGlyphBytes works only on frames already in memory.
 */
#include "bench/frames.h"

#include <cstring>

#include "platform/glyphs.h"

namespace {

// Kind, cells, then cursor column, row and hidden flag: 1 + 4000 + 3 = 4004 bytes.
constexpr size_t RecordBytes = 1 + FrameCellBytes + 3;

void BlankScreen(uint8_t* cells) {
  for (int cell = 0; cell < FrameCellBytes; cell += 2) {
    cells[cell] = ' ';
    cells[cell + 1] = 0x07;
  }
}

}  // namespace

bool WriteFrame(std::FILE* file, const Frame& frame) {
  uint8_t record[RecordBytes];
  record[0] = static_cast<uint8_t>(frame.Kind);
  std::memcpy(record + 1, frame.Cells, FrameCellBytes);
  record[1 + FrameCellBytes] = frame.CursorX;
  record[2 + FrameCellBytes] = frame.CursorY;
  record[3 + FrameCellBytes] = frame.CursorHidden;
  return std::fwrite(record, 1, RecordBytes, file) == RecordBytes;
}

std::vector<Frame> ReadFrames(const std::string& path) {
  std::vector<Frame> frames;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return frames;
  uint8_t record[RecordBytes];
  // A short last record ends the loop and is dropped; the frames before it are kept.
  while (std::fread(record, 1, RecordBytes, file) == RecordBytes) {
    Frame& frame = frames.emplace_back();
    frame.Kind = static_cast<FrameKind>(record[0]);
    std::memcpy(frame.Cells, record + 1, FrameCellBytes);
    frame.CursorX = record[1 + FrameCellBytes];
    frame.CursorY = record[2 + FrameCellBytes];
    frame.CursorHidden = record[3 + FrameCellBytes] != 0;
  }
  std::fclose(file);
  return frames;
}

uint64_t ChangedGlyphBytes(const std::vector<Frame>& frames) {
  uint8_t shown[FrameCellBytes];
  BlankScreen(shown);
  uint64_t total = 0;
  char glyph[4];
  for (const Frame& frame : frames) {
    for (int cell = 0; cell < FrameCellBytes; cell += 2) {
      // Compares character and attribute together, so a cell that only changes colour still counts
      // its glyph.
      if (std::memcmp(&shown[cell], &frame.Cells[cell], 2) == 0) continue;
      total += EncodeGlyph(frame.Cells[cell], glyph);
    }
    std::memcpy(shown, frame.Cells, FrameCellBytes);
  }
  return total;
}
