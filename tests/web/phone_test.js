// The page on a phone and at every size: emulated phones with touch (Chromium's device emulation),
// a tap bringing up the keyboard, a whole calculation typed as a phone's keyboard commits text (a
// composition, committed words, line ends) and with the key bar's keys, every screen pixel for
// pixel as zan-headless shows it for the same keys; what a screen reader hears; the report of a
// name the browser must change downloaded whole; and the canvas inside the viewport at each size, after a
// rotation, at the desktop's 2x step and in the fill choice, which is remembered.
//
//   node tests/web/phone_test.js PAGE_DIR ZAN_HEADLESS
'use strict';

const assert = require('assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { KnownDevices } = require('puppeteer-core');
const { servePage, launchChromium, allowDownloads, settled, finishRun } = require('./page_driver');
const { pixelsDiffering, screenText, trimmedText } = require('./page_checks');

const [pageDir, headless] = process.argv.slice(2).map((argument) => path.resolve(argument));
if (!pageDir || !headless) {
  console.error('usage: node phone_test.js PAGE_DIR ZAN_HEADLESS');
  process.exit(2);
}

// The phone's calculation. A step commits text (a line end in it is Enter), composes (each text
// the composition shows in turn, the text committed, and the keys zan-headless types for them: a
// letter taken back is a Backspace), presses a key of the
// key bar (by its code, with the key script's name), or takes a snapshot.
const commit = (text) => ({ commit: text });
const compose = (texts, committed, keys) => ({ compose: texts, committed, keys });
const bar = (code, name) => ({ bar: code, name });
const snap = (name) => ({ snap: name });
const kSteps = [
  snap('intro'),
  commit('x'),
  // The composition grows, changes its last letter, then is committed as another word.
  compose(['T', 'Ti', 'Tix', 'Til'], '~Tildx', 'Tix{Backspace}l{Backspace}{Backspace}{Backspace}~Tildx'),
  bar('ArrowLeft', 'Left'), bar('Delete', 'Del'), commit('e'),
  bar('Home', 'Home'), bar('End', 'End'),
  snap('name'),
  bar('Enter', 'Enter'),
  commit('99'), bar('Escape', 'Esc'),
  commit('lots\n'),
  snap('refused'),
  commit('1000000\n'),
  commit('250\n'),
  commit('4O025'), bar('ArrowLeft', 'Left'), bar('ArrowLeft', 'Left'), bar('ArrowLeft', 'Left'),
  bar('Backspace', 'Backspace'), bar('Insert', 'Ins'), commit('0'), bar('ArrowRight', 'Right'),
  snap('edited'),
  bar('Enter', 'Enter'),
  commit('1250\n300\n2000\n'),
  snap('results'),
  commit('W'), bar('Enter', 'Enter'),
  snap('saved'),
  // The key that ends "Press Any Key" is the menu's answer too.
  commit('Q\n'),
];

function keyScript(steps) {
  return steps.map((step) => {
    if (step.commit !== undefined) return step.commit.replaceAll('{', '{{').replaceAll('\n', '{Enter}');
    if (step.compose !== undefined) return step.keys;
    if (step.bar !== undefined) return `{${step.name}}`;
    return `{snap ${step.snap}}`;
  }).join('');
}

// What the live region holds: its entries' texts.
function heard(page) {
  return page.evaluate(() => [...document.getElementById('spoken').children].map((entry) => entry.textContent));
}

// The canvas's box against the room the viewport leaves above the key bar.
function layout(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('keybar');
    const barShown = getComputedStyle(bar).display !== 'none';
    return {
      left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height,
      viewWidth: document.documentElement.clientWidth, viewHeight: document.documentElement.clientHeight,
      barTop: barShown ? bar.getBoundingClientRect().top : null, ratio: devicePixelRatio,
    };
  });
}

function assertInside(shown, what) {
  const room = shown.barTop === null ? shown.viewHeight : shown.barTop;
  const slack = 0.01;
  assert.ok(shown.left >= -slack && shown.top >= -slack && shown.right <= shown.viewWidth + slack &&
    shown.bottom <= room + slack, `${what}: the canvas ${JSON.stringify(shown)} leaves the viewport`);
  assert.ok(Math.abs(shown.width * 3 - shown.height * 4) < 1, `${what}: the canvas is not 4:3`);
}

