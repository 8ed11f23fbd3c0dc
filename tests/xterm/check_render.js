// Feeds the renderer's frames (from tests/tools/render_script) to a headless xterm of
// 80x25 and checks, after each frame, every cell's character, colours and blink, and
// the cursor when it is shown.
//
//   node check_render.js 16|true FRAMES
'use strict';
const fs = require('fs');
const { Terminal } = require('@xterm/headless');

// Code page 437 as Unicode: the graphic glyphs of 0-31 and 127, then 128-255.
const LOW = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
const HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
function glyph(byte) {
  if (byte < 32) return LOW[byte];
  if (byte === 127) return '⌂';
  if (byte >= 128) return HIGH[byte - 128];
  return String.fromCharCode(byte);
}

const VGA_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7];
const PALETTE = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

function readFrames(path) {
  const data = fs.readFileSync(path);
  const frames = [];
  for (let at = 0; at < data.length;) {
    const length = data.readUInt32LE(at);
    at += 4;
    const bytes = data.subarray(at, at + length);
    at += length;
    const cells = data.subarray(at, at + 4000);
    at += 4000;
    const [cursorX, cursorY, cursorShown, restored] = data.subarray(at, at + 4);
    at += 4;
    frames.push({ bytes, cells, cursorX, cursorY, cursorShown, restored });
  }
  return frames;
}

// What the cell shows as [foreground, background]: palette indexes or RGB values, or
// null for the terminal's own colour.
function shownColours(cell, trueColour) {
  const colour = (isDefault, isPalette, isRGB, value) => {
    if (isDefault) return null;
    if (trueColour ? isRGB : isPalette) return value;
    return 'unexpected colour mode';
  };
  return [colour(cell.isFgDefault(), cell.isFgPalette(), cell.isFgRGB(), cell.getFgColor()),
    colour(cell.isBgDefault(), cell.isBgPalette(), cell.isBgRGB(), cell.getBgColor())];
}

function expectedColours(attribute, trueColour) {
  const fg = attribute & 15, bg = (attribute >> 4) & 7;
  if (trueColour) return [PALETTE[fg], PALETTE[bg]];
  return [VGA_TO_ANSI[fg & 7] + (fg & 8), VGA_TO_ANSI[bg]];
}

function checkFrame(term, frame, index, trueColour, problems) {
  const buffer = term.buffer.active;
  for (let row = 0; row < 25; ++row) {
    const line = buffer.getLine(buffer.viewportY + row);
    for (let column = 0; column < 80; ++column) {
      const cell = line.getCell(column);
      const byte = frame.cells[(row * 80 + column) * 2];
      const attribute = frame.cells[(row * 80 + column) * 2 + 1];
      const where = `frame ${index} cell (${column + 1},${row + 1}) byte ${byte} attr 0x${attribute.toString(16)}`;
      const chars = cell.getChars() || ' ';
      if (chars !== glyph(byte)) problems.push(`${where}: shows ${JSON.stringify(chars)}`);
      let [fg, bg] = shownColours(cell, trueColour);
      const [wantFg, wantBg] = expectedColours(attribute, trueColour);
      // After RestoreVideoMode the terminal's own colours stand for light grey on black.
      if (frame.restored && fg === null && bg === null && attribute === 0x07) [fg, bg] = [wantFg, wantBg];
      if (fg !== wantFg || bg !== wantBg) problems.push(`${where}: colours ${fg}/${bg}, want ${wantFg}/${wantBg}`);
      if (!!cell.isBlink() !== !!(attribute & 0x80)) problems.push(`${where}: blink ${cell.isBlink()}`);
      if (cell.isBold()) problems.push(`${where}: bold`);
    }
  }
  if (buffer.viewportY !== 0) problems.push(`frame ${index}: the terminal scrolled`);
  if (frame.cursorShown && (buffer.cursorX + 1 !== frame.cursorX || buffer.cursorY + 1 !== frame.cursorY))
    problems.push(`frame ${index}: cursor at (${buffer.cursorX + 1},${buffer.cursorY + 1}), want (${frame.cursorX},${frame.cursorY})`);
}

async function main() {
  const [mode, path] = process.argv.slice(2);
  const trueColour = mode === 'true';
  const frames = readFrames(path);
  const term = new Terminal({ cols: 80, rows: 25, allowProposedApi: true, scrollback: 0 });
  const problems = [];
  for (let i = 0; i < frames.length && problems.length < 20; ++i) {
    await new Promise((done) => term.write(frames[i].bytes, done));
    checkFrame(term, frames[i], i, trueColour, problems);
  }
  if (frames.length < 30) problems.push(`only ${frames.length} frames`);
  for (const problem of problems) console.log(problem);
  console.log(`${mode}-colour form: ${frames.length} frames, ${problems.length ? 'FAILED' : 'every cell as expected'}`);
  process.exit(problems.length ? 1 : 0);
}

main();
