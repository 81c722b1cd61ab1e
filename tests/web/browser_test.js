// The page in a real browser: Debian's Chromium, or Firefox ESR with ZAN_BROWSER=firefox, headless,
// types a whole calculation with real key events, and what it shows and hands out must be what
// zan-headless shows and writes for the same keys: the canvas pixel for pixel, the downloaded file
// byte for byte, the print view's 26 lines (and in Firefox the printout's). A second calculation is
// pasted, its results copied, and the page is kept from being left.
//
//   [ZAN_BROWSER=firefox] node tests/web/browser_test.js PAGE_DIR ZAN_HEADLESS
'use strict';

const assert = require('assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {
  servePage, browserName, launchBrowser, allowDownloads, allowClipboard, printout, settled, finishRun,
} = require('./page_driver');

const [pageDir, headless] = process.argv.slice(2).map((argument) => path.resolve(argument));
if (!pageDir || !headless) {
  console.error('usage: [ZAN_BROWSER=chromium|firefox] node browser_test.js PAGE_DIR ZAN_HEADLESS');
  process.exit(2);
}

// The calculation, once for both runs. A step types text, presses a named key (the key script's
// name beside puppeteer's), takes a snapshot, or types into the page's own interpreter, which
// zan-headless's interpreter (one that exits at once) never sees.
const kKeys = {
  Enter: ['Enter'], Backspace: ['Backspace'], Left: ['ArrowLeft'], Ins: ['Insert'], Shift: ['Shift'],
  'Ctrl+G': ['Control', 'KeyG'],
};

// The second calculation: Alt+Left at the name's prompt (the browser's back), the name pasted with
// Ctrl+Shift+V, the six figures pasted by the browser's paste with three kinds of line end and
// characters the keyboard drops, the results copied. Every key that goes down is a press
// notification, the modifiers of the chords included, so zan-headless types those too.
const kPastedName = 'Southland\n';
const kPastedFigures = '5000000\r\n40\u20AC\r100000\n2000\n300\r\n5\u4E00000\n';
const kClipboardScript = 'x{Alt}{Alt}{snap altleft}{Ctrl}{Shift}Southland{Enter}' +
  '5000000{Enter}40{Enter}100000{Enter}2000{Enter}300{Enter}5000{Enter}{snap pasted}' +
  '{Ctrl}{Shift}{snap copied}Q{Enter}';
const text = (typed) => ({ text: typed });
const press = (name) => ({ press: name });
const snap = (name) => ({ snap: name });
const shell = (typed, expect) => ({ shell: typed, expect });
const answer = (typed) => [text(typed), press('Enter')];
const kSteps = [
  snap('intro'),
  text('x'),
  // The bell: Ctrl+G in an answer.
  text('Northlamd'), press('Ctrl+G'), press('Backspace'), press('Backspace'), text('nd'), press('Enter'),
  ...answer('lots'),
  snap('refused'),
  ...answer('1000000'),
  ...answer('250'),
  text('4O025'), press('Left'), press('Left'), press('Left'), press('Backspace'), press('Ins'), text('0'),
  snap('edited'),
  press('Enter'),
  ...answer('1250'),
  ...answer('300'),
  ...answer('2000'),
  snap('results'),
  ...answer('W'),
  snap('saved'),
  press('Shift'),
  snap('menu'),
  ...answer('P'),
  snap('printed'),
  ...answer('D'),
  shell('dir', /ZAN web version: there is no command interpreter here\. Type EXIT to return\.\n\nC:\\>dir\nBad command or file name\n\nC:\\>$/),
  shell('eXiT'),
  snap('shell'),
  ...answer('N'),
  snap('entry'),
  ...['Southland', '5000000', '40', '100000', '2000', '300', '5000'].flatMap(answer),
  snap('second'),
  ...answer('Q'),
];

function keyScript(steps) {
  return steps.map((step) => {
    if (step.text !== undefined) return step.text.replaceAll('{', '{{');
    if (step.press !== undefined) return `{${step.press}}`;
    if (step.snap !== undefined) return `{snap ${step.snap}}`;
    return '';
  }).join('');
}

// A palette PNG as zan-headless writes it: { width, height, palette: [[r, g, b]...], indices }.
function readPalettePng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8;
  let header = null;
  let palette = [];
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i < body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  assert.ok(header && header.colour === 3 && [1, 2, 4, 8].includes(header.depth), `${file}: not a palette PNG`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = Math.ceil((header.width * header.depth) / 8);
  const rows = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x > 0 ? rows[y * stride + x - 1] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x > 0 && y > 0 ? rows[(y - 1) * stride + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  const perByte = 8 / header.depth;
  const indices = new Uint8Array(header.width * header.height);
  for (let y = 0; y < header.height; ++y) {
    for (let x = 0; x < header.width; ++x) {
      const byte = rows[y * stride + Math.floor(x / perByte)];
      const shift = 8 - header.depth * ((x % perByte) + 1);
      indices[y * header.width + x] = (byte >> shift) & ((1 << header.depth) - 1);
    }
  }
  return { width: header.width, height: header.height, palette, indices };
}

// The canvas's pixels, RGBA, as the page drew them.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(binary);
  });
  return Buffer.from(base64, 'base64');
}

