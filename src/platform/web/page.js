// The page around the web backend: picture, text screen, keys, taps, fullscreen and messages.
//
// Loaded before the program's own script (advert.js or tiletest.js, made by emscripten),
// which finds its settings in the global Module and calls into VgaPage through library.js.
// At each display refresh the mode 0x13 picture is drawn with WebGL: the 320 x 200 indices,
// uploaded when they change, are looked up in the 256 registers, uploaded every frame, and
// drawn in one pass at their 4:3 place on the page, letterboxed in black, as the window
// scales: enlarged by whole factors, then brought to size with linear filtering. The text screen is drawn from the console's
// 80 x 25 cells with the VGA font (text-font.bin, made at build time from the same font and by
// the same drawing as advert-capture's closing screen) and is also laid over the picture as
// real text, so it can be selected, copied and read aloud.
'use strict';

var VgaPage = (function () {
  const program = document.body.dataset.program;  // "advert" or "tiletest"
  const screen = document.getElementById('screen');
  const textLayer = document.getElementById('text-layer');
  const bar = document.getElementById('bar');
  const message = document.getElementById('message');
  const landscapeLink = document.getElementById('landscape-link');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');

  const state = {
    ready: false, mode: 3, ended: false, exitCode: null, time: null, timeError: null, lastKeyWord: 0, keysQueued: 0,
    lastPointerMove: -1e9, startedAt: performance.now(), focusHint: false,
  };

  // ---- Wake-ups ---------------------------------------------------------------------------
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

  // ---- Time of day ------------------------------------------------------------------------
  function two(n) { return String(n).padStart(2, '0'); }
  function formatTime(t) { return `${two(t.hours)}:${two(t.minutes)}:${two(t.seconds)}.${two(t.hundredths)}`; }

  // ?time=HH:MM:SS.CC pins the time of day that seeds the landscape, as advert-capture's --time.
  function pinnedTime() {
    const value = new URLSearchParams(location.search).get('time');
    if (value === null) return null;
    const match = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(value);
    if (match) {
      const [hours, minutes, seconds, hundredths] = match.slice(1).map(Number);
      if (hours <= 23 && minutes <= 59 && seconds <= 59) return {hours, minutes, seconds, hundredths};
    }
    state.timeError = `"${value.slice(0, 40)}" is not a time of day (HH:MM:SS.CC, for example 12:34:56.78); ` +
                      'the current time is used.';
    return null;
  }
  const pinned = pinnedTime();

  function timeOfDay() {
    let t = pinned;
    if (!t) {
      const now = new Date();
      t = {hours: now.getHours(), minutes: now.getMinutes(), seconds: Math.min(now.getSeconds(), 59),
           hundredths: Math.floor(now.getMilliseconds() / 10)};
    }
    state.time = t;
    landscapeLink.href = `${location.pathname}?time=${formatTime(t)}`;
    landscapeLink.hidden = false;
    updateBar();
    return (t.hours << 24) | (t.minutes << 16) | (t.seconds << 8) | t.hundredths;
  }

  // ---- WebGL --------------------------------------------------------------------------------
  const gl = screen.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false,
                                         premultipliedAlpha: false, preserveDrawingBuffer: false});
  // One pass draws the picture in its place: each dot of it samples the picture as if it had
  // first been enlarged by whole factors (every source pixel a block of factor dots) and then
  // brought to its size linearly, blending the two nearest enlarged dots along each axis.
  // Inside a block both are the same source pixel and one fetch does, so most dots cost one
  // look-up; where the enlargement is already the picture's size nothing is blended at all.
  // sample(s) is source pixel s's colour: an index through the registers, or a text-screen dot.
  const scaleShader = function (sample) {
    return 'precision highp float; uniform sampler2D source; uniform sampler2D palette;' +
      'uniform vec2 origin; uniform vec2 size; uniform vec2 pixels; uniform vec2 factor;' +
      `vec4 sample(vec2 s) { ${sample} }` +
      'void main() {' +
      '  vec2 d = gl_FragCoord.xy - origin; d.y = size.y - d.y;' +  // from the top left
      '  vec2 whole = pixels * factor;' +
      '  vec2 p = d * whole / size - 0.5; vec2 a = floor(p); vec2 f = p - a;' +
      '  vec2 s0 = floor(clamp(a, vec2(0.0), whole - 1.0) / factor);' +
      '  vec2 s1 = floor(clamp(a + 1.0, vec2(0.0), whole - 1.0) / factor);' +
      '  vec4 c = sample(s0);' +
      '  if (s1.x != s0.x) c = mix(c, sample(vec2(s1.x, s0.y)), f.x);' +
      '  if (s1.y != s0.y) {' +
      '    vec4 below = sample(vec2(s0.x, s1.y));' +
      '    if (s1.x != s0.x) below = mix(below, sample(s1), f.x);' +
      '    c = mix(c, below, f.y);' +
      '  }' +
      '  gl_FragColor = c; }';
  };
  const glsl = {
    vertex: 'attribute vec2 a; void main() { gl_Position = vec4(a, 0.0, 1.0); }',
    lookup: scaleShader('float i = texture2D(source, (s + 0.5) / pixels).r * 255.0;' +
                        ' return texture2D(palette, vec2((i + 0.5) / 256.0, 0.5));'),
    copy: scaleShader('return texture2D(source, (s + 0.5) / pixels);'),
  };
  function shader(type, source) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  }
  function programOf(fragment, samplers) {
    const p = gl.createProgram();
    gl.attachShader(p, shader(gl.VERTEX_SHADER, glsl.vertex));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, fragment));
    gl.bindAttribLocation(p, 0, 'a');
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
    gl.useProgram(p);
    samplers.forEach(function (name, unit) { gl.uniform1i(gl.getUniformLocation(p, name), unit); });
    p.at = {};
    ['origin', 'size', 'pixels', 'factor'].forEach(function (name) { p.at[name] = gl.getUniformLocation(p, name); });
    return p;
  }
  function texture(filter, format, width, height) {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, null);
    return t;
  }

  const video = {lookup: null, copy: null, indices: null, palette: null, text: null};
  if (gl) {
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    video.lookup = programOf(glsl.lookup, ['source', 'palette']);
    video.copy = programOf(glsl.copy, ['source']);
    video.indices = texture(gl.NEAREST, gl.LUMINANCE, 320, 200);
    video.palette = texture(gl.NEAREST, gl.RGBA, 256, 1);
    video.text = texture(gl.NEAREST, gl.RGBA, 720, 400);
  }

  // The DAC's 6-bit levels as the VGA shows them in 8 bits: (v << 2) | (v >> 4).
  const level8 = new Uint8Array(64).map(function (_, v) { return (v << 2) | (v >> 4); });

  // What the picture was last drawn from: the indices and registers uploaded.
  const shown = {
    indices: new Uint8Array(64000), registers: new Uint8Array(768), paletteRgba: new Uint8Array(1024),
    cells: new Uint8Array(4000), retrace: -1, layout: '', textImage: new Uint8Array(720 * 400 * 4),
    textDrawn: false, fontReady: false,
  };

  // ---- Layout -------------------------------------------------------------------------------
  const layout = {width: 0, height: 0, rect: [0, 0, 1, 1], key: ''};
  function resizeTo(width, height) {
    width = Math.max(1, Math.round(width));
    height = Math.max(1, Math.round(height));
    if (screen.width !== width) screen.width = width;
    if (screen.height !== height) screen.height = height;
    layout.width = width;
    layout.height = height;
    layoutPicture();
  }
  function layoutPicture() {
    if (!state.ready) return;
    const at = Module._web_picture_rect(layout.width, layout.height) >> 2;
    layout.rect = Array.from(Module.HEAP32.subarray(at, at + 4));
    layout.key = `${layout.width}x${layout.height}`;
    placeTextLayer();
  }
  if (window.ResizeObserver) {
    new ResizeObserver(function (entries) {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box) resizeTo(box.inlineSize, box.blockSize);
      else resizeTo(entry.contentRect.width * devicePixelRatio, entry.contentRect.height * devicePixelRatio);
    }).observe(screen, {box: 'device-pixel-content-box'});
  } else {
    window.addEventListener('resize', function () {
      resizeTo(screen.clientWidth * devicePixelRatio, screen.clientHeight * devicePixelRatio);
    });
  }
  resizeTo(screen.clientWidth * devicePixelRatio, screen.clientHeight * devicePixelRatio);

  // The picture in its place, letterboxed in black, from program's source of width x height
  // pixels (the canvas' indices, or the text screen), enlarged by the smallest whole factors
  // that reach its size on the page.
  function drawPicture(program, textures, width, height) {
    const [x, y, w, h] = layout.rect;
    if (w !== layout.width || h !== layout.height) {  // the letterbox
      gl.viewport(0, 0, layout.width, layout.height);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    gl.viewport(x, layout.height - y - h, w, h);
    gl.useProgram(program);
    gl.uniform2f(program.at.origin, x, layout.height - y - h);
    gl.uniform2f(program.at.size, w, h);
    gl.uniform2f(program.at.pixels, width, height);
    gl.uniform2f(program.at.factor, Math.max(1, Math.ceil(w / width)), Math.max(1, Math.ceil(h / height)));
    textures.forEach(function (t, unit) {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
    });
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  function drawGraphics(force) {
    const memory = Module.HEAPU8;
    const canvas = memory.subarray(pointers.video, pointers.video + 64000);
    const registers = memory.subarray(pointers.dac, pointers.dac + 768);
    let changed = force;
    if (!equalBytes(canvas, shown.indices)) {
      shown.indices.set(canvas);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, video.indices);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 320, 200, gl.LUMINANCE, gl.UNSIGNED_BYTE, shown.indices);
      changed = true;
    }
    if (changed || !equalBytes(registers, shown.registers)) {
      shown.registers.set(registers);
      for (let i = 0; i < 256; ++i) {
        shown.paletteRgba[i * 4] = level8[registers[i * 3] & 63];
        shown.paletteRgba[i * 4 + 1] = level8[registers[i * 3 + 1] & 63];
        shown.paletteRgba[i * 4 + 2] = level8[registers[i * 3 + 2] & 63];
        shown.paletteRgba[i * 4 + 3] = 255;
      }
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, video.palette);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE, shown.paletteRgba);
      changed = true;
    }
    if (!changed) return;
    drawPicture(video.lookup, [video.indices, video.palette], 320, 200);
  }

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

  // ---- Text screen --------------------------------------------------------------------------
  // text-font.bin: the 16 text colours (3 bytes each, 8-bit), then the glyphs of codes 0x20..0x7E,
  // 16 rows of 9 pixels each as a little-endian 16-bit row, leftmost pixel in bit 8.
  const font = {colours: null, glyphs: null};
  fetch('text-font.bin').then(function (response) {
    if (!response.ok) throw new Error(`text-font.bin: ${response.status}`);
    return response.arrayBuffer();
  }).then(function (data) {
    const bytes = new Uint8Array(data);
    font.colours = bytes.subarray(0, 48);
    font.glyphs = new Uint16Array(data.slice(48));
    shown.fontReady = true;
    shown.textDrawn = false;
  }).catch(function (e) { showMessage(`The text font did not load (${e.message}).`); });

  function renderText(cells) {
    const image = shown.textImage;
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

  function textLines(cells) {
    const lines = [];
    for (let row = 0; row < 25; ++row) {
      let line = '';
      for (let column = 0; column < 80; ++column) line += String.fromCharCode(cells[(row * 80 + column) * 2]);
      lines.push(line.replace(/ +$/, ''));
    }
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    return lines;
  }

  function drawText(force) {
    const cells = Module.HEAPU8.subarray(pointers.cells, pointers.cells + 4000);
    let changed = force || !shown.textDrawn;
    if (!equalBytes(cells, shown.cells)) {
      shown.cells.set(cells);
      changed = true;
    }
    if (changed && shown.fontReady) {
      renderText(shown.cells);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, video.text);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 720, 400, gl.RGBA, gl.UNSIGNED_BYTE, shown.textImage);
      textLayer.textContent = textLines(shown.cells).join('\n');
      shown.textDrawn = true;
    }
    if (!changed) return;
    drawPicture(video.copy, [video.text], 720, 400);
  }

  // The real text over the drawn cells: 80 columns across the picture, 25 rows down it.
  function placeTextLayer() {
    const ratio = devicePixelRatio || 1;
    const [x, y, width, height] = layout.rect.map(function (v) { return v / ratio; });
    textLayer.style.left = `${x}px`;
    textLayer.style.top = `${y}px`;
    textLayer.style.width = `${width}px`;
    textLayer.style.height = `${height}px`;
    textLayer.style.fontSize = `${height / 25}px`;
    textLayer.style.lineHeight = `${height / 25}px`;
    // Stretch the monospace font so that 80 of its characters span the picture's width.
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(80);
    probe.style.font = getComputedStyle(textLayer).font;
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.style.whiteSpace = 'pre';
    document.body.appendChild(probe);
    const natural = probe.getBoundingClientRect().width || 1;
    probe.remove();
    textLayer.style.transform = `scaleX(${width / natural})`;
  }

  // ---- Display refreshes --------------------------------------------------------------------
  const pacing = {measuring: null};
  function refresh(t) {
    requestAnimationFrame(refresh);
    if (!state.ready || !gl) return;
    const retrace = Module._web_retrace();
    const layoutChanged = shown.layout !== layout.key;
    shown.layout = layout.key;
    if (state.mode === 0x13) drawGraphics(layoutChanged);
    else drawText(layoutChanged);
    const m = pacing.measuring;
    if (m) {
      if (m.last !== null) m.deltas.push(t - m.last);
      m.last = t;
      m.callbacks += 1;
      if (retrace !== shown.retrace) m.newFrames += 1;
    }
    shown.retrace = retrace;
    updateBar();
  }
  requestAnimationFrame(refresh);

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
          width: layout.width, height: layout.height,
        });
      }, seconds * 1000);
    });
  }

  // ---- Keys and taps ------------------------------------------------------------------------
  // KeyboardEvent.code to the key's USB usage, which the shared key map is keyed by.
  const usageOfCode = {
    Enter: 0x28, Escape: 0x29, Backspace: 0x2A, Tab: 0x2B, Space: 0x2C, Minus: 0x2D, Equal: 0x2E,
    BracketLeft: 0x2F, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33, Quote: 0x34,
    Backquote: 0x35, Comma: 0x36, Period: 0x37, Slash: 0x38, ScrollLock: 0x47, Pause: 0x48,
    Insert: 0x49, Home: 0x4A, PageUp: 0x4B, Delete: 0x4C, End: 0x4D, PageDown: 0x4E,
    ArrowRight: 0x4F, ArrowLeft: 0x50, ArrowDown: 0x51, ArrowUp: 0x52, NumpadDivide: 0x54,
    NumpadMultiply: 0x55, NumpadSubtract: 0x56, NumpadAdd: 0x57, NumpadEnter: 0x58,
    Numpad0: 0x62, NumpadDecimal: 0x63,
  };
  for (let i = 0; i < 26; ++i) usageOfCode[`Key${String.fromCharCode(65 + i)}`] = 0x04 + i;
  for (let i = 1; i <= 9; ++i) usageOfCode[`Digit${i}`] = 0x1E + i - 1;
  usageOfCode.Digit0 = 0x27;
  for (let i = 1; i <= 12; ++i) usageOfCode[`F${i}`] = 0x3A + i - 1;
  for (let i = 1; i <= 9; ++i) usageOfCode[`Numpad${i}`] = 0x59 + i - 1;

  function running() { return state.ready && !state.ended; }

  window.addEventListener('keydown', function (event) {
    const pause = event.code === 'Pause' || event.key === 'Pause' || event.key === 'Cancel';
    // Fullscreen keys, as in the window: F11 and Alt+Enter (where the browser lets the page
    // have them); never seen by the program.
    if (event.code === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter'))) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (!running()) return;
    if (event.ctrlKey && (pause || event.code === 'ScrollLock')) {
      event.preventDefault();
      if (!event.repeat) {
        Module._web_ctrl_break();
        inputArrived();
      }
      return;
    }
    if (event.metaKey) return;  // the desktop's own shortcuts
    const usage = usageOfCode[event.code];
    if (usage === undefined) return;
    const letter = /^[a-zA-Z]$/.test(event.key) ? event.key.toLowerCase().charCodeAt(0) : 0;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.getModifierState('CapsLock') ? 8 : 0) |
                      (event.getModifierState('NumLock') ? 16 : 0);
    const word = Module._web_key(usage, modifiers, letter);
    if (word) {
      state.lastKeyWord = word;
      state.keysQueued += 1;
      event.preventDefault();  // Space, Tab, the arrows and the rest go to the program only
      inputArrived();
    }
  });

  // A tap stands for Esc in advert and for a key (Enter) in tiletest.
  let lastPointer = 'mouse';
  const stage = document.getElementById('stage');
  stage.addEventListener('pointerdown', function (event) { lastPointer = event.pointerType; });
  stage.addEventListener('pointerup', function (event) {
    if (event.pointerType !== 'touch' && event.pointerType !== 'pen') return;
    if (!running() || state.mode !== 0x13) return;
    Module._web_push_word(program === 'advert' ? 0x011B : 0x1C0D);
    inputArrived();
  });
  stage.addEventListener('dblclick', function () { if (lastPointer === 'mouse') toggleFullscreen(); });

  // ---- Fullscreen ---------------------------------------------------------------------------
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

  // ---- Messages and controls ----------------------------------------------------------------
  let extraMessage = '';
  function showMessage(text) {
    extraMessage = text;
    updateBar();
  }

  function updateBar() {
    const now = performance.now();
    const parts = [];
    if (state.ended) {
      parts.push(state.exitCode === 255 ? `${program} was ended by Ctrl-Break: exit code 255.`
                                        : `${program} has ended: exit code ${state.exitCode}.`);
    } else if (state.focusHint) {
      parts.push('Click the picture to give it the keyboard.');
    } else {
      parts.push(program === 'advert' ? 'Esc ends the show (a tap on a touch screen), Ctrl+Pause breaks.'
                                      : 'Any key (or a tap) ends tiletest, Ctrl+Pause breaks.');
    }
    if (state.timeError) parts.push(state.timeError);
    if (extraMessage) parts.push(extraMessage);
    const text = parts.join(' ');
    if (message.textContent !== text) message.textContent = text;
    againButton.hidden = !state.ended;
    const recent = now - state.startedAt < (state.timeError ? 10000 : 4000) || now - state.lastPointerMove < 2500;
    const visible = state.ended || state.focusHint || (recent && !document.fullscreenElement) ||
                    (document.fullscreenElement && now - state.lastPointerMove < 2500);
    bar.classList.toggle('hidden', !visible);
  }
  setInterval(updateBar, 500);
  document.addEventListener('pointermove', function (event) {
    if (event.pointerType === 'mouse') state.lastPointerMove = performance.now();
    updateBar();
  });

  // The keyboard without a click where the browser allows it; a word where it does not.
  function checkFocus() {
    state.focusHint = running() && !document.hasFocus();
    updateBar();
  }
  window.addEventListener('focus', checkFocus);
  window.addEventListener('blur', checkFocus);
  window.focus();
  stage.focus({preventScroll: true});

  againButton.addEventListener('click', function () { location.href = location.pathname; });

  // ---- The program's side ---------------------------------------------------------------------
  const pointers = {video: 0, dac: 0, cells: 0};

  function videoModeChanged(mode) {
    state.mode = mode;
    document.body.dataset.mode = mode === 0x13 ? 'graphics' : 'text';
    shown.textDrawn = false;
    shown.layout = '';
  }

  function programEnded(exitCode) {
    state.ended = true;
    state.exitCode = exitCode;
    document.body.dataset.ended = String(exitCode);
    inputWake = null;
    updateBar();
  }

  window.Module = {
    onRuntimeInitialized: function () {
      pointers.video = Module._web_video_memory();
      pointers.dac = Module._web_dac_registers();
      pointers.cells = Module._web_text_cells();
      state.ready = true;
      layoutPicture();
      checkFocus();
    },
    printErr: function (text) { console.warn(text); },
  };
  if (!gl) showMessage('This browser has no WebGL, so the picture cannot be shown.');

  // ---- For tests and for the curious: what the page shows -------------------------------------
  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function status() {
    return {
      program, ready: state.ready, mode: state.mode, ended: state.ended, exitCode: state.exitCode,
      retrace: state.ready ? Module._web_retrace() : 0, frame: state.ready ? Module._web_waits() : 0,
      waitingForKey: inputWake !== null, keyInBuffer: state.ready && Module._web_key_waiting() === 1, lastKeyWord: state.lastKeyWord, keysQueued: state.keysQueued,
      time: state.time && formatTime(state.time),
      timeError: state.timeError, message: message.textContent, barHidden: getComputedStyle(bar).visibility === 'hidden',
      link: landscapeLink.hidden ? null : landscapeLink.getAttribute('href'), focusHint: state.focusHint,
      picture: layout.rect, canvas: [layout.width, layout.height],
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

  return {
    sleepUntil, waitForInput, videoModeChanged, programEnded, timeOfDay,
    status, picture, textScreen, measurePacing,
  };
})();
