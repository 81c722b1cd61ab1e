// The page in headless Chromium: its size, the time from navigation to the intro screen, and the
// CPU its main thread spends while the calculator waits for a key, each beside a reference page
// served the same way that only draws one frame on a canvas. Every run is a first visit: a fresh
// browser with an empty profile (no HTTP cache, no service worker, no compiled module kept), the
// page's and the reference's runs taking turns so that the machine's state weighs on both alike.
// Prints tab-separated rows: name, median, unit, detail.
//
//   node bench/web_page.js PAGE_DIR [RUNS] [IDLE_SECONDS]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { servePage, launchChromium, settled } = require('../tests/web/page_driver');

const [pageDir, runsText = '5', idleText = '5'] = process.argv.slice(2);
const runs = Number(runsText);
const idleSeconds = Number(idleText);

// The reference: a canvas of the same size, one frame put on it, and the same record of when.
const kReference = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>reference</title></head><body>
<canvas id="screen" width="640" height="480"></canvas><script>
const context = document.getElementById('screen').getContext('2d', { alpha: false });
context.putImageData(new ImageData(new Uint8ClampedArray(640 * 480 * 4).fill(255), 640, 480), 0, 0);
var zanPage = { state: { firstWaitMs: performance.now() }, idle: () => true };
</script></body></html>`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const row = (name, value, unit, detail) => console.log([name, value, unit, detail].join('\t'));

// The main thread's busy time so far, in milliseconds.
async function taskMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value * 1000;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The main thread's busy time over an idle spell, after a second to settle (as bench/idle_cpu).
async function idleMs(cdp) {
  await pause(1000);
  const before = await taskMs(cdp);
  await pause(idleSeconds * 1000);
  return (await taskMs(cdp)) - before;
}

// Navigation to the first wait for a key, and the main thread's time over an idle spell there;
// with `menu`, also at the menu after a whole calculation.
async function measure(browser, url, menu) {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  await page.goto(url);
  await settled(page);
  // When the page's own files were in hand and when the HTML was: where the time before the
  // first screen goes.
  const timing = await page.evaluate(() => ({
    firstWaitMs: zanPage.state.firstWaitMs,
    htmlMs: performance.getEntriesByType('navigation')[0].responseEnd,
    filesMs: Math.max(0, ...performance.getEntriesByType('resource')
      .filter((entry) => /\/zan\.(js|wasm)$/.test(new URL(entry.name).pathname)).map((entry) => entry.responseEnd)),
  }));
  const result = { ...timing, introMs: await idleMs(cdp) };
  if (menu) {
    await page.keyboard.type('x');
    for (const answer of ['Northland', '1000000', '250', '40025', '1250', '300', '2000']) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
    await settled(page);
    result.menuMs = await idleMs(cdp);
  }
  await page.close();
  return result;
}

async function main() {
  const files = ['index.html', 'zan.js', 'zan.wasm'].map((name) => {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    return { name, bytes: bytes.length, gzipped: zlib.gzipSync(bytes, { level: 9 }).length };
  });
  for (const file of files) {
    row(`page: ${file.name}`, (file.bytes / 1024).toFixed(1), 'KB', `${file.bytes} bytes, ${file.gzipped} gzipped`);
  }
  const total = files.reduce((sum, file) => sum + file.bytes, 0);
  const gzipped = files.reduce((sum, file) => sum + file.gzipped, 0);
  row('page: all three files', (total / 1024).toFixed(1), 'KB', `${(gzipped / 1024).toFixed(1)} KB gzipped; goal: a few hundred KB at most`);

  const referenceDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zan-reference-'));
  fs.writeFileSync(path.join(referenceDir, 'index.html'), kReference);
  const server = await servePage(pageDir);
  const reference = await servePage(referenceDir);
  // A fresh browser for each run, so each is a first visit.
  const visit = async (url, menu) => {
    const browser = await launchChromium(referenceDir);
    try {
      return await measure(browser, url, menu);
    } finally {
      await browser.close();
    }
  };
  try {
    // One untimed launch of each, so the first timed run does not pay for a cold disk.
    await visit(reference.url, false);
    await visit(server.url, false);
    const zan = [];
    const plain = [];
    for (let run = 0; run < runs; ++run) {
      // Each goes first in every other run.
      if (run % 2 === 0) {
        zan.push(await visit(server.url, true));
        plain.push(await visit(reference.url, false));
      } else {
        plain.push(await visit(reference.url, false));
        zan.push(await visit(server.url, true));
      }
    }
    const field = (results, name) => results.map((result) => result[name]);
    const list = (values, digits) => values.map((v) => v.toFixed(digits)).join(' ');
    const intro = median(field(zan, 'firstWaitMs'));
    const drawn = median(field(plain, 'firstWaitMs'));
    const ratios = zan.map((result, run) => result.firstWaitMs / plain[run].firstWaitMs);
    row('page: navigation to the intro screen', intro.toFixed(0), 'ms',
      `median of ${runs} runs, each a fresh browser (${list(field(zan, 'firstWaitMs'), 0)})`);
    row('reference page: navigation to its one frame', drawn.toFixed(0), 'ms',
      `median of ${runs} runs, each a fresh browser (${list(field(plain, 'firstWaitMs'), 0)})`);
    row('page over reference: navigation to the first screen', (intro / drawn).toFixed(2), 'x',
      `ratio of the medians; of each run with its reference (${list(ratios, 2)}), median ${median(ratios).toFixed(2)}; goal: at most 1.2`);
    row('page: navigation to its HTML, zan.js and zan.wasm received', median(field(zan, 'filesMs')).toFixed(0), 'ms',
      `median of ${runs} runs; the HTML alone ${median(field(zan, 'htmlMs')).toFixed(0)} ms, the reference's ${median(field(plain, 'htmlMs')).toFixed(0)} ms`);
    for (const [place, name] of [['intro', 'introMs'], ['menu', 'menuMs']]) {
      row(`page: main thread busy at the ${place}, ${idleSeconds} s`, median(field(zan, name)).toFixed(1), 'ms',
        `median of ${runs} runs (${list(field(zan, name), 1)}); goal: as the reference`);
    }
    row(`reference page: main thread busy, ${idleSeconds} s`, median(field(plain, 'introMs')).toFixed(1), 'ms',
      `median of ${runs} runs`);
  } finally {
    await server.close();
    await reference.close();
    fs.rmSync(referenceDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