// The text of a snapshot as a copy gives it: each row without its trailing blanks, the empty rows
// at the end left out.
function copiedText(snapshots, name) {
  const rows = fs.readFileSync(path.join(snapshots, `${name}.txt`), 'utf8').replace(/\n$/, '').split('\n');
  return rows.map((row) => row.replace(/ +$/, '')).join('\n').replace(/\n+$/, '');
}

// Presses a key of kKeys with its modifiers held down around the last key, as a person presses them.
async function pressKey(page, keys) {
  const held = keys.slice(0, -1);
  for (const modifier of held) await page.keyboard.down(modifier);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const modifier of held.reverse()) await page.keyboard.up(modifier);
}

// Whether a beforeunload event now would be stopped, that is the browser would ask before leaving.
function asksBeforeLeaving(page) {
  return page.evaluate(() => {
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  });
}

async function expectSnapshot(page, name, snapshots) {
  const expected = readPalettePng(path.join(snapshots, `${name}.png`));
  const pixels = await canvasPixels(page);
  assert.equal(pixels.length, expected.width * expected.height * 4, `${name}: canvas size`);
  let differing = 0;
  for (let i = 0; i < expected.indices.length; ++i) {
    const [red, green, blue] = expected.palette[expected.indices[i]];
    if (pixels[i * 4] !== red || pixels[i * 4 + 1] !== green || pixels[i * 4 + 2] !== blue || pixels[i * 4 + 3] !== 255) {
      ++differing;
    }
  }
  assert.equal(differing, 0, `${name}: ${differing} pixels differ from zan-headless's snapshot`);
  // The canvas's text, for whoever cannot see it, is the text grid.
  const trimmed = (lines) => lines.map((line) => line.replace(/ +$/, ''));
  const grid = trimmed(fs.readFileSync(path.join(snapshots, `${name}.txt`), 'utf8').replace(/\n$/, '').split('\n'));
  const shown = trimmed((await page.evaluate(() => document.getElementById('screen').textContent)).split('\n'));
  assert.deepEqual(shown, grid, `${name}: the canvas's text`);
  console.log(`${name}: 0 of ${expected.indices.length} pixels differ`);
}

// Resolves once `file` exists and its bytes pass `complete`, looking again at every change of its
// directory.
function waitForFile(file, complete) {
  return new Promise((resolve) => {
    const look = () => {
      let bytes = null;
      try {
        bytes = fs.readFileSync(file);
      } catch {
        return false;
      }
      if (!complete(bytes)) return false;
      watcher.close();
      resolve(bytes);
      return true;
    };
    const watcher = fs.watch(path.dirname(file), look);
    look();
  });
}

// `promise`, or a failure saying `what` after `timeoutMs`.
async function within(promise, timeoutMs, what) {
  let timer = null;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(what)), timeoutMs); });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

