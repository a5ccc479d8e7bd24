"""An install into a temporary DESTDIR, run from there: every file in its place (icons at their
sizes, the DOS programs and the web site when they were built), advert-capture's --help and a
capture, tiletest in Xvfb, advert through its desktop entry's command line to the closing screen
and its prompt, the screensaver run full screen by the xscreensaver daemon, then the uninstall
removing it all, and the folders the install made but no other; the build's own install
manifest (the user's `make install`, perhaps as root) is left as it was."""

import os
import shlex
import shutil
import struct
import subprocess
import tempfile

import harness as h
from harness import programs
from harness import xscreensaver

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

PREFIX = "/usr"
APP_ID = "org.corvisham.Advert"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
EXPECTED = (["bin/advert", "bin/tiletest", "bin/advert-capture",
             "share/man/man6/advert.6", "share/man/man6/tiletest.6",
             "share/man/man1/advert-capture.1", "libexec/xscreensaver/advert-saver",
             "share/man/man6/advert-saver.6", "share/xscreensaver/config/advert-saver.xml",
             f"share/applications/{APP_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml"]
            + [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    h.check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=h.TIMEOUT, **kwargs)
    text = result.stdout.decode(errors="replace")
    h.check(result.returncode == 0, f"{shlex.join(command)} exited with {result.returncode}:\n{text}")
    return text


def installed_files(root):
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, files in os.walk(root) for f in files)


def built_elsewhere(build_dir):
    """The DOS programs and the web site, where `make dos` and `make web` made them."""
    expected = [f"share/corvisham-advert/dos/{name}" for name in ("ADVERT.COM", "TILETEST.COM")
                if os.path.exists(os.path.join(build_dir, "dos", name))]
    web = os.path.join(build_dir, "web")
    if os.path.isdir(web):
        expected += [os.path.join("share/corvisham-advert/web", f) for f in installed_files(web)]
    return expected


def check_layout(root, build_dir):
    usr = os.path.join(root, PREFIX.lstrip("/"))
    files = installed_files(usr)
    missing = [f for f in EXPECTED + built_elsewhere(build_dir) if f not in files]
    h.check(any(f.startswith("lib") and f.endswith("/corvisham-advert/advert-capture-video.so") for f in files),
            f"advert-capture's video module is not installed: {files}")
    h.check(not missing, f"not installed: {missing}; installed: {files}")
    for program in ("advert", "tiletest", "advert-capture"):
        h.check(os.access(os.path.join(usr, "bin", program), os.X_OK), f"bin/{program} is not executable")
    for size in ICON_SIZES:
        icon = os.path.join(usr, f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
        h.check(png_size(icon) == (size, size), f"the {size}x{size} icon is {png_size(icon)}")
    print("installed:\n  " + "\n  ".join(files))
    return usr


def check_capture(usr, work):
    capture = os.path.join(usr, "bin", "advert-capture")
    text = run([capture, "--help"])
    h.check(text.startswith("Usage: advert-capture"), f"--help said {text[:200]!r}")
    still = os.path.join(work, "show.png")
    run([capture, "--time", "07:15:00.42", "--still", f"show:{still}"])
    h.check(png_size(still) == (320, 200), f"the installed capture wrote a {png_size(still)} still")
    # A video loads the video module from where it was installed.
    video = os.path.join(work, "start.mkv")
    run([capture, "--video-from", "1", "--video-to", "3", "--video-scale", "1", "--video", video])
    with open(video, "rb") as f:
        h.check(f.read(4) == b"\x1a\x45\xdf\xa3", "the installed capture's video is not Matroska")


def desktop_command(usr):
    with open(os.path.join(usr, f"share/applications/{APP_ID}.desktop")) as f:
        entries = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))
    h.check(entries.get("Terminal") == "true", "the desktop entry does not ask for a terminal")
    h.check(entries.get("Icon") == APP_ID, f"the desktop entry's icon is {entries.get('Icon')!r}")
    return shlex.split(entries["Exec"])


def find_window_by_name(xvfb, program, name):
    def search():
        h.check(program.running(), f"the launcher ended before a window opened: {program.text()[-400:]!r}")
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                env=xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=h.TIMEOUT)
        ids = result.stdout.split()
        return int(ids[0]) if ids else None
    return h.wait_until(search, what=f"a window named {name}")


