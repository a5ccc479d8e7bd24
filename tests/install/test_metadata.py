"""The desktop entry and the AppStream metadata pass their validators (desktop-file-validate,
appstreamcli validate --strict) and agree with each other (the versions: test_version); the
screensaver's settings for xscreensaver name the hack, describe it, and give it only options
it takes, the slider's ends and default within what --minutes accepts and its default."""

import os
import re
import subprocess
import xml.etree.ElementTree as ElementTree

import harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

APP_ID = "org.corvisham.Advert"
DESKTOP = os.path.join(SOURCE, "packaging", f"{APP_ID}.desktop")
METAINFO = os.path.join(SOURCE, "packaging", f"{APP_ID}.metainfo.xml")
SAVER_SETTINGS = os.path.join(SOURCE, "packaging", "advert-saver.xml")


def validate(*command):
    result = subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = result.stdout.decode(errors="replace")
    print(f"$ {' '.join(command)}\n{text}")
    h.check(result.returncode == 0, f"{command[0]} failed:\n{text}")


def test(build_dir):
    validate("desktop-file-validate", DESKTOP)
    validate("appstreamcli", "validate", "--no-net", "--strict", METAINFO)

    with open(DESKTOP, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))
    component = ElementTree.parse(METAINFO).getroot()
    h.check(component.findtext("id") == APP_ID, f"the metadata's id is {component.findtext('id')!r}")
    h.check(entry.get("Icon") == APP_ID, f"the desktop entry's icon is {entry.get('Icon')!r}")
    launchable = component.findtext("launchable[@type='desktop-id']")
    h.check(launchable == os.path.basename(DESKTOP), f"the metadata launches {launchable!r}")
    binaries = {b.text for b in component.iter("binary")}
    h.check(binaries == {"advert", "tiletest", "advert-capture"}, f"the metadata provides {binaries}")
    check_saver_settings(build_dir)


def saver_accepts(saver, args):
    """Whether advert-saver takes args: with no display it then ends with 1 (no display), where
    it refuses them with 2."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XSCREENSAVER_WINDOW")}
    result = subprocess.run([saver, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return result.returncode == 1


def check_saver_settings(build_dir):
    saver = os.path.join(build_dir, "advert-saver")
    root = ElementTree.parse(SAVER_SETTINGS).getroot()
    h.check(root.tag == "screensaver" and root.get("name") == "advert-saver" and root.get("_label"),
            f"the settings are for {root.get('name')!r}, labelled {root.get('_label')!r}")
    h.check(len((root.findtext("_description") or "").split()) > 10, "the settings describe the hack in a few words")
    commands = [c.get("arg") for c in root.iter("command")]
    h.check(commands and all(saver_accepts(saver, c.split()) for c in commands),
            f"the settings' command {commands} is not taken")
    (slider,) = root.iter("number")
    default = int(re.search(r"default (\d+)\)", subprocess.run([saver, "--help"], stdout=subprocess.PIPE,
                                                               check=True).stdout.decode()).group(1))
    low, high, given = int(slider.get("low")), int(slider.get("high")), int(slider.get("default"))
    h.check(slider.get("arg") == "--minutes %" and given == default and low <= given <= high,
            f"the minutes slider is {slider.attrib}, the program's default {default}")
    for minutes in (low, high):
        h.check(saver_accepts(saver, ["--minutes", str(minutes)]), f"advert-saver refuses --minutes {minutes}")
    h.check(not saver_accepts(saver, ["--minutes", str(low - 1)]), "advert-saver takes the minutes below the slider")


if __name__ == "__main__":
    h.run_test(test)
