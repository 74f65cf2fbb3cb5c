#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compiles, and where they print, runs every script example of the manual.

    check_examples.py TRELVANO_SCRIPT HELP_HTML_FOLDER

The rule the pages follow:

- <pre class="example"> holds one complete script file (HTML entities are
  decoded, tags inside the block are dropped). It is written to a folder of its
  own as "example.pas", or under the name in its data-file attribute
  (data-file="counter.pas"), and compiled with "trelvano-script check FILE",
  which must succeed.
- data-compile="error" on the block turns that round: the compile must fail.
  An output block after it then holds the lines "check" prints (the compile
  messages), compared exactly. data-compile="messages" shows the messages of a
  compile that succeeds (warnings, hints) the same way; such a block is not run.
- A <pre class="output"> that follows the example block directly (nothing but
  white space between them) holds what running the script prints: the block is
  run with "trelvano-script run FILE" plus the words of its data-run attribute
  (data-run="--loopback" for scripts that send and receive frames,
  "--duration MS" to bound a script whose timer keeps running), and standard
  output and standard error, in the order they were written, must equal the
  output block line by line (what the output window would show). The run must
  end with exit code 0, or with 3 when the output holds a line beginning
  "Runtime error: ".
- data-db="vehicle.dbc" names a signal database in the manual's examples/
  folder that both commands get with --db.
- Every command runs with the C locale (LC_ALL=C.UTF-8), so date and number
  texts that follow the regional settings read the same on every machine.