async function main() {
  const started = Date.now();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zan-browser-'));
  const snapshots = path.join(work, 'snapshots');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(snapshots);
  fs.mkdirSync(downloads);
  let browser = null;
  let server = null;
  let passed = false;
  try {
    // The reference: the same keys through zan-headless, its report saved and printed to files.
    fs.writeFileSync(path.join(work, 'keys.txt'), keyScript(kSteps));
    execFileSync(headless, ['--keys', path.join(work, 'keys.txt'), '--out', snapshots], {
      cwd: work,
      env: { ...process.env, ZAN_PRINTER: path.join(work, 'printed.txt'), COMSPEC: '/bin/true' },
      stdio: ['ignore', 'ignore', 'inherit'],
    });

    server = await servePage(pageDir);
    browser = await launchBrowser(work);
    const downloaded = await allowDownloads(browser, downloads);
    const page = await browser.newPage();
    const failures = [];
    page.on('pageerror', (error) => failures.push(error.message));
    page.on('requestfailed', (request) => failures.push(`${request.url()} failed`));
    await page.setViewport({ width: 1400, height: 1100 });

    await page.goto(server.url);
    assert.equal(await page.title(), 'ZAN Tank Calculator');
    for (const step of kSteps) {
      if (step.snap !== undefined) {
        await settled(page);
        await expectSnapshot(page, step.snap, snapshots);
      } else if (step.text !== undefined) {
        await page.keyboard.type(step.text);
      } else if (step.press !== undefined) {
        await pressKey(page, kKeys[step.press]);
      } else {
        // The page's interpreter: a command typed at its prompt, and what the screen shows after.
        await settled(page);
        await page.keyboard.type(step.shell);
        await page.keyboard.press('Enter');
        if (step.expect) {
          await settled(page);
          const screen = await page.evaluate(() => document.getElementById('screen').textContent);
          assert.match(screen.replace(/\n+$/, ''), step.expect, 'the interpreter screen');
          console.log(`interpreter: "${step.shell}" answered`);
        }
      }
    }
    await page.waitForFunction(() => zanPage.state.phase === 'ended', { timeout: 10000 });
    await expectSnapshot(page, 'final', snapshots);

    // The end: reported under the canvas, with a way to start again.
    const end = await page.evaluate(() => ({
      note: document.getElementById('note').textContent,
      again: !!document.getElementById('again'),
      status: zanPage.state.status,
      beeps: zanPage.state.beeps,
    }));
    assert.match(end.note, /The calculator has ended\./);
    assert.ok(end.again, 'the page offers to start again');
    assert.equal(end.status, 0);
    assert.equal(end.beeps, 1, 'the bell of Ctrl+G reached the page');

    // W: a download named as the calculator names the file, holding exactly the bytes it wrote.
    const download = await within(downloaded(), 10000, 'no download completed');
    assert.equal(download.name, 'NORTHLAN.ZAN');
    const saved = fs.readFileSync(path.join(work, 'NORTHLAN.ZAN'));
    assert.ok(saved.equals(fs.readFileSync(download.file)), 'the download differs from the saved file');
    console.log(`download: ${download.name}, ${saved.length} bytes, as zan-headless saved them`);

    // P: a print view of its own with the report's title and its 26 lines.
    const view = await page.evaluate(() => {
      const frame = document.getElementById('print-view');
      return { title: frame.contentDocument.title, text: frame.contentDocument.querySelector('pre').textContent,
               prints: zanPage.state.prints };
    });
    const printed = fs.readFileSync(path.join(work, 'printed.txt'), 'latin1').split('\r\n');
    assert.equal(printed.pop(), '');
    assert.equal(printed.length, 26);
    assert.equal(view.prints, 1);
    assert.equal(view.title, 'ZAN report: Northland');
    assert.deepEqual(view.text.split('\n'), printed);
    console.log(`print view: "${view.title}", ${printed.length} lines, as zan-headless printed them`);
    const printedPdf = printout(work);
    if (printedPdf) {
      // Printed for real: the printout is the print view's, under its title, and nothing of the page.
      await within(waitForFile(printedPdf, (bytes) => bytes.subarray(-8).includes('%%EOF')), 10000, 'nothing printed');
      const words = (line) => line.replace(/\f/g, '').trim().replace(/\s+/g, ' ');
      const pdfLines = execFileSync('pdftotext', ['-layout', printedPdf, '-'], { encoding: 'latin1' })
        .split('\n').map(words).filter((line) => line !== '');
      assert.match(pdfLines[0], /^ZAN report: Northland\b/, 'the printout\'s header');
      // Between the header and the footer with the page's number.
      assert.deepEqual(pdfLines.slice(1, -1), printed.map(words).filter((line) => line !== ''), 'the printout');
      console.log(`printout: ${path.basename(printedPdf)}, the report's lines under its title`);
    }

    // The clipboard, and the page kept from being left: a fresh page, with the first one in its
    // history for Alt+Left to go back to.
    const clipboardSnapshots = path.join(work, 'clipboard');
    fs.mkdirSync(clipboardSnapshots);
    fs.writeFileSync(path.join(work, 'clipboard-keys.txt'), kClipboardScript);
    execFileSync(headless, ['--keys', path.join(work, 'clipboard-keys.txt'), '--out', clipboardSnapshots], {
      cwd: work, stdio: ['ignore', 'ignore', 'inherit'],
    });
    await allowClipboard(browser, server.url.replace(/\/$/, ''));
    const left = [];
    page.on('dialog', (dialog) => { left.push(`a ${dialog.type()} dialog`); dialog.dismiss().catch(() => {}); });
    await page.goto(`${server.url}?clipboard`);
    const historyLength = await page.evaluate(() => history.length);
    page.on('framenavigated', (frame) => { if (frame === page.mainFrame()) left.push(`went to ${frame.url()}`); });
    await settled(page);
    assert.equal(await asksBeforeLeaving(page), false, 'the intro asks before leaving');
    await page.keyboard.type('x');
    await page.evaluate(() => {
      window.altLeftKept = null;
      // After the page's own handler, which is on the document.
      window.addEventListener('keydown', (event) => {
        if (event.altKey && event.code === 'ArrowLeft') window.altLeftKept = event.defaultPrevented;
      });
    });
    await pressKey(page, ['Alt', 'ArrowLeft']);
    await settled(page);
    assert.equal(await page.evaluate(() => window.altLeftKept), true, 'Alt+Left is kept from the browser');
    await expectSnapshot(page, 'altleft', clipboardSnapshots);
    assert.equal(await asksBeforeLeaving(page), true, 'a calculation under way does not ask before leaving');

    // Ctrl+Shift+V types the clipboard; the browser's paste types what it carries.
    await page.evaluate((name) => navigator.clipboard.writeText(name), kPastedName);
    const namePrompt = await page.evaluate(() => document.getElementById('screen').textContent);
    await pressKey(page, ['Control', 'Shift', 'KeyV']);
    // The clipboard is read in the background: the name's Enter moves on to the next prompt.
    await page.waitForFunction((before) => document.getElementById('screen').textContent !== before,
      { timeout: 10000, polling: 10 }, namePrompt);
    await settled(page);
    await page.evaluate((figures) => {
      // Filled once made: Firefox gives the event a data transfer of its own, empty, and not the one passed.
      const event = new ClipboardEvent('paste', { clipboardData: new DataTransfer(), bubbles: true, cancelable: true });
      event.clipboardData.setData('text/plain', figures);
      document.body.dispatchEvent(event);
    }, kPastedFigures);
    await settled(page);
    await expectSnapshot(page, 'pasted', clipboardSnapshots);

    // The browser's copy, with nothing selected, carries the screen's text.
    const copiedByEvent = await page.evaluate(() => {
      const event = new ClipboardEvent('copy', { clipboardData: new DataTransfer(), bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.clipboardData.getData('text/plain');
    });
    assert.equal(copiedByEvent, copiedText(clipboardSnapshots, 'pasted'), 'the copy event\'s text');
    // Ctrl+Shift+Y and the copy control put it on the clipboard.
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await pressKey(page, ['Control', 'Shift', 'KeyY']);
    await page.waitForFunction(() => zanPage.state.copies === 2, { timeout: 10000, polling: 10 });
    await settled(page);
    await expectSnapshot(page, 'copied', clipboardSnapshots);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), copiedText(clipboardSnapshots, 'copied'),
      'the clipboard after Ctrl+Shift+Y');
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.click('#copy');
    await page.waitForFunction(() => zanPage.state.copies === 3, { timeout: 10000, polling: 10 });
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), copiedText(clipboardSnapshots, 'copied'),
      'the clipboard after the copy control');
    assert.equal(await page.evaluate(() => document.activeElement === document.getElementById('copy')), false,
      'the keys go back to the calculator after the copy control');
    await page.keyboard.type('Q');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zanPage.state.phase === 'ended', { timeout: 10000 });
    await expectSnapshot(page, 'final', clipboardSnapshots);
    assert.equal(await asksBeforeLeaving(page), false, 'the ended page asks before leaving');
    assert.equal(await page.evaluate(() => history.length), historyLength, 'the history');
    assert.deepEqual(left, [], 'the page was left');
    console.log('clipboard: pasted, copied; Alt+Left kept; leaving a calculation asks first');

    // Starting again is a fresh run; a break there (Ctrl+C in an answer) ends it as on the desktop's
    // console: "*Break*", the key prompt, and the end once a key is pressed.
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await settled(page);
    await expectSnapshot(page, 'intro', snapshots);
    await page.keyboard.type('xNor');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    await settled(page);
    const prompt = await page.evaluate(() => document.getElementById('screen').textContent);
    assert.match(prompt, /\? Nor\*Break\*\nHit any key to return to system/);
    assert.equal(await page.evaluate(() => zanPage.state.phase), 'running', 'the key prompt waits for a key');
    await page.keyboard.press('KeyA');
    await page.waitForFunction(() => zanPage.state.phase === 'ended', { timeout: 10000 });
    assert.equal(await page.evaluate(() => zanPage.state.status), 130);
    assert.equal(await page.evaluate(() => document.getElementById('screen').textContent), prompt,
      'the last screen stays');
    console.log('break: "*Break*", the key prompt, then the end');

    // Nothing but the page's own files was asked for, and nothing failed.
    const pageFiles = ['/', ...fs.readdirSync(pageDir).map((name) => `/${name}`)];
    assert.deepEqual([...new Set(server.requests)].filter((wanted) => !pageFiles.includes(wanted)), []);
    for (const wanted of ['/', '/zan.js', '/zan.wasm']) assert.ok(server.requests.includes(wanted), wanted);
    assert.deepEqual(failures, []);
    passed = true;
  } finally {
    // A failure's snapshots and downloads stay to be looked at.
    await finishRun({ what: `browser test in ${browserName}`, started, passed, work, browser, server });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
