#pragma once
// The renderer's small sequences: a cursor move or an SGR built on the stack, its
// numbers and CSI forms, keeping the shorter of two, and appending it to the output.
#include <cstring>

#include "platform/linux/escape_sequences.h"
#include "platform/linux/renderer.h"

// A short sequence built on the stack: a cursor move or an SGR. Only its length starts
// out set: many are built and thrown away while moves are compared.
struct Piece {
  char Bytes[96];
  int Length = 0;
};

inline void Add(Piece& p, const char* text) {
  while (*text) p.Bytes[p.Length++] = *text++;
}

inline void AddNumber(Piece& p, int n) { p.Length += FormatNumber(p.Bytes + p.Length, n); }

// CSI n final, with n left out where it is 1, the default.
inline void AddCsi(Piece& p, int n, const char* final) {
  Add(p, "\x1b[");
  if (n != 1) AddNumber(p, n);
  Add(p, final);
}

inline void Keep(Piece& best, const Piece& candidate) {
  if (candidate.Length < best.Length) best = candidate;
}

inline void Append(OutputBuffer& out, const Piece& p) { AppendOutput(out, p.Bytes, p.Length); }
inline void Append(OutputBuffer& out, const char* text) { AppendOutput(out, text, std::strlen(text)); }
