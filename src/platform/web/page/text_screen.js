// The text screen: the console's 80 x 25 cells drawn with the VGA font, and the same screen as
// real text laid over the drawing, so that it can be selected, copied and read aloud.

import {data as fontBytes} from './text_font.js';

// The font, made at build time by make_text_font from the same font and by the same drawing
// as advert-capture's closing screen: the 16 text colours (3 bytes each, 8-bit), then the
// glyphs of codes 0x20..0x7E, 16 rows of 9 pixels each as a little-endian 16-bit row,
// leftmost pixel in bit 8.
const font = {
  colours: fontBytes.subarray(0, 48),
  glyphs: new Uint16Array(fontBytes.buffer.slice(fontBytes.byteOffset + 48, fontBytes.byteOffset + fontBytes.length)),
};

// The cells (code, attribute; 4000 bytes) drawn into image, 720 x 400 RGBA.
export function renderText(cells, image) {
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      const code = cells[(row * 80 + column) * 2];
      const attribute = cells[(row * 80 + column) * 2 + 1];
      const fg = (attribute & 15) * 3, bg = ((attribute >> 4) & 15) * 3;
      const glyph = code >= 0x20 && code < 0x7F ? (code - 0x20) * 16 : -1;
      for (let y = 0; y < 16; ++y) {
        const bits = glyph >= 0 ? font.glyphs[glyph + y] : 0;
        let at = ((row * 16 + y) * 720 + column * 9) * 4;
        for (let x = 0; x < 9; ++x, at += 4) {
          const c = (bits >> (8 - x)) & 1 ? fg : bg;
          image[at] = font.colours[c];
          image[at + 1] = font.colours[c + 1];
          image[at + 2] = font.colours[c + 2];
          image[at + 3] = 255;
        }
      }
    }
  }
}

// The cells' characters as lines, without trailing spaces or trailing empty lines.
export function textLines(cells) {
  const lines = [];
  for (let row = 0; row < 25; ++row) {
    let line = '';
    for (let column = 0; column < 80; ++column) line += String.fromCharCode(cells[(row * 80 + column) * 2]);
    lines.push(line.replace(/ +$/, ''));
  }
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The real text over the drawn cells: 80 columns across rect (CSS pixels), 25 rows down it.
export function placeTextLayer(layer, rect) {
  const [x, y, width, height] = rect;
  layer.style.left = `${x}px`;
  layer.style.top = `${y}px`;
  layer.style.height = `${height}px`;
  layer.style.fontSize = `${height / 25}px`;
  layer.style.lineHeight = `${height / 25}px`;
  // Stretch the monospace font so that 80 of its characters span the picture's width.
  const probe = document.createElement('span');
  probe.textContent = 'M'.repeat(80);
  probe.style.font = getComputedStyle(layer).font;
  probe.style.position = 'absolute';
  probe.style.visibility = 'hidden';
  probe.style.whiteSpace = 'pre';
  document.body.appendChild(probe);
  const natural = probe.getBoundingClientRect().width || 1;
  probe.remove();
  // The layer as wide as its 80 characters, then scaled to the picture's width: set to the
  // picture's width itself, its overflow would cut the lines before they are scaled.
  layer.style.width = `${natural}px`;
  layer.style.transform = `scaleX(${width / natural})`;
}

// The layer's text: transparent over the drawing, or shown in its own colours where the
// screen is not drawn (no canvas to draw on), so that it is always there to read.
export function showText(layer, lines, drawn) {
  const text = lines.join('\n');
  if (layer.textContent !== text) layer.textContent = text;
  layer.classList.toggle('undrawn', !drawn);
}
