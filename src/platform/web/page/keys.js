// Keys and taps: a key press to the program as its USB usage, modifiers and layout letter;
// Ctrl-Break, the fullscreen keys and the key that gives the keyboard back to the page.

import {usageOfCode} from './page_tables.js';

// Moves the keyboard focus from the running program to the bar's controls, and back.
export const releaseKeys = 'Ctrl+F10';

function isRelease(event) {
  return event.code === 'F10' && event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey;
}

// on: running() (the program takes keys now), focused() (the picture has the keyboard focus,
// not one of the page's controls), key(usage, modifiers, letter) (the BIOS word queued, or 0),
// ctrlBreak(), tap(), toggleFullscreen(), release() (Ctrl+F10, wherever the focus is).
export function listenForKeys(stage, on) {
  let releaseHeld = false;  // Ctrl+F10 taken, its F10 not yet let go of
  window.addEventListener('keydown', function (event) {
    const pause = event.code === 'Pause' || event.key === 'Pause' || event.key === 'Cancel';
    // Fullscreen keys, as in the window: F11 and Alt+Enter (where the browser lets the page
    // have them); never seen by the program.
    if (event.code === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter'))) {
      event.preventDefault();
      if (!event.repeat) on.toggleFullscreen();
      return;
    }
    if (!on.running()) return;
    if (isRelease(event)) {
      event.preventDefault();
      releaseHeld = true;
      if (!event.repeat) on.release();
      return;
    }
    if (!on.focused()) return;
    if (event.ctrlKey && (pause || event.code === 'ScrollLock')) {
      event.preventDefault();
      if (!event.repeat) on.ctrlBreak();
      return;
    }
    if (event.metaKey) return;  // the desktop's own shortcuts
    const usage = usageOfCode[event.code];
    if (usage === undefined) return;
    const letter = /^[a-zA-Z]$/.test(event.key) ? event.key.toLowerCase().charCodeAt(0) : 0;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.getModifierState('CapsLock') ? 8 : 0) |
                      (event.getModifierState('NumLock') ? 16 : 0);
    if (on.key(usage, modifiers, letter)) event.preventDefault();  // Space, Tab, the arrows: the program's only
  });

  // F10 let go of opens a browser's menu bar (Firefox's): not the F10 of Ctrl+F10.
  window.addEventListener('keyup', function (event) {
    if (event.code !== 'F10' || !releaseHeld) return;
    releaseHeld = false;
    event.preventDefault();
  });

  // A tap on a touch screen or with a pen stands for a key; a double-click switches fullscreen.
  let lastPointer = 'mouse';
  stage.addEventListener('pointerdown', function (event) { lastPointer = event.pointerType; });
  stage.addEventListener('pointerup', function (event) {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') on.tap();
  });
  stage.addEventListener('dblclick', function () { if (lastPointer === 'mouse') on.toggleFullscreen(); });
}
