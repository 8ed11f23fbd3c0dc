#!/usr/bin/env node
// Whole calls of the page in Debian's chromium, headless, driven by puppeteer-core, the
// page from a static server of its own on this machine. Each key script (tests/runs) is
// one call, the first as the page loads, each further one through the page's "Call
// again". Keys are pressed at a person's pace: each once the program waits for it.
//
//   node whole_calls.js PAGE_DIR PICTURES_DIR KEYS...
//
// Checks: the first frame within a second of loading; the screen at start; at each
// resting screen that has a picture of the show, the canvas pixel for pixel against
// that picture (the cursor, which the pictures do not draw, blinking in its cell) and
// the cells against its .BIN; the file each script expects, as the browser saved it and
// as the page's link saves it again, byte for byte; the call's wall time over the sum of
// its pauses, at most 1.01 (the time waiting for keys left out); every request to the
// page's own server, and none once the first call has begun; no error in the page's
// console; in the last call, the tab a few seconds in the background, during which the
// show stands still. Last, a blinking cell and the cursor on the canvas, over a second.
//
// With ZEF_PAGE_SCREENSHOTS set to a directory, a screenshot of the page is kept there
// at each of those resting screens.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { ReadPng } = require('../../tools/pictures/pixels.js');

const Columns = 80, Rows = 25, Width = 640, Height = 400, GlyphWidth = 8, GlyphHeight = 16;
// The resting screens of the key scripts that a picture of the show shows.
const PictureOfRest = { 'menu-music': '4-menu', city: '5-chat', 'no-carrier': '7-no-carrier', end: '8-credits' };
// tmux's names of the keys the scripts send, as the browser names them.
const KeyOfName = { Enter: 'Enter', Down: 'ArrowDown', Up: 'ArrowUp', BSpace: 'Backspace', Escape: 'Escape' };
const CursorLines = [[14, 15], [], [12, 13]];  // by shape, as the page draws them
const Think = 400, TypingDelay = 100;          // milliseconds: a person's pace
const BackgroundMs = 3000;

const failures = [];
function Fail(text) {
  failures.push(text);
  console.log(`FAIL: ${text}`);
}

const Sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- The server and the browser ----------------------------------------------------------

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

function Serve(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, name);
    if (request.method !== 'GET' || path.relative(dir, file).startsWith('..') || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function FindChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser'])
      if (dir && fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  return null;
}

// Chromium's sandbox will not start as root; only then is it switched off.
function BrowserArguments(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=1300,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// ---- What the page shows -----------------------------------------------------------------

const Screen = (page) => page.evaluate(() => ({
  cells: Array.from(ZefPage.state.cells),
  cursor: ZefPage.state.cursor,
  waitingForKey: Boolean(ZefPage.state.waiting && ZefPage.state.waiting.untilKey),
  calls: ZefPage.state.calls.length,
}));

function RowsOf(cells) {
  const rows = [];
  for (let row = 0; row < Rows; ++row) {
    let text = '';
    for (let column = 0; column < Columns; ++column) text += String.fromCharCode(cells[(row * Columns + column) * 2]);
    rows.push(text);
  }
  return rows;
}

async function Canvas(page) {
  const data = await page.evaluate(() => {
    const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 4) text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
    return btoa(text);
  });
  const bytes = Buffer.from(data, 'base64');
  const colours = new Uint32Array(Width * Height);
  for (let i = 0; i < colours.length; ++i) colours[i] = (bytes[i * 3] << 16) | (bytes[i * 3 + 1] << 8) | bytes[i * 3 + 2];
  return colours;
}

function CursorPixels(screen) {
  const { x, y, shape } = screen.cursor;
  const pixels = new Set();
  for (const line of CursorLines[shape] || [])
    for (let dx = 0; dx < GlyphWidth; ++dx) pixels.add(((y - 1) * GlyphHeight + line) * Width + (x - 1) * GlyphWidth + dx);
  return pixels;
}

// The canvas against a picture, over more than two of the cursor's blinks: every pixel
// as the picture has it, but for the cursor's lines in its cell, which are the picture's
// or, once or more, wholly the cursor's colour (the cell's foreground).
async function CompareWithPicture(page, screen, picturesDir, name) {
  const picture = ReadPng(path.join(picturesDir, `${name}.png`)).colours;
  const bin = fs.readFileSync(path.join(picturesDir, `${name}.bin`));
  const firstCell = screen.cells.findIndex((byte, i) => bin[i] !== byte);
  if (firstCell >= 0) Fail(`${name}: cell ${Math.floor(firstCell / 2) % Columns + 1}, row ${Math.floor(firstCell / 2 / Columns) + 1} differs from ${name}.bin`);
  const cursor = CursorPixels(screen);
  const { x, y } = screen.cursor;
  const cursorColour = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa, 0x555555,
                        0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff][screen.cells[((y - 1) * Columns + x - 1) * 2 + 1] & 15];
  let withCursor = 0, asPicture = 0;
  for (let sample = 0; sample < 14; ++sample, await Sleep(40)) {
    const canvas = await Canvas(page);
    let cursorDrawn = 0, differs = -1;
    for (let i = 0; i < canvas.length && differs < 0; ++i) {
      if (canvas[i] === picture[i]) continue;
      if (cursor.has(i) && canvas[i] === cursorColour) ++cursorDrawn;
      else differs = i;
    }
    if (differs >= 0) {
      Fail(`${name}: the canvas differs from ${name}.png at pixel ${differs % Width},${Math.floor(differs / Width)} ` +
           `(cell ${Math.floor((differs % Width) / GlyphWidth) + 1}, row ${Math.floor(differs / Width / GlyphHeight) + 1})`);
      return;
    }
    if (cursorDrawn === 0) ++asPicture;
    else if ([...cursor].every((i) => canvas[i] === cursorColour)) ++withCursor;
    else Fail(`${name}: the cursor is drawn in part`);
  }
  if (!asPicture) Fail(`${name}: the canvas never showed the picture without the cursor`);
  if (cursor.size && !withCursor) Fail(`${name}: the cursor at ${x},${y} never blinked on`);
  console.log(`   ${name}: the canvas shows ${name}.png, pixel for pixel` +
              (cursor.size ? `, the cursor blinking at ${x},${y}` : ', no cursor'));
}