async function phoneCalculation(browser, server, work) {
  const snapshots = path.join(work, 'phone');
  fs.mkdirSync(snapshots);
  fs.writeFileSync(path.join(work, 'phone-keys.txt'), keyScript(kSteps));
  execFileSync(headless, ['--keys', path.join(work, 'phone-keys.txt'), '--out', snapshots], {
    cwd: work, stdio: ['ignore', 'ignore', 'inherit'],
  });
  const page = await browser.newPage();
  const failures = [];
  page.on('pageerror', (error) => failures.push(error.message));
  await page.emulate(KnownDevices['Pixel 5']);
  const cdp = await page.createCDPSession();
  const downloaded = await allowDownloads(browser, path.join(work, 'downloads'));
  await page.goto(server.url);
  await settled(page);

  // The key bar is there for the finger; a tap on the picture gives the keys' element the focus, so
  // the phone's keyboard comes up.
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('keybar')).display), 'flex');
  await page.evaluate(() => document.activeElement.blur());
  await page.tap('#screen');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys', 'a tap focuses the keys\' element');
  assertInside(await layout(page), 'Pixel 5');

  for (const step of kSteps) {
    if (step.snap !== undefined) {
      await settled(page);
      assert.equal(await pixelsDiffering(page, fs.readFileSync(path.join(snapshots, `${step.snap}.png`))), 0,
        `phone ${step.snap}: pixels differ from zan-headless's snapshot`);
      assert.equal(trimmedText(await screenText(page)),
        trimmedText(fs.readFileSync(path.join(snapshots, `${step.snap}.txt`), 'utf8')), `phone ${step.snap}: text`);
      console.log(`phone ${step.snap}: 0 pixels differ`);
    } else if (step.commit !== undefined) {
      await cdp.send('Input.insertText', { text: step.commit });
    } else if (step.compose !== undefined) {
      for (const text of step.compose) {
        await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      }
      await cdp.send('Input.insertText', { text: step.committed });
    } else {
      await page.tap(`#keybar button[data-code="${step.bar}"]`);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'keys', 'the key bar keeps the keyboard up');
    }
    if (step.snap === 'refused') {
      // The refused answer is heard; the answer typed letter by letter was not read out at each.
      const spoken = await heard(page);
      assert.match(spoken.at(-1), /^(\? lots\n)?Redo from start\n\?$/);
      assert.ok(spoken.includes('Enter Player\'s NetWorth\n?'), `the prompt was heard: ${JSON.stringify(spoken)}`);
      assert.ok(!spoken.some((entry) => entry.includes('? ~T')), `the name was read at each key: ${JSON.stringify(spoken)}`);
    }
    if (step.snap === 'results') {
      const report = (await heard(page)).at(-1).split('\n');
      assert.equal(report[0], '~Tilde');
      assert.ok(report.includes('Number Of Tanks Needed For 100% Success -    199,224'), report.join('\n'));
      assert.equal(report.at(-1), '?                 (N)ew File                    (D)os Shell');
    }
  }
  await page.waitForFunction(() => zanPage.state.phase === 'ended', { timeout: 10000 });
  assert.equal(await page.evaluate(() => zanPage.state.status), 0);

  // W with a name the browser must change: the bytes zan-headless saved, under Chromium's name for
  // it, as the README says.
  const download = await downloaded();
  assert.equal(download.name, '_TILDE.ZAN');
  assert.ok(fs.readFileSync(download.file).equals(fs.readFileSync(path.join(work, '~TILDE.ZAN'))),
    'the download differs from zan-headless\'s file');
  assert.deepEqual(failures, []);
  console.log(`phone: a whole calculation typed, its report downloaded as ${download.name}`);
  await page.close();
}

