"""advert and tiletest of the sanitizer build with a display that does not answer: one line,
exit code 1, and no report from AddressSanitizer or LeakSanitizer (libdbus's memory, which
SDL's start-up leaves behind, is suppressed by name in lsan.supp, nothing else is)."""

import os
import subprocess

import harness as h


def unreachable_display():
    """A display number with no X server behind it."""
    for number in range(871, 999):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise h.TestFailure("every display number from :871 to :998 is taken")


def test(build_dir):
    env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    env["DISPLAY"] = unreachable_display()
    h.check("suppressions=" in env.get("LSAN_OPTIONS", ""), "LSAN_OPTIONS names no suppressions file")
    for program in ("advert", "tiletest"):
        result = subprocess.run([os.path.join(build_dir, program)], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        lines = result.stderr.decode(errors="replace").splitlines()
        h.check(not any("Sanitizer" in line for line in lines),
                f"{program} with no display: a sanitizer report:\n" + "\n".join(lines))
        h.check(result.returncode == 1, f"{program} with no display: exit code {result.returncode}, not 1")
        h.check(len(lines) == 1 and lines[0].startswith(f"{program}: cannot open a window"),
                f"{program} with no display said {lines!r}")


if __name__ == "__main__":
    h.run_test(test)
