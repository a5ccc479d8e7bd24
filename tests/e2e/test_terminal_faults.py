"""The terminal video against terminals that misbehave, through a pseudo-terminal: a link that
stops reading keeps no way out (SIGTERM, SIGHUP, ^C) from ending the program within a second,
and the sequence that gives the terminal back is what it reads when it reads again; stopped
from outside (SIGTSTP, or SIGSTOP with the modes changed meanwhile) and continued, the program
gives the terminal back while stopped and takes it again, raw, with the whole picture; a
palette answer that comes after the program gave up is read and dropped, not left for the
shell."""

import os
import signal
import tempfile
import termios

import harness as h
from harness import terminal as t
from harness import terminals as ts

WAYS_OUT = (
    ("SIGTERM", lambda p: os.kill(p.pid, signal.SIGTERM), 255),
    ("SIGHUP", lambda p: os.kill(p.pid, signal.SIGHUP), 255),
    ("^C", lambda p: p.type(b"\x03"), 255),
)

# The bound for a stalled link; the program needs about half of it.
STALLED_END_SECONDS = 1.0


def show_palettes(build_dir):
    """The show loop's palettes at the pinned time, as advert-capture logs them."""
    with tempfile.TemporaryDirectory() as work:
        return t.capture(build_dir, work, "advert")[1]


def in_show_loop(program, palettes):
    """Whether the terminal's palette is one of the show loop's (where ^C is acted on)."""
    return program.snapshot(lambda m: tuple(m.palette.get(i) for i in range(256))) in palettes


def stalled_link(build_dir, palettes):
    advert = os.path.join(build_dir, "pinned", "advert")
    for what, end, code in WAYS_OUT:
        # The link stalls in the show loop; a resize then has every cell drawn again, which
        # fills it (the frames' pacing alone would send no more than two frames into it).
        with ts.FaultyPty(advert, t.pty_env()) as program:
            settings = program.initial_settings
            h.wait_until(lambda: in_show_loop(program, palettes), what=f"the show loop before {what}")
            program.stall()
            program.resize(400, 150)
            h.wait_until(program.link_full, what="the stalled link to fill")
            end(program)
            took = ts.ended_within(program, 20)
            print(f"{what} on a stalled link: ended in {took:.2f} s")
            h.check(took < STALLED_END_SECONDS, f"{what} on a stalled link took {took:.2f} s to end")
            h.check(program.process.returncode == code,
                    f"exit code {program.process.returncode} after {what} on a stalled link")
            program.recover()
            program.wait(20)
            ts.check_given_back(program, settings, f"{what} on a stalled link, once it reads again")


def stopped_and_continued(build_dir, palettes):
    advert = os.path.join(build_dir, "pinned", "advert")
    # SIGTSTP: the terminal is given back while the program is stopped, taken again after.
    with ts.FaultyPty(advert, t.pty_env()) as program:
        settings = program.initial_settings
        ts.wait_for_frames(program, 3, "the show loop before SIGTSTP")
        os.kill(program.pid, signal.SIGTSTP)
        ts.wait_for_state(program.pid, "T", "the program to stop on SIGTSTP")
        h.wait_until(lambda: program.snapshot(lambda m: not m.on_alternate), what="the normal screen on SIGTSTP")
        ts.check_given_back(program, settings, "stopped by SIGTSTP")
        entered = program.text().count(b"\x1b[?1049h")
        os.kill(program.pid, signal.SIGCONT)
        h.wait_until(lambda: ts.raw(program.terminal_settings()), what="raw modes again on SIGCONT")
        h.wait_until(lambda: program.text().count(b"\x1b[?1049h") > entered, what="the alternate screen again")
        ts.wait_for_frames(program, 3, "the show loop after SIGCONT")
        h.check(program.snapshot(lambda m: len(m.palette)) == 256, "the palette is not whole after SIGCONT")
        program.type(b"\x1b")
        h.check(program.wait(20) == 0, "Esc after SIGCONT did not end advert with 0")
        ts.check_given_back(program, settings, "Esc after SIGTSTP and SIGCONT")

    # SIGSTOP cannot be caught: whoever stopped the program set the modes back meanwhile.
    with ts.FaultyPty(advert, t.pty_env()) as program:
        settings = program.initial_settings
        ts.wait_for_frames(program, 3, "the show loop before SIGSTOP")
        os.kill(program.pid, signal.SIGSTOP)
        ts.wait_for_state(program.pid, "T", "the program to stop on SIGSTOP")
        termios.tcsetattr(program.master, termios.TCSANOW, settings)
        entered = program.text().count(b"\x1b[?1049h")
        os.kill(program.pid, signal.SIGCONT)
        h.wait_until(lambda: ts.raw(program.terminal_settings()), what="raw modes again after SIGSTOP")
        h.wait_until(lambda: program.text().count(b"\x1b[?1049h") > entered,
                     what="the picture drawn anew after SIGSTOP")
        before_esc = len(program.text())
        program.type(b"\x1b")  # in cooked modes it would be echoed and wait for Enter
        h.check(program.wait(20) == 0, "Esc after SIGSTOP and SIGCONT did not end advert with 0")
        h.check(b"^[" not in program.text()[before_esc:], "Esc was echoed after SIGCONT")
        ts.check_given_back(program, settings, "Esc after SIGSTOP and SIGCONT")


def late_answer(build_dir, palettes):
    advert = os.path.join(build_dir, "pinned", "advert")
    # The answers come half a second after the program gave up waiting: it says the terminal
    # did not answer, and neither echoes them nor leaves them for the shell.
    line = ("advert: cannot open a window: no display (is DISPLAY set?), and the terminal did not "
            "answer a palette query (CORVISHAM_VIDEO=terminal draws in it all the same)")
    with ts.FaultyPty(advert, t.pty_env(), answer_delay=1.5, shell=True, stderr_apart=True) as program:
        settings = program.initial_settings
        code = program.wait(20)
        program.wait_for_answers_sent()
        # What the terminal echoes comes back through it: its marker, once echoed, follows all.
        program.type(b"\x07\n")
        h.wait_until(lambda: b"^G" in program.text(), what="the terminal to echo after the program")
        lines = program.process.stderr.read().decode(errors="replace").splitlines()
        h.check(code == 1 and lines == [line], f"a late answer: exit code {code}, said {lines!r}")
        h.check(program.terminal_settings() == settings, "a late answer: the modes changed")
        h.check(b"rgb:" not in program.text() and b"^[" not in program.text(),
                f"a late answer was echoed: {program.text()!r}")
        left = program.left_to_read()
        h.check(left == b"\x07\n", f"a late answer was left for the shell: {left!r}")


CASES = (
    ("a link that stops reading", stalled_link),
    ("stopped and continued", stopped_and_continued),
    ("an answer that comes late", late_answer),
)


if __name__ == "__main__":
    h.run_cases(CASES, prepare=show_palettes)
