"""The manual pages: each renders without a warning (mandoc -T lint, man --warnings), and none
drifts from what it describes: advert-capture(1) has exactly the options, exit codes and
default font of `advert-capture --help`, states the same limits as --help for each number it
takes (and for how often --still repeats), and those are the limits the program enforces (the
bounds accepted, one past them refused, no limit unstated); every option the README and
docs/capture.md show exists; advert(6) has the README's keys, every exit code the README and docs/window.md name,
and, like tiletest(6), every environment variable the window and terminal code reads or
docs/window.md names."""

import glob
import os
import re
import subprocess
import tempfile

import harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

PAGES = ("advert.6", "tiletest.6", "advert-capture.1", "advert-saver.6")
OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-h)\b")
KEY = re.compile(r"\b(?:(?:Ctrl|Alt|Shift)\+)+(?:Scroll Lock|[A-Za-z0-9]+)|\bEsc\b|\bF\d{1,2}\b")
EXIT_CODE = re.compile(r"\bexit(?:s| code| status)?(?: with)? (\d+)\b")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def rendered(page):
    """The page as a reader sees it, without the overstrike of bold and underline."""
    result = subprocess.run(["mandoc", "-T", "ascii", "-O", "width=78", os.path.join(SOURCE, "man", page)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return re.sub(r".\x08", "", result.stdout.decode())


def section(text, name):
    """One top-level section of a rendered page, or of a Markdown file (## heading)."""
    match = re.search(rf"^{re.escape(name)}\n(.*?)(?=^\S|\Z)", text, re.S | re.M)
    h.check(match, f"no section {name!r}")
    return match.group(1)


def markdown_section(text, heading):
    match = re.search(rf"^## {re.escape(heading)}\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    h.check(match, f"no section '## {heading}'")
    return match.group(1)


def first_column(table_text):
    return [row.split("|")[1] for row in table_text.splitlines()
            if row.startswith("|") and not re.match(r"\|\s*-", row)][1:]


def tags(section_text, form):
    """The tags of a section's .TP paragraphs of one form: what stands at the section's own
    indent (a number, a path, a variable's name), not the text under them."""
    return {m.group(1) for m in re.finditer(rf"^ {{7}}({form})(?:\s|$)", section_text, re.M)}


NUMBER, PATH, VARIABLE = r"\d+", r"/\S+", r"[A-Z][A-Z0-9_]*"


def check_lint():
    for page in PAGES:
        path = os.path.join(SOURCE, "man", page)
        lint = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        h.check(lint.returncode == 0 and not lint.stdout,
                f"mandoc -T lint on {page}:\n{lint.stdout.decode()}")
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        man = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        h.check(man.returncode == 0 and not man.stderr, f"man --warnings on {page}:\n{man.stderr.decode()}")


def check_capture_page(build_dir):
    capture = os.path.join(build_dir, "tools", "capture", "advert-capture")
    help_text = subprocess.run([capture, "--help"], stdout=subprocess.PIPE, check=True).stdout.decode()
    page = rendered("advert-capture.1")

    in_help, in_page = set(OPTION.findall(help_text)), set(OPTION.findall(page))
    h.check(in_help - in_page == set(), f"options of --help missing from advert-capture(1): "
                                        f"{sorted(in_help - in_page)}")
    h.check(in_page - in_help == set(), f"options in advert-capture(1) that --help does not know: "
                                        f"{sorted(in_page - in_help)}")

    help_exit = re.search(r"^Exit status:(.*?)(?:\n\n|\Z)", help_text, re.S | re.M)
    h.check(help_exit, "--help has no 'Exit status:' paragraph")
    help_codes = set(re.findall(r"\b(\d+)\b", help_exit.group(1)))
    page_codes = tags(section(page, "EXIT STATUS"), NUMBER)
    h.check(help_codes == page_codes, f"exit codes: --help {sorted(help_codes)}, "
                                      f"advert-capture(1) {sorted(page_codes)}")

    fonts = set(re.findall(r"/usr/share/consolefonts/\S+?\.psf(?:\.gz)?", help_text))
    h.check(len(fonts) == 1, f"--help names the default fonts {fonts}")
    h.check(fonts <= tags(section(page, "FILES"), PATH), f"advert-capture(1)'s FILES do not list {fonts}")

    # The README's capture examples and docs/capture.md name only options that exist.
    readme = read(os.path.join(SOURCE, "README.md"))
    readme_lines = [line for line in readme.splitlines() if "capture" in line]
    named = set(OPTION.findall("\n".join(readme_lines)))
    named |= set(OPTION.findall(read(os.path.join(SOURCE, "docs", "capture.md"))))
    h.check(named <= in_help, f"options in README.md or docs/capture.md that --help does not know: "
                              f"{sorted(named - in_help)}")

    check_limits(capture, help_text, page)


# ---- Limits -------------------------------------------------------------------------------

HELP_ENTRY = re.compile(r"^  (?:-h, )?(--[a-z][a-z0-9-]*)(?: (\S+))?(?: {2,}(.*))?$")
PAGE_ENTRY = re.compile(r"^ {7}(?:-h, )?(--[a-z][a-z0-9-]*)(?: (\S+))?$")


def help_entries(help_text):
    """Each option of --help: (its value's name, its text joined into one line)."""
    entries, current = {}, None
    for line in help_text.splitlines():
        match = HELP_ENTRY.match(line)
        if match:
            current = match.group(1)
            entries[current] = [match.group(2) or "", match.group(3) or ""]
        elif current and re.match(r"^ {20,}\S", line):
            entries[current][1] += " " + line.strip()
        else:
            current = None
    return {option: (value, " ".join(text.split())) for option, (value, text) in entries.items()}


def page_entries(page):
    """Each option's paragraph in the rendered page, joined into one line."""
    entries, current = {}, None
    for line in page.splitlines():
        match = PAGE_ENTRY.match(line)
        if match:
            current = match.group(1)
            entries[current] = ""
        elif current and (not line.strip() or line.startswith(" " * 14)):
            entries[current] += " " + line.strip()
        else:
            current = None
    return {option: " ".join(text.split()) for option, text in entries.items()}


def stated(entries, option, pattern, what):
    """The (low, high) that an option's text states with pattern, or None; an option "the same
    as" another states that one's."""
    text = entries[option] if isinstance(entries[option], str) else entries[option][1]
    alias = re.match(r"the same as (--[a-z-]+)\b", text, re.I)
    if alias and alias.group(1) in entries:
        return stated(entries, alias.group(1), pattern, what)
    found = {tuple(int(n) for n in m if n) for m in re.findall(pattern, text)}
    h.check(len(found) <= 1, f"{what} states several ranges for {option}: {sorted(found)}")
    return found.pop() if found else None


class Probe:
    """Command lines that stop before the run: every output goes into a folder that does not
    exist, so that exit code 1 says the command line was accepted and 2 that it was refused."""

    def __init__(self, capture, work):
        self.capture, self.missing = capture, os.path.join(work, "missing")
        # What each option needs beside it to be accepted at all.
        self.context = {
            "--scale": ["--still", f"1:{self.missing}/still.png"],
            "--gif-step": ["--gif", f"{self.missing}/run.gif", "--gif-preset", "cycle"],
            "--gif-scale": ["--gif", f"{self.missing}/run.gif", "--gif-preset", "cycle"],
            "--closing-scale": ["--closing-png", f"{self.missing}/closing.png"],
            "--video-scale": ["--video", f"{self.missing}/run.mkv"],
            "--webp-step": ["--webp", f"{self.missing}/run.webp"],
            "--webp-scale": ["--webp", f"{self.missing}/run.webp"],
        }

    def accepts(self, *args):
        command = [self.capture, *args, "--closing-text", f"{self.missing}/closing.txt"]
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=h.TIMEOUT)
        h.check(result.returncode in (1, 2), f"{' '.join(command[1:5])}... exited with "
                                             f"{result.returncode}: {result.stderr.decode()!r}")
        return result.returncode == 1

    def accepts_value(self, option, value):
        return self.accepts(*self.context.get(option, []), option, str(value))

    def largest(self, option, low):
        """The largest value the program takes for option, found by halving."""
        high = 10 ** 10
        while high - low > 1:
            middle = (low + high) // 2
            low, high = (middle, high) if self.accepts_value(option, middle) else (low, middle)
        return low

    def accepts_stills(self, count):
        stills = [a for i in range(count) for a in ("--still", f"1:{self.missing}/s{i}.png")]
        return self.accepts(*stills)


def check_limits(capture, help_text, page):
    helps, pages = help_entries(help_text), page_entries(page)
    with tempfile.TemporaryDirectory(prefix="manual-limits-") as work:
        probe = Probe(capture, work)
        numbers = [o for o, (value, _) in helps.items() if re.fullmatch(r"N(?:\|\S+)?", value)]
        h.check(len(numbers) >= 5, f"--help shows only {numbers} as taking a number N")
        for option in numbers:
            h.check(option in pages, f"advert-capture(1) has no paragraph for {option}")
            in_help = stated(helps, option, r"\b(\d+)\.\.(\d+)\b", "--help")
            in_page = stated(pages, option, r"\b(\d+) to (\d+)\b", "advert-capture(1)")
            h.check(in_help == in_page, f"{option}: --help states {in_help}, "
                                        f"advert-capture(1) {in_page}")
            low = 0 if probe.accepts_value(option, 0) else 1
            h.check(probe.accepts_value(option, low),
                    f"{option} takes neither 0 nor 1: give it what it needs in Probe.context")
            if in_help is None:
                h.check(probe.accepts_value(option, 10 ** 10),
                        f"{option} takes {low}..{probe.largest(option, low)}, and neither "
                        f"--help nor advert-capture(1) says so")
                continue
            first, last = in_help
            h.check(probe.accepts_value(option, first) and probe.accepts_value(option, last)
                    and not probe.accepts_value(option, last + 1)
                    and (first == 0 or not probe.accepts_value(option, first - 1)),
                    f"{option}: the pages state {first}..{last}, the program takes "
                    f"{low}..{probe.largest(option, low)}")

        # How often --still may be given.
        in_help = stated(helps, "--still", r"\bup to (\d+)() times\b", "--help")
        in_page = stated(pages, "--still", r"\bup to (\d+)() times\b", "advert-capture(1)")
        h.check(in_help and in_help == in_page, f"--still: --help says up to {in_help}, "
                                                f"advert-capture(1) {in_page}")
        most = in_help[0]
        h.check(probe.accepts_stills(most) and not probe.accepts_stills(most + 1),
                f"--still is not refused exactly past {most} times")


def check_program_pages():
    readme = read(os.path.join(SOURCE, "README.md"))
    window_doc = read(os.path.join(SOURCE, "docs", "window.md"))
    using = markdown_section(readme, "Using it")
    advert = rendered("advert.6")

    readme_keys = {k for cell in first_column(using) for k in KEY.findall(cell)}
    page_keys = set(KEY.findall(section(advert, "KEYS")))
    h.check(readme_keys, "no keys found in the README's key table")
    h.check(readme_keys == page_keys, f"keys: README {sorted(readme_keys)}, advert(6) {sorted(page_keys)}")
    window_keys = {k for cell in first_column(markdown_section(window_doc, "Keys and ways out"))
                   for k in KEY.findall(cell)}
    h.check(window_keys <= page_keys, f"keys of docs/window.md missing from advert(6): "
                                      f"{sorted(window_keys - page_keys)}")

    named_codes = set(EXIT_CODE.findall(using)) | set(EXIT_CODE.findall(window_doc))
    h.check(named_codes, "no exit codes found in the README and docs/window.md")
    read_vars = set()
    for source in glob.glob(os.path.join(SOURCE, "src", "platform", "*", "*.cpp")):
        if os.sep + "headless" + os.sep in source:
            continue
        read_vars |= set(re.findall(r'getenv\("([A-Z0-9_]+)"\)', read(source)))
    # and those docs/window.md tells users to set (`NAME` or `NAME=value`), signals apart
    read_vars |= {v for v in re.findall(r"`([A-Z][A-Z0-9_]{3,})(?:=[^`]*)?`", window_doc)
                  if not v.startswith("SIG")}
    for name in ("advert.6", "tiletest.6"):
        page = rendered(name)
        page_codes = tags(section(page, "EXIT STATUS"), NUMBER)
        h.check(named_codes <= page_codes, f"exit codes {sorted(named_codes - page_codes)} "
                                           f"are missing from {name}")
        h.check(page_codes <= named_codes | {"0"}, f"{name} lists exit codes "
                                                   f"{sorted(page_codes - named_codes - {'0'})} "
                                                   f"that neither the README nor docs/window.md has")
        page_vars = tags(section(page, "ENVIRONMENT"), VARIABLE)
        h.check(read_vars <= page_vars, f"{name} does not describe the environment variables "
                                        f"{sorted(read_vars - page_vars)}")


def test(build_dir):
    check_lint()
    check_capture_page(build_dir)
    check_program_pages()


if __name__ == "__main__":
    h.run_test(test)
