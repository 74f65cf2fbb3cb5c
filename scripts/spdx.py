#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the licence line at the top of every source file of the repository.

    scripts/spdx.py           adds the line where it is missing (run it again at any time)
    scripts/spdx.py --check   lists the files without it; exit code 1 when there are any

C and C++ files get "// SPDX-License-Identifier: GPL-3.0-or-later" as their
first line (above "#pragma once"), CMake, shell and Python files the "#" form
(below a "#!" line), Lua "--", CSS "/* */" and the manual's pages an HTML
comment below their doctype. Test fixtures, fuzz findings and other files
whose bytes a test compares are left alone, and so are the scripts' .pas
files: their tests expect messages at given lines.
"""
import os
import subprocess
import sys

LICENCE = "SPDX-License-Identifier: GPL-3.0-or-later"

# Paths (relative, "/"-separated) that are never touched.
EXCLUDED_PARTS = ("/fixtures/", "fuzz/findings/")


def comment_form(path):
    """The line to add for this file, or None when the file is not swept."""
    name = os.path.basename(path)
    ext = os.path.splitext(name)[1].lower()
    if ext in (".cpp", ".h", ".hpp", ".c", ".cc"):
        return "// " + LICENCE
    if name == "CMakeLists.txt" or ext in (".cmake", ".sh", ".py"):
        return "# " + LICENCE
    if ext == ".lua":
        return "-- " + LICENCE
    if ext == ".css":
        return "/* " + LICENCE + " */"
    if ext == ".html" and path.startswith("help/"):
        return "<!-- " + LICENCE + " -->"
    if ext == "" and first_line(path).startswith("#!"):
        return "# " + LICENCE  # a script without an extension (.ci/run)
    return None


def first_line(path):
    try:
        with open(path, "rb") as f:
            return f.readline().decode("utf-8", "replace")
    except OSError:
        return ""


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
        return [p for p in out.decode("utf-8").split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        files = []  # not a git checkout (a source archive): walk the tree
        for folder, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".git") and not d.startswith("build")]
            files += [os.path.relpath(os.path.join(folder, n), root).replace(os.sep, "/") for n in names]
        return files


def swept(path):
    wrapped = "/" + path
    return not any(part in wrapped or path.startswith(part) for part in EXCLUDED_PARTS)


def has_licence(lines):
    return any(LICENCE in line for line in lines[:4])


def insertion_index(lines, ext):
    """Below a "#!" line (and a Python coding line), below an HTML doctype; else at the top."""
    index = 0
    if lines and lines[0].startswith("#!"):
        index = 1
        if ext == ".py" and len(lines) > 1 and "coding" in lines[1]:
            index = 2
    elif ext == ".html" and lines and lines[0].lower().startswith("<!doctype"):
        index = 1
    return index


def main(argv):
    check = "--check" in argv[1:]
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    missing = []
    for path in sorted(tracked_files(root)):
        if not swept(path):
            continue
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue
        form = comment_form(path)
        if form is None:
            continue
        with open(full, "rb") as f:
            data = f.read()
        text = data.decode("utf-8")
        lines = text.splitlines(keepends=True)
        if has_licence(lines):
            continue
        missing.append(path)
        if check:
            continue
        newline = "\r\n" if "\r\n" in text else "\n"
        index = insertion_index(lines, os.path.splitext(path)[1].lower())
        lines.insert(index, form + newline)
        with open(full, "wb") as f:
            f.write("".join(lines).encode("utf-8"))
    if check:
        for path in missing:
            print(path + ": no licence line (" + LICENCE + "); scripts/spdx.py adds it")
        return 1 if missing else 0
    print("added the licence line to %d files" % len(missing))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
