"""The window's start-up: from exec to the first picture sent to the display, for advert under
Xvfb, with the drawing path chosen by itself and with CORVISHAM_DRAWING=cpu and =gpu. The
preloaded first_present_shim.so (built beside this in the build folder) notes the first
present call. A benchmark: it asserts nothing.
  PYTHONPATH=tests python3 bench/window/first_present.py [--build-dir build] [--runs 15]"""

import argparse
import os
import statistics
import subprocess
import threading
import time

import harness as h


def first_present_ms(program, env):
    env = dict(env, FIRST_PRESENT_EXEC_NS=str(time.monotonic_ns()))
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    timer = threading.Timer(20, process.kill)  # a program that never presents ends the wait
    timer.start()
    try:
        for line in process.stderr:
            text = line.decode(errors="replace")
            if text.startswith("first present:"):
                return float(text.split()[2]), text.split("(")[1].rstrip(")\n")
        raise RuntimeError("no picture presented (is the shim built?)")
    finally:
        timer.cancel()
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=15)
    options = parser.parse_args()
    program = os.path.join(options.build_dir, "advert")
    shim = os.path.join(options.build_dir, "bench", "first_present_shim.so")
    with h.Xvfb() as xvfb:
        print("| drawing | exec to first present, median (least, most) | call |")
        print("|---|---|---|")
        for drawing in (None, "cpu", "gpu"):
            env = dict(xvfb.env(), LD_PRELOAD=shim)
            if drawing:
                env["CORVISHAM_DRAWING"] = drawing
            times, call = [], ""
            for _ in range(options.runs):
                ms, call = first_present_ms(program, env)
                times.append(ms)
            print(f"| {drawing or 'chosen by itself'} | {statistics.median(times):.1f} ms "
                  f"({min(times):.1f}, {max(times):.1f}) | {call} |")


if __name__ == "__main__":
    main()
