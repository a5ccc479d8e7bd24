"""advert-capture's lossless outputs as a browser shows them: the animated WebP (the README's
animation is one) in an <img>, and the exact codec's WebM (VP9 lossless) in a <video>, each
drawn into a canvas in headless Chromium and compared, pixel for pixel, with the still PNG of
the same frame enlarged the same way."""

import base64
import functools
import http.server
import os
import threading

import harness as h
from harness import cdp
from harness import web as w

PAGE = """<!DOCTYPE html><html><body>
<img id="picture" src="show.webp">
<video id="video" src="show.webm" muted preload="auto"></video>
<script>
async function pixels(element) {
  const canvas = document.createElement("canvas");
  canvas.width = 640;
  canvas.height = 480;
  const context = canvas.getContext("2d", {colorSpace: "srgb"});
  context.drawImage(element, 0, 0);
  const rgba = context.getImageData(0, 0, 640, 480).data;
  let text = "";
  for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
  return btoa(text);
}
async function picture() {
  const image = document.getElementById("picture");
  await image.decode();
  return pixels(image);
}
async function frame() {
  const video = document.getElementById("video");
  if (video.readyState < 2) await new Promise(done => video.addEventListener("loadeddata", done, {once: true}));
  return pixels(video);
}
</script></body></html>"""


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def expected_picture(still):
    """The still enlarged to 640 x 480 as the capture does: row r shows row r * 200 / 480,
    column c column c / 2."""
    rows = []
    for y in range(480):
        source = (y * 200 // 480) * 320
        rows.append(b"".join(bytes(still.rgb[source + x // 2]) for x in range(640)))
    return b"".join(rows)


def first_difference(shown, expected):
    for i in range(0, len(expected), 3):
        if shown[i:i + 3] != expected[i:i + 3]:
            return f"pixel ({i // 3 % 640}, {i // 3 // 640}) is {tuple(shown[i:i + 3])}, not {tuple(expected[i:i + 3])}"
    return None


def test(build_dir):
    with w.temporary_dir() as folder:
        tool = ["--program", "advert", "--still", f"show:{folder}/show.png"]
        w.capture(build_dir, *tool, "--webp-from", "show", "--webp-to", "show", "--webp", f"{folder}/show.webp",
                  "--video-from", "show", "--video-to", "show+1", "--video", f"{folder}/show.webm")
        with open(os.path.join(folder, "page.html"), "w") as page:
            page.write(PAGE)
        with open(os.path.join(folder, "show.png"), "rb") as png:
            expected = expected_picture(w.read_png(png.read()))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(_Quiet, directory=folder))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            with cdp.Browser(800, 600, extra_args=["--force-color-profile=srgb"]) as browser:
                browser.navigate(f"http://127.0.0.1:{server.server_address[1]}/page.html")
                for what, call in (("the WebP", "picture()"), ("the WebM's first frame", "frame()")):
                    shown = base64.b64decode(browser.evaluate(call))
                    h.check(len(shown) == len(expected), f"{what}: {len(shown)} bytes drawn")
                    difference = first_difference(shown, expected)
                    h.check(difference is None, f"{what} as Chromium shows it: {difference}")
        except cdp.CdpError as error:
            raise h.TestFailure(f"browser: {error}") from None
        finally:
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    h.run_test(test)
