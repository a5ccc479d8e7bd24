"""The desktop entry and the AppStream metadata pass their validators (desktop-file-validate,
appstreamcli validate --strict) and agree with each other (the versions: test_version)."""

import os
import subprocess
import xml.etree.ElementTree as ElementTree

import harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

APP_ID = "org.corvisham.Advert"
DESKTOP = os.path.join(SOURCE, "packaging", f"{APP_ID}.desktop")
METAINFO = os.path.join(SOURCE, "packaging", f"{APP_ID}.metainfo.xml")


def validate(*command):
    result = subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = result.stdout.decode(errors="replace")
    print(f"$ {' '.join(command)}\n{text}")
    h.check(result.returncode == 0, f"{command[0]} failed:\n{text}")


def test(_build_dir):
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


if __name__ == "__main__":
    h.run_test(test)
