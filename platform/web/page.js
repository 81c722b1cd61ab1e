// The page around the calculator (bundled before the compiled code): the canvas and its scale, the
// keydown events, the clipboard, the bell, downloads, the print view and the line under the canvas.
// The host (web_host.cpp) calls zanPage; zanPage calls back only the stateless key table and paste.
var zanPage = (function () {
  'use strict';
  const kWidth = 640;
  const kHeight = 480;
  // The packed key-down's bits (packed_key.h).
  const kKeep = 1 << 14;
  const kEvent = 1 << 13;
  const kFullScreen = 1 << 12;
  const kPaste = 1 << 15;
  const kCopy = 1 << 16;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const note = document.getElementById('note');
  const copyButton = document.getElementById('copy');
  const keys = [];   // packed key-downs the calculator has not taken yet
  let wake = null;   // ends the calculator's wait for a key
  let audio = null;  // made at the first key: browsers play sound only after one
  let tone = null;
  let textToCopy = '';  // the screen's text as a copy gives it
  let pastIntro = false;  // a key has been taken: the intro is behind, a calculation under way
  // What the page is doing, for the tests and benchmarks that drive it.
  const state = {
    phase: 'loading', waiting: false, status: null, firstWaitMs: null, beeps: 0, downloads: 0, prints: 0,
    copies: 0, guarded: false,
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

  function queueKey(packed) {
    keys.push(packed);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  // Pasted text is typed: its keystrokes (web_host.cpp) join the keys typed, in order.
  function pasteText(text) {
    if (state.phase !== 'running' || !text) return;
    const pointer = utf8OnHeap(text);
    try {
      _zan_paste(pointer);
    } finally {
      _free(pointer);
    }
  }

  function copyScreen() {
    if (!navigator.clipboard) return;
    navigator.clipboard.writeText(textToCopy).then(() => { state.copies += 1; }, () => {});
  }

  function keyDown(event) {
    if (state.phase !== 'running') return;
    // Enter or space on the focused copy control presses it, and is not typed.
    if (event.target === copyButton && (event.key === 'Enter' || event.key === ' ')) return;
    startAudio();
    const packed = translate(event);
    if (packed & kKeep) event.preventDefault();
    if ((packed & kFullScreen) && !event.repeat) toggleFullScreen();
    if ((packed & kPaste) && !event.repeat && navigator.clipboard) {
      navigator.clipboard.readText().then(pasteText, () => {});
    }
    if ((packed & kCopy) && !event.repeat) copyScreen();
    if (packed & kEvent) queueKey(packed);
  }

  // The browser's own paste (its menu, a long press on a phone) and copy (its menu) where nothing
  // on the page is selected: a selection of the note is the user's to copy.
  function pasted(event) {
    if (state.phase !== 'running') return;
    event.preventDefault();
    pasteText(event.clipboardData ? event.clipboardData.getData('text/plain') : '');
  }

  function copied(event) {
    const selection = window.getSelection();
    if ((selection && !selection.isCollapsed) || !event.clipboardData) return;
    event.preventDefault();
    event.clipboardData.setData('text/plain', textToCopy);
    state.copies += 1;
  }

  // Leaving the page in the middle of a calculation loses it: the browser asks first.
  function beforeUnload(event) {
    event.preventDefault();
    event.returnValue = '';
  }

  function guard(on) {
    if (on === state.guarded) return;
    state.guarded = on;
    if (on) window.addEventListener('beforeunload', beforeUnload);
    else window.removeEventListener('beforeunload', beforeUnload);
  }

  function showEnd() {
    note.textContent = 'The calculator has ended. ';
    const again = document.createElement('button');
    again.id = 'again';
    again.textContent = 'Start again';
    again.addEventListener('click', () => window.location.reload());
    // The last screen stays, and so does the way to copy it.
    note.append(again, ' ', copyButton);
    fit();
    again.focus();
  }

  window.addEventListener('resize', fit);
  document.addEventListener('paste', pasted);
  document.addEventListener('copy', copied);
  copyButton.addEventListener('click', () => {
    copyScreen();
    // The keys go on to the calculator, not to the button.
    if (state.phase === 'running') copyButton.blur();
  });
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
    showText(text, toCopy) {
      // The canvas's fallback content: the screen's text for whoever cannot see the pixels.
      canvas.textContent = text;
      textToCopy = toCopy;
    },
    queueKey,
    takeKey() {
      if (keys.length === 0) return -1;
      if (!pastIntro) {
        pastIntro = true;
        guard(true);
      }
      return keys.shift();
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
      guard(false);
      document.removeEventListener('keydown', keyDown);
      showEnd();
    },
  };
})();