// ---- Playing a key script ----------------------------------------------------------------

async function Until(what, test, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${seconds} s for ${what}`);
    await Sleep(50);
  }
}

// Keys once the program waits for one, a moment later; where it does not within a while,
// typed ahead.
async function AwaitKeyWait(page) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline && !(await Screen(page)).waitingForKey) await Sleep(20);
  await Sleep(Think);
}

async function Press(page, name) {
  if (!KeyOfName[name]) throw new Error(`no browser key for ${name}`);
  await AwaitKeyWait(page);
  await page.keyboard.press(KeyOfName[name]);
}

async function Type(page, text) {
  if (!text) return;
  await AwaitKeyWait(page);
  await page.keyboard.type(text, { delay: TypingDelay });
}

// Until the cells have stayed the same for a second.
async function Rest(page, name) {
  let before = JSON.stringify(await Screen(page));
  const deadline = Date.now() + 60000;
  for (;;) {
    await Sleep(1000);
    const now = JSON.stringify(await Screen(page));
    if (now === before) return JSON.parse(now);
    if (Date.now() > deadline) throw new Error(`the screen never came to rest at '${name}'`);
    before = now;
  }
}

async function AtRest(page, picturesDir, name) {
  const screen = await Rest(page, name);
  const picture = PictureOfRest[name];
  if (!picture) return;
  await CompareWithPicture(page, screen, picturesDir, picture);
  if (process.env.ZEF_PAGE_SCREENSHOTS)
    await page.screenshot({ path: path.join(process.env.ZEF_PAGE_SCREENSHOTS, `page-${picture}.png`) });
}

async function Play(page, keysFile, picturesDir, callsBefore) {
  const script = { files: [] };
  const ended = async () => (await Screen(page)).calls > callsBefore;
  for (const raw of fs.readFileSync(keysFile, 'utf8').split('\n')) {
    const line = raw.trim();
    const [command] = line.split(/\s+/, 1);
    const rest = line.slice(command.length).trim();
    if (!command || command.startsWith('#')) continue;
    if (command === 'expect-file') {
      const [name, expected] = rest.split(/\s+/);
      script.files.push({ name, expected: path.join(path.dirname(keysFile), expected) });
    } else if (command === 'wait') {
      await Until(`"${rest}"`, async () => RowsOf((await Screen(page)).cells).some((row) => row.includes(rest)) || ended(), 600);
    } else if (command === 'send') {
      for (const name of rest.split(/\s+/)) await Press(page, name);
    } else if (command === 'type') {
      await Type(page, rest);
    } else if (command === 'enter') {
      await Type(page, rest);
      await Press(page, 'Enter');
    } else if (command === 'rest') {
      await AtRest(page, picturesDir, rest);
    } else {
      throw new Error(`${keysFile}: a line the browser's calls do not play: ${line}`);
    }
  }
  // The program ends by itself after the credit line; otherwise Enter, as in tmux.
  const grace = Date.now() + 10000;
  while (!(await ended()) && Date.now() < grace) await Sleep(200);
  for (let tries = 0; !(await ended()); ++tries) {
    if (tries > 120) throw new Error('the call never ended');
    await page.keyboard.press('Enter');
    await Sleep(500);
  }
  await AtRest(page, picturesDir, 'end');
  return script;
}

