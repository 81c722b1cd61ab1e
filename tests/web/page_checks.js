// What the page tests read back from the page: its canvas against zan-headless's snapshots, and
// the screen's text.
'use strict';

// The canvas against a palette PNG of zan-headless, decoded by the browser without colour
// management: the number of pixels that differ.
function pixelsDiffering(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = document.getElementById('screen');
    if (bitmap.width !== canvas.width || bitmap.height !== canvas.height) return -1;
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    scratch.drawImage(bitmap, 0, 0);
    const expected = scratch.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differing = 0;
    for (let i = 0; i < expected.length; i += 4) {
      if (expected[i] !== shown[i] || expected[i + 1] !== shown[i + 1] || expected[i + 2] !== shown[i + 2] ||
          shown[i + 3] !== 255) ++differing;
    }
    return differing;
  }, png.toString('base64'));
}

// The text of the screen shown, as the canvas's fallback content carries it.
function screenText(page) {
  return page.evaluate(() => document.getElementById('screen').textContent);
}

// A screen's text without the blanks that end its rows and the empty rows at its end.
function trimmedText(text) {
  return text.split('\n').map((line) => line.replace(/ +$/, '')).join('\n').replace(/\n+$/, '');
}

module.exports = { pixelsDiffering, screenText, trimmedText };
