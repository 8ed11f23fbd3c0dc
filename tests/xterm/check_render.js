// Feeds the renderer's frames (from tests/tools/render_script) to a headless xterm of
// the given size, which starts out full of an earlier program's text in its colours,
// and checks after each frame every cell of the terminal: the screen's top-left 80x25
// cells as a person sees them, and every other cell blank in the terminal's own
// colours; and the cursor: where the console has it when shown, hidden otherwise. A
// cell shows its character, colours and blink; a blank (a space, 0 or 255) shows only
// its background and blink, so any blank in any foreground will do, but not on the
// cursor's row while the cursor is shown: the cursor takes its colour from its cell, and
// that row is checked exactly. A frame carries the terminal's size when its bytes
// arrive: the terminal is resized to it first.
//
//   node check_render.js 16|true COLUMNSxROWS FRAMES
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
    const columns = data.readUInt16LE(at + 4), rows = data.readUInt16LE(at + 6);
    at += 8;
    const bytes = data.subarray(at, at + length);
    at += length;
    const cells = data.subarray(at, at + 4000);
    at += 4000;
    const [cursorX, cursorY, cursorShown, restored] = data.subarray(at, at + 4);
    at += 4;
    frames.push({ bytes, columns, rows, cells, cursorX, cursorY, cursorShown, restored });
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

const isBlank = (byte) => byte === 32 || byte === 0 || byte === 255;
const BLANK_GLYPHS = [' ', '\u00a0'];

function checkScreenCell(cell, frame, column, row, exact, trueColour, where, problems) {
  const byte = frame.cells[(row * 80 + column) * 2];
  const attribute = frame.cells[(row * 80 + column) * 2 + 1];
  where += ` byte ${byte} attr 0x${attribute.toString(16)}`;
  const chars = cell.getChars() || ' ';
  const blank = !exact && isBlank(byte);
  if (blank ? !BLANK_GLYPHS.includes(chars) : chars !== glyph(byte))
    problems.push(`${where}: shows ${JSON.stringify(chars)}`);
  let [fg, bg] = shownColours(cell, trueColour);
  const [wantFg, wantBg] = expectedColours(attribute, trueColour);
  // After RestoreVideoMode the terminal's own colours stand for light grey on black.
  if (frame.restored && fg === null && bg === null) [fg, bg] = expectedColours(0x07, trueColour);
  if ((!blank && fg !== wantFg) || bg !== wantBg)
    problems.push(`${where}: colours ${fg}/${bg}, want ${blank ? 'any' : wantFg}/${wantBg}`);
  if (!!cell.isBlink() !== !!(attribute & 0x80)) problems.push(`${where}: blink ${cell.isBlink()}`);
  if (cell.isBold()) problems.push(`${where}: bold`);
}

// Beyond the screen's 80x25 the terminal stays as the program's clear left it.
function checkBlankCell(cell, where, problems) {
  const chars = cell.getChars() || ' ';
  if (chars !== ' ' || !cell.isFgDefault() || !cell.isBgDefault() || cell.isBlink() || cell.isInverse())
    problems.push(`${where}: shows ${JSON.stringify(chars)} in ${cell.getFgColor()}/${cell.getBgColor()} beyond the screen`);
}

// baseY: where the terminal's top row stood in its buffer before the frame's bytes (a
// terminal that shrinks may push its top rows into the scrollback itself).
function checkFrame(term, frame, index, baseY, trueColour, problems) {
  const buffer = term.buffer.active;
  if (buffer.baseY !== baseY) problems.push(`frame ${index}: the terminal scrolled by ${buffer.baseY - baseY} rows`);
  // A cursor outside a terminal smaller than the screen cannot be shown where it is.
  const inside = frame.cursorX <= term.cols && frame.cursorY <= term.rows;
  const wantShown = !!frame.cursorShown && inside;
  const cell = buffer.getNullCell();
  for (let row = 0; row < term.rows; ++row) {
    const line = buffer.getLine(buffer.baseY + row);
    const exact = wantShown && row + 1 === frame.cursorY;
    for (let column = 0; column < term.cols; ++column) {
      line.getCell(column, cell);
      const where = `frame ${index} at ${term.cols}x${term.rows} cell (${column + 1},${row + 1})`;
      if (column < 80 && row < 25) checkScreenCell(cell, frame, column, row, exact, trueColour, where, problems);
      else checkBlankCell(cell, where, problems);
    }
  }
  if (cursorHidden(term) === wantShown)
    problems.push(`frame ${index}: cursor ${wantShown ? 'hidden' : 'shown'}, want it ${wantShown ? 'shown' : 'hidden'}`);
  if (wantShown && (buffer.cursorX + 1 !== frame.cursorX || buffer.cursorY + 1 !== frame.cursorY))
    problems.push(`frame ${index}: cursor at (${buffer.cursorX + 1},${buffer.cursorY + 1}), want (${frame.cursorX},${frame.cursorY})`);
}

// The headless terminal keeps DECTCEM in its core only.
function cursorHidden(term) {
  const hidden = term._core && term._core.coreService && term._core.coreService.isCursorHidden;
  if (typeof hidden !== 'boolean') throw new Error('this xterm does not tell whether its cursor is hidden');
  return hidden;
}

// What an earlier program left: every cell written in its colours, the pen still set
// and the cursor in the middle.
function writeEarlierText(term) {
  return new Promise((done) => {
    let text = '\x1b[33;41;1m';
    for (let row = 1; row <= term.rows; ++row) text += `\x1b[${row};1H` + 'Z'.repeat(term.cols);
    text += `\x1b[${term.rows >> 1};${term.cols >> 1}H\x1b[5;7m`;
    term.write(text, done);
  });
}

async function main() {
  const [mode, size, path] = process.argv.slice(2);
  const trueColour = mode === 'true';
  const [cols, rows] = size.split('x').map(Number);
  const frames = readFrames(path);
  // A scrollback, so that a scroll shows as a move of the buffer's base.
  const term = new Terminal({ cols, rows, allowProposedApi: true, scrollback: 100 });
  await writeEarlierText(term);
  const problems = [];
  let resizes = 0;
  for (let i = 0; i < frames.length && problems.length < 20; ++i) {
    const frame = frames[i];
    if (frame.columns !== term.cols || frame.rows !== term.rows) {
      term.resize(frame.columns, frame.rows);
      ++resizes;
    }
    const baseY = term.buffer.active.baseY;
    await new Promise((done) => term.write(frame.bytes, done));
    checkFrame(term, frame, i, baseY, trueColour, problems);
  }
  if (frames.length < 30) problems.push(`only ${frames.length} frames`);
  if (frames.length && (frames[0].columns !== cols || frames[0].rows !== rows))
    problems.push(`the frames start at ${frames[0].columns}x${frames[0].rows}, not ${size}`);
  for (const problem of problems) console.log(problem);
  console.log(`${mode}-colour form at ${size}: ${frames.length} frames, ${resizes} resizes, ` +
    (problems.length ? 'FAILED' : 'every cell as expected'));
  process.exit(problems.length ? 1 : 0);
}

main();
