"""One rule for a time of day written HH:MM:SS.CC, held against every parser of one: the
build's (scripts/time-of-day.sh, for CMake's HOST_TIME and the DOS makefile's DOS_TIME),
advert-capture's --time and the web page's ?time= (its module run under node). Each row is a
text and the four numbers it stands for, or None where every parser must refuse it."""

import json
import os
import re
import shutil
import subprocess
import tempfile

import harness as h

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ROWS = [
    ("00:00:00.00", (0, 0, 0, 0)),
    ("23:59:59.99", (23, 59, 59, 99)),
    ("21:09:42.17", (21, 9, 42, 17)),
    ("08:09:07.06", (8, 9, 7, 6)),            # leading zeros, no octal
    ("9:09:42.17", None),                      # one digit of hours
    ("24:00:00.00", None),
    ("12:60:00.00", None),
    ("12:00:60.00", None),
    ("12:34:56", None),
    ("12:34:56.789", None),
    ("12:34:56.7", None),
    ("12-34-56.78", None),
    ("12:34:56a78", None),
    ("12:34:5a.78", None),
    ("+2:34:56.78", None),
    (" 12:34:56.78", None),
    ("12:34:56.78\n", None),
    ("\uff11\uff12:34:56.78", None),           # fullwidth digits
    ("", None),
]

# The page's module, given each text as ?time=, answers with the numbers or null.
PAGE_DRIVER = """
import {pinnedTime} from './time_of_day.mjs';
const texts = JSON.parse(process.argv[2]);
console.log(JSON.stringify(texts.map(function (text) {
  const {time} = pinnedTime('?time=' + encodeURIComponent(text));
  return time && [time.hours, time.minutes, time.seconds, time.hundredths];
})));
"""


def by_the_build(text):
    result = subprocess.run(["sh", os.path.join(SOURCE_DIR, "scripts", "time-of-day.sh"), text],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=h.TIMEOUT)
    h.check(result.stderr == b"", f"time-of-day.sh wrote {result.stderr!r} for {text!r}")
    if result.returncode != 0:
        h.check(result.stdout == b"", f"time-of-day.sh refused {text!r} but printed {result.stdout!r}")
        return None
    return tuple(int(n) for n in result.stdout.decode().strip().split(","))


def by_the_capture_tool(build_dir, text):
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "palette.log")
        result = subprocess.run([os.path.join(build_dir, "tools", "capture", "advert-capture"),
                                 "--program", "tiletest", "--time", text, "--palette-log", log],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=h.TIMEOUT)
        if result.returncode == 2:
            h.check(b"--time" in result.stderr, f"advert-capture refused {text!r} for another "
                                                 f"reason: {result.stderr!r}")
            return None
        h.check(result.returncode == 0, f"advert-capture --time {text!r}: exit code {result.returncode}")
        with open(log) as header:
            match = re.search(r", time (\d\d):(\d\d):(\d\d)\.(\d\d),", header.readline())
        h.check(match, f"the palette log names no time for {text!r}")
        return tuple(int(n) for n in match.groups())


def by_the_page(build_dir):
    """Every row's text through the page's pinnedTime: text -> numbers or None."""
    node = shutil.which("node") or shutil.which("nodejs")
    h.check(node, "no node to run the page's time_of_day.js with (Debian's nodejs)")
    with tempfile.TemporaryDirectory() as work:
        # An .mjs copy, so that node loads it as the ES module it is.
        shutil.copy(os.path.join(SOURCE_DIR, "src", "platform", "web", "page", "time_of_day.js"),
                    os.path.join(work, "time_of_day.mjs"))
        driver = os.path.join(work, "driver.mjs")
        with open(driver, "w") as out:
            out.write(PAGE_DRIVER)
        texts = [text for text, _ in ROWS]
        result = subprocess.run([node, driver, json.dumps(texts)], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=h.TIMEOUT)
        h.check(result.returncode == 0, f"node: {result.stderr.decode(errors='replace')}")
        answers = json.loads(result.stdout)
    return {text: tuple(answer) if answer else None for text, answer in zip(texts, answers)}


def row(text, expected):
    def case(build_dir, page):
        for parser, got in (("the build's time-of-day.sh", by_the_build(text)),
                            ("advert-capture --time", by_the_capture_tool(build_dir, text)),
                            ("the page's ?time=", page[text])):
            h.check(got == expected, f"{parser} reads {text!r} as {got}, not {expected}")
    return case


CASES = [(repr(text), row(text, expected)) for text, expected in ROWS]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=by_the_page)
