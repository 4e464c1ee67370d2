#!/usr/bin/env python3
"""Runs one script with the runner and compares what it did with the expectations
written in the script as comments.

    run_script.py CVN SCRIPT

Expectations (anywhere in the script; "// expect:" may also end a code line, so
a script should not print text that itself contains "// expect:"):
    // args: WORDS            extra arguments before the script (shell-like quoting)
    // expect: TEXT           the next line of standard output (in order)
    // expect-stderr: TEXT    a line that must appear on standard error
    // expect-status: N       the exit status (default 0)
    // expect-files: NAME ...  the files left in the working directory (default none)
    // expect-screen: TEXT    the next row of the final text screen (in order, from
                              the top; code page 850 bytes, trailing blanks trimmed)

Standard output must be exactly the expected lines. With expect-screen lines the
runner writes its final screen (--screen), whose rows down to the last that is not
empty must be exactly the expected rows; console output then shows on the screen
only, not on standard output. The new line that the first
QOut writes before its text is not written as an expectation: one leading empty
line is dropped before comparing. Standard error must be empty unless the script
expects lines on it. Standard input is empty (not a terminal).
"""

import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 30

DIRECTIVE = re.compile(r"//\s*(args|expect|expect-stderr|expect-status|expect-files|expect-screen):(.*)$")


def parse_expectations(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    args, out, err, status, files, screen = [], [], [], 0, [], []
    for number, line in enumerate(text.split("\n"), 1):
        m = DIRECTIVE.search(line.rstrip("\r"))
        if not m:
            continue
        kind, value = m.group(1), m.group(2)
        # One blank after the colon belongs to the syntax; the rest is the text.
        if value.startswith(" "):
            value = value[1:]
        if kind == "args":
            args += shlex.split(value)
        elif kind == "expect":
            out.append(value)
        elif kind == "expect-stderr":
            err.append(value)
        elif kind == "expect-files":
            files += value.split()
        elif kind == "expect-screen":
            screen.append(value.rstrip(" "))
        else:
            try:
                status = int(value.strip())
            except ValueError:
                sys.exit(f"{path}:{number}: expect-status needs a number, not {value!r}")
    return args, out, err, status, files, screen


def lines_of(data):
    text = data.decode("latin-1")
    if text.endswith("\n"):
        text = text[:-1]
    return [] if text == "" else text.split("\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: run_script.py CVN SCRIPT")
    # Absolute, since the script runs in a temporary directory.
    cvn, script = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    args, want_out, want_err, want_status, want_files, want_screen = parse_expectations(script)
    # The screen goes beside the working directory, which must hold only what the script leaves.
    screendir = tempfile.TemporaryDirectory(prefix="cvn-screen-")
    screen_file = os.path.join(screendir.name, "screen.txt")
    command = [cvn] + args + (["--screen", screen_file] if want_screen else []) + [script]
    # Each run gets an empty directory of its own, so files a script writes
    # (an error log, tables) never land in the tree.
    workdir = tempfile.TemporaryDirectory(prefix="cvn-script-")
    try:
        p = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT_SECONDS,
                           cwd=workdir.name)
    except subprocess.TimeoutExpired:
        print(f"FAIL {script}: still running after {TIMEOUT_SECONDS} s")
        return 1
    except OSError as e:
        print(f"FAIL {script}: cannot run {cvn}: {e.strerror}")
        return 1
    got_out_bytes = p.stdout
    if got_out_bytes.startswith(b"\n"):
        got_out_bytes = got_out_bytes[1:]
    got_out = lines_of(got_out_bytes)
    got_err = lines_of(p.stderr)

    problems = []
    if p.stdout and not p.stdout.endswith(b"\n"):
        problems.append("standard output does not end with a new line")
    if got_out != want_out:
        diff = difflib.unified_diff(want_out, got_out, "expected stdout", "actual stdout", lineterm="")
        problems.append("standard output differs:\n" + "\n".join(diff))
    if want_err:
        missing = [l for l in want_err if l not in got_err]
        if missing:
            problems.append("standard error lacks:\n" + "\n".join("  " + l for l in missing) +
                            "\nstandard error was:\n" + "\n".join("  " + l for l in got_err))
    elif got_err:
        problems.append("standard error should be empty, but was:\n" + "\n".join("  " + l for l in got_err))
    if p.returncode != want_status:
        problems.append(f"exit status {p.returncode}, expected {want_status}")
    if want_screen:
        try:
            with open(screen_file, "rb") as f:
                rows = lines_of(f.read())
        except OSError:
            rows = None
        if rows is None:
            problems.append("the runner wrote no screen")
        else:
            while rows and rows[-1] == "":
                rows.pop()
            if rows != want_screen:
                diff = difflib.unified_diff(want_screen, rows, "expected screen", "actual screen", lineterm="")
                problems.append("the final screen differs:\n" + "\n".join(diff))
    screendir.cleanup()
    left = sorted(os.listdir(workdir.name))
    if left != sorted(want_files):
        problems.append(f"files left in the working directory: {left}, expected {sorted(want_files)}")
    workdir.cleanup()

    if problems:
        print(f"FAIL {script}")
        print("command: " + " ".join(shlex.quote(c) for c in command))
        for problem in problems:
            print(problem)
        return 1
    print(f"ok {script}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
