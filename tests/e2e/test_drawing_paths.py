"""The window's two drawing paths under Xvfb: the CPU path is chosen by itself on a software
rasteriser (llvmpipe) and pacing-report says so; CORVISHAM_DRAWING=gpu forces the GPU path
there, and it shows the same picture as the CPU path within the linear blend's rounding, in a
window of whole and of fractional scale factors, letterbox included; without a usable OpenGL
driver the window opens all the same, on the CPU path."""

import os
import subprocess

import harness as h

TOLERANCE = 2  # levels per channel: the blend weights rounded to 8 bits (measured: 1)


def picture(xvfb, path, drawing, size):
    """The window-still picture drawn on the given path, in a window of the given size."""
    env = xvfb.env()
    env["CORVISHAM_DRAWING"] = drawing
    with h.TerminalProgram(path, env) as program:
        window = h.find_window(xvfb, program)
        h.x_tool(xvfb, "xdotool", "windowsize", "--sync", str(window), str(size[0]), str(size[1]))
        h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == size,
                     what=f"the window to become {size[0]} x {size[1]}")
        x, y, width, height = h.fit_picture(*size)

        def drawn():
            image = h.screenshot(xvfb, window)
            # The fixed picture's top-left pixel is register 0: (0, 20, 40) in 6 bits.
            return image if image.at(x + 1, y + 1) == (0, 81, 162) else None
        image = h.wait_until(drawn, what=f"the picture drawn on the {drawing} path")
        h.press(xvfb, window, "x")
        code = program.wait()
        h.check(code == 0, f"exit code {code} on the {drawing} path")
        return image


def differences(a, b):
    worst, count = 0, 0
    for y in range(a.height):
        row_a, row_b = a.rows[y], b.rows[y]
        if row_a == row_b:
            continue
        for i in range(len(row_a)):
            d = abs(row_a[i] - row_b[i])
            if d:
                count += 1
                worst = max(worst, d)
    return worst, count


def drawing_path_line(build_dir, xvfb, drawing, **extra_env):
    env = xvfb.env()
    env.update(extra_env)
    if drawing:
        env["CORVISHAM_DRAWING"] = drawing
    result = subprocess.run([os.path.join(build_dir, "tools", "pacing", "pacing-report"), "--seconds", "1"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=h.TIMEOUT)
    h.check(result.returncode == 0, f"pacing-report failed: {result.stderr.decode()!r}")
    lines = [l for l in result.stdout.decode().splitlines() if l.startswith("drawing path:")]
    h.check(len(lines) == 1, f"pacing-report gave no drawing path line: {result.stdout.decode()!r}")
    return lines[0].split(":", 1)[1].strip()


def test(build_dir):
    still = os.path.join(build_dir, "window-still")
    with h.Xvfb() as xvfb:
        for size in ((960, 720), (1000, 600)):
            cpu = picture(xvfb, still, "cpu", size)
            gpu = picture(xvfb, still, "gpu", size)
            worst, count = differences(cpu, gpu)
            h.check(worst <= TOLERANCE,
                    f"in {size[0]} x {size[1]} the GPU path differs from the CPU path by up to {worst} "
                    f"levels ({count} channel values differ)")

        if os.path.exists(os.path.join(build_dir, "tools", "pacing", "pacing-report")):
            automatic = drawing_path_line(build_dir, xvfb, None)
            h.check(automatic.startswith("CPU") and "software" in automatic,
                    f"on Xvfb's software rasteriser the window chose: {automatic!r}")
            forced = drawing_path_line(build_dir, xvfb, "gpu")
            h.check(forced.startswith("GPU"), f"with CORVISHAM_DRAWING=gpu the window chose: {forced!r}")
            # Without a usable OpenGL driver the window still opens, on the CPU path.
            without_gl = drawing_path_line(build_dir, xvfb, "gpu", LIBGL_DRIVERS_PATH="/nonexistent")
            h.check(without_gl.startswith("CPU"), f"without OpenGL the window chose: {without_gl!r}")


if __name__ == "__main__":
    h.run_test(test)
