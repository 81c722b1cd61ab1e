// The page installable and offline: served once, its service worker keeps exactly the page's own
// files; a new build served on the same address replaces them and the old build's cache goes; with
// the server gone a reload still runs a whole calculation, pixel for pixel as zan-headless shows it;
// and the manifest Chromium reads names the program, standalone, and icons that are there.
//
//   node tests/web/offline_test.js PAGE_DIR ZAN_HEADLESS
'use strict';

const assert = require('assert/strict');
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { servePage, launchChromium, settled, finishRun } = require('./page_driver');
const { pixelsDiffering, screenText, trimmedText } = require('./page_checks');

const [pageDir, headless] = process.argv.slice(2).map((argument) => path.resolve(argument));
if (!pageDir || !headless) {
  console.error('usage: node offline_test.js PAGE_DIR ZAN_HEADLESS');
  process.exit(2);
}

const kAnswers = ['Southland', '5000000', '40', '100000', '2000', '300', '5000'];
const kWorker = 'service_worker.js';

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The build the worker in `directory` keeps: its cache's name and its files with their SHA-256.
function workerBuild(directory) {
  const source = fs.readFileSync(path.join(directory, kWorker), 'utf8');
  const build = source.match(/const kCache = `\$\{kCachePrefix\}([0-9a-f]{16})`;/);
  assert.ok(build, 'the worker names its cache by the build');
  const files = Object.fromEntries([...source.matchAll(/^ {2}'([^']+)': '([0-9a-f]{64})',?$/gm)].map((m) => [m[1], m[2]]));
  return { cache: `zan-page-${build[1]}`, build: build[1], files };
}

// The page's caches, each with the paths it holds.
function pageCaches(page) {
  return page.evaluate(async () => {
    const result = {};
    for (const name of await caches.keys()) {
      const requests = await (await caches.open(name)).keys();
      result[name] = requests.map((request) => new URL(request.url).pathname).sort();
    }
    return result;
  });
}

function waitForCaches(page, names, timeoutMs = 10000) {
  return page.waitForFunction(async (wanted) => JSON.stringify(await caches.keys()) === JSON.stringify(wanted),
    { timeout: timeoutMs, polling: 50 }, names);
}

// A PNG's width and height, or null for anything else.
function pngSize(bytes) {
  if (bytes.length < 24 || !bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))) return null;
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

async function checkManifest(page, cdp, directory) {
  const link = await page.evaluate(() => document.querySelector('link[rel="manifest"]')?.getAttribute('href'));
  assert.ok(link, 'the page links a manifest');
  const read = await cdp.send('Page.getAppManifest');
  assert.deepEqual(read.errors, [], 'Chromium reads the manifest without errors');
  assert.equal(new URL(read.url).pathname, `/${link}`);
  const manifest = JSON.parse(fs.readFileSync(path.join(directory, link), 'utf8'));
  assert.equal(manifest.name, 'ZAN Tank Calculator');
  assert.equal(manifest.display, 'standalone');
  // Colours of the 16-colour palette: the icon's blue and black.
  assert.equal(manifest.theme_color, '#0000aa');
  assert.equal(manifest.background_color, '#000000');
  const sizes = [];
  for (const icon of manifest.icons) {
    const file = path.join(directory, icon.src);
    assert.ok(path.dirname(file) === directory && fs.existsSync(file), `${icon.src} is in the page`);
    assert.equal(icon.type, 'image/png');
    assert.equal(pngSize(fs.readFileSync(file)), icon.sizes, `${icon.src} is a PNG of ${icon.sizes}`);
    sizes.push(icon.sizes);
  }
  for (const size of ['192x192', '512x512']) assert.ok(sizes.includes(size), `an icon of ${size}`);
  const installable = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installable.installabilityErrors, [], 'Chromium finds the page installable');
  console.log(`manifest: ${link}, icons ${sizes.join(' ')}, installable`);
}

// What a new build served on the same address looks like: index.html changed, and the worker
// naming the new file's SHA-256 and a new cache, as the build writes it; or, half copied, a new
// worker still naming the old index.html's SHA-256.
function rebuild(directory, marker, { halfCopied = false } = {}) {
  const index = path.join(directory, 'index.html');
  const html = fs.readFileSync(index, 'utf8').replace('<head>', `<head>\n<!-- ${marker} -->`);
  fs.writeFileSync(index, html);
  const old = workerBuild(directory);
  const build = sha256(marker).slice(0, 16);
  const worker = path.join(directory, kWorker);
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8')
    .replace(old.build, build).replace(old.files['index.html'], halfCopied ? old.files['index.html'] : sha256(html)));
  return workerBuild(directory);
}