def check_programs_in_x(usr, work):
    env_path = os.path.join(usr, "bin") + os.pathsep + os.environ.get("PATH", "")
    with h.Xvfb() as xvfb:
        env = xvfb.env()
        env["PATH"] = env_path

        tiletest = os.path.join(usr, "bin", "tiletest")
        with h.TerminalProgram(tiletest, env) as program:
            window = h.find_window(xvfb, program)
            programs.check_tile(programs.shown_canvas(xvfb, window))
            h.press(xvfb, window, "x")
            code = program.wait()
            h.check(code == 0, f"the installed tiletest ended with {code} after a key, not 0")

        # What a user who starts advert from the menu gets: the terminal the desktop opens
        # keeps the closing screen in view until Enter.
        launcher = os.path.join(work, "launch")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\nexec " + shlex.join(desktop_command(usr)) + "\n")
        os.chmod(launcher, 0o755)
        with h.TerminalProgram(launcher, env) as program:
            window = find_window_by_name(xvfb, program, "advert")
            h.press(xvfb, window, "Escape")
            h.wait_until(lambda: b"Press Enter to close." in program.output,
                         what="the prompt after the closing screen")
            text = program.text()
            h.check(b"Call " in text and b"Corvisham BBS" in text,
                    f"the closing screen is not above the prompt: {text[-600:]!r}")
            h.check(program.running(), "the terminal's command ended before Enter")
            program.type(b"\r")
            code = program.wait()
            h.check(code == 0, f"the desktop entry's command ended with {code} after Enter")


def check_saver(usr):
    """The installed hack run by the real xscreensaver daemon: the show loop full screen, and
    gone when the daemon is told to stop."""
    hack = os.path.join(usr, "libexec", "xscreensaver", "advert-saver")
    with h.Xvfb() as xvfb, xscreensaver.Daemon(xvfb, hack) as daemon:
        daemon.command("-activate")
        programs.check_show_loop(xvfb, None)
        daemon.command("-deactivate")
        h.wait_until(lambda: not daemon.hacks(), what="the installed hack to end")


# The test's own install is CMake's default component alone (every rule here is in it), so that
# its list of files goes to install_manifest_Unspecified.txt: the build folder's
# install_manifest.txt belongs to the user's own `make install` (perhaps done as root) and is
# neither read nor written.
COMPONENT = "Unspecified"


def manifest_state(path):
    """What the test must leave as it was: absent, or the same bytes, owner, mode and time."""
    if not os.path.lexists(path):
        return None
    status = os.lstat(path)
    with open(path, "rb") as f:
        return (f.read(), status.st_uid, status.st_mode, status.st_mtime_ns)


def test(build_dir):
    work = tempfile.mkdtemp(prefix="advert-install-")
    users_manifest = os.path.join(build_dir, "install_manifest.txt")
    users_state = manifest_state(users_manifest)
    manifest = os.path.join(build_dir, f"install_manifest_{COMPONENT}.txt")
    try:
        root = os.path.join(work, "root")
        env = dict(os.environ, DESTDIR=root)
        # Folders that were there before the install stay after the uninstall, empty or not.
        before = [os.path.join("usr", "share", "man", "man1"), os.path.join("usr", "share", "applications")]
        for folder in before:
            os.makedirs(os.path.join(root, folder))
        run(["bash", os.path.join(SOURCE, "packaging", "install.sh"), build_dir, PREFIX, "--component", COMPONENT],
            env=env)
        h.check(manifest_state(users_manifest) == users_state,
                f"the install test changed the build's own {users_manifest}")
        usr = check_layout(root, build_dir)
        check_capture(usr, work)
        check_programs_in_x(usr, work)
        check_saver(usr)

        print(run(["bash", os.path.join(SOURCE, "packaging", "uninstall.sh"), manifest], env=env))
        left = installed_files(root)
        h.check(not left, f"left after the uninstall: {left}")
        dirs = sorted(os.path.relpath(d, root) for d, _, _ in os.walk(root) if d != root)
        kept = sorted({os.path.join(*folder.split(os.sep)[:depth]) for folder in before
                       for depth in range(1, len(folder.split(os.sep)) + 1)})
        h.check(dirs == kept, f"the folders after the uninstall are {dirs}, not those there before, {kept}")
        h.check(not os.path.exists(manifest.replace("install_manifest", "install_folders")),
                "the uninstall left its record of the folders the install made")
        h.check(manifest_state(users_manifest) == users_state,
                f"the install test changed the build's own {users_manifest}")
    finally:
        for record in (manifest, manifest.replace("install_manifest", "install_folders")):
            if os.path.exists(record):
                os.remove(record)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    h.run_test(test)