// ---- The checks of a call's end ----------------------------------------------------------

// The downloads after the first so many, once that many are complete.
async function Saved(saves, first, count, what) {
  return Until(what, () => {
    const made = saves.slice(first);
    return made.length >= count && made.every((save) => save.state === 'completed') && made;
  }, 30);
}

async function CheckCall(page, call, script, downloads, saves, savedBefore) {
  const { exitCode, errorLine, timing } = call;
  if (exitCode !== 0 || errorLine) Fail(`the call ended with ${exitCode} "${errorLine}"`);
  const counted = timing.wallMs - timing.keyWaitMs - timing.hiddenMs;
  const ratio = counted / timing.pausedMs;
  console.log(`   wall time ${(counted / 1000).toFixed(3)} s besides ${(timing.keyWaitMs / 1000).toFixed(3)} s ` +
              `waiting for keys, its pauses ${(timing.pausedMs / 1000).toFixed(3)} s: wall / pauses ${ratio.toFixed(5)}`);
  if (!(ratio <= 1.01 && ratio >= 1)) Fail(`wall / pauses is ${ratio.toFixed(5)}, not within 1 to 1.01`);
  const expectedNames = script.files.map((file) => file.name);
  const saved = await Saved(saves, savedBefore, expectedNames.length, 'the download');
  if (saved.map((save) => save.name).join() !== expectedNames.join())
    Fail(`the browser saved [${saved.map((save) => save.name)}], expected [${expectedNames}]`);
  for (const { name, expected } of script.files) {
    const want = fs.readFileSync(expected);
    const save = saved.find((s) => s.name === name);
    if (save && !fs.readFileSync(path.join(downloads, save.guid)).equals(want))
      Fail(`${name} as saved differs from ${path.basename(expected)}`);
    const link = await page.$eval('#save', (a) => ({ name: a.download, shown: !a.hidden }));
    if (link.name !== name || !link.shown) Fail(`the page keeps no link to save ${name} again`);
    const before = saves.length;
    await page.click('#save');
    const [again] = await Saved(saves, before, 1, 'the file saved again');
    if (again.name !== name || !fs.readFileSync(path.join(downloads, again.guid)).equals(want))
      Fail(`${name} saved again through the page's link is not ${path.basename(expected)} (named ${again.name})`);
    else console.log(`   ${name}: saved by the browser, and again through the page's link, byte for byte ` +
                     path.basename(expected));
  }
  if (await page.$eval('#again', (button) => button.hidden)) Fail('the page offers no call again');
}

// A blinking cell and the cursor, on a screen of the test's own, sampled for over a
// second: both blink, the cell at half the cursor's rate, as a VGA blinks them.
async function CheckBlinking(page) {
  const flips = await page.evaluate(async () => {
    const cells = new Uint8Array(4000);
    for (let i = 0; i < 4000; i += 2) { cells[i] = 32; cells[i + 1] = 0x07; }
    cells[0] = 0xdb;
    cells[1] = 0x8e;  // a full block, blinking, yellow on black
    ZefPage.showScreen(cells, 10, 5, 2);
    const context = document.getElementById('screen').getContext('2d');
    const seen = { cell: [], cursor: [] };
    const started = performance.now();
    while (performance.now() - started < 1400) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const cell = context.getImageData(4, 8, 1, 1).data[0] > 0;
      const cursor = context.getImageData(9 * 8 + 4, 4 * 16 + 12, 1, 1).data[0] > 0;
      const now = performance.now() - started;
      for (const [name, on] of [['cell', cell], ['cursor', cursor]])
        if (!seen[name].length || seen[name][seen[name].length - 1].on !== on) seen[name].push({ on, now });
    }
    return seen;
  });
  const halfPeriod = (changes) => (changes.length < 3 ? NaN
    : (changes[changes.length - 1].now - changes[1].now) / (changes.length - 2));
  const cell = halfPeriod(flips.cell), cursor = halfPeriod(flips.cursor);
  console.log(`   blinking: the cell changed ${flips.cell.length - 1} times, the cursor ${flips.cursor.length - 1} times; ` +
              `their half periods ${cell.toFixed(1)} ms and ${cursor.toFixed(1)} ms`);
  if (!(cell / cursor > 1.7 && cell / cursor < 2.3)) Fail('a blinking cell does not blink at half the cursor\'s rate');
}