// The canvas at each emulated size, after turning the phone, at the desktop sizes where a whole
// scale step depends on the note, and in the fill choice.
async function sizes(browser, server) {
  const page = await browser.newPage();
  for (const name of ['Pixel 5', 'Galaxy S9+', 'iPhone 13', 'iPad Mini']) {
    await page.emulate(KnownDevices[name]);
    await page.goto(server.url);
    await settled(page);
    const upright = await layout(page);
    assertInside(upright, name);
    // On a phone the picture fills the width it has.
    assert.ok(Math.abs(Math.min(upright.viewWidth, (upright.barTop ?? upright.viewHeight) * 4 / 3) - upright.width) < 1,
      `${name}: the canvas does not fill ${JSON.stringify(upright)}`);
    await page.emulate(KnownDevices[`${name} landscape`]);
    await page.waitForFunction((before) => document.getElementById('screen').getBoundingClientRect().width !== before,
      { timeout: 5000, polling: 10 }, upright.width);
    assertInside(await layout(page), `${name} turned`);
  }
  console.log('phones: the canvas inside the viewport, upright and turned');

  // A desktop: 1920 x 969 is the 2x step, the note over the margin; 125 % zoom of the same screen
  // keeps 2 device pixels a pixel.
  const desktop = await browser.newPage();
  // Leaving a calculation under way asks first: here it may go.
  desktop.on('dialog', (dialog) => dialog.accept());
  for (const [width, height, ratio, scale] of [[1920, 969, 1, 2], [1536, 775, 1.25, 2], [1400, 1100, 1, 2],
    [700, 500, 1, 1], [500, 300, 1, 0]]) {
    await desktop.setViewport({ width, height, deviceScaleFactor: ratio });
    await desktop.goto(server.url);
    await settled(desktop);
    const shown = await layout(desktop);
    assertInside(shown, `${width} x ${height} at ${ratio}`);
    if (scale > 0) {
      assert.equal(shown.width * ratio, 640 * scale, `${width} x ${height} at ${ratio}: not ${scale}x`);
    } else {
      // Smaller than 1x: scaled down smoothly to the room there is.
      assert.ok(Math.abs(shown.height - height) < 1, `${width} x ${height}: ${JSON.stringify(shown)}`);
      assert.equal(await desktop.evaluate(() => getComputedStyle(document.getElementById('screen')).imageRendering), 'auto');
    }
  }
  // The note is over the picture at 1920 x 969 and goes at the first key.
  await desktop.setViewport({ width: 1920, height: 969 });
  await desktop.goto(server.url);
  await settled(desktop);
  const noteShown = () => desktop.evaluate(() => getComputedStyle(document.getElementById('note')).visibility);
  assert.equal(await noteShown(), 'visible');
  await desktop.keyboard.type('x');
  await settled(desktop);
  assert.equal(await noteShown(), 'hidden', 'the note over the picture stays after the first key');

  // Fill: the whole viewport, 4:3; chosen once, it holds after a reload, until chosen back.
  await desktop.setViewport({ width: 1000, height: 900 });
  await desktop.goto(server.url);
  await settled(desktop);
  await desktop.click('#scale');
  let shown = await layout(desktop);
  assert.equal(shown.width, 1000, `fill: ${JSON.stringify(shown)}`);
  assert.equal(await desktop.evaluate(() => document.activeElement.id), 'keys', 'the keys go back to the calculator');
  await desktop.reload();
  await settled(desktop);
  shown = await layout(desktop);
  assert.equal(shown.width, 1000, 'the fill choice is not remembered');
  await desktop.click('#scale');
  assert.equal((await layout(desktop)).width, 640, 'whole pixels again');
  console.log('desktop: 2x at 1920 x 969 and at 125 %, 1x, below 1x, fill remembered');
  await desktop.close();
  await page.close();
}

async function main() {
  const started = Date.now();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zan-phone-'));
  let browser = null;
  let server = null;
  let passed = false;
  try {
    server = await servePage(pageDir);
    browser = await launchChromium(work);
    await phoneCalculation(browser, server, work);
    await sizes(browser, server);
    passed = true;
  } finally {
    await finishRun({ what: 'phone test', started, passed, work, browser, server });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
