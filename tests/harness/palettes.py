"""The DAC's registers as the tests see them: advert-capture's palette logs, the 64 levels
in 8 bits, the ramp palette's colours."""

from harness.checks import TestFailure


def palette_log(path):
    """Frame number -> 768 bytes of 6-bit registers, from an advert-capture
    --palette-log file."""
    frames = {}
    with open(path) as log:
        for line in log:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            frames[int(fields[0])] = bytes.fromhex("".join(fields[1:]))
    return frames


def show_loop_frames(path):
    """The show loop's frames, first to last, as an advert-capture --palette-log file's header
    gives them."""
    with open(path) as log:
        for line in log:
            if line.startswith("# show loop: frames "):
                first, _, last = line.split()[4:7]
                return range(int(first), int(last) + 1)
    raise TestFailure(f"{path} names no show loop")


# The DAC's 64 levels as the window shows them in 8 bits, written out (0 -> 0, 1 -> 4,
# 32 -> 130, 63 -> 255), not computed, so the test shares no formula with the program.
LEVEL_8BIT = (
    0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
    65, 69, 73, 77, 81, 85, 89, 93, 97, 101, 105, 109, 113, 117, 121, 125,
    130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
    195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255,
)


def widened(registers):
    """768 bytes of 6-bit DAC registers as 256 8-bit RGB colours."""
    return [tuple(LEVEL_8BIT[level] for level in registers[i * 3:i * 3 + 3]) for i in range(256)]


def ramp_steps():
    return [62 * i // 42 for i in range(1, 43)] + [63]


def ramp_colours(middle):
    """The 8-bit colours of registers 1..255 of the ramp palette with the given middle ramp
    ('red' or 'green'), as a set."""
    colours = set()
    for v in ramp_steps():
        e = LEVEL_8BIT[v]
        colours.add((e, e, e))
        colours.add((0, 0, e))
        colours.add((e, 0, 0) if middle == "red" else (0, e, 0))
    return colours
