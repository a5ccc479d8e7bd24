"""The Debian package: built the Debian way (dpkg-buildpackage from a copy of the tree, by the
script `make deb` runs), lintian with no error or warning, runtime dependencies worked out from
the programs' libraries, and the files in their places. Its contents are listed below."""

import os
import subprocess

import harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

APP_ID = "org.corvisham.Advert"
EXPECTED = ["./usr/bin/advert", "./usr/bin/tiletest", "./usr/bin/advert-capture",
            "./usr/share/man/man6/advert.6.gz", "./usr/share/man/man6/tiletest.6.gz",
            "./usr/share/man/man1/advert-capture.1.gz", "./usr/libexec/xscreensaver/advert-saver",
            "./usr/share/man/man6/advert-saver.6.gz", "./usr/share/xscreensaver/config/advert-saver.xml",
            f"./usr/share/applications/{APP_ID}.desktop", f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
            f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
            f"./usr/share/icons/hicolor/16x16/apps/{APP_ID}.png",
            "./usr/share/doc/corvisham-advert/copyright"]
LIBRARIES = ("libsdl2-2.0-0", "libpng16-16", "libgif7", "libc6")


def test(build_dir):
    out = os.path.join(build_dir, "deb")
    result = subprocess.run(["bash", os.path.join(SOURCE, "packaging", "build-deb.sh"), out],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
    print(result.stdout.decode(errors="replace"))
    h.check(result.returncode == 0, f"the package build or lintian failed (exit {result.returncode})")

    debs = [f for f in os.listdir(out) if f.startswith("corvisham-advert_") and f.endswith(".deb")]
    h.check(len(debs) == 1, f"expected one corvisham-advert .deb in {out}, found {debs}")
    deb = os.path.join(out, debs[0])
    contents = subprocess.run(["dpkg-deb", "--contents", deb], stdout=subprocess.PIPE, check=True)
    paths = [line.split()[5] for line in contents.stdout.decode().splitlines()]
    missing = [p for p in EXPECTED if p not in paths]
    if not any(p.startswith("./usr/lib/") and p.endswith("/corvisham-advert/advert-capture-video.so") for p in paths):
        missing.append("./usr/lib/.../corvisham-advert/advert-capture-video.so")
    h.check(not missing, f"not in the package: {missing}")
    depends = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], stdout=subprocess.PIPE,
                             check=True).stdout.decode()
    absent = [lib for lib in LIBRARIES if lib not in depends]
    h.check(not absent, f"the package's Depends ({depends.strip()}) lacks {absent}")


if __name__ == "__main__":
    h.run_test(test)
