// The bar at the bottom: what the keys do and how the run went, the link to this landscape,
// running again, and fullscreen. Shown for a few seconds, whenever the mouse moves, while it
// has the keyboard focus, and once the program has ended.

import {formatTime} from './time_of_day.js';
import {releaseKeys} from './keys.js';

export function createBar(program) {
  const bar = document.getElementById('bar');
  const message = document.getElementById('message');
  const landscapeLink = document.getElementById('landscape-link');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const lookButton = document.getElementById('look');
  const shown = {startedAt: performance.now(), lastPointerMove: -1e9, keysBackAt: -1e9, timeError: null, problems: []};
  const controls = [landscapeLink, againButton, lookButton, fullscreenButton];
  shown.note = {text: '', until: -1e9};

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
      return;
    }
    const page = document.documentElement;
    if (!page.requestFullscreen) return;
    page.requestFullscreen({navigationUI: 'hide'}).then(function () {
      // Esc belongs to the program; where the browser allows, holding it leaves fullscreen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
    }).catch(function () {});
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', function () {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });
  againButton.addEventListener('click', function () { location.href = location.pathname; });

  // What the bar says and whether it shows, from the page's state: ended, exitCode,
  // focusHint (the page has no keyboard focus at all).
  function update(state) {
    const now = performance.now();
    const hasFocus = bar.contains(document.activeElement);
    const keysBack = !hasFocus && now - shown.keysBackAt < 4000;
    const parts = [];
    if (state.ended) {
      parts.push(state.exitCode === 255 ? `${program} was ended by Ctrl-Break: exit code 255.`
                                        : `${program} has ended: exit code ${state.exitCode}.`);
    } else if (state.focusHint) {
      parts.push('Click the picture to give it the keyboard.');
    } else if (hasFocus) {
      parts.push(`The keyboard is on these controls; ${releaseKeys}, Tab from the last one or a click on the picture ` +
                 `gives it back to ${program}.`);
    } else {
      if (keysBack) parts.push('The keyboard is on the picture again.');
      parts.push((program === 'advert' ? 'Esc ends the show (a tap on a touch screen), Ctrl+Pause breaks'
                                       : 'Any key (or a tap) ends tiletest, Ctrl+Pause breaks') +
                 `, ${releaseKeys} moves the keyboard to these controls.`);
    }
    const noting = now < shown.note.until;
    if (noting) parts.unshift(typeof shown.note.text === 'function' ? shown.note.text() : shown.note.text);
    if (shown.timeError) parts.push(shown.timeError);
    parts.push(...shown.problems);
    const text = parts.join(' ');
    if (message.textContent !== text) message.textContent = text;
    againButton.hidden = !state.ended;
    const recent = now - shown.startedAt < (shown.timeError ? 10000 : 4000) || now - shown.lastPointerMove < 2500;
    const visible = state.ended || state.focusHint || hasFocus || keysBack || noting || shown.problems.length > 0 ||
                    (recent && !document.fullscreenElement) ||
                    (document.fullscreenElement && now - shown.lastPointerMove < 2500);
    bar.classList.toggle('hidden', !visible);
  }

  document.addEventListener('pointermove', function (event) {
    if (event.pointerType === 'mouse') shown.lastPointerMove = performance.now();
  });

  return {
    update, toggleFullscreen,
    // The time the run was seeded from: the link brings back its landscape.
    setTime: function (t) {
      landscapeLink.href = `${location.pathname}?time=${formatTime(t)}`;
      landscapeLink.hidden = false;
    },
    setTimeError: function (text) { shown.timeError = text; },
    // The look button: its label names the other look; clicked, switchLook() is called.
    onLook: function (switchLook) { lookButton.addEventListener('click', switchLook); },
    showLook: function (look) { lookButton.textContent = look === 'crt' ? 'Sharp look' : 'CRT look'; },
    // Said first for a few seconds (the look chosen); text may be a function, asked at each update.
    note: function (text) { shown.note = {text, until: performance.now() + 3000}; },
    // A problem that keeps the page from running as it should: said until the page is left.
    say: function (text) { if (!shown.problems.includes(text)) shown.problems.push(text); },
    // The keyboard focus to the first control shown (a hidden bar takes none: show it first).
    takeFocus: function () {
      bar.classList.remove('hidden');
      controls.find(function (e) { return !e.hidden; }).focus();
    },
    // The last control shown, which Tab leaves for the picture while the program runs.
    lastControl: function () { return controls.filter(function (e) { return !e.hidden; }).pop(); },
    // The keyboard has come back to the picture: said for a few seconds, fullscreen or not.
    keysBack: function () { shown.keysBackAt = performance.now(); },
    text: function () { return message.textContent; },
    hidden: function () { return getComputedStyle(bar).visibility === 'hidden'; },
    link: function () { return landscapeLink.hidden ? null : landscapeLink.getAttribute('href'); },
  };
}
