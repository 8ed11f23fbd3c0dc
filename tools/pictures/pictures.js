#!/usr/bin/env node
// Draws the pictures of the show from the screens that show_screens took, as a VGA
// draws its 80x25 text mode: 8x16 glyphs from a PSF console font in code page 437 order,
// the 16 colours of the VGA palette, 640x400 pixels. Node.js alone: zlib writes and reads
// the PNGs.
//
//   node pictures.js write SCREENS FONT CAST DIR   the pictures into DIR, CAST copied there
//   node pictures.js check SCREENS FONT CAST DIR   says which of DIR's pictures, or its
//                                                  recording, no longer match the screens
//
// Blink: a cell with the attribute's bit 7 is drawn in its visible phase, foreground on
// the background of bits 4-6. A shown cursor is drawn too, in the cell's foreground
// colour: the cursor the show asks for (scan lines 5 to 6 of the PC's 8-line cell) as
// a VGA BIOS stretches it, lines 12 and 13 of the 16; the terminal's own default shape
// as the PC's default underline, lines 14 and 15.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const Columns = 80, Rows = 25, GlyphWidth = 8, GlyphHeight = 16;
const Width = Columns * GlyphWidth, Height = Rows * GlyphHeight;

// The VGA palette in VGA order: 1 is blue, 4 red, 6 brown.
const Palette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
const CursorLines = { underline: [12, 13], default: [14, 15], hidden: [] };

// ---- The font ------------------------------------------------------------------------

// A PSF1 font of 256 8x16 glyphs. Cells index it by their byte, as a VGA's character
// generator does; its Unicode table must give each byte the glyph the terminal shows
// for it (the program's glyph table), so a font in another order is refused.
function LoadFont(file, glyphs) {
  let bytes = fs.readFileSync(file);
  if (file.endsWith('.gz')) bytes = zlib.gunzipSync(bytes);
  if (bytes[0] !== 0x36 || bytes[1] !== 0x04 || bytes[3] !== GlyphHeight || (bytes[2] & 1))
    throw new Error(`${file}: not a PSF1 font of 256 8x16 glyphs`);
  const table = UnicodeTable(bytes, 4 + 256 * GlyphHeight);
  for (let byte = 1; byte < 256; ++byte)
    if (table && !table[byte].includes(glyphs[byte]))
      throw new Error(`${file}: glyph ${byte} is not U+${glyphs[byte].toString(16)}, ` +
                      'so the font is not in code page 437 order');
  return bytes.subarray(4, 4 + 256 * GlyphHeight);
}

// The code points of each glyph, or null for a font without a table.
function UnicodeTable(bytes, start) {
  if (!(bytes[2] & 2)) return null;
  const table = [[]];
  for (let at = start; at + 1 < bytes.length && table.length <= 256; at += 2) {
    const point = bytes.readUInt16LE(at);
    if (point === 0xffff) table.push([]);
    else table[table.length - 1].push(point);
  }
  return table;
}

// ---- Drawing -------------------------------------------------------------------------

// One palette index per pixel, row by row.
function DrawScreen(picture, font) {
  const cells = Buffer.from(picture.cells, 'hex');
  const pixels = new Uint8Array(Width * Height);
  for (let row = 0; row < Rows; ++row)
    for (let column = 0; column < Columns; ++column) {
      const cell = (row * Columns + column) * 2;
      DrawCell(pixels, font, column, row, cells[cell], cells[cell + 1]);
    }
  DrawCursor(pixels, picture, cells);
  return pixels;
}

function DrawCell(pixels, font, column, row, character, attribute) {
  const foreground = attribute & 0x0f, background = (attribute >> 4) & 0x07;
  for (let line = 0; line < GlyphHeight; ++line) {
    const bits = font[character * GlyphHeight + line];
    const start = (row * GlyphHeight + line) * Width + column * GlyphWidth;
    for (let x = 0; x < GlyphWidth; ++x)
      pixels[start + x] = bits & (0x80 >> x) ? foreground : background;
  }
}

function DrawCursor(pixels, picture, cells) {
  const column = picture.cursorColumn - 1, row = picture.cursorRow - 1;
  const colour = cells[(row * Columns + column) * 2 + 1] & 0x0f;
  for (const line of CursorLines[picture.cursor]) {
    const start = (row * GlyphHeight + line) * Width + column * GlyphWidth;
    pixels.fill(colour, start, start + GlyphWidth);
  }
}

// ---- PNG -----------------------------------------------------------------------------

const CrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function Crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function Chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(Crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An indexed PNG, 4 bits a pixel, every row unfiltered; nothing in it but the image, so
// the same screen always gives the same file.
function EncodePng(pixels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(Width, 0);
  header.writeUInt32BE(Height, 4);
  header.set([4, 3, 0, 0, 0], 8);  // bit depth 4, indexed colour, no interlace
  const palette = Buffer.alloc(16 * 3);
  Palette.forEach((rgb, i) => palette.set([rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff], i * 3));
  const rowBytes = Width / 2 + 1;  // the filter byte, then two pixels a byte
  const raw = Buffer.alloc(rowBytes * Height);
  for (let y = 0; y < Height; ++y)
    for (let x = 0; x < Width; x += 2)
      raw[y * rowBytes + 1 + x / 2] = (pixels[y * Width + x] << 4) | pixels[y * Width + x + 1];
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    Chunk('IHDR', header),
    Chunk('PLTE', palette),
    Chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
    Chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The colour of every pixel of an indexed or RGB PNG of 8 bits or fewer, whatever its
// filters: what the picture shows, not how the file happens to be compressed.
function DecodePng(file) {
  const bytes = fs.readFileSync(file);
  const data = [];
  let header, palette;
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = body;
    if (type === 'PLTE') palette = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const depth = header[8], colourType = header[9];
  if (header[12] !== 0 || depth > 8 || (colourType !== 3 && colourType !== 2))
    throw new Error(`${file}: not an indexed or 8-bit RGB PNG without interlace`);
  const channels = colourType === 2 ? 3 : 1;
  const rows = Unfilter(zlib.inflateSync(Buffer.concat(data)),
                        Math.ceil(width * channels * depth / 8), height,
                        Math.max(1, channels * depth / 8));
  const colours = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      let source = rows[y], at = x * 3;
      if (colourType === 3) {
        const bit = x * depth;
        at = ((source[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1)) * 3;
        source = palette;
      }
      colours[y * width + x] = (source[at] << 16) | (source[at + 1] << 8) | source[at + 2];
    }
  return { width, height, colours };
}

// The rows of the image with the filters undone; step is the bytes of a whole pixel.
function Unfilter(raw, rowBytes, height, step) {
  const rows = [];
  let previous = Buffer.alloc(rowBytes);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    const row = Buffer.from(raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1)));
    for (let i = 0; i < rowBytes; ++i) {
      const left = i >= step ? row[i - step] : 0, up = previous[i];
      const upLeft = i >= step ? previous[i - step] : 0;
      const guess = [0, left, up, (left + up) >> 1, Paeth(left, up, upLeft)][filter];
      row[i] = (row[i] + guess) & 0xff;
    }
    rows.push(row);
    previous = row;
  }
  return rows;
}

function Paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// ---- Writing and checking ------------------------------------------------------------

function MadeFiles(screens, cast) {
  const pictures = screens.pictures.map((picture) => picture.name + '.png');
  return new Set([path.basename(cast), ...pictures]);
}

// The pictures and the recording into DIR, and out of it what no screen makes any more.
function Write(screens, font, cast, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const made = MadeFiles(screens, cast);
  for (const name of fs.readdirSync(dir)) {
    if (made.has(name) || !/\.(png|cast)$/.test(name)) continue;
    fs.unlinkSync(path.join(dir, name));
    console.log(`removed ${path.join(dir, name)}: no screen makes it any more`);
  }
  for (const picture of screens.pictures) {
    const file = path.join(dir, picture.name + '.png');
    const png = EncodePng(DrawScreen(picture, font));
    fs.writeFileSync(file, png);
    console.log(`wrote ${file}: ${Width}x${Height}, ${png.length} bytes, ` +
                `the screen at ${picture.at / 1000} s`);
  }
  const recording = path.join(dir, path.basename(cast));
  fs.copyFileSync(cast, recording);
  const writes = fs.readFileSync(cast, 'utf8').trimEnd().split('\n').length - 1;
  console.log(`wrote ${recording}: ${writes} writes, ${fs.statSync(cast).size} bytes`);
}

// Where a committed picture first differs from the current screen, or null.
function PictureDifference(picture, font, file) {
  if (!fs.existsSync(file)) return 'missing';
  const stored = DecodePng(file);
  if (stored.width !== Width || stored.height !== Height)
    return `${stored.width}x${stored.height}, not ${Width}x${Height}`;
  const pixels = DrawScreen(picture, font);
  const first = pixels.findIndex((index, i) => stored.colours[i] !== Palette[index]);
  if (first < 0) return null;
  const column = Math.floor((first % Width) / GlyphWidth) + 1;
  const row = Math.floor(first / Width / GlyphHeight) + 1;
  return `first differs at column ${column}, row ${row}`;
}

// Where the committed recording first differs from the current one, or null.
function CastDifference(cast, file) {
  if (!fs.existsSync(file)) return 'missing';
  const now = fs.readFileSync(cast, 'utf8').split('\n');
  const stored = fs.readFileSync(file, 'utf8').split('\n');
  let first = 0;
  while (first < Math.max(now.length, stored.length) && now[first] === stored[first]) ++first;
  if (first === Math.max(now.length, stored.length)) return null;
  if (first === 0) return 'its header differs';
  const when = now[first] ? `at ${JSON.parse(now[first])[0]} s of the call`
                          : 'past the end of the call';
  return `its write ${first} differs, ${when}`;
}

function Check(screens, font, cast, dir) {
  const stale = [];
  for (const picture of screens.pictures) {
    const file = path.join(dir, picture.name + '.png');
    const difference = PictureDifference(picture, font, file);
    if (difference) stale.push(`${file}: ${difference}`);
  }
  const recording = path.join(dir, path.basename(cast));
  const difference = CastDifference(cast, recording);
  if (difference) stale.push(`${recording}: ${difference}`);
  const made = MadeFiles(screens, cast);
  for (const name of fs.readdirSync(dir).filter((name) => !made.has(name)))
    stale.push(`${path.join(dir, name)}: no screen makes it any more`);
  for (const line of stale) console.log(`stale: ${line}`);
  if (stale.length) {
    console.log('the pictures no longer show the current screens: run tools/make-pictures.sh');
    return 1;
  }
  console.log(`${screens.pictures.length} pictures and the recording match the current screens`);
  return 0;
}

function Main([mode, screensFile, fontFile, cast, dir]) {
  if ((mode !== 'write' && mode !== 'check') || !dir) {
    console.error('usage: node pictures.js write|check SCREENS FONT CAST DIR');
    return 2;
  }
  const screens = JSON.parse(fs.readFileSync(screensFile, 'utf8'));
  const font = LoadFont(fontFile, screens.glyphs);
  if (mode === 'check') return Check(screens, font, cast, dir);
  Write(screens, font, cast, dir);
  return 0;
}

process.exitCode = Main(process.argv.slice(2));
