// The colour of every pixel of a PNG, read by pngjs from npm: what a picture shows,
// whatever the colour type, filters and compression its file was written with. The
// pictures' check and the page's test compare pictures with it; each installs pngjs
// from its own package-lock.json (the build's targets pictures_reader and
// browser_driver) and finds it through NODE_PATH.
'use strict';
const fs = require('fs');
const { PNG } = require('pngjs');

// { width, height, colours }: one 0xRRGGBB a pixel, row by row.
function ReadPng(file) {
  const image = PNG.sync.read(fs.readFileSync(file));
  const colours = new Uint32Array(image.width * image.height);
  for (let i = 0; i < colours.length; ++i)
    colours[i] = (image.data[i * 4] << 16) | (image.data[i * 4 + 1] << 8) | image.data[i * 4 + 2];
  return { width: image.width, height: image.height, colours };
}

module.exports = { ReadPng };
