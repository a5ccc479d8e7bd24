// Where the keyboard is while the program runs: on the picture (the program takes every key
// it knows) or on the bar's controls. Ctrl+F10 goes from one to the other both ways; Tab from
// the bar's last control goes back to the picture, and Shift+Tab from its first one does by
// the page's order; after a switch to or from fullscreen the keyboard is the picture's again,
// so that the button that asked for it keeps neither Space nor Esc. The picture brought the
// keyboard by a key shows a ring in the letterbox around it, and the bar says so.

// stage: the picture's element; bar: the page's bar; running(): whether the program takes keys.
export function createFocus(stage, bar, running) {
  const frame = document.getElementById('picture-frame');
  let byKey = false;  // the last input was a key, not a pointer
  window.addEventListener('keydown', function () { byKey = true; }, true);
  window.addEventListener('pointerdown', function () { byKey = false; }, true);
  function ring(shown) { stage.classList.toggle('keyboard', shown); }
  stage.addEventListener('blur', function () { ring(false); });
  stage.addEventListener('pointerdown', function () { ring(false); });

  // The picture has the keys while it, or nothing in particular, has the focus.
  function onPicture() { return document.activeElement === stage || document.activeElement === document.body; }
  function toPicture() {
    stage.focus({preventScroll: true});
    ring(byKey);
    bar.keysBack();
  }

  document.addEventListener('fullscreenchange', function () { if (running()) toPicture(); });
  document.getElementById('bar').addEventListener('keydown', function (event) {
    if (event.key !== 'Tab' || event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return;
    if (running() && document.activeElement === bar.lastControl()) {
      event.preventDefault();
      toPicture();
    }
  });

  return {
    onPicture,
    // Ctrl+F10: the picture's keyboard to the bar, or back.
    toggle: function () {
      if (onPicture()) bar.takeFocus();
      else toPicture();
    },
    // The picture's place (CSS pixels) for the ring around it.
    place: function (rect) {
      const [x, y, width, height] = rect;
      Object.assign(frame.style, {left: `${x}px`, top: `${y}px`, width: `${width}px`, height: `${height}px`});
    },
  };
}
