#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every page of the user manual the way a reader's browser sees it.

    check_pages.py HELP_DIR                  fails (exit 1) on any fault in the pages
    check_pages.py --self-test FIXTURE_DIR   proves that every fault kind is caught

Static checks (parsing the HTML): links to pages or anchors that do not exist,
pictures whose file is missing or that have no alt text, scripts and external
resources (the pages are opened from disk and carry no JavaScript), a
navigation bar that differs from the other pages' or does not mark the page
itself.

Browser checks (one headless Chromium for all pages, driven through the
DevTools protocol on a pipe): console errors and uncaught exceptions,
resources that fail to load, and pictures that do not decode (naturalWidth 0).

A missing Chromium is a failure, never a skip: CI installs it first.

In the self-test each fixture page names the fault kinds it must produce in
<meta name="expected-faults" content="kind kind ...">; the checker must report
exactly those kinds for it (a page without the tag must come out clean).
"""

import html.parser
import json
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

PAGE_TIMEOUT_S = 15

CHROMIUM_ARGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--remote-debugging-pipe",
]


class Page(html.parser.HTMLParser):
    """What one page holds that the checks look at."""

    def __init__(self, path):
        super().__init__(convert_charrefs=True)
        self.path = path
        self.ids = set()
        self.links = []        # (tag, attribute value)
        self.pictures = []     # (src, alt or None)
        self.scripts = 0
        self.resources = []    # src/href that the browser loads
        self.nav = []          # (href, current) of the manual's navigation bar
        self.expected = None
        self._in_nav = False
        self.feed(path.read_text(encoding="utf-8"))

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "a" and "name" in a:
            self.ids.add(a["name"])
        if tag == "nav" and "manual-nav" in (a.get("class") or "").split():
            self._in_nav = True
        if tag == "a" and a.get("href"):
            self.links.append(a["href"])
            if self._in_nav:
                self.nav.append((a["href"], a.get("aria-current") == "page"))
        if tag == "img":
            self.pictures.append((a.get("src") or "", a.get("alt")))
            self.resources.append(a.get("src") or "")
        if tag == "link" and a.get("href"):
            self.resources.append(a["href"])
        if tag == "script":
            self.scripts += 1
            if a.get("src"):
                self.resources.append(a["src"])
        if tag == "meta" and a.get("name") == "expected-faults":
            self.expected = set((a.get("content") or "").split())

    def handle_endtag(self, tag):
        if tag == "nav":
            self._in_nav = False


def is_external(url):
    parsed = urllib.parse.urlsplit(url)
    return parsed.scheme not in ("", "file") or url.startswith("//")


def static_faults(pages):
    """Returns {page name: [(kind, detail)]}."""
    by_name = {p.path.name: p for p in pages}
    folder = pages[0].path.parent.resolve()
    faults = {name: [] for name in by_name}
    # The navigation bar is the same on every page: take the one most pages share.
    shapes = {}
    for p in pages:
        shape = tuple(href for href, _ in p.nav)
        shapes[shape] = shapes.get(shape, 0) + 1
    reference_nav = max(shapes.items(), key=lambda item: item[1])[0]

    for p in pages:
        found = faults[p.path.name]
        for href in p.links:
            if is_external(href):
                if not href.startswith(("http://", "https://", "mailto:")):
                    found.append(("broken-link", href))
                continue
            target, _, anchor = href.partition("#")
            target = urllib.parse.unquote(target)
            target_path = (p.path.parent / target).resolve() if target else p.path
            if not target_path.exists():
                found.append(("broken-link", href))
                continue
            if anchor:
                other = by_name.get(target_path.name) if target_path.parent == folder else None
                if other is None and target_path.suffix == ".html":
                    other = Page(target_path)
                if other is not None and anchor not in other.ids:
                    found.append(("missing-anchor", href))
        for src, alt in p.pictures:
            if not src or (not is_external(src) and not (p.path.parent / urllib.parse.unquote(src)).exists()):
                found.append(("missing-picture", src))
            if not alt or not alt.strip():
                found.append(("picture-without-alt", src))
        for url in p.resources:
            if is_external(url):
                found.append(("external-resource", url))
        if p.scripts:
            found.append(("script", f"{p.scripts} script element(s)"))
        shape = tuple(href for href, _ in p.nav)
        if not p.nav:
            found.append(("navigation", "no <nav class=\"manual-nav\"> bar"))
        else:
            if shape != reference_nav:
                found.append(("navigation", "the bar differs from the other pages' bar"))
            current = [href for href, is_current in p.nav if is_current]
            if current != [p.path.name]:
                found.append(("navigation", f"aria-current marks {current or 'no link'}, not the page itself"))
    return faults


class Browser:
    """Headless Chromium driven through the DevTools protocol on fds 3 and 4."""

    def __init__(self):
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if exe is None:
            raise RuntimeError("chromium is not installed (scripts/install-deps.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="manual-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # Chromium reads commands on fd 3 and answers on fd 4. The child's other
        # descriptors are closed here, as close_fds would close 3 and 4 as well.
        def child_fds():
            low_read = os.dup(to_browser_r)
            low_write = os.dup(from_browser_w)
            os.dup2(low_read, 3)
            os.dup2(low_write, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)
            os.closerange(5, os.sysconf("SC_OPEN_MAX"))
        self.process = subprocess.Popen(
            [exe, *CHROMIUM_ARGS, f"--user-data-dir={self.profile}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=child_fds, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page.enable", "Runtime.enable", "Log.enable"):
            self.call(domain, session=True)

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("Chromium did not answer in time")
            if self.process.poll() is not None:
                raise RuntimeError(f"Chromium ended with exit code {self.process.returncode}")
            ready, _, _ = select.select([self.from_browser], [], [], 0.2)
            if ready:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError("Chromium closed the DevTools pipe")
                self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, params=None, session=False, timeout=PAGE_TIMEOUT_S):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_message(deadline)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def wait_for_event(self, name, timeout=PAGE_TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == name:
                    del self.events[i]
                    return event
            self.events.append(self._read_message(deadline))

    def page_faults(self, path):
        self.events.clear()
        self.call("Page.navigate", {"url": path.resolve().as_uri()}, session=True)
        self.wait_for_event("Page.loadEventFired")
        # Let late console messages arrive before the page is judged.
        self.call("Runtime.evaluate", {"expression": "new Promise(r => setTimeout(r, 50))",
                                       "awaitPromise": True}, session=True)
        found = []
        broken = self.call("Runtime.evaluate", {
            "expression": "JSON.stringify(Array.from(document.images)"
                          ".filter(i => !i.complete || i.naturalWidth === 0)"
                          ".map(i => i.getAttribute('src')))",
            "returnByValue": True}, session=True)["result"]["value"]
        for src in json.loads(broken):
            found.append(("picture-not-loaded", src))
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                text = details.get("exception", {}).get("description") or details.get("text", "")
                found.append(("console-error", text.splitlines()[0] if text else "exception"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                found.append(("console-error", text))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                entry = params["entry"]
                kind = "load-failed" if entry.get("source") == "network" else "console-error"
                found.append((kind, f"{entry.get('text', '')} {entry.get('url', '')}".strip()))
        return found


def check(folder):
    paths = sorted(pathlib.Path(folder).glob("*.html"))
    if not paths:
        raise RuntimeError(f"no pages in {folder}")
    pages = [Page(path) for path in paths]
    faults = static_faults(pages)
    browser = Browser()
    try:
        for path in paths:
            faults[path.name].extend(browser.page_faults(path))
    finally:
        browser.close()
    return pages, faults


def main(argv):
    self_test = len(argv) == 3 and argv[1] == "--self-test"
    if len(argv) != 2 and not self_test:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    started = time.monotonic()
    try:
        pages, faults = check(argv[-1])
    except (RuntimeError, TimeoutError, OSError) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    failed = False
    for page in pages:
        name = page.path.name
        kinds = {kind for kind, _ in faults[name]}
        if self_test:
            expected = page.expected or set()
            if kinds != expected:
                failed = True
                print(f"FAIL {name}: expected {sorted(expected)}, found {sorted(kinds)}")
                for kind, detail in faults[name]:
                    print(f"  {kind}: {detail}")
            else:
                print(f"ok   {name}: {sorted(kinds) or 'clean'}")
        elif faults[name]:
            failed = True
            for kind, detail in faults[name]:
                print(f"FAIL {name}: {kind}: {detail}")
    print(f"{len(pages)} pages checked in {time.monotonic() - started:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
