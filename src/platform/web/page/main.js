// The program's side of the page: wakes the program's waits, shows its video memory at each
// display refresh, hands it keys and the time of day, and tells the test harness what is shown.
//
// Runs before the program's own script (advert.js or tiletest.js, made by emscripten), which
// finds its settings in the global Module and calls into the global VgaPage through library.js.

import {crtLineCount, drawerFor, followSize, registerColours} from './picture.js';
import {renderText, textLines, placeTextLayer, showText} from './text_screen.js';
import {listenForKeys} from './keys.js';
import {createBar} from './bar.js';
import {createFocus} from './focus.js';
import {drawingChoice} from './drawing_choice.js';
import {pinnedTime, clockTime, formatTime, packed} from './time_of_day.js';
import {boardName, frameBytes, graphicsMode, registerBytes, telephone, textMode, usageOfCode} from './page_tables.js';

const program = document.body.dataset.program;  // "advert" or "tiletest"
const stage = document.getElementById('stage');
const textLayer = document.getElementById('text-layer');
const bar = createBar(program);
const description = document.getElementById('picture-description');

const state = {
  ready: false, mode: textMode, ended: false, exitCode: null, time: null, lastKeyWord: 0, keysQueued: 0,
  focusHint: false,
};
const pointers = {video: 0, dac: 0, cells: 0};
const focus = createFocus(stage, bar, running);

// ---- Wake-ups ---------------------------------------------------------------------------------
// A wake-up runs from a message, not from inside a timer, so the program's next timer is
// not a nested one (browsers hold nested timers back to 4 ms).
const channel = new MessageChannel();
const wakeQueue = [];
channel.port1.onmessage = function () {
  const wake = wakeQueue.shift();
  if (!wake) return;
  try {
    wake();
  } catch (e) {
    // The program's end unwinds its stack with an ExitStatus; anything else is a fault.
    if (!(e && e.name === 'ExitStatus') && e !== 'unwind') throw e;
  }
};
function wakeSoon(wake) {
  wakeQueue.push(wake);
  channel.port2.postMessage(0);
}

let inputWake = null;
function sleepUntil(pageMs, wake) {
  setTimeout(function () { wakeSoon(wake); }, Math.max(0, pageMs - performance.now()));
}
function waitForInput(wake) {
  inputWake = wake;
  // A spurious wake-up now and then is allowed and keeps a lost wake-up harmless.
  setTimeout(inputArrived, 1000);
}
function inputArrived() {
  const wake = inputWake;
  inputWake = null;
  if (wake) wakeSoon(wake);
}

// ---- Time of day ------------------------------------------------------------------------------
const pinned = pinnedTime(location.search);
bar.setTimeError(pinned.error);

function timeOfDay() {
  const t = pinned.time || clockTime();
  state.time = t;
  bar.setTime(t);
  bar.update(state);
  return packed(t);
}

// ---- The picture ------------------------------------------------------------------------------
// The look asked for (?look=crt, or the bar's button) and the one the picture was drawn in.
const look = {asked: new URLSearchParams(location.search).get('look') === 'crt' ? 'crt' : 'sharp', shown: null};
const choice = drawingChoice(location.search, look.asked === 'crt');
// The crt look on the 2D canvas: the program's WebAssembly draws it from its own memory.
function crtPicture(width, height) {
  const at = Module._web_crt_picture(width, height);
  return at ? Module.HEAPU8.subarray(at, at + width * height * 4) : null;
}
const {drawer, canvas: screen} = drawerFor(document.getElementById('screen'), choice, crtPicture);
if (drawer && drawer.kind === '2d' && !choice.reason) choice.reason = choice.renderer ? 'WebGL failed' : 'no WebGL';
// Where the picture lies on the canvas (device pixels): the canvas' size and the picture's rect;
// ratio: device pixels a CSS pixel, as the canvas' two sizes give it.
const place = {width: 1, height: 1, rect: [0, 0, 1, 1], key: '', ratio: 1};
// What the picture was last drawn from.
const shown = {
  indices: new Uint8Array(frameBytes), registers: new Uint8Array(registerBytes), colours: new Uint8Array(1024),
  cells: new Uint8Array(4000), retrace: -1, frame: 0, place: '', textImage: new Uint8Array(720 * 400 * 4), textDrawn: false,
};

function layOut() {
  if (!state.ready) return;
  const at = Module._web_picture_rect(place.width, place.height) >> 2;
  place.rect = Array.from(Module.HEAP32.subarray(at, at + 4));
  place.key = `${place.width}x${place.height}`;
  const cssRect = place.rect.map(function (v) { return v / place.ratio; });
  placeTextLayer(textLayer, cssRect);
  focus.place(cssRect);
}
followSize(screen, function (width, height, cssWidth) {
  place.width = width;
  place.height = height;
  place.ratio = width / cssWidth;
  layOut();
});

