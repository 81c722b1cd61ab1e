// The page around the calculator (bundled before the compiled code): the canvas and its scale, the
// keydown events and the text a phone's keyboard commits, the key bar, the clipboard, the bell,
// downloads, the print view, what a screen reader hears and the line under the canvas.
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
  const scaleButton = document.getElementById('scale');
  const input = document.getElementById('keys');
  const keyBar = document.getElementById('keybar');
  const spoken = document.getElementById('spoken');
  const keys = [];   // packed key-downs the calculator has not taken yet
  let wake = null;   // ends the calculator's wait for a key
  let audio = null;  // made at the first key: browsers play sound only after one
  let tone = null;
  let textToCopy = '';  // the screen's text as a copy gives it
  let pastIntro = false;  // a key has been taken: the intro is behind, a calculation under way
  let composed = [];  // the characters of the composition under way, and whether each was typed
  let shownRows = [];  // the screen's rows as last shown
  let heardRows = [];  // the rows as a screen reader last heard them
  let noteHideTimer = null;
  // What the page is doing, for the tests and benchmarks that drive it.
  const state = {
    phase: 'loading', waiting: false, status: null, firstWaitMs: null, beeps: 0, downloads: 0, prints: 0,
    copies: 0, guarded: false,
  };

  // The scale: 'whole' (the largest whole scale of device pixels that fits, as crisp as the screen
  // allows) or 'fill' (the whole viewport, keeping 4:3), as the player last chose. Phones start at
  // 'fill': one device pixel per pixel there is a picture too small to read.
  function scaleChoice() {
    let chosen = null;
    try {
      chosen = window.localStorage.getItem('zan.scale');
    } catch (error) {
      // Storage may be refused (private windows); the choice then lasts as long as the page.
    }
    if (chosen === 'fill' || chosen === 'whole') return chosen;
    return window.matchMedia('(pointer: coarse)').matches ? 'fill' : 'whole';
  }
  let scaleMode = scaleChoice();

  function chooseScale(mode) {
    scaleMode = mode;
    try {
      window.localStorage.setItem('zan.scale', mode);
    } catch (error) {
      // As above: not remembered, still chosen.
    }
    fit();
  }

  // Sizes the canvas to the room the viewport leaves above the key bar, if there is one. The note
  // costs no scale step: it sits in the margin where there is one, and over the picture elsewhere,
  // where it goes once a key is pressed.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const root = document.documentElement;
    const bar = window.getComputedStyle(keyBar).display === 'none' ? 0 : keyBar.offsetHeight;
    document.body.style.setProperty('--keybar-height', `${bar}px`);
    const width = root.clientWidth;
    const height = Math.max(0, root.clientHeight - bar);
    document.getElementById('stage').style.bottom = `${bar}px`;
    const whole = Math.floor(Math.min(width * ratio / kWidth, height * ratio / kHeight));
    let cssScale;
    if (scaleMode === 'fill' || whole < 1) {
      cssScale = Math.min(width / kWidth, height / kHeight);
    } else {
      cssScale = whole / ratio;
    }
    // Below one device pixel a pixel, nearest neighbour drops whole rows of text: smooth instead.
    canvas.classList.toggle('smooth', cssScale * ratio < 1);
    canvas.style.width = `${kWidth * cssScale}px`;
    canvas.style.height = `${kHeight * cssScale}px`;
    // The keys' element lies over the picture, unseen: a tap there brings up the phone's keyboard,
    // and a long press offers to paste.
    Object.assign(input.style, {
      left: `${(width - kWidth * cssScale) / 2}px`, top: `${(height - kHeight * cssScale) / 2}px`,
      width: `${kWidth * cssScale}px`, height: `${kHeight * cssScale}px`,
    });
    const margin = (height - kHeight * cssScale) / 2;
    note.classList.toggle('over', margin < note.offsetHeight);
    scaleButton.textContent = scaleMode === 'fill' ? 'Whole pixels' : 'Fill the window';
    scaleButton.setAttribute('aria-pressed', String(scaleMode === 'fill'));
    showNote(false);
  }

  // Over the picture, the note shows until the first key, at the end, and for a moment when the
  // pointer moves.
  function showNote(moved) {
    const over = note.classList.contains('over');
    clearTimeout(noteHideTimer);
    if (!over || !pastIntro || state.phase === 'ended') {
      note.classList.remove('out');
    } else if (moved) {
      note.classList.remove('out');
      noteHideTimer = setTimeout(() => note.classList.add('out'), 3000);
    } else {
      note.classList.add('out');
    }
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
    return translateKey(event.code || '', event.key || '', modifiers);
  }

  function translateKey(codeText, keyText, modifiers) {
    const code = utf8OnHeap(codeText);
    const key = utf8OnHeap(keyText);
    try {
      return _zan_key_down(code, key, modifiers);
    } finally {
      _free(key);
      _free(code);
    }
  }

  // A key of the key bar, or one a phone keyboard edits with, as the physical key would give it.
  function pressNamedKey(name) {
    const packed = translateKey(name, name, 0);
    if (packed & kEvent) queueKey(packed);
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
    // Enter or space on a focused control of the page presses it, and is not typed.
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    startAudio();
    // A phone keyboard's key, or one that starts a composition: its text comes as input instead.
    if (event.isComposing || event.keyCode === 229 || event.key === 'Unidentified') return;
    const packed = translate(event);
    if (packed & kKeep) event.preventDefault();
    if ((packed & kFullScreen) && !event.repeat) toggleFullScreen();
    if ((packed & kPaste) && !event.repeat && navigator.clipboard) {
      navigator.clipboard.readText().then(pasteText, () => {});
    }
    if ((packed & kCopy) && !event.repeat) copyScreen();
    if (packed & kEvent) queueKey(packed);
  }

  // Text the keyboard puts into the input element rather than giving keys: a phone's keyboard,
  // dictation, a dead key's accent, an input method. Committed text is typed as a paste is, a line
  // end as Enter; what a composition shows is typed as it grows and taken back as it shrinks, so
  // the answer on the screen follows it.
  function retype(text) {
    const now = [...text];
    let kept = 0;
    while (kept < composed.length && kept < now.length && composed[kept].character === now[kept]) ++kept;
    // Only what was typed is taken back: a character the keyboard drops took no key.
    for (const gone of composed.slice(kept).reverse()) if (gone.typed) pressNamedKey('Backspace');
    composed = composed.slice(0, kept);
    for (const character of now.slice(kept)) {
      const before = keys.length;
      pasteText(character);
      composed.push({ character, typed: keys.length > before });
    }
  }

  function beforeInput(event) {
    if (state.phase !== 'running') return;
    startAudio();
    switch (event.inputType) {
      case 'insertText':
      case 'insertReplacementText':
        event.preventDefault();
        pasteText(event.data !== null ? event.data :
          (event.dataTransfer ? event.dataTransfer.getData('text/plain') : ''));
        break;
      case 'insertLineBreak':
      case 'insertParagraph':
        event.preventDefault();
        pressNamedKey('Enter');
        break;
      case 'deleteContentBackward':
        if (!event.isComposing) {
          event.preventDefault();
          pressNamedKey('Backspace');
        }
        break;
      case 'deleteContentForward':
        if (!event.isComposing) {
          event.preventDefault();
          pressNamedKey('Delete');
        }
        break;
      case 'insertFromPaste':
      case 'insertFromDrop':
        // The paste event types these.
        event.preventDefault();
        break;
      default:
        break;
    }
  }

  function compositionUpdate(event) {
    if (state.phase === 'running') retype(event.data || '');
  }

  function compositionEnd(event) {
    if (state.phase === 'running') retype(event.data || '');
    composed = [];
    input.value = '';
  }

  // Whatever reached the element all the same (a keyboard that edits it directly) is not kept:
  // an empty element is what the next composition starts from.
  function inputDone(event) {
    if (!event.isComposing && composed.length === 0) input.value = '';
  }

  function focusKeys() {
    if (document.activeElement !== input) input.focus({ preventScroll: true });
  }

  // A press of the key bar presses the key and leaves the phone's keyboard up.
  function pointerDown(event) {
    if (event.pointerType === 'touch' && !document.body.classList.contains('touch')) {
      document.body.classList.add('touch');
      fit();
    }
    const key = event.target.closest && event.target.closest('#keybar button');
    if (key) {
      event.preventDefault();
      if (state.phase === 'running') {
        startAudio();
        pressNamedKey(key.dataset.code);
      }
      focusKeys();
    } else if (event.target.id === 'stage' && state.phase === 'running') {
      // Beside the picture the keys stay the calculator's.
      event.preventDefault();
      focusKeys();
    }
  }

  // What a screen reader hears: on each settled screen, the rows that changed since it last heard
  // them. A change of one row only, which was not blank, is an answer being typed: the keys typed
  // are heard as they are typed, so the row is not read again at each.
  function speak() {
    const rows = shownRows;
    const changed = [];
    for (let row = 0; row < rows.length || row < heardRows.length; ++row) {
      const now = (rows[row] || '').trim();
      const before = (heardRows[row] || '').trim();
      if (now !== before) changed.push({ now, before });
    }
    heardRows = rows;
    if (changed.length === 0) return;
    if (changed.length === 1 && changed[0].before !== '' && changed[0].now !== '') return;
    const lines = changed.map((change) => change.now).filter((line) => line !== '');
    if (lines.length === 0) return;
    const entry = document.createElement('p');
    entry.textContent = lines.join('\n');
    spoken.appendChild(entry);
    // The log keeps the latest screens only.
    while (spoken.childElementCount > 20) spoken.firstElementChild.remove();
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
    note.append(again, ' ', copyButton, ' ', scaleButton);
    fit();
    again.focus();
  }

  // Every change of the room: the window, the phone turned, zoom (a new device pixel ratio), the
  // page settling after load, the keyboard coming up.
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
  if (window.ResizeObserver) new ResizeObserver(() => fit()).observe(document.documentElement);
  (function watchRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => {
      query.removeEventListener('change', changed);
      fit();
      watchRatio();
    };
    query.addEventListener('change', changed);
  })();
  document.addEventListener('paste', pasted);
  document.addEventListener('copy', copied);
  document.addEventListener('pointerdown', pointerDown);
  document.addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse') showNote(true); });
  input.addEventListener('beforeinput', beforeInput);
  input.addEventListener('compositionupdate', compositionUpdate);
  input.addEventListener('compositionend', compositionEnd);
  input.addEventListener('input', inputDone);
  // The controls hand the keys back to the calculator once pressed.
  copyButton.addEventListener('click', () => {
    copyScreen();
    if (state.phase === 'running') focusKeys();
  });
  scaleButton.addEventListener('click', () => {
    chooseScale(scaleMode === 'fill' ? 'whole' : 'fill');
    if (state.phase === 'running') focusKeys();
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
      focusKeys();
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
      shownRows = text.split('\n');
    },
    queueKey,
    takeKey() {
      if (keys.length === 0) return -1;
      if (!pastIntro) {
        pastIntro = true;
        guard(true);
        showNote(false);
      }
      return keys.shift();
    },
    keyArrived() {
      if (state.firstWaitMs === null) state.firstWaitMs = performance.now();
      if (keys.length > 0) return Promise.resolve();
      speak();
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
      // The browser names the file as it must: Chromium turns a leading blank or tilde into "_", and
      // so does its save dialog, so no page can offer such a name exactly.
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
      focusKeys();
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
