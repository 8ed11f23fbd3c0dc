#!/usr/bin/env node
// Makes the pictures of the show from the screens that show_screens took. Each screen's
// 4000 bytes of character and attribute pairs are a BinaryText (.BIN) file of 80
// columns, kept beside its picture; ansilove, the art scene's converter, draws it as a
// VGA draws its text mode: code page 437, the VGA palette and its built-in IBM VGA 8x16
// font, 640x400 pixels.
//
//   node pictures.js write SCREENS CAST DIR   the .BIN files, their pictures and the
//                                             recording CAST into DIR
//   node pictures.js check SCREENS CAST DIR   says which of DIR's screens, pictures or its
//                                             recording no longer show the current ones
//
// ansilove draws cells only. A blinking cell (attribute bit 7) is drawn in its visible
// phase, its foreground on the background of bits 4-6, as ansilove does without iCE
// colours; the cursor is not drawn.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const Columns = 80, Width = 640, Height = 400, GlyphWidth = 8, GlyphHeight = 16;

// The picture of a .BIN file, drawn by ansilove into the PNG file given.
function Draw(binFile, pngFile) {
  childProcess.execFileSync('ansilove', ['-q', '-t', 'bin', '-c', String(Columns), '-o', pngFile, binFile],
                            { stdio: ['ignore', 'ignore', 'inherit'] });
}

function MadeFiles(screens, cast) {
  const made = screens.pictures.flatMap((picture) => [picture.name + '.bin', picture.name + '.png']);
  return new Set([path.basename(cast), ...made]);
}

// The screens, their pictures and the recording into DIR, and out of it what no screen
// makes any more.
function Write(screens, cast, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const made = MadeFiles(screens, cast);
  for (const name of fs.readdirSync(dir)) {
    if (made.has(name) || !/\.(png|bin|cast)$/.test(name)) continue;
    fs.unlinkSync(path.join(dir, name));
    console.log(`removed ${path.join(dir, name)}: no screen makes it any more`);
  }
  for (const picture of screens.pictures) {
    const bin = path.join(dir, picture.name + '.bin'), png = path.join(dir, picture.name + '.png');
    fs.writeFileSync(bin, Buffer.from(picture.cells, 'hex'));
    Draw(bin, png);
    console.log(`wrote ${bin} and ${png}: ${fs.statSync(png).size} bytes, ` +
                `the screen at ${picture.at / 1000} s`);
  }
  const recording = path.join(dir, path.basename(cast));
  fs.copyFileSync(cast, recording);
  const writes = fs.readFileSync(cast, 'utf8').trimEnd().split('\n').length - 1;
  console.log(`wrote ${recording}: ${writes} writes, ${fs.statSync(cast).size} bytes`);
}

// "column C, row R" of a cell of the screen, from a byte offset in its .BIN.
function CellPlace(offset) {
  const cell = Math.floor(offset / 2);
  return `column ${(cell % Columns) + 1}, row ${Math.floor(cell / Columns) + 1}`;
}

// Where a committed .BIN first differs from the current screen, or null.
function ScreenDifference(cells, file) {
  if (!fs.existsSync(file)) return 'missing';
  const stored = fs.readFileSync(file);
  if (stored.length !== cells.length) return `${stored.length} bytes, not ${cells.length}`;
  const first = cells.findIndex((byte, i) => stored[i] !== byte);
  return first < 0 ? null : `first differs at ${CellPlace(first)}`;
}

// Where a committed picture first differs from ansilove's picture of the current screen,
// pixel by pixel, or null.
function PictureDifference(cells, file, scratch) {
  if (!fs.existsSync(file)) return 'missing';
  const { ReadPng } = require('./pixels.js');  // only the check reads pictures
  const stored = ReadPng(file);
  if (stored.width !== Width || stored.height !== Height)
    return `${stored.width}x${stored.height}, not ${Width}x${Height}`;
  const bin = path.join(scratch, 'screen.bin'), png = path.join(scratch, 'screen.png');
  fs.writeFileSync(bin, cells);
  Draw(bin, png);
  const now = ReadPng(png).colours;
  const first = now.findIndex((colour, i) => stored.colours[i] !== colour);
  if (first < 0) return null;
  const column = Math.floor((first % Width) / GlyphWidth), row = Math.floor(first / Width / GlyphHeight);
  return `first differs at ${CellPlace((row * Columns + column) * 2)}`;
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

function Check(screens, cast, dir) {
  const stale = [];
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zefapp-pictures-'));
  try {
    for (const picture of screens.pictures) {
      const cells = Buffer.from(picture.cells, 'hex');
      for (const [file, difference] of [
        [`${picture.name}.bin`, ScreenDifference(cells, path.join(dir, picture.name + '.bin'))],
        [`${picture.name}.png`, PictureDifference(cells, path.join(dir, picture.name + '.png'), scratch)]])
        if (difference) stale.push(`${path.join(dir, file)}: ${difference}`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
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
  console.log(`${screens.pictures.length} screens, their pictures and the recording match the current screens`);
  return 0;
}

function Main([mode, screensFile, cast, dir]) {
  if ((mode !== 'write' && mode !== 'check') || !dir) {
    console.error('usage: node pictures.js write|check SCREENS CAST DIR');
    return 2;
  }
  const screens = JSON.parse(fs.readFileSync(screensFile, 'utf8'));
  if (mode === 'check') return Check(screens, cast, dir);
  Write(screens, cast, dir);
  return 0;
}

process.exitCode = Main(process.argv.slice(2));