function equalBytes(a, b) {
  const n = a.length;
  if (n % 4 === 0 && a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const a32 = new Uint32Array(a.buffer, a.byteOffset, n / 4);
    const b32 = new Uint32Array(b.buffer, b.byteOffset, n / 4);
    for (let i = 0; i < a32.length; ++i) if (a32[i] !== b32[i]) return false;
    return true;
  }
  for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function showGraphics(force) {
  const memory = Module.HEAPU8;
  const canvas = memory.subarray(pointers.video, pointers.video + frameBytes);
  const registers = memory.subarray(pointers.dac, pointers.dac + registerBytes);
  const pixelsChanged = !equalBytes(canvas, shown.indices);
  if (pixelsChanged) shown.indices.set(canvas);
  const registersChanged = !equalBytes(registers, shown.registers);
  if (registersChanged) {
    shown.registers.set(registers);
    registerColours(registers, shown.colours);
  }
  if ((force || pixelsChanged || registersChanged) && drawer) {
    look.shown = drawer.drawIndexed(place, shown.indices, shown.colours, force || pixelsChanged, look.asked);
  }
}

function showTextScreen(force) {
  const cells = Module.HEAPU8.subarray(pointers.cells, pointers.cells + 4000);
  const changed = !shown.textDrawn || !equalBytes(cells, shown.cells);
  if (changed) {
    shown.cells.set(cells);
    renderText(shown.cells, shown.textImage);
    shown.textDrawn = true;
    showText(textLayer, textLines(shown.cells), drawer !== null);
  }
  if ((changed || force) && drawer) drawer.drawText(place, shown.textImage);
}

// What the picture shows, for those who cannot see it.
function describe() {
  let text;
  if (state.mode !== graphicsMode) {
    text = state.ended ? `${program}'s closing text screen; its text follows.` : 'A text screen.';
  } else if (program === 'advert') {
    text = `An advert for the ${boardName} bulletin board: a plasma landscape in cycling colours under a block ` +
           `logo, the telephone number ${telephone} written up the left edge and ${boardName} down the right.`;
  } else {
    text = 'tiletest: one plasma tile growing in the top left corner of a black screen.';
  }
  if (description.textContent !== text) description.textContent = text;
}

// ---- The look ---------------------------------------------------------------------------------
// What the bar says of the look asked for: the crt look's lines, and why not where it is not drawn.
function lookNote() {
  if (look.asked === 'sharp') return 'Sharp look.';
  const lines = crtLineCount(place.rect[3]);
  if (!lines) return 'CRT look: the picture is too small for its lines, so it stays sharp.';
  return `CRT look: ${lines} lines` + (drawer && drawer.kind === '2d' ? ', drawn on the CPU.' : '.');
}
bar.showLook(look.asked);
bar.onLook(function () {
  look.asked = look.asked === 'crt' ? 'sharp' : 'crt';
  bar.showLook(look.asked);
  bar.note(lookNote);
  shown.place = '';  // drawn again at the next refresh
  bar.update(state);
});
if (look.asked === 'crt') bar.note(lookNote);

// ---- Display refreshes ------------------------------------------------------------------------
const pacing = {measuring: null};
function refresh(t) {
  requestAnimationFrame(refresh);
  bar.update(state);
  if (!state.ready) return;
  const retrace = Module._web_retrace();
  const placeChanged = shown.place !== place.key;
  shown.place = place.key;
  if (state.mode === graphicsMode) showGraphics(placeChanged);
  else showTextScreen(placeChanged);
  const m = pacing.measuring;
  if (m) {
    if (m.last !== null) m.deltas.push(t - m.last);
    m.last = t;
    m.callbacks += 1;
    if (retrace !== shown.retrace) m.newFrames += 1;
  }
  shown.retrace = retrace;
  shown.frame = Module._web_waits();
}
requestAnimationFrame(refresh);
setInterval(function () { bar.update(state); }, 500);

// Pacing over a stretch of time: emulated retraces per second, waits the program missed a
// retrace in, and the share of display refreshes that showed a new emulated frame.
function measurePacing(seconds) {
  return new Promise(function (resolve) {
    const begin = {at: performance.now(), retrace: Module._web_retrace(), waits: Module._web_waits(),
                   late: Module._web_late_waits(), wake: Module._web_wake_ms()};
    pacing.measuring = {last: null, deltas: [], callbacks: 0, newFrames: 0};
    setTimeout(function () {
      const m = pacing.measuring;
      pacing.measuring = null;
      const elapsed = performance.now() - begin.at;
      const sorted = m.deltas.slice().sort(function (a, b) { return a - b; });
      // The refresh interval: the short gaps between callbacks (missed refreshes make long ones).
      const interval = sorted.length ? sorted[Math.floor(sorted.length / 20)] : 0;
      const refreshes = interval ? Math.round(elapsed / interval) : 0;
      resolve({
        seconds: elapsed / 1000,
        retraces: Module._web_retrace() - begin.retrace,
        waits: Module._web_waits() - begin.waits,
        lateWaits: Module._web_late_waits() - begin.late,
        // Between the wake-ups from the first and the last retrace: timer jitter, not the
        // moments of sampling, is all the error.
        retracesPerSecond: (Module._web_retrace() - begin.retrace) / ((Module._web_wake_ms() - begin.wake) / 1000),
        refreshInterval: interval,
        refreshes: refreshes,
        callbacks: m.callbacks,
        newFrames: m.newFrames,
        longestGap: sorted.length ? sorted[sorted.length - 1] : 0,
        width: place.width, height: place.height,
      });
    }, seconds * 1000);
  });
}

// ---- Keys, taps and focus ---------------------------------------------------------------------
function running() { return state.ready && !state.ended; }

listenForKeys(stage, {
  running,
  focused: focus.onPicture,
  key: function (usage, modifiers, letter) {
    const word = Module._web_key(usage, modifiers, letter);
    if (word) {
      state.lastKeyWord = word;
      state.keysQueued += 1;
      inputArrived();
    }
    return word;
  },
  ctrlBreak: function () {
    Module._web_ctrl_break();
    inputArrived();
  },
  // A tap stands for Esc in advert and for a key (Enter) in tiletest.
  tap: function () {
    if (!running() || state.mode !== graphicsMode) return;
    Module._web_key(usageOfCode[program === 'advert' ? 'Escape' : 'Enter'], 0, 0);
    inputArrived();
  },
  toggleFullscreen: bar.toggleFullscreen,
  release: function () {
    focus.toggle();
    bar.update(state);
  },
});

// The keyboard without a click where the browser allows it; a word where it does not.
function checkFocus() {
  state.focusHint = running() && !document.hasFocus();
  bar.update(state);
}
window.addEventListener('focus', checkFocus);
window.addEventListener('blur', checkFocus);
window.focus();
stage.focus({preventScroll: true});

// ---- The program's side -----------------------------------------------------------------------
function videoModeChanged(mode) {
  state.mode = mode;
  document.body.dataset.mode = mode === graphicsMode ? 'graphics' : 'text';
  shown.textDrawn = false;
  shown.place = '';
  describe();
}

function programEnded(exitCode) {
  state.ended = true;
  state.exitCode = exitCode;
  document.body.dataset.ended = String(exitCode);
  inputWake = null;
  describe();
  bar.update(state);
}

window.Module = {
  onRuntimeInitialized: function () {
    pointers.video = Module._web_video_memory();
    pointers.dac = Module._web_dac_registers();
    pointers.cells = Module._web_text_cells();
    state.ready = true;
    layOut();
    checkFocus();
  },
  printErr: function (text) { console.warn(text); },
  onAbort: function () { bar.say(`${program} could not start in this browser (its WebAssembly failed).`); },
};
if (typeof WebAssembly !== 'object') bar.say(`This browser has no WebAssembly, which ${program} needs.`);
// The program's script missing beside the page (a page copied alone) is said, not a black page.
window.addEventListener('error', function (event) {
  const target = event.target;
  if (target && target.tagName === 'SCRIPT') {
    bar.say(`${target.getAttribute('src')} did not load: it must be in the same folder as this page.`);
  }
}, true);
if (!drawer) bar.say('This browser can draw neither with WebGL nor on a 2D canvas, so the picture cannot be shown.');
describe();

// ---- For tests and for the curious: what the page shows ---------------------------------------
function base64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
}
function status() {
  return {
    program, ready: state.ready, mode: state.mode, ended: state.ended, exitCode: state.exitCode,
    retrace: state.ready ? Module._web_retrace() : 0, frame: state.ready ? Module._web_waits() : 0,
    shownFrame: shown.frame,  // the program's frame when the picture on screen was drawn
    waitingForKey: inputWake !== null, keyInBuffer: state.ready && Module._web_key_waiting() === 1,
    lastKeyWord: state.lastKeyWord, keysQueued: state.keysQueued,
    time: state.time && formatTime(state.time), timeError: pinned.error,
    message: bar.text(), barHidden: bar.hidden(), link: bar.link(), focusHint: state.focusHint,
    picture: place.rect, canvas: [place.width, place.height], drawing: drawer ? drawer.kind : null,
    look: look.asked, lookShown: look.shown,
    renderer: choice.renderer, drawingReason: choice.reason,
  };
}
// The indices and the registers (6-bit, 768 bytes) the picture on screen was drawn from.
function picture() {
  return {indices: base64(shown.indices), registers: base64(shown.registers), retrace: shown.retrace};
}
// The text screen as drawn (720 x 400 RGBA) and as the text laid over it.
function textScreen() {
  return {pixels: shown.textDrawn ? base64(shown.textImage) : null, text: textLayer.textContent};
}

window.VgaPage = {
  sleepUntil, waitForInput, videoModeChanged, programEnded, timeOfDay,
  status, picture, textScreen, measurePacing,
};