async function main() {
  const started = Date.now();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zan-offline-'));
  const snapshots = path.join(work, 'snapshots');
  const served = path.join(work, 'page');
  fs.mkdirSync(snapshots);
  fs.cpSync(pageDir, served, { recursive: true });
  let browser = null;
  let server = null;
  let passed = false;
  try {
    const script = `x${kAnswers.map((answer) => `${answer}{Enter}`).join('')}{snap results}Q{Enter}`;
    fs.writeFileSync(path.join(work, 'keys.txt'), script);
    execFileSync(headless, ['--keys', path.join(work, 'keys.txt'), '--out', snapshots],
      { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });

    const pageFiles = fs.readdirSync(served).filter((name) => name !== kWorker).sort();
    const first = workerBuild(served);
    assert.deepEqual(Object.keys(first.files).sort(), pageFiles, 'the worker keeps every file of the page');
    for (const [name, digest] of Object.entries(first.files)) {
      assert.equal(sha256(fs.readFileSync(path.join(served, name))), digest, `the worker's SHA-256 of ${name}`);
    }

    server = await servePage(served);
    browser = await launchChromium(work);
    const page = await browser.newPage();
    const failures = [];
    page.on('pageerror', (error) => failures.push(error.message));
    page.on('requestfailed', (request) => failures.push(`${request.url()} failed`));
    const cdp = await page.createCDPSession();

    // The first visit: the worker installs, takes the page over and has kept the page's files.
    await page.goto(server.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000, polling: 50 });
    await waitForCaches(page, [first.cache]);
    assert.deepEqual(await pageCaches(page), { [first.cache]: pageFiles.map((name) => `/${name}`) });
    console.log(`first build: ${first.cache} keeps ${pageFiles.join(' ')}`);
    await checkManifest(page, cdp, served);

    // A file the worker was not built for comes from the network, and is not kept.
    fs.writeFileSync(path.join(served, 'notes.txt'), 'beside the page\n');
    assert.equal(await page.evaluate(async () => (await fetch('notes.txt')).text()), 'beside the page\n');
    assert.deepEqual(await pageCaches(page), { [first.cache]: pageFiles.map((name) => `/${name}`) });

    // A new build on the same address: its worker brings a new cache and the old one goes.
    const second = rebuild(served, 'the second build');
    assert.notEqual(second.cache, first.cache);
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await waitForCaches(page, [second.cache]);
    assert.deepEqual(await pageCaches(page), { [second.cache]: pageFiles.map((name) => `/${name}`) });
    console.log(`second build: ${second.cache} replaced ${first.cache}`);

    // A build whose files are not those its worker names is not installed: the second build stays.
    const broken = rebuild(served, 'a half-copied build', { halfCopied: true });
    const state = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      const settledWorker = new Promise((resolve) => {
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker.addEventListener('statechange', () => {
            if (worker.state === 'redundant' || worker.state === 'activated') resolve(worker.state);
          });
        });
      });
      await registration.update();
      return settledWorker;
    });
    assert.equal(state, 'redundant', 'the half-copied build is refused');
    assert.deepEqual(await pageCaches(page), { [second.cache]: pageFiles.map((name) => `/${name}`) });
    assert.ok(!(await page.evaluate(async (name) => caches.has(name), broken.cache)));
    console.log(`half-copied build: ${broken.cache} refused, ${second.cache} kept`);

    // Nothing but the page's own files was asked for.
    const ours = new Set(['/', ...fs.readdirSync(served).map((name) => `/${name}`)]);
    assert.deepEqual([...new Set(server.requests)].filter((wanted) => !ours.has(wanted)), []);

    // The server gone and the network off: a reload is the second build, and a calculation runs
    // to its results.
    await server.close();
    server = null;
    await page.setOfflineMode(true);
    await page.reload();
    assert.equal(await page.title(), 'ZAN Tank Calculator');
    const reloaded = await page.content();
    assert.ok(reloaded.includes('<!-- the second build -->') && !reloaded.includes('half-copied'),
      'the reload is the second build');
    await settled(page);
    await page.keyboard.type('x');
    for (const answer of kAnswers) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
    await settled(page);
    assert.equal(await pixelsDiffering(page, fs.readFileSync(path.join(snapshots, 'results.png'))), 0,
      'the results screen offline differs from zan-headless\'s snapshot');
    assert.equal(trimmedText(await screenText(page)),
      trimmedText(fs.readFileSync(path.join(snapshots, 'results.txt'), 'utf8')), 'the results screen\'s text offline');
    console.log('offline: reloaded, and the results screen is zan-headless\'s, pixel for pixel');

    assert.deepEqual(failures, []);
    passed = true;
  } finally {
    await finishRun({ what: 'offline test', started, passed, work, browser, server });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
