"""The Windows build's own checks under Wine: the unit tests (the system's, the emulated PC's
and the backend's rules, as the Linux build runs them) pass, and headless runs of both
programs end on the same screens and pictures, byte for byte, as the Linux build's."""

import atexit
import os
import re
import subprocess
import tempfile

import harness as h
from harness import wine

# (program, time of day, the key typed before it starts or break:FRAME, console colours)
HEADLESS_RUNS = [
    ("advert", "00:00:00.00", "011B", "07"),
    ("advert", "12:34:56.78", "011B", "07"),
    ("advert", "21:09:42.17", "011B", "1E"),
    ("advert", "23:59:59.99", "011B", "07"),
    ("advert", "08:15:30.50", "break:120", "07"),
    ("advert", "08:15:30.50", "break:900", "07"),
    ("tiletest", "21:09:42.17", "1C0D", "07"),
    ("tiletest", "03:07:11.42", "break:3", "4F"),
]


def unit_tests(build_dir, prefix):
    code, output = prefix.run(os.path.join(wine.windows_dir(build_dir), "tests", "unit_tests.exe"))
    text = output.decode(errors="replace")
    h.check(code == 0, f"the unit tests failed under Wine ({code}): {text[-1500:]}")
    passed = re.search(r"\[  PASSED  \] (\d+) tests?\.", text)
    h.check(passed and int(passed.group(1)) > 40, f"the unit tests under Wine ran too few: {text[-400:]}")


def headless_runs(build_dir, prefix):
    linux_tool = os.path.join(build_dir, "tests", "dos-screen-reference")
    windows_tool = os.path.join(wine.windows_dir(build_dir), "tests", "screen-reference.exe")
    with tempfile.TemporaryDirectory() as work:
        for number, (program, time, key, attribute) in enumerate(HEADLESS_RUNS):
            what = f"{program} at {time} with {key}"
            linux_file = os.path.join(work, f"linux-{number}.bin")
            windows_file = os.path.join(work, f"windows-{number}.bin")
            result = subprocess.run([linux_tool, program, time, key, linux_file, attribute],
                                    stdout=subprocess.PIPE, timeout=120)
            h.check(result.returncode == 0, f"the Linux headless run of {what} failed")
            code, output = prefix.run(windows_tool, program, time, key, wine.windows_path(windows_file), attribute)
            h.check(code == 0, f"the Windows headless run of {what} failed ({code}): {output[-300:]!r}")
            h.check(output.strip() == result.stdout.strip(),
                    f"{what}: exit code {output.strip()!r} on Windows, {result.stdout.strip()!r} on Linux")
            with open(linux_file, "rb") as a, open(windows_file, "rb") as b:
                h.check(a.read() == b.read(), f"{what}: the Windows run ends on another screen than Linux's")


def prefix_for_the_cases(build_dir):
    prefix = wine.Prefix()
    atexit.register(prefix.stop)
    return prefix


CASES = [
    ("the unit tests under Wine", unit_tests),
    ("headless runs the same to the byte as Linux's", headless_runs),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=prefix_for_the_cases)
