#!/usr/bin/env node
// Compares two pictures pixel by pixel over the top rows of text both show, 16 pixel
// rows a text row: says where they first differ, or that they match.
//   node compare_pictures.js A.PNG B.PNG TEXT_ROWS
'use strict';
const path = require('path');
const { ReadPng } = require(path.join(__dirname, '../../tools/pictures/pixels.js'));

const [a, b, rowsText] = process.argv.slice(2);
const first = ReadPng(a), second = ReadPng(b);
const height = Number(rowsText) * 16;
for (const picture of [first, second]) {
  if (picture.height < height) {
    console.log(`${picture === first ? a : b}: ${picture.height} pixel rows, fewer than ${height}`);
    process.exit(1);
  }
}
if (first.width !== second.width) {
  console.log(`widths differ: ${first.width} and ${second.width}`);
  process.exit(1);
}
for (let i = 0; i < first.width * height; ++i) {
  if (first.colours[i] !== second.colours[i]) {
    const x = i % first.width, y = Math.floor(i / first.width);
    console.log(`first differs at pixel (${x},${y}): text row ${Math.floor(y / 16) + 1}, column ${Math.floor(x / 8) + 1}`);
    process.exit(1);
  }
}
console.log(`the same ${first.width}x${height} pixels`);