// The tab in the background for a few seconds, a while into the call: the show stands
// still there and goes on where it was once the tab is seen again.
async function InBackground(browser, page) {
  await Sleep(8000);
  const other = await browser.newPage();
  await other.bringToFront();
  await Until('the page hidden', () => page.evaluate(() => document.hidden), 10);
  const before = (await Screen(page)).cells.join();
  await Sleep(BackgroundMs);
  const after = (await Screen(page)).cells.join();
  await page.bringToFront();
  await other.close();
  if (before !== after) Fail('the show went on while its tab was in the background');
  else console.log(`   ${BackgroundMs / 1000} s in the background: the screen stood still`);
}

// The screen in windows of several sizes: 640x400 pixels scaled by the largest whole
// factor that fits, never less than 1, in the middle of the window.
async function CheckScaling(page) {
  for (const [width, height, factor] of [[640, 440, 1], [700, 500, 1], [1300, 900, 2], [1920, 1080, 2], [2000, 1300, 3]]) {
    await page.setViewport({ width, height });
    await Sleep(200);
    const box = await page.$eval('#screen', (canvas) => {
      const { left, top, width: w, height: h } = canvas.getBoundingClientRect();
      return { left, top, w, h };
    });
    if (box.w !== 640 * factor || box.h !== 400 * factor || Math.abs(box.left * 2 + box.w - width) > 1)
      Fail(`in a window of ${width}x${height} the screen is ${box.w}x${box.h} at ${box.left},${box.top}, not ${factor} times 640x400 in the middle`);
  }
  console.log('   the screen scaled by a whole factor in windows from 640x440 to 2000x1300');
}

// ---- The calls ---------------------------------------------------------------------------

async function Main([pageDir, picturesDir, ...keyFiles]) {
  const chromium = FindChromium();
  if (!chromium) throw new Error('chromium is not installed (test.sh installs it)');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zefapp-browser-'));
  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads);
  const server = await Serve(path.resolve(pageDir));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const saves = [];  // the browser's downloads: id, name, state
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
                                           args: BrowserArguments(path.join(scratch, 'profile')) });
  try {
    // Each download is kept under its own id, with the name the page gave it.
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads,
                                                        eventsEnabled: true });
    session.on('Browser.downloadWillBegin', ({ guid, suggestedFilename }) => saves.push({ guid, name: suggestedFilename }));
    session.on('Browser.downloadProgress', ({ guid, state }) => {
      const save = saves.find((s) => s.guid === guid);
      if (save) save.state = state;
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 900 });
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('console', (message) => {
      if (message.type() === 'error') Fail(`the page's console: ${message.text()}`);
    });
    page.on('pageerror', (error) => Fail(`the page: ${error.message}`));
    await page.goto(`${origin}/index.html`, { waitUntil: 'load' });
    const firstFrame = await Until('the first frame', () => page.evaluate(() => ZefPage.state.firstFrameAt), 10);
    console.log(`   the first frame ${firstFrame.toFixed(1)} ms after the page began to load`);
    if (firstFrame > 1000) Fail(`the first frame came ${firstFrame.toFixed(1)} ms after the page began to load`);
    const requestsAtStart = requests.length;

    for (const [i, keys] of keyFiles.entries()) {
      console.log(`-- ${path.basename(keys)}`);
      if (i > 0) await page.click('#again');
      await Until('the screen at start', async () => RowsOf((await Screen(page)).cells)[0].startsWith('C:\\ZEF>zefapp '), 10);
      const savedBefore = saves.length;
      const last = i === keyFiles.length - 1;
      const background = last ? InBackground(browser, page) : null;
      const script = await Play(page, keys, picturesDir, i);
      await background;
      const call = await page.evaluate((n) => ZefPage.state.calls[n], i);
      await CheckCall(page, call, script, downloads, saves, savedBefore);
      if (last && !(call.timing.hiddenMs >= BackgroundMs * 0.9))
        Fail(`the call counted ${call.timing.hiddenMs} ms in the background, not about ${BackgroundMs}`);
    }
    await CheckBlinking(page);
    await CheckScaling(page);
    const elsewhere = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:'));
    if (elsewhere.length) Fail(`requests to other sites: ${elsewhere.join(', ')}`);
    const later = requests.slice(requestsAtStart).filter((url) => !url.startsWith('blob:'));
    if (later.length) Fail(`requests after the first call began: ${later.join(', ')}`);
    console.log(`   ${requestsAtStart} requests, all to the page's own server, none after the first call began`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(failures.length ? `${failures.length} checks failed` : 'the page passed every check');
  return failures.length ? 1 : 0;
}

Main(process.argv.slice(2)).then((code) => { process.exitCode = code; }, (error) => {
  console.log(`FAIL: ${error.message}`);
  process.exitCode = 1;
});
