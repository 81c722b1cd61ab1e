// The page around the calculator (bundled before the compiled code): the canvas and its scale, the
// keydown events, the bell, downloads, the print view and the line under the canvas. The host
// (web_host.cpp) calls zanPage; zanPage calls back only the stateless key table.
var zanPage = (function () {
  'use strict';
  const kWidth = 640;
  const kHeight = 480;
  // The packed key-down's bits (packed_key.h).
  const kKeep = 1 << 14;
  const kEvent = 1 << 13;
  const kFullScreen = 1 << 12;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const note = document.getElementById('note');
  const keys = [];   // packed key-downs the calculator has not taken yet
  let wake = null;   // ends the calculator's wait for a key
  let audio = null;  // made at the first key: browsers play sound only after one
  let tone = null;
  // What the page is doing, for the tests and benchmarks that drive it.
  const state = {
    phase: 'loading', waiting: false, status: null, firstWaitMs: null, beeps: 0, downloads: 0, prints: 0,
  };

  // The largest whole scale of the raster, in the screen's own pixels, that fits above the note.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = window.innerHeight - note.offsetHeight - 8;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / kWidth, room * ratio / kHeight)));
    canvas.style.width = (kWidth * scale / ratio) + 'px';
    canvas.style.height = (kHeight * scale / ratio) + 'px';
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (audio || !Context) return;
    audio = new Context();
    // Suspended between tones, so an idle page runs no audio.
    audio.suspend();
  }

  function utf8OnHeap(text) {
    const size = lengthBytesUTF8(text) + 1;
    const pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
  }

  // The key table is the calculator's (browser_keys.cpp); it keeps no state, so it may run while
  // the calculator waits.
  function translate(event) {
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) | (event.metaKey ? 16 : 0);
    const code = utf8OnHeap(event.code || '');
    const key = utf8OnHeap(event.key || '');
    try {
      return _zan_key_down(code, key, modifiers);
    } finally {
      _free(key);
      _free(code);
    }
  }

  function keyDown(event) {
    if (state.phase !== 'running') return;
    startAudio();
    const packed = translate(event);
    if (packed & kKeep) event.preventDefault();
    if ((packed & kFullScreen) && !event.repeat) toggleFullScreen();
    if (packed & kEvent) {
      keys.push(packed);
      if (wake) {
        const resume = wake;
        wake = null;
        resume();
      }
    }
  }

  function showEnd() {
    note.textContent = 'The calculator has ended. ';
    const again = document.createElement('button');
    again.id = 'again';
    again.textContent = 'Start again';
    again.addEventListener('click', () => window.location.reload());
    note.appendChild(again);
    fit();
    again.focus();
  }

  window.addEventListener('resize', fit);
  fit();

  return {
    state,
    // Whether the calculator waits for a key with none typed ahead: what it shows then is settled.
    idle() {
      return state.waiting && keys.length === 0;
    },
    start() {
      state.phase = 'running';
      document.addEventListener('keydown', keyDown);
    },
    present(pixels, firstRow, rowCount) {
      const start = pixels + firstRow * kWidth * 4;
      const rows = new Uint8ClampedArray(HEAPU8.buffer, start, rowCount * kWidth * 4);
      context.putImageData(new ImageData(rows, kWidth, rowCount), 0, firstRow);
    },
    showText(text) {
      // The canvas's fallback content: the screen's text for whoever cannot see the pixels.
      canvas.textContent = text;
    },
    takeKey() {
      return keys.length > 0 ? keys.shift() : -1;
    },
    keyArrived() {
      if (state.firstWaitMs === null) state.firstWaitMs = performance.now();
      if (keys.length > 0) return Promise.resolve();
      state.waiting = true;
      return new Promise((resolve) => {
        wake = () => {
          state.waiting = false;
          resolve();
        };
      });
    },
    beep(samples, count, sampleRate) {
      state.beeps += 1;
      if (!audio) return;
      if (!tone) {
        tone = audio.createBuffer(1, count, sampleRate);
        const channel = tone.getChannelData(0);
        for (let i = 0; i < count; ++i) channel[i] = HEAP16[(samples >> 1) + i] / 32768;
      }
      const source = audio.createBufferSource();
      source.buffer = tone;
      source.connect(audio.destination);
      source.onended = () => audio.suspend();
      audio.resume().then(() => source.start(), () => {});
    },
    log(text) {
      console.log(text);
    },
    download(name, bytes, length) {
      const blob = new Blob([HEAPU8.slice(bytes, bytes + length)], { type: 'application/octet-stream' });
      const url = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      // Long enough for the browser to have taken the file.
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      state.downloads += 1;
    },
    print(title, lines) {
      const previous = document.getElementById('print-view');
      if (previous) previous.remove();
      // A document of its own, so the printout carries the report's title and nothing of the page.
      const frame = document.createElement('iframe');
      frame.id = 'print-view';
      frame.title = title;
      frame.setAttribute('aria-hidden', 'true');
      document.body.appendChild(frame);
      const view = frame.contentDocument;
      view.title = title;
      const style = view.createElement('style');
      style.textContent = 'body { margin: 2em; } pre { font-family: monospace; font-size: 11pt; }';
      view.head.appendChild(style);
      const text = view.createElement('pre');
      text.textContent = lines;
      view.body.appendChild(text);
      state.prints += 1;
      frame.contentWindow.focus();
      frame.contentWindow.print();
      // The keys belong to the calculator's page again, not to the print view.
      frame.blur();
      window.focus();
    },
    ended(status) {
      state.phase = 'ended';
      state.status = status;
      state.waiting = false;
      document.removeEventListener('keydown', keyDown);
      showEnd();
    },
  };
})();
