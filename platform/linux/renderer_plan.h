#pragma once
// The frame's plan: the cells that look changed, drawn in the fewest bytes over the
// whole frame.
#include "platform/linux/renderer.h"

// Draws every cell that looks changed, in screen order, choosing the pen of each blank
// and each gap's move together; the view follows.
void DrawChangedCells(TerminalView& view, const ScreenState& screen, OutputBuffer& out);
