// Reads the colour of every pixel of a PNG, whatever its filters and compression: what
// a picture shows, not how its file happens to be written. Indexed and RGB(A) images of
// 8 bits or fewer a sample, without interlace (what ansilove and a canvas write).
'use strict';
const fs = require('fs');
const zlib = require('zlib');

// { width, height, colours }: one 0xRRGGBB a pixel, row by row.
function ReadPng(file) {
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
  const channels = { 2: 3, 3: 1, 6: 4 }[colourType];
  if (header[12] !== 0 || depth > 8 || !channels)
    throw new Error(`${file}: not an indexed or RGB PNG of 8 bits or fewer without interlace`);
  const rows = Unfilter(zlib.inflateSync(Buffer.concat(data)),
                        Math.ceil(width * channels * depth / 8), height,
                        Math.max(1, channels * depth / 8));
  const colours = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      let source = rows[y], at = x * channels;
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

module.exports = { ReadPng };
