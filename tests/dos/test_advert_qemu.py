"""ADVERT.COM in QEMU, on a real BIOS (SeaBIOS) and VGA BIOS (SeaVGABIOS), booted by the test
loader: on the standard and the Cirrus VGA with the retrace's real timing, its show-loop
picture equals advert-capture's still through a palette of the headless show loop, and the
palette turns 35 +- 2 times a second across screendumps over 3 s; Esc ends it with 0, the
closing screen's cells as the headless run leaves them, after a pause of 200 +- 30 ms before
the closing screen; Ctrl+Scroll Lock, and Ctrl+Pause with the keyboard controller throttled as
a real one, end it with 255 in graphics mode, the picture left with "^C" on it as the headless
run leaves it. On either VGA with a retrace bit that flips at every read (QEMU's default) the
palette still turns 35 +- 3 times a second and Esc ends it in about 3 s. Every time is taken
on the guest's timer chip, under QEMU's instruction-counted clock. Keys go through a keyboard
controller that holds each byte as a real one does, Ctrl+Scroll Lock also through QEMU's
unthrottled one. Each run gives back the vectors it took."""

import os
import subprocess
import tempfile

import harness as h
from harness import dosbox as d
from harness import qemu as q

def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        still, _ = d.capture_still(build_dir, work, "advert", "show")
        code, closing = d.headless_screen(build_dir, work, "advert", d.ESC)
        h.check(code == 0, f"the headless run ended with {code}")
        code, _, broken = d.headless_run(build_dir, work, "advert", "break:203")
        h.check(code == 255, f"the headless run with a Ctrl-Break ended with {code}")
        log = os.path.join(work, "palette.log")
        subprocess.run([os.path.join(build_dir, "tools", "capture", "advert-capture"),
                        "--time", d.DOS_TIME, "--palette-log", log], check=True,
                       stdout=subprocess.DEVNULL)
        frames = h.palette_log(log)
        show = h.show_loop_frames(log)
    # Each distinct show-loop palette, as the registers of the colours the still uses, and
    # the turn of the rotation it is.
    used = sorted(set(still))
    turns = {}
    for frame in show:
        registers = frames[frame]
        key = tuple(tuple(registers[3 * i:3 * i + 3]) for i in used)
        turns.setdefault(key, len(turns))
    h.check(len(turns) > 200, f"only {len(turns)} distinct show-loop palettes in the log")
    return {"still": still, "used": used, "turns": turns, "closing": closing, "broken": broken}


def dos_dir(build_dir):
    return os.path.join(build_dir, "dos-pinned")


def show_loop_turn(machine, refs):
    """(tick count, turn of the rotation) once a screendump shows the show loop's picture."""
    def judge(ticks, shown):
        turn = refs["turns"].get(tuple(shown[i] for i in refs["used"]))
        if turn is None:
            return None, "the picture through a palette of no show-loop frame"
        return (ticks, turn), None

    return q.wait_for_dump(machine, refs["still"], "the show loop", judge)


def check_pace(machine, refs, low, high):
    """The palette's turns a second over 3 s of the guest's clock, from screendumps one after
    the other: each step between two is far less than a cycle of the rotation, so that their
    sum counts every turn even when the loop runs much too fast. Each tick count is read with
    the machine stopped, 55 ms at most before its dump."""
    first_ticks, turn = show_loop_turn(machine, refs)
    ticks, turns = first_ticks, 0
    cycle = len(refs["turns"])
    while (ticks - first_ticks) * q.TICK_SECONDS < 3:
        ticks, next_turn = show_loop_turn(machine, refs)
        turns += (next_turn - turn) % cycle
        turn = next_turn
    seconds = (ticks - first_ticks) * q.TICK_SECONDS
    rate = turns / seconds
    print(f"  {turns} turns in {seconds:.3f} s: {rate:.2f} a second", flush=True)
    h.check(low <= rate <= high, f"the palette turned {turns} times in {seconds:.2f} s of the "
                                 f"guest's time, {rate:.1f} a second, not {low} to {high}")


def esc_run(vga, precise):
    def case(build_dir, refs):
        with q.Machine(dos_dir(build_dir), "advert", vga, precise, watch="platform::delay") as m:
            check_pace(m, refs, 33, 37) if precise else check_pace(m, refs, 32, 38)
            m.keys("esc")
            screen = m.wait_for_exit(timeout=120)
            q.check_advert_esc_ending(m, screen, refs["closing"])
    return case


def break_run(vga, keys, throttle):
    def case(build_dir, refs):
        with q.Machine(dos_dir(build_dir), "advert", vga, True, throttle=throttle) as m:
            show_loop_turn(m, refs)
            m.keys(*keys)
            screen = m.wait_for_exit(timeout=120)
            what = "+".join(keys)
            h.check(screen.code == 255, f"exit code {screen.code} after {what}, not 255")
            h.check(screen.mode == 0x13, f"video mode {screen.mode:#x} after {what}, not the "
                                         "graphics mode it was in")
            q.check_vectors_restored(screen, f"after {what}")
            # The picture left: the headless one with "^C" on it, drawn by the VGA BIOS.
            _, pixels = m.stopped_look()
            h.check(pixels is not None, f"the screen after {what} is {m.last_dump}")
            q.registers_shown(pixels, refs["broken"], f"the picture after {what}")
            try:
                q.registers_shown(pixels, refs["still"], "")
            except h.TestFailure:
                pass
            else:
                raise h.TestFailure(f"the picture after {what} has no \"^C\" on it")
    return case


CASES = [
    ("std-precise-esc", esc_run("std", True)),
    ("cirrus-precise-esc", esc_run("cirrus", True)),
    ("std-lying-esc", esc_run("std", False)),
    ("cirrus-lying-esc", esc_run("cirrus", False)),
    ("std-ctrl-scroll-lock", break_run("std", ("ctrl", "scroll_lock"), False)),
    ("cirrus-ctrl-scroll-lock", break_run("cirrus", ("ctrl", "scroll_lock"), False)),
    ("std-ctrl-pause-throttled", break_run("std", ("ctrl", "pause"), True)),
    ("cirrus-ctrl-pause-throttled", break_run("cirrus", ("ctrl", "pause"), True)),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
