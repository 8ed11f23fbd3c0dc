#!/usr/bin/env node
// The page on phones and small windows, and what a screen reader is given, in Debian's
// chromium (headless, driven by puppeteer-core) emulating a phone of 390x844 CSS pixels
// at a pixel ratio of 3 with a touch screen.
//
//   node phone_call.js PAGE_DIR PICTURES_DIR KEYS
//
// Checks: the screen inside what is in view, at the largest scale that fits, the touch
// keys under it, in the phone's two orientations, with its keyboard up, and in a small
// window; the layout no wider than the phone; the touch keys named as a screen reader
// names them. Then the key script as one whole call on the phone, with only taps on the
// touch keys and text as a phone's keyboard sends it (input events, no key events, in
// pieces and whole words): the resting screens against the pictures, the file byte for
// byte, the focus on the keys' field after every tap; the screen-reader log, read from
// the browser's accessibility tree, holding the personal questions in order with the
// answers, and at the end NO CARRIER; no error in the page's console.
//
// With ZEF_PAGE_SCREENSHOTS set to a directory, a screenshot of the phone is kept there
// at the category menu and in the chat.
'use strict';
const path = require('path');
const { Fail, Sleep, Until, WithEngine, RunTest, Play, CheckCall, CheckConsole, Report } =
  require('./page_session.js');

const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const TouchKeyNames = ['Up', 'Down', 'Left', 'Right', 'Enter', 'Backspace', 'Esc', 'Keyboard'];
const TouchKeyOfKey = { ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Enter: 'Enter',
                        Backspace: 'Backspace', Escape: 'Esc' };

// The chat's screen as a person reads it aloud, up to the city question: the host's
// greeting and each personal question, each followed by the answer the script gives.
const ChatHeard = [
  "hey there, zef-apper, i'am quorvell and i'll be 'hosting' this application",
  "process... first of all, what's your *real* name?", 'jane roe',
  "okay, second, what's your alias er handle?", 'quiet storm',
  'list your past alias(es) er handle(s).. (if applicable)', 'qs, stormy',
  'all right.. your 2 letter handle abbreviation?', 'ab',
  'what is the three digit area code you are situated in?', '604',
  'and what is your sex and age? (ie, M18)', 'f19',
  'great.. your voice phone number?', '555-0101',
  'and your data phone number? (if you got one)', '555-0102',
  'k, what is your city and province/state?',
];

// ---- Fitting -------------------------------------------------------------------------------

const Layout = (page) => page.evaluate(() => {
  const Box = (element) => {
    if (element.hidden) return null;
    const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  };
  return { screen: Box(document.getElementById('screen')), touch: Box(document.getElementById('touch')),
           bar: Box(document.getElementById('bar')), scale: ZefPage.state.scale, layoutWidth: innerWidth,
           scrollWidth: document.documentElement.scrollWidth,
           view: { width: visualViewport.width, height: visualViewport.height } };
});

// The screen inside what is in view and as large as fits there: as wide as the view or
// as high as the view leaves above what is under it; the touch keys (on a touch screen)
// right under it, inside the view too; the layout no wider than the view.
async function CheckFit(page, what, touch) {
  await Sleep(300);
  const { screen, touch: keys, bar, scale, layoutWidth, scrollWidth, view } = await Layout(page);
  const Inside = (box) => box.left >= -0.01 && box.top >= -0.01 && box.right <= view.width + 0.01 && box.bottom <= view.height + 0.01;
  const under = (keys ? keys.height : 0) + (bar ? bar.height : 0);
  const widest = screen.width >= view.width - 1, highest = screen.height >= view.height - under - 1;
  const problems = [];
  if (!Inside(screen)) problems.push(`the screen at ${screen.left},${screen.top} to ${screen.right},${screen.bottom} is not inside the view`);
  if (!(widest || highest)) problems.push(`the screen (${screen.width}x${screen.height}) is smaller than fits`);
  if (Math.abs(screen.width - 640 * scale) > 0.05) problems.push(`the scale ${scale} is not the screen's`);
  if (layoutWidth > view.width + 0.5 || scrollWidth > view.width + 0.5)
    problems.push(`the layout is ${layoutWidth} (scrolled ${scrollWidth}) wide in a view of ${view.width}`);
  if (touch && !keys) problems.push('no touch keys');
  if (!touch && keys) problems.push('touch keys without a touch screen');
  if (keys && (!Inside(keys) || keys.top < screen.bottom - 0.01)) problems.push(`the touch keys from ${keys.top} to ${keys.bottom} are not under the screen, inside the view`);
  if (bar && bar.top < screen.bottom - 0.01) problems.push('the bar covers the screen');
  if (problems.length) Fail(`${what}: ${problems.join('; ')}`);
  else console.log(`   ${what}: the screen ${screen.width.toFixed(2)}x${screen.height.toFixed(2)} (scale ${scale.toFixed(4)}) ` +
                   `in a view of ${view.width}x${view.height}${keys ? ', the touch keys under it' : ''}`);
  return scale;
}

async function Open(engine, origin, viewport) {
  const page = await engine.newPage();
  await page.setViewport(viewport);
  await page.goto(`${origin}/index.html`);
  await Until('the first frame', () => page.evaluate(() => ZefPage.state.firstFrameAt), 10);
  return page;
}

