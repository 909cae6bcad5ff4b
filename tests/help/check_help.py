#!/usr/bin/env python3
"""Opens every page of a help folder in headless Chromium and checks what a reader
would click or see: every link (href) and picture (img src) is relative, stays in the
folder and resolves; a #fragment names an element of its page; a picture loads with a
size; a page index.<Locale>.htm is named for a language file beside Help/. Chromium is
driven over its DevTools pipe, every answer within a deadline.

Usage: check_help.py HELP_FOLDER      exit 0 all resolve, 1 faults (listed), 77 no Chromium
       check_help.py --self-test      a folder with known faults must show each of them
"""

import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

DEADLINE_S = 20  # for one DevTools answer, a page's load included
SKIP = 77

# What the page holds, as the browser resolved it.
COLLECT = r"""(() => {
  const ids = [...document.querySelectorAll('[id]')].map(e => e.id)
      .concat([...document.querySelectorAll('a[name]')].map(e => e.name));
  const links = [...document.querySelectorAll('[href]')]
      .map(e => ({raw: e.getAttribute('href'), url: e.href || '', tag: e.tagName}));
  const images = [...document.images].map(e => ({raw: e.getAttribute('src') || '',
      url: e.currentSrc || e.src, complete: e.complete,
      width: e.naturalWidth, height: e.naturalHeight}));
  return JSON.stringify({ready: document.readyState, ids, links, images});
})()"""


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium; requests and answers as NUL-ended JSON on fds 3 and 4."""

    def __init__(self, binary, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        # The child sees its ends as fds 3 (commands) and 4 (answers); copies first, as
        # either end may already sit on 3 or 4, and only these two outlive the exec.
        def child_fds():
            r, w = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(r, 3)
            os.dup2(w, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)
        self.log = open(os.path.join(profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(
            [binary, "--headless=new", "--no-sandbox", "--disable-gpu",
             "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
             "--disable-extensions", "--disable-background-networking",
             "--user-data-dir=" + os.path.join(profile, "profile"), "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            close_fds=False, preexec_fn=child_fds)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        return self.answer(self.next_id, method)

    def answer(self, wanted, method):
        end = time.monotonic() + DEADLINE_S
        while True:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                message = json.loads(raw)
                if message.get("id") == wanted:
                    if "error" in message:
                        raise RuntimeError(f"{method}: {message['error']}")
                    return message.get("result", {})
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"Chromium gave no answer to {method} in {DEADLINE_S} s")
            ready, _, _ = select.select([self.from_chrome], [], [], left)
            if ready:
                chunk = os.read(self.from_chrome, 1 << 16)
                if not chunk:
                    raise RuntimeError(f"Chromium ended before it answered {method}")
                self.buffer += chunk

    def open_tab(self):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]

    def page(self, url):
        """What COLLECT finds on url once it has loaded, pictures included."""
        self.send("Page.navigate", {"url": url})
        end = time.monotonic() + DEADLINE_S
        while True:
            got = self.send("Runtime.evaluate", {"expression": COLLECT, "returnByValue": True})
            facts = json.loads(got["result"]["value"])
            if facts["ready"] == "complete" and all(i["complete"] for i in facts["images"]):
                return facts
            if time.monotonic() > end:
                raise TimeoutError(f"{url} did not finish loading in {DEADLINE_S} s")
            time.sleep(0.05)

    def close(self):
        try:
            self.send("Browser.close", session=False)
            self.proc.wait(timeout=5)
        except Exception:
            pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.to_chrome, self.from_chrome):
            os.close(fd)
        self.log.close()


def is_relative(raw):
    parts = urllib.parse.urlsplit(raw)
    return not parts.scheme and not parts.netloc and not raw.startswith("/")


def served_locales(languages):
    """The Locale= values of the language files beside Help/, and their languages alone:
    a page named for anything else is never opened. None without the folder."""
    if not os.path.isdir(languages):
        return None
    served = set()
    for name in os.listdir(languages):
        if not name.lower().endswith(".lng"):
            continue
        with open(os.path.join(languages, name), "rb") as f:
            for line in f.read().splitlines():
                if line.startswith(b"Locale="):
                    value = line[len(b"Locale="):].strip().decode("ascii", "replace")
                    if value:
                        served.add(value)
                        served.add(value.split("_")[0].split("@")[0].split("-")[0])
    return served


def check_folder(folder, binary):
    folder = os.path.realpath(folder)
    pages = sorted(n for n in os.listdir(folder) if n.endswith(".htm") or n.endswith(".html"))
    if not pages:
        return [f"{folder}: no page"]
    faults = []
    facts = {}
    with tempfile.TemporaryDirectory(prefix="kestrine-help-") as profile:
        browser = Browser(binary, profile)
        try:
            browser.open_tab()
            for name in pages:
                url = "file://" + urllib.parse.quote(os.path.join(folder, name))
                facts[name] = browser.page(url)
        finally:
            browser.close()

    def local_file(url):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "file":
            return None
        path = os.path.realpath(urllib.parse.unquote(parts.path))
        return path if path == folder or path.startswith(folder + os.sep) else None

    served = served_locales(os.path.join(os.path.dirname(folder), "Languages"))
    for name in pages:
        page = facts[name]
        for link in page["links"]:
            raw = link["raw"]
            where = f"{name}: <{link['tag'].lower()} href=\"{raw}\">"
            if not is_relative(raw):
                faults.append(f"{where} is not relative")
                continue
            target = local_file(link["url"])
            if target is None:
                faults.append(f"{where} leads outside the help folder")
                continue
            if not os.path.isfile(target):
                faults.append(f"{where}: no file {os.path.relpath(target, folder)}")
                continue
            fragment = urllib.parse.unquote(urllib.parse.urlsplit(link["url"]).fragment)
            if fragment:
                other = os.path.relpath(target, folder)
                if other not in facts:
                    faults.append(f"{where}: #{fragment} in a file that is no page")
                elif fragment not in facts[other]["ids"]:
                    faults.append(f"{where}: {other} has no element id=\"{fragment}\"")
        for image in page["images"]:
            raw = image["raw"]
            where = f"{name}: <img src=\"{raw}\">"
            if not raw or not is_relative(raw):
                faults.append(f"{where} is not relative")
            elif local_file(image["url"]) is None:
                faults.append(f"{where} leads outside the help folder")
            elif image["width"] <= 0 or image["height"] <= 0:
                faults.append(f"{where} did not load ({image['width']} x {image['height']})")
        if name.startswith("index.") and name.count(".") == 2 and served is not None:
            wanted = name.split(".")[1]
            if wanted not in served:
                faults.append(f"{name}: no language file has Locale={wanted} (or a region of it)")
        if len(set(page["ids"])) != len(page["ids"]):
            twice = sorted({i for i in page["ids"] if page["ids"].count(i) > 1})
            faults.append(f"{name}: ids used twice: {', '.join(twice)}")
    return faults


# A 1 x 1 PNG.
PIXEL = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8cfc0f01f0005000201b1a1"
    "d0ae0000000049454e44ae426082")


def self_test(binary):
    """The checker finds each kind of fault, and passes a sound folder."""
    with tempfile.TemporaryDirectory(prefix="kestrine-help-self-") as root:
        sound = os.path.join(root, "sound", "Help")
        os.makedirs(os.path.join(sound, "images"))
        os.makedirs(os.path.join(root, "sound", "Languages"))
        with open(os.path.join(root, "sound", "Languages", "English.lng"), "wb") as f:
            f.write(b"\xef\xbb\xbfEnglishName=English\r\nLocale=en_GB\r\n")
        with open(os.path.join(sound, "images", "a.png"), "wb") as f:
            f.write(PIXEL)
        with open(os.path.join(sound, "index.htm"), "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html><html><body><h1 id="top">x</h1>'
                    '<a href="#top">t</a><a href="index.en.htm#e">e</a>'
                    '<img src="images/a.png" alt=""></body></html>')
        with open(os.path.join(sound, "index.en.htm"), "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html><html><body><p id="e">e</p>'
                    '<a href="index.htm">i</a></body></html>')
        found = check_folder(sound, binary)
        if found:
            print("self-test: a sound folder was reported:\n  " + "\n  ".join(found))
            return 1

        shutil.copytree(os.path.join(root, "sound"), os.path.join(root, "broken"))
        broken = os.path.join(root, "broken", "Help")
        with open(os.path.join(broken, "index.pt_BR.htm"), "w", encoding="utf-8") as f:
            f.write("<p>nobody opens this page</p>")
        with open(os.path.join(broken, "images", "empty.png"), "wb") as f:
            f.write(b"")
        outside = os.path.join(root, "broken", "outside.htm")
        with open(outside, "w", encoding="utf-8") as f:
            f.write("<p>outside</p>")
        with open(os.path.join(broken, "index.htm"), "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html><html><body><h1 id="top">x</h1>'
                    '<a href="#nowhere">1</a><a href="index.en.htm#gone">2</a>'
                    '<a href="missing.htm">3</a><a href="https://example.org/">4</a>'
                    '<a href="/etc/hostname">5</a><a href="../outside.htm">6</a>'
                    '<img src="images/none.png" alt=""><img src="images/empty.png" alt="">'
                    '<p id="top">twice</p></body></html>')
        found = check_folder(broken, binary)
        wanted = ['href="#nowhere">: index.htm has no element id="nowhere"',
                  'href="index.en.htm#gone">: index.en.htm has no element id="gone"',
                  'href="missing.htm">: no file missing.htm',
                  'href="https://example.org/"> is not relative',
                  'href="/etc/hostname"> is not relative',
                  'href="../outside.htm"> leads outside the help folder',
                  'src="images/none.png"> did not load',
                  'src="images/empty.png"> did not load',
                  'ids used twice: top',
                  'index.pt_BR.htm: no language file has Locale=pt_BR']
        missed = [w for w in wanted if not any(w in line for line in found)]
        if missed or len(found) != len(wanted):
            print("self-test: the broken folder gave:\n  " + "\n  ".join(found))
            print("self-test: not found:\n  " + "\n  ".join(missed))
            return 1
    print("self-test: every kind of fault found, the sound folder passed")
    return 0


def main(argv):
    binary = find_chromium()
    if binary is None:
        print("check_help: no Chromium (package chromium)")
        return SKIP
    if argv[1:] == ["--self-test"]:
        return self_test(binary)
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check_folder(argv[1], binary)
    for fault in faults:
        print(fault)
    pages = [n for n in os.listdir(argv[1]) if n.endswith(".htm")]
    print(f"check_help: {len(pages)} pages, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
