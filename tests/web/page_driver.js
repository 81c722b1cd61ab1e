// What the page tests and the page benchmark share: the page served over loopback HTTP, Debian's
// Chromium or Firefox started headless through puppeteer-core, the page's own state read back, and
// the end of a run.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (error) {
  throw new Error(`puppeteer-core is not installed in ${__dirname}: run make deps-test (${error.message})`);
}

// The browser the page tests drive, as ZAN_BROWSER names it: "chromium", the default, or "firefox".
const browserName = process.env.ZAN_BROWSER || 'chromium';

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of `directory` (and nothing above it) on 127.0.0.1 at a free port. Resolves to
// { url, requests, close }, `requests` listing every path asked for.
function servePage(directory) {
  const root = path.resolve(directory);
  const requests = [];
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    requests.push(wanted);
    const file = path.join(root, wanted === '/' ? 'index.html' : wanted);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        // The browser's keep-alive connections would hold close() open for as long as it keeps them.
        close: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections();
          }),
      });
    });
  });
}

// Chromium, headless, with a profile of its own (puppeteer's); as root it runs without its sandbox,
// which it refuses to start with there. The sound system's runtime files, which it makes even when
// muted, go into `runtimeDirectory` (the caller's to remove) and not into the temporary directory.
function launchChromium(runtimeDirectory) {
  const args = ['--no-first-run', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.ZAN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    env: { ...process.env, PULSE_RUNTIME_PATH: path.join(runtimeDirectory, 'pulse') },
  });
}

// The browsers launchFirefox started, which speak WebDriver BiDi and no CDP.
const firefoxes = new WeakSet();

// Firefox ESR, headless, over WebDriver BiDi. Its profile, its home (where it makes a download
// folder and the desktop's list of recent files) and its temporary files are in `workDirectory`
// (the caller's to remove); as root it needs no switch. Prefs mute it and stand in for the person
// at the dialogs: the clipboard is read without the paste prompt, and a print goes without the
// print dialog, which would hold the page, to printout(workDirectory).
async function launchFirefox(workDirectory) {
  const home = path.join(workDirectory, 'firefox-home');
  const temporary = path.join(home, 'tmp');
  fs.mkdirSync(temporary, { recursive: true });
  const printer = 'Mozilla_Save_to_PDF';
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.ZAN_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: path.join(home, 'profile'),
    extraPrefsFirefox: {
      'dom.events.testing.asyncClipboard': true,
      'media.volume_scale': '0.0',
      'print.always_print_silent': true,
      'print.show_print_progress': false,
      print_printer: printer.replaceAll('_', ' '),
      [`print.printer_${printer}.print_to_file`]: true,
      [`print.printer_${printer}.print_to_filename`]: printout(workDirectory),
    },
    env: { ...process.env, HOME: home, TMPDIR: temporary, PULSE_RUNTIME_PATH: path.join(workDirectory, 'pulse') },
  });
  firefoxes.add(browser);
  return browser;
}

// Where the browser puts what the page prints, as a PDF; null where it prints nothing (headless
// Chromium).
function printout(workDirectory) {
  return browserName === 'firefox' ? path.join(workDirectory, 'printed.pdf') : null;
}

function launchBrowser(workDirectory) {
  if (browserName === 'firefox') return launchFirefox(workDirectory);
  if (browserName === 'chromium') return launchChromium(workDirectory);
  throw new Error(`ZAN_BROWSER=${browserName}: the page tests drive chromium or firefox`);
}

// Lets `browser` save downloads into `directory` without asking. Resolves to a function that
// resolves, once the next download has completed, to { name, file }: the name the page gave it
// and where the browser wrote it.
async function allowDownloads(browser, directory) {
  let done = null;
  const completed = new Promise((resolve) => { done = resolve; });
  let suggested = null;
  if (firefoxes.has(browser)) {
    // WebDriver BiDi's own download commands and events, which puppeteer-core does not wrap: its
    // browser's connection.
    const bidi = browser.connection;
    if (!bidi || typeof bidi.send !== 'function') throw new Error('puppeteer-core gives no WebDriver BiDi connection');
    bidi.on('browsingContext.downloadWillBegin', (event) => { suggested = event.suggestedFilename; });
    bidi.on('browsingContext.downloadEnd', (event) => {
      if (event.status === 'complete') done({ name: suggested, file: event.filepath });
    });
    await bidi.send('session.subscribe',
      { events: ['browsingContext.downloadWillBegin', 'browsingContext.downloadEnd'] });
    await bidi.send('browser.setDownloadBehavior',
      { downloadBehavior: { type: 'allowed', destinationFolder: directory } });
  } else {
    const cdp = await browser.target().createCDPSession();
    cdp.on('Browser.downloadWillBegin', (event) => { suggested = event.suggestedFilename; });
    cdp.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') done({ name: suggested, file: event.filePath });
    });
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: directory, eventsEnabled: true });
  }
  return () => completed;
}

// Lets the page at `origin` read and write the clipboard through navigator.clipboard. Firefox
// writes there without a permission and reads through the pref launchFirefox sets.
async function allowClipboard(browser, origin) {
  if (firefoxes.has(browser)) return;
  await browser.defaultBrowserContext().overridePermissions(origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
}

// Waits until the calculator waits for a key with none typed ahead, so what the page shows is
// settled (the moment zan-headless takes its snapshots).
function settled(page, timeoutMs = 10000) {
  return page.waitForFunction(() => typeof zanPage !== 'undefined' && zanPage.idle(), {
    timeout: timeoutMs,
    polling: 10,
  });
}

// The end of every page test: the browser and the server closed, the work directory removed when
// the run passed or kept and named to be looked at, and the time a pass took.
async function finishRun({ what, started, passed, work, browser, server }) {
  try {
    if (browser) await browser.close();
  } finally {
    if (server) await server.close();
    if (passed) {
      fs.rmSync(work, { recursive: true, force: true });
      console.log(`${what} passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    } else {
      console.error(`The ${what} failed; its files are kept in ${work}`);
    }
  }
}

module.exports = {
  servePage, browserName, launchChromium, launchBrowser, allowDownloads, allowClipboard, printout, settled, finishRun,
};