async function CheckFitting(engine, origin) {
  const small = await Open(engine, origin, { width: 600, height: 350 });
  const scale = await CheckFit(small, 'a window of 600x350', false);
  if (scale !== 0.875) Fail(`in a window of 600x350 the scale is ${scale}, not 350/400`);
  await CheckConsole(small);
  await small.close();
  const landscape = await Open(engine, origin, { ...Phone, width: 844, height: 390 });
  await CheckFit(landscape, 'the phone on its side, 844x390', true);
  await CheckConsole(landscape);
  await landscape.close();
}

// ---- The touch keys and the phone's keyboard -----------------------------------------------

// Taps on the touch keys, and text as input events in pieces: a word at a time, a long
// word in two.
function PhoneInput(page) {
  let focusLost = false;
  const Tap = async (name) => {
    const button = await page.raw.$(`#touch button[aria-label="${name}"]`);
    if (!button) throw new Error(`no touch key ${name}`);
    await button.tap();
    if (!focusLost && !(await page.evaluate(() => document.activeElement.id === 'keys'))) {
      focusLost = true;
      Fail(`a tap on the touch key ${name} took the focus from the keys' field`);
    }
  };
  return {
    tap: Tap,
    press: (key) => Tap(TouchKeyOfKey[key]),
    type: async (text) => {
      for (const word of text.match(/\S+\s*|\s+/g)) {
        const pieces = word.length > 4 ? [word.slice(0, 2), word.slice(2)] : [word];
        for (const piece of pieces) {
          await page.raw.keyboard.sendCharacter(piece);
          await Sleep(150);
        }
      }
    },
  };
}

// The touch keys' names, as the accessibility tree has them.
async function CheckTouchKeyNames(page) {
  const group = await page.raw.$('#touch');
  const tree = await page.raw.accessibility.snapshot({ root: group, interestingOnly: false });
  const names = [];
  const Walk = (node) => {
    if (node.role === 'button') names.push(node.name);
    for (const child of node.children || []) Walk(child);
  };
  Walk(tree);
  if (names.join() !== TouchKeyNames.join()) Fail(`the touch keys are named ${names.join(', ')}`);
  else console.log(`   the touch keys: ${names.join(', ')}`);
}

// ---- The screen reader's log ---------------------------------------------------------------

// The log's lines as the accessibility tree gives them to a screen reader.
async function Heard(page) {
  const log = await page.raw.$('#said');
  const tree = await page.raw.accessibility.snapshot({ root: log, interestingOnly: false });
  if (!tree || tree.role !== 'log') throw new Error(`the screen reader's log is ${tree && tree.role}, not a log`);
  const lines = [];
  const Walk = (node) => {
    if (node.role === 'StaticText') lines.push(node.name);
    else for (const child of node.children || []) Walk(child);
  };
  Walk(tree);
  return lines;
}

async function CheckHeardInChat(page) {
  const lines = await Heard(page);
  const from = lines.indexOf(ChatHeard[0]);
  const heard = from < 0 ? [] : lines.slice(from);
  if (heard.join('\n') !== ChatHeard.join('\n'))
    Fail(`in the chat the screen reader's log holds:\n      ${lines.slice(from < 0 ? -20 : from).join('\n      ')}`);
  else console.log(`   in the chat the screen reader's log holds the greeting, the ${(ChatHeard.length - 2) / 2} ` +
                   'questions so far in order, each with its answer');
}

async function CheckHeardAtTheEnd(page) {
  const lines = await Heard(page);
  const answer = lines.lastIndexOf('l8r'), carrier = lines.indexOf('NO CARRIER');
  if (!(answer >= 0 && carrier > answer)) Fail(`at the end the log's last lines are: ${lines.slice(-8).join(' | ')}`);
  else console.log(`   at the end the screen reader's log holds NO CARRIER after the last answer (${lines.length} lines)`);
}

async function Main([pageDir, picturesDir, keys]) {
  const shots = process.env.ZEF_PAGE_SCREENSHOTS;
  await WithEngine('chromium', 'phone', pageDir, async ({ engine, origin }) => {
    await CheckFitting(engine, origin);
    const page = await Open(engine, origin, Phone);
    await CheckFit(page, 'the phone, 390x844', true);
    // The phone's keyboard up: what is in view shrinks, and the screen with it.
    await page.setViewport({ ...Phone, height: 280 });
    await CheckFit(page, 'the phone with its keyboard up, 390x280', true);
    await page.setViewport(Phone);
    await CheckFit(page, 'the phone with its keyboard down again', true);
    await CheckTouchKeyNames(page);
    const input = PhoneInput(page);
    await input.tap('Keyboard');
    if (!(await page.evaluate(() => document.activeElement.id === 'keys'))) Fail('the touch key Keyboard did not focus the keys\' field');
    const script = await Play(page, input, keys, picturesDir, 0, async (name) => {
      if (name === 'menu-music' && shots) await page.screenshot(path.join(shots, 'page-phone-4-menu.png'));
      if (name === 'city') {
        if (shots) await page.screenshot(path.join(shots, 'page-phone-5-chat.png'));
        await CheckHeardInChat(page);
      }
    });
    await CheckHeardAtTheEnd(page);
    const call = await page.evaluate(() => ZefPage.state.calls[0]);
    await CheckCall(engine, page, call, script, 0);
    const { touch } = await Layout(page);
    if (touch) Fail('the touch keys are still there after the end');
    await CheckConsole(page);
  });
  return Report();
}

RunTest(Main);
