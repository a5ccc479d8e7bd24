// The picture on the page's canvas: a source image (the 320 x 200 indices through the 256
// registers, or the 720 x 400 text screen) at its 4:3 place, letterboxed in black, scaled as
// the window scales it: enlarged by whole factors, then brought to size with linear filtering.
// Drawn with WebGL where the browser has it, else with a 2D canvas (slower, the same pixels
// wherever the picture's size is a whole multiple of the source's).

import {crtMinLinePixels, crtShader, frameBytes, frameHeight, frameWidth, levels8} from './page_tables.js';

// The crt look's lines in a picture height device pixels tall: the VGA's 400 (each row twice)
// where each takes crtMinLinePixels or more, else 200, else 0 (the picture stays sharp).
export function crtLineCount(height) {
  for (const lines of [2 * frameHeight, frameHeight]) if (height >= lines * crtMinLinePixels) return lines;
  return 0;
}

// The 256 registers (768 bytes, 6-bit) as 256 RGBA colours.
export function registerColours(registers, rgba) {
  for (let i = 0; i < 256; ++i) {
    rgba[i * 4] = levels8[registers[i * 3] & 63];
    rgba[i * 4 + 1] = levels8[registers[i * 3 + 1] & 63];
    rgba[i * 4 + 2] = levels8[registers[i * 3 + 2] & 63];
    rgba[i * 4 + 3] = 255;
  }
}

// The smallest whole factor that reaches size from pixels.
function wholeFactor(size, pixels) { return Math.max(1, Math.ceil(size / pixels)); }

// ---- WebGL ------------------------------------------------------------------------------------
// One pass draws the picture in its place: each dot of it samples the picture as if it had
// first been enlarged by whole factors (every source pixel a block of factor dots) and then
// brought to its size linearly, blending the two nearest enlarged dots along each axis.
// Inside a block both are the same source pixel and one fetch does, so most dots cost one
// look-up; where the enlargement is already the picture's size nothing is blended at all.
// sample(s) is source pixel s's colour: an index through the registers, or a text-screen dot.
function scaleShader(sample) {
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
}
const glsl = {
  vertex: 'attribute vec2 a; void main() { gl_Position = vec4(a, 0.0, 1.0); }',
  lookup: scaleShader('float i = texture2D(source, (s + 0.5) / pixels).r * 255.0;' +
                      ' return texture2D(palette, vec2((i + 0.5) / 256.0, 0.5));'),
  copy: scaleShader('return texture2D(source, (s + 0.5) / pixels);'),
};

