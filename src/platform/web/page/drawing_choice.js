// Which way the picture is drawn. WebGL where the browser's WebGL runs on a GPU; the 2D canvas
// where it is a software renderer (SwiftShader, llvmpipe and the like), which draws the same
// pixels for several times the CPU of the 2D path, unless ?look=crt asks for the crt look,
// which costs the 2D path's CPU more still (the look drawn in WebAssembly). ?drawing=webgl or ?drawing=2d makes the choice instead, for a
// visitor or a test that wants one way; WebGL asked for still falls back to the 2D canvas
// where it cannot draw.

const softwareRenderer = /swiftshader|llvmpipe|softpipe|lavapipe|software|basic render|mesa offscreen/i;

// The renderer's name: the standard RENDERER where the browser fills it in (Firefox), else
// the debug extension's unmasked one (Chromium says only "WebKit WebGL" there).
function rendererOf(gl) {
  const renderer = String(gl.getParameter(gl.RENDERER) || '');
  if (softwareRenderer.test(renderer) || !/^webkit webgl$/i.test(renderer)) return renderer;
  const info = gl.getSupportedExtensions().includes('WEBGL_debug_renderer_info') &&
               gl.getExtension('WEBGL_debug_renderer_info');
  return info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || renderer) : renderer;
}

// The choice from the page's address and whether the page opens in the crt look: {asked
// ('webgl', '2d' or null for the page's own), webgl (whether to try it at all), keep(gl)
// (whether to draw with this context), and once decided renderer (the WebGL renderer's name,
// '' without one) and reason (why 2D, or '')}.
export function drawingChoice(search, crt) {
  const value = new URLSearchParams(search).get('drawing');
  const asked = value === 'webgl' || value === '2d' ? value : null;
  const choice = {
    asked, webgl: asked !== '2d', renderer: '', reason: asked === '2d' ? 'asked for' : '',
    keep: function (gl) {
      choice.renderer = rendererOf(gl);
      if (asked === null && !crt && softwareRenderer.test(choice.renderer)) {
        choice.reason = 'software WebGL';
        return false;
      }
      return true;
    },
  };
  return choice;
}
