#!/usr/bin/env node
// Whole calls of the page in one browser engine: Debian's chromium or firefox-esr
// (headless, driven by puppeteer-core) or WebKitGTK (WebKitWebDriver under an Xvfb of
// the test's own). Each key script (tests/runs) is one call, the first as the page
// loads, each further one through the page's "Call again". Keys are pressed at a
// person's pace: each once the program waits for it.
//
//   node whole_calls.js ENGINE PAGE_DIR PICTURES_DIR KEYS...    (ENGINE: chromium, firefox, webkit)
//
// Checks, in every engine: the time of the first frame drawn, and of the animation frame
// after it, by which it is on the screen (printed); the screen at start;
// at each resting screen that has a picture of the show, the canvas pixel for pixel
// against that picture (the cursor, which the pictures do not draw, blinking in its
// cell) and the cells against its .BIN; the file each script expects, as the browser
// saved it and as the page's link saves it again, byte for byte; the call's wall time
// over the sum of its pauses, at most 1.01 (the time waiting for keys left out); no
// request once the first call has begun; no error in the page's console; after each
// call, Tab from the keys' field and from a click beside the screen reaching "Save
// again" and "Call again", Enter on them saving again and calling again.
// In chromium also: the screen's scale in a 1280x800 window with nothing under it, and
// with the save link shown; no request to another site; in the last call, the tab a few seconds in the background,
// during which the show stands still; a blinking cell and the cursor, over a second; the
// screen in windows of several sizes.
//
// With ZEF_PAGE_SCREENSHOTS set to a directory, a screenshot of the page is kept there
// at each of those resting screens.
'use strict';
const path = require('path');
const {
  Fail, Sleep, Until, WithEngine, RunTest, Screen, RowsOf, KeyboardInput, Play, CheckCall, CheckConsole, Report,
} = require('./page_session.js');

const BackgroundMs = 3000;

