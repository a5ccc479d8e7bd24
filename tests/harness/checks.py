"""Checks, waits and the running of a test file: a failed check raises TestFailure, which
run_test and run_cases report."""

import argparse
import os
import sys
import time
import traceback

TIMEOUT = 60.0  # seconds for anything that should take well under one on an idle machine


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def build_dir_from_args(cases=()):
    """The --build-dir given on the command line; with cases, the names of those given with
    --case (each name once; none: every case)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    if cases:
        parser.add_argument("--case", action="append", default=[], choices=cases,
                            help="run only this case (may be given again)")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    return (build_dir, args.case or list(cases)) if cases else build_dir


DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs")


def docs_picture_args(doc, folder="--build-dir"):
    """The command line of a script that makes pictures for docs/ (doc: its docstring, whose
    first line describes it): the folder it reads, folder (--build-dir, or --dos-dir), made
    absolute, and --out-dir, docs/ unless given."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument(folder, required=True)
    parser.add_argument("--out-dir", default=DOCS)
    args = parser.parse_args()
    return os.path.abspath(getattr(args, folder[2:].replace("-", "_"))), args.out_dir


def wait_until(predicate, timeout=TIMEOUT, interval=0.02, what="a condition"):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def eventually(attempt, timeout=TIMEOUT, interval=0.05):
    """Retries attempt() until it stops raising TestFailure; returns its result. On timeout
    the last failure stands. For what a window shows a frame or two after a change."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return attempt()
        except TestFailure:
            if time.monotonic() > deadline:
                raise
        time.sleep(interval)


def run_test(test):
    """Runs test(build_dir) and exits 0 on success, 1 with a message on failure."""
    build_dir = build_dir_from_args()
    try:
        test(build_dir)
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("ok")
    sys.exit(0)


def run_cases(cases, prepare=None):
    """Runs a test file's cases, rows of (name, function), one after the other, and reports
    each by name: a failing case does not stop the ones after it. Each function is called with
    the build folder, and with what prepare(build_dir) returned when prepare is given (called
    once, before the first case). Exits 0 when every case passed, 1 otherwise.
    `--case NAME` runs only that case."""
    names = [name for name, _ in cases]
    check(len(set(names)) == len(names), "two cases share a name")
    build_dir, chosen = build_dir_from_args(names)
    failed = []
    try:
        prepared = (prepare(build_dir),) if prepare else ()
    except TestFailure as failure:
        print(f"FAIL: preparing the cases: {failure}", file=sys.stderr)
        sys.exit(1)
    for name, function in cases:
        if name not in chosen:
            continue
        try:
            function(build_dir, *prepared)
        except TestFailure as failure:
            print(f"FAIL {name}: {failure}", file=sys.stderr, flush=True)
            failed.append(name)
        except Exception:  # any other fault is this case's, and the next case still runs
            print(f"FAIL {name}: {traceback.format_exc()}", file=sys.stderr, flush=True)
            failed.append(name)
        else:
            print(f"ok {name}", flush=True)
    if failed:
        print(f"{len(failed)} of {len(chosen)} cases failed: {', '.join(failed)}", file=sys.stderr)
        sys.exit(1)
    sys.exit(0)