Any failure names the page and the first line of the block. Pages without
examples are fine, a manual without any is not.
"""

import concurrent.futures
import html.parser
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

RUN_TIMEOUT_SECONDS = 15
EXIT_OK, EXIT_COMPILE_FAILED, EXIT_RUNTIME_ERROR = 0, 1, 3
TOOL_ENVIRONMENT = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")


class Example:
    def __init__(self, page, line, attrs, folder):
        self.page = page
        self.folder = folder  # the manual's folder
        self.line = line  # line of the page where the block starts
        self.attrs = attrs
        self.source = ""
        self.output = None  # the text of the output block that follows, if any

    def title(self):
        first = next((l.strip() for l in self.source.splitlines() if l.strip()), "(empty block)")
        return f"{self.page}:{self.line} example beginning '{first}'"


class PageReader(html.parser.HTMLParser):
    """Collects the example blocks of one page and the output blocks right after them."""

    def __init__(self, page, folder):
        super().__init__(convert_charrefs=True)
        self.page = page
        self.folder = folder
        self.examples = []
        self.capture = None  # "example" or "output" while inside such a <pre>
        self.text = []
        self.waiting = None  # an example that an output block may still follow

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "pre" and self.capture is None:
            if "example" in classes:
                self.waiting = None
                self.capture = "example"
                self.examples.append(Example(self.page, self.getpos()[0], attrs, self.folder))
                self.text = []
                return
            if "output" in classes and self.waiting is not None:
                self.capture = "output"
                self.text = []
                return
        if self.capture is None:
            self.waiting = None

    def handle_endtag(self, tag):
        if tag != "pre" or self.capture is None:
            if self.capture is None:
                self.waiting = None
            return
        text = "".join(self.text)
        if text.startswith("\n"):  # a newline right after <pre> is not part of the block
            text = text[1:]
        if self.capture == "example":
            self.examples[-1].source = text
            self.waiting = self.examples[-1]
        else:
            self.waiting.output = text
            self.waiting = None
        self.capture = None

    def handle_data(self, data):
        if self.capture is not None:
            self.text.append(data)
        elif data.strip():
            self.waiting = None


def read_examples(folder):
    examples = []
    for page in sorted(pathlib.Path(folder).glob("*.html")):
        reader = PageReader(page.name, folder)
        reader.feed(page.read_text(encoding="utf-8"))
        reader.close()
        examples.extend(reader.examples)
    return examples


def lines(text):
    return text.splitlines()


def run_tool(tool, args, folder):
    return subprocess.run([tool, *args], cwd=folder, env=TOOL_ENVIRONMENT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=RUN_TIMEOUT_SECONDS, text=True, encoding="utf-8", errors="replace")


def difference(expected, actual):
    shown = ["    expected:"] + [f"      {l}" for l in expected] + ["    printed:"] + [f"      {l}" for l in actual]
    return "\n".join(shown)


def compared(example, what, expected, printed):
    """The failure texts of two lists of lines that should be equal."""
    if expected == printed:
        return []
    return [f"{example.title()}: {what} differ\n" + difference(expected, printed)]


def check(tool, example):
    """Returns a list of failure texts for one example."""
    file_name = example.attrs.get("data-file") or "example.pas"
    if os.path.basename(file_name) != file_name or not file_name.endswith(".pas"):
        return [f"{example.title()}: data-file must be a plain name ending in .pas, not '{file_name}'"]
    compile_rule = example.attrs.get("data-compile")
    if compile_rule not in (None, "error", "messages"):
        return [f"{example.title()}: data-compile must be \"error\" or \"messages\", not '{compile_rule}'"]
    database = example.attrs.get("data-db")
    database_args = []
    if database:
        path = pathlib.Path(example.folder, "examples", database)
        if os.path.basename(database) != database or not path.is_file():
            return [f"{example.title()}: data-db must name a file of the manual's examples folder, not '{database}'"]
        database_args = ["--db", str(path.resolve())]
    with tempfile.TemporaryDirectory(prefix="manual-example-") as folder:
        pathlib.Path(folder, file_name).write_text(example.source, encoding="utf-8")
        try:
            compiled = run_tool(tool, ["check", file_name, *database_args], folder)
        except subprocess.TimeoutExpired:
            return [f"{example.title()}: 'check' did not end within {RUN_TIMEOUT_SECONDS} s"]
        wanted_exit = EXIT_COMPILE_FAILED if compile_rule == "error" else EXIT_OK
        if compiled.returncode != wanted_exit:
            verdict = f"should fail to compile, but 'check' ended with {compiled.returncode}" if compile_rule == "error" \
                else f"does not compile (exit {compiled.returncode})"
            return [f"{example.title()}: {verdict}:\n" + compiled.stdout]
        if example.output is None:
            return []
        if compile_rule is not None:
            return compared(example, "the compile messages", lines(example.output), lines(compiled.stdout))
        return check_run(tool, example, file_name, folder, database_args)


def check_run(tool, example, file_name, folder, database_args):
    args = ["run", file_name, *database_args, *shlex.split(example.attrs.get("data-run") or "")]
    try:
        ran = run_tool(tool, args, folder)
    except subprocess.TimeoutExpired:
        return [f"{example.title()}: 'run' did not end within {RUN_TIMEOUT_SECONDS} s"]
    expected = lines(example.output)
    failures = []
    wanted_exit = EXIT_RUNTIME_ERROR if any(l.startswith("Runtime error: ") for l in expected) else EXIT_OK
    if ran.returncode != wanted_exit:
        failures.append(f"{example.title()}: 'run' ended with {ran.returncode}, expected {wanted_exit}")
    return failures + compared(example, "the printed lines", expected, lines(ran.stdout))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    tool, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    examples = read_examples(folder)
    if not examples:
        print(f"no <pre class=\"example\"> block in {folder}/*.html", file=sys.stderr)
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=(os.cpu_count() or 2) * 2) as pool:
        results = list(pool.map(lambda example: check(tool, example), examples))
    failures = [failure for result in results for failure in result]
    for failure in failures:
        print("FAIL " + failure, file=sys.stderr)
    ran = sum(1 for e in examples if e.output is not None)
    print(f"{len(examples)} examples compiled, {ran} of them run or compared; {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
