// What the page tests and the page benchmark share: the page served over loopback HTTP, Debian's
// Chromium started headless through puppeteer-core, the page's own state read back, and the end of
// a run.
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

module.exports = { servePage, launchChromium, settled, finishRun };
