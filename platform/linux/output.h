#pragma once
// What goes to the terminal: the next write (Terminal.Out) written whole or given up for
// an ending signal or a stop, the terminal's size in the view, and what is drawn again
// after a resize or a stop. Nothing here acts on a signal: a write given up says so, and
// its caller obeys the signal (platform/linux/stops.h).

// Writes Terminal.Out and empties it. A frame that the terminal does not take is waited
// for however long it takes (a paused pane goes on where it was when it is resumed), but
// not past an ending signal or a stop: the frame is then given up and what is queued of
// it thrown away, so that the give-back finds room at once. True when it was given up.
bool WriteOut();

// The renderer draws for the terminal's own size; a size the terminal does not give
// leaves the last one known, and false.
bool NoteTerminalSize();

// Everything drawn again from the screen last handed over, once there is one, or the
// message that waits for a larger window while it is up: the bytes join the next write.
void Repaint();