// The tab in the background for a few seconds, a while into the call: the show stands
// still there and goes on where it was once the tab is seen again.
async function InBackground(engine, page) {
  await Sleep(8000);
  const other = await engine.browser.newPage();
  await other.bringToFront();
  await Until('the page hidden', () => page.evaluate(() => document.hidden), 10);
  const before = (await Screen(page)).cells.join();
  await Sleep(BackgroundMs);
  const after = (await Screen(page)).cells.join();
  await page.raw.bringToFront();
  await other.close();
  if (before !== after) Fail('the show went on while its tab was in the background');
  else console.log(`   ${BackgroundMs / 1000} s in the background: the screen stood still`);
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

const Boxes = (page) => page.evaluate(() => {
  const Box = (id) => {
    const element = document.getElementById(id);
    if (element.hidden) return null;
    const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  };
  return { screen: Box('screen'), bar: Box('bar'), touch: Box('touch'), scale: ZefPage.state.scale,
           view: { width: visualViewport.width, height: visualViewport.height }, layoutWidth: innerWidth };
});

// The screen at a window size: the scale expected (CSS pixels a pixel), in the middle,
// inside the window, and neither the bar nor the touch keys over it.
async function CheckFit(page, width, height, scale, what) {
  await page.setViewport({ width, height });
  await Sleep(300);
  const box = await Boxes(page);
  const { screen, bar } = box;
  const inside = screen.left >= 0 && screen.top >= 0 && screen.right <= width + 0.01 && screen.bottom <= height + 0.01;
  const covered = bar && bar.top < screen.bottom - 0.01;
  if (Math.abs(box.scale - scale) > 1e-6 || !inside || covered || Math.abs(screen.left * 2 + screen.width - width) > 1)
    Fail(`${what}: in ${width}x${height} the screen is ${screen.width}x${screen.height} at ${screen.left},${screen.top}, ` +
         `scale ${box.scale}${bar ? `, the bar from ${bar.top}` : ''}; expected scale ${scale}, in the middle, nothing over it`);
  else console.log(`   ${what}: in ${width}x${height} the screen at scale ${scale}, in the middle${bar ? ', the bar under it' : ''}`);
}

// The screen in windows of several sizes, the bar showing the save link and "Call again".
async function CheckScaling(page) {
  for (const [width, height, factor] of [[640, 440, 1], [700, 500, 1], [1300, 900, 2], [1920, 1080, 2], [2000, 1300, 3]])
    await CheckFit(page, width, height, factor, 'after the calls');
}

// Tab from the keys' field and from a click beside the screen (no control there):
// "Save again" (where a file was saved), then "Call again", as the keys are the page's
// once the call has ended.
async function CheckTabAfterTheEnd(page) {
  const expected = (await page.evaluate(() => document.getElementById('save').hidden)) ? 'again' : 'save,again';
  for (const from of ['the keys\' field', 'a click beside the screen']) {
    if (from === 'a click beside the screen') await page.clickAt(3, 3);
    else await page.evaluate(() => document.getElementById('keys').focus());
    const reached = [];
    for (let i = 0; i < expected.split(',').length; ++i) {
      await page.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
    }
    if (reached.join() !== expected) Fail(`after the end, Tab from ${from} reached ${reached.join(', ')}, not ${expected}`);
    else console.log(`   after the end, Tab from ${from} reaches ${expected === 'again' ? '' : '"Save again", then '}"Call again"`);
  }
}

// "Save again" reached with Tab and taken with Enter.
async function SaveAgainByKeys(page) {
  await page.evaluate(() => document.getElementById('keys').focus());
  await page.press('Tab');
  await page.press('Enter');
}

// "Call again" reached with Tab from the keys' field and taken with Enter.
async function CallAgainByKeys(page) {
  await page.evaluate(() => document.getElementById('keys').focus());
  for (let tabs = 0; tabs < 3 && !(await page.evaluate(() => document.activeElement.id === 'again')); ++tabs)
    await page.press('Tab');
  await page.press('Enter');
}

async function Main([engineName, pageDir, picturesDir, ...keyFiles]) {
  const chromium = engineName === 'chromium';
  const figures = { engine: engineName, ratios: [] };
  await WithEngine(engineName, engineName, pageDir, async ({ engine, origin, server }) => {
    const page = await engine.newPage();
    const elsewhere = [];
    if (chromium) {
      await page.setViewport({ width: 1280, height: 800 });
      page.raw.on('request', (request) => {
        const url = request.url();
        if (!url.startsWith(`${origin}/`) && !url.startsWith('blob:')) elsewhere.push(url);
      });
    }
    await page.goto(`${origin}/index.html`);
    const firstFrame = await Until('the first frame', () => page.evaluate(() => ZefPage.state.firstFrameAt), 10);
    figures.firstFrame = firstFrame;
    const shown = await Until('the animation frame after the first', () => page.evaluate(() => ZefPage.state.firstPaintAt), 10);
    figures.firstShown = shown;
    console.log(`   the first frame ${firstFrame.toFixed(1)} ms after the page began to load, the next animation frame at ${shown.toFixed(1)} ms`);
    if (chromium) {
      await CheckFit(page, 1280, 800, 2, 'at the start, nothing under the screen');
      await page.setViewport({ width: 1300, height: 900 });
    }
    const requestsAtStart = server.requests.length;

    for (const [i, keys] of keyFiles.entries()) {
      console.log(`-- ${path.basename(keys)}`);
      if (i > 0) await CallAgainByKeys(page);
      // The prompt of the start stays on row 1 while the name is rubbed out and cd\telix
      // typed; a busy machine's driver may first read the screen when that has begun.
      await Until('the screen at start', async () => RowsOf((await Screen(page)).cells)[0].startsWith('C:\\ZEF>'), 30);
      const savedBefore = (await engine.saves()).length;
      const last = i === keyFiles.length - 1;
      const background = last && chromium ? InBackground(engine, page) : null;
      const script = await Play(page, KeyboardInput(page), keys, picturesDir, i);
      await background;
      const call = await page.evaluate((n) => ZefPage.state.calls[n], i);
      await CheckTabAfterTheEnd(page);
      figures.ratios.push(await CheckCall(engine, page, call, script, savedBefore, () => SaveAgainByKeys(page)));
      if (chromium && i === 0) {
        await CheckFit(page, 1300, 812, 1, 'the save link shown');
        await page.setViewport({ width: 1300, height: 900 });
      }
      if (background && !(call.timing.hiddenMs >= BackgroundMs * 0.9))
        Fail(`the call counted ${call.timing.hiddenMs} ms in the background, not about ${BackgroundMs}`);
      await CheckConsole(page);
    }
    if (chromium) {
      await CheckBlinking(page);
      await CheckScaling(page);
      if (elsewhere.length) Fail(`requests to other sites: ${elsewhere.join(', ')}`);
    }
    const later = server.requests.slice(requestsAtStart);
    if (later.length) Fail(`requests after the first call began: ${later.join(', ')}`);
    console.log(`   ${requestsAtStart} requests to the page's own server, none after the first call began`);
    await CheckConsole(page);
  }, { recordErrors: engineName === 'webkit' });
  console.log(`figures: ${engineName}: first frame ${figures.firstFrame.toFixed(1)} ms ` +
              `(the next animation frame ${figures.firstShown.toFixed(1)} ms); wall / pauses ` +
              figures.ratios.map((ratio) => ratio.toFixed(5)).join(', '));
  return Report();
}

RunTest(Main);
