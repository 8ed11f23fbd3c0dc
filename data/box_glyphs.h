#pragma once
// Code page 437's box-drawing and block characters that the frames of the show are made
// of, named after their lines. Double frames (the terminal program's splash) have double
// lines all round; mixed frames (the modem box, the transfer window) double lines across
// and single lines down.

constexpr char BoxDoubleHorizontal = '\xCD';   // ═
constexpr char BoxDoubleVertical = '\xBA';     // ║
constexpr char BoxDoubleTopLeft = '\xC9';      // ╔
constexpr char BoxDoubleTopRight = '\xBB';     // ╗
constexpr char BoxDoubleBottomLeft = '\xC8';   // ╚
constexpr char BoxDoubleBottomRight = '\xBC';  // ╝
constexpr char BoxDoubleTeeDown = '\xCB';      // ╦

constexpr char BoxMixedTopLeft = '\xD5';       // ╒
constexpr char BoxMixedTopRight = '\xB8';      // ╕
constexpr char BoxMixedBottomLeft = '\xD4';    // ╘
constexpr char BoxMixedBottomRight = '\xBE';   // ╛
constexpr char BoxMixedTeeLeft = '\xB5';       // ╡, a single line down meeting a double one from the left
constexpr char BoxMixedTeeRight = '\xC6';      // ╞, the same from the right

constexpr char BoxSingleVertical = '\xB3';     // │
constexpr char BoxSingleHorizontal = '\xC4';   // ─

constexpr char LightShade = '\xB0';            // ░
constexpr char FullBlock = '\xDB';             // █
constexpr char LowerHalfBlock = '\xDC';        // ▄
