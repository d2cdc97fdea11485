#!/usr/bin/python3
"""Pages of a real e-book reader: Foliate (Debian's `foliate`) showing the books of
reader_book.py, one screenshot of the page area for every section.

    reader_pages.py FOLDER     (on an X display with a window manager) writes
                               FOLDER/NAME/page_NNNN.png and FOLDER/NAME/page_NNNN.txt for every
                               book NAME, the text each page shows

Foliate runs with settings of its own (a keyfile in a temporary folder): one page a screen at
WINDOW's size. The crop leaves out the running head and the page number.
"""

import os
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

sys.dont_write_bytecode = True  # no __pycache__ in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reader_book  # noqa: E402

WINDOW = (720, 1000)
PAGE_AREA = (20, 60, 700, 975)  # left, top, right, bottom within the window
BOOKS = ["jpn_h_ruby", "jpn_h", "jpn_v_ruby", "jpn_v", "eng"]
SETTLE_SECONDS = 4


def foliate_settings(home):
    env = {**os.environ, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
           "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
           "GSETTINGS_BACKEND": "keyfile"}
    for schema, key, value in [("com.github.johnfactotum.Foliate.window-state", "width",
                                str(WINDOW[0])),
                               ("com.github.johnfactotum.Foliate.window-state", "height",
                                str(WINDOW[1])),
                               ("com.github.johnfactotum.Foliate.view", "layout", "single")]:
        subprocess.run(["gsettings", "set", schema, key, value], env=env, check=True)
    return env


def window_of(pid):
    for _ in range(60):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.5)
    raise RuntimeError("no Foliate window")


def grab(window, path):
    subprocess.run(["xdotool", "windowmove", "--sync", window, "0", "0"], check=True)
    ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).crop(PAGE_AREA).save(path)


def capture(book, sections, out, next_key):
    with tempfile.TemporaryDirectory(prefix="folivex-foliate.") as home:
        reader = subprocess.Popen(["foliate", book], env=foliate_settings(home),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = window_of(reader.pid)
            time.sleep(3 * SETTLE_SECONDS)
            for number, text in enumerate(sections, 1):
                grab(window, os.path.join(out, f"page_{number:04d}.png"))
                with open(os.path.join(out, f"page_{number:04d}.txt"), "w",
                          encoding="utf-8") as file:
                    file.write(text)
                subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
                subprocess.run(["xdotool", "key", next_key], check=True)
                time.sleep(SETTLE_SECONDS)
        finally:
            reader.terminate()
            reader.wait()


def main():
    folder = sys.argv[1]
    reader_book.write(folder)
    for name in BOOKS:
        out = os.path.join(folder, name)
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as text:
            sections = text.read().split("\f")
        capture(os.path.join(folder, name + ".epub"), sections, out,
                "Left" if name.startswith("jpn_v") else "Right")


if __name__ == "__main__":
    main()
