#pragma once
// The start's questions to the terminal about its cursor: where it stands before and
// after one box glyph, which tells whether the terminal draws those two columns wide, and
// beside them the cursor's style, which is given back at the end.

// Asks, awaits the answers (keys typed meanwhile go to the type-ahead), rubs out the
// glyph. True when the glyph moved the cursor two columns; no answer in time, or one
// that says something else (the cursor at the right edge, say), is taken as narrow.
// Needs raw mode, the signal handlers, the key input and the view's character form.
bool DrawsBoxGlyphsWide();