function webglDrawer(gl) {
  function shader(type, source) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  }
  function programOf(fragment, samplers, uniforms = ['origin', 'size', 'pixels', 'factor']) {
    const p = gl.createProgram();
    gl.attachShader(p, shader(gl.VERTEX_SHADER, glsl.vertex));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, fragment));
    gl.bindAttribLocation(p, 0, 'a');
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
    gl.useProgram(p);
    samplers.forEach(function (name, unit) { gl.uniform1i(gl.getUniformLocation(p, name), unit); });
    p.at = {};
    uniforms.forEach(function (name) { p.at[name] = gl.getUniformLocation(p, name); });
    return p;
  }
  function texture(format, width, height) {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, null);
    return t;
  }
  function upload(t, format, width, height, data) {
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, format, gl.UNSIGNED_BYTE, data);
  }

  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  const lookup = programOf(glsl.lookup, ['source', 'palette']);
  const copy = programOf(glsl.copy, ['source']);
  // The crt look: the shader made from the look's parameter table (page_tables.js).
  const crt = programOf(crtShader, ['indices', 'palette'], ['picture_origin', 'picture_size', 'line_count']);
  const indices = texture(gl.LUMINANCE, frameWidth, frameHeight);
  const palette = texture(gl.RGBA, 256, 1);
  const text = texture(gl.RGBA, 720, 400);

  // The letterbox cleared where the picture leaves the canvas uncovered, and the viewport set
  // on the picture: its rectangle in GL's coordinates (from the bottom), [x, y, w, h].
  function placePicture(place) {
    const [x, y, w, h] = place.rect;
    if (w !== place.width || h !== place.height) {  // the letterbox
      gl.viewport(0, 0, place.width, place.height);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    gl.viewport(x, place.height - y - h, w, h);
    return [x, place.height - y - h, w, h];
  }

  // Binds textures to units 0, 1, ... and draws the picture's rectangle.
  function drawWith(textures) {
    textures.forEach(function (t, unit) {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
    });
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  function draw(place, program, textures, width, height) {
    const [x, y, w, h] = placePicture(place);
    gl.useProgram(program);
    gl.uniform2f(program.at.origin, x, y);
    gl.uniform2f(program.at.size, w, h);
    gl.uniform2f(program.at.pixels, width, height);
    gl.uniform2f(program.at.factor, wholeFactor(w, width), wholeFactor(h, height));
    drawWith(textures);
  }

  function drawCrt(place, lines) {
    const [x, y, w, h] = placePicture(place);
    gl.useProgram(crt);
    gl.uniform2f(crt.at.picture_origin, x, y);
    gl.uniform2f(crt.at.picture_size, w, h);
    gl.uniform1f(crt.at.line_count, lines);
    drawWith([indices, palette]);
  }

  return {
    kind: 'webgl',
    // Draws in look ('sharp' or 'crt') and returns the look drawn: sharp where the picture is
    // too small for the crt look's lines.
    drawIndexed: function (place, pixels, colours, pixelsChanged, look) {
      if (pixelsChanged) upload(indices, gl.LUMINANCE, frameWidth, frameHeight, pixels);
      upload(palette, gl.RGBA, 256, 1, colours);
      const lines = look === 'crt' ? crtLineCount(place.rect[3]) : 0;
      if (lines) {
        drawCrt(place, lines);
        return 'crt';
      }
      draw(place, lookup, [indices, palette], frameWidth, frameHeight);
      return 'sharp';
    },
    drawText: function (place, image) {
      upload(text, gl.RGBA, 720, 400, image);
      draw(place, copy, [text], 720, 400);
    },
  };
}

// ---- 2D canvas --------------------------------------------------------------------------------
// The same two steps with canvases: the source's colours into an image of its own size, that
// enlarged by whole factors without smoothing, then drawn at the picture's size with it.
// crtPicture(width, height) gives the crt look's RGBA pixels for the picture's size, drawn by
// the CPU look in the program's WebAssembly, or null where the size has no room for its lines.
function canvas2dDrawer(context, crtPicture) {
  let crtImage = null;
  function canvasOf(width, height) {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    return c;
  }
  const sources = {graphics: canvasOf(frameWidth, frameHeight), text: canvasOf(720, 400)};
  const images = {graphics: new ImageData(frameWidth, frameHeight), text: new ImageData(720, 400)};
  const enlarged = canvasOf(1, 1);
  const enlargedContext = enlarged.getContext('2d');

  // The letterbox painted black where the picture leaves the canvas uncovered.
  function letterbox(place) {
    const [, , w, h] = place.rect;
    if (w !== place.width || h !== place.height) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, place.width, place.height);
    }
  }

  function draw(place, source) {
    const [x, y, w, h] = place.rect;
    const width = wholeFactor(w, source.width) * source.width, height = wholeFactor(h, source.height) * source.height;
    if (enlarged.width !== width || enlarged.height !== height) {
      enlarged.width = width;
      enlarged.height = height;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(source, 0, 0, width, height);
    letterbox(place);
    context.imageSmoothingEnabled = width !== w || height !== h;
    context.imageSmoothingQuality = 'low';  // linear
    context.drawImage(enlarged, x, y, w, h);
  }

  return {
    kind: '2d',
    // The crt look as the CPU draws it, put on the canvas as it is; else sharp.
    drawIndexed: function (place, pixels, colours, pixelsChanged, look) {
      const [x, y, w, h] = place.rect;
      const crt = look === 'crt' && crtLineCount(h) ? crtPicture(w, h) : null;
      if (crt) {
        if (!crtImage || crtImage.width !== w || crtImage.height !== h) crtImage = new ImageData(w, h);
        crtImage.data.set(crt);
        letterbox(place);
        context.putImageData(crtImage, x, y);
        return 'crt';
      }
      const rgba = new Uint32Array(images.graphics.data.buffer);
      const lookup = new Uint32Array(colours.buffer, colours.byteOffset, 256);
      for (let i = 0; i < frameBytes; ++i) rgba[i] = lookup[pixels[i]];
      sources.graphics.getContext('2d').putImageData(images.graphics, 0, 0);
      draw(place, sources.graphics);
      return 'sharp';
    },
    drawText: function (place, image) {
      images.text.data.set(image);
      sources.text.getContext('2d').putImageData(images.text, 0, 0);
      draw(place, sources.text);
    },
  };
}

// The canvas' drawer: WebGL where choice.keep(gl) takes it, else a 2D canvas (crtPicture as
// canvas2dDrawer takes it), else null (the
// page then says so). choice.webgl false asks for no WebGL at all. A canvas whose WebGL is
// given up (not kept, or would not start drawing) is replaced by a fresh one, which can still
// take a 2D context. Returns {drawer, canvas}: the canvas now on the page.
export function drawerFor(canvas, choice, crtPicture) {
  const gl = choice.webgl && canvas.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false,
                                                        premultipliedAlpha: false, preserveDrawingBuffer: false});
  if (gl) {
    try {
      if (choice.keep(gl)) return {drawer: webglDrawer(gl), canvas};
    } catch (e) {
      console.warn(`WebGL could not start drawing (${e.message}); drawing on a 2D canvas`);
    }
    const fresh = canvas.cloneNode(false);
    canvas.replaceWith(fresh);
    canvas = fresh;
  }
  const context = canvas.getContext('2d', {alpha: false});
  return {drawer: context ? canvas2dDrawer(context, crtPicture) : null, canvas};
}

// Calls resized(width, height, cssWidth, cssHeight) with the canvas' size in device pixels and
// in CSS pixels, now and at each change, after making the canvas' drawing buffer that size.
// The device size is the browser's device-pixel box where that agrees with devicePixelRatio;
// some device emulations report that box in CSS pixels, and then the ratio decides.
export function followSize(canvas, resized) {
  function resizeTo(cssWidth, cssHeight, box) {
    let width = Math.round(cssWidth * devicePixelRatio), height = Math.round(cssHeight * devicePixelRatio);
    if (box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1) {
      width = box.inlineSize;
      height = box.blockSize;
    }
    width = Math.max(1, width);
    height = Math.max(1, height);
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    resized(width, height, Math.max(cssWidth, 1e-3), Math.max(cssHeight, 1e-3));
  }
  if (window.ResizeObserver) {
    new ResizeObserver(function (entries) {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      resizeTo(entry.contentRect.width, entry.contentRect.height, box);
    }).observe(canvas, {box: 'device-pixel-content-box'});
  } else {
    window.addEventListener('resize', function () { resizeTo(canvas.clientWidth, canvas.clientHeight, null); });
  }
  resizeTo(canvas.clientWidth, canvas.clientHeight, null);
}
