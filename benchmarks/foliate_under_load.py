#!/usr/bin/python3
"""Figures, never pass/fail: the real folivex waiting for each page of a real e-book reader,
Foliate (Debian's package; benchmarks/install-foliate installs it), on a quiet machine and
while two busy loops occupy the cores.

    with_x11_display.sh benchmarks/foliate_under_load.py FOLIVEX [LOADED_RUNS [QUIET_RUNS]]

The book is an EPUB made on the spot (benchmarks/vertical_epub.py): public-domain Japanese
text in columns, one page per chapter, turned with Left. Before the runs the script pages
through the book itself, waiting 3 s at each page, for the reference pictures. Each run starts
Foliate afresh with a private home folder (so it opens at the first page), ticks
ページの変化を待つ with an interval of 1.0 s and a count beyond the book's end, clicks 開始,
and compares every page file with the reference page of its number. Loaded runs start two
busy loops (one per core of this machine) before the click and stop them after the box.
Prints one line per run: pages, wrong pages, seconds per page (from the click to the box, less
the run's fixed 1 s after bringing the viewer to the front and the one longest wait at the
book's end), the warnings of the run's log, and the load average.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import e2e_session as e2e  # noqa: E402  the program and checking helpers of the e2e tests
import vertical_epub  # noqa: E402

from PIL import Image, ImageChops  # noqa: E402

CHAPTERS = 10  # one page each at the window's size
COUNT = CHAPTERS + 2  # the run ends where the book does
INTERVAL = "1.0"
WINDOW = (60, 60, 900, 700)  # x, y, width, height of Foliate's window
# The text of the page inside the window: below the book's title, above the location line.
MARGINS = (20, 60, 20, 70)  # left, top, right, bottom
REFERENCE_WAIT = 3.0
SAME_PAGE_LEVELS = 16
SAME_PAGE_PIXELS = 50
BUSY_LOOPS = 2


class Foliate:
    """Foliate showing `book` from its first page, with a home folder of its own."""

    def __init__(self, book, work):
        home = os.path.join(work, "home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.process = subprocess.Popen(["foliate", book], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        try:
            self.window = e2e.wait_for("Foliate's window",
                                       lambda: e2e.search("--pid", str(self.process.pid)))[0]
            self.executable = os.readlink(f"/proc/{self.process.pid}/exe")
            x, y, width, height = WINDOW
            e2e.run("xdotool", "windowsize", "--sync", self.window, str(width), str(height))
            e2e.run("xdotool", "windowmove", "--sync", self.window, str(x), str(y))
            e2e.run("xdotool", "mousemove", "0", "0")  # no hover over the page
            left, top, right, bottom = e2e.client_rect(self.window)
            self.rect = (left + MARGINS[0], top + MARGINS[1], right - MARGINS[2],
                         bottom - MARGINS[3])
            e2e.wait_for("the first page to be drawn", lambda: self.still(2.0), timeout=60)
            # Once the book is open: the title is the book's by then.
            self.title = e2e.window_name(self.window)
        except BaseException:
            self.close()
            raise

    def picture(self):
        return e2e.grab(self.rect)

    def still(self, seconds):
        """The page, once it has not changed for `seconds`, with something on it."""
        first = self.picture()
        if blank(first):
            return None
        time.sleep(seconds)
        return first if not e2e.differing_pixels(self.picture(), first) else None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def reference_pages(book, work):
    """The book's pages as Foliate shows them given all the time it wants."""
    with Foliate(book, work) as viewer:
        pages = [viewer.picture()]
        e2e.run("xdotool", "windowactivate", "--sync", viewer.window)
        while len(pages) < COUNT:
            e2e.run("xdotool", "key", "Left")
            time.sleep(REFERENCE_WAIT)
            page = viewer.picture()
            if same_page(page, pages[-1]):
                break
            pages.append(page)
    return pages


def same_page(a, b):
    """Foliate's software rendering moves a few anti-aliased pixels by a level or two from one
    drawing of a page to the next: a page is the same when at most SAME_PAGE_PIXELS pixels
    differ by more than SAME_PAGE_LEVELS in a colour. Two different pages of text differ in
    thousands."""
    if a.size != b.size:
        return False
    difference = ImageChops.difference(a, b).convert("L").point(
        lambda level: 255 if level > SAME_PAGE_LEVELS else 0)
    return difference.histogram()[255] <= SAME_PAGE_PIXELS


def blank(picture):
    return all(low == high for low, high in picture.getextrema())


def what_is_wrong(taken, reference):
    if blank(taken):
        return "blank"
    for other, page in enumerate(reference, 1):
        if same_page(taken, page):
            return f"page {other}"
    return "no page of the book"


def busy_loops(count):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def one_run(binary, book, reference, loaded, work):
    shutil.rmtree(os.path.join(work, "app"), ignore_errors=True)
    output = os.path.join(work, "app", "pdfOutput")
    keys = e2e.Case(count=COUNT, key="Left", interval=INTERVAL)
    loops = []
    with (Foliate(book, work) as viewer,
          e2e.Folivex(binary, os.path.join(work, "app"),
                      e2e.settings_record(keys, output, viewer, True)) as folivex):
        try:
            if loaded:
                loops = busy_loops(BUSY_LOOPS)
                time.sleep(1.0)  # lets them take the cores
            load = os.getloadavg()[0]
            folivex.click_start()
            started = time.monotonic()
            box, title = folivex.wait_for_box(timeout=120)
            elapsed = time.monotonic() - started
        finally:
            for loop in loops:
                loop.kill()
                loop.wait()
        folivex.close_box(box)
        log = folivex.run_log()
        output_log = folivex.log()
        folivex.close()
    if title != "完了":
        raise e2e.Failure(f"the run ended with {title}:\n{log}\n{output_log}")
    folder = e2e.capture_folder(output)
    files = e2e.page_files(folder)
    wrong = []
    for number, name in enumerate(files, 1):
        taken = Image.open(os.path.join(folder, name)).convert("RGB")
        if number > len(reference) or not same_page(taken, reference[number - 1]):
            wrong.append((number, what_is_wrong(taken, reference)))
            taken.save(os.path.join(work, f"wrong_{'loaded' if loaded else 'quiet'}_{name}"))
    # The run's own waits: 1 s after bringing the viewer to the front, and at the book's end
    # the longest wait for a change (the floor of 2 s).
    per_page = (elapsed - e2e.SETTLE_SECONDS - 2.0) / len(files)
    warnings = [line.strip() for line in log.splitlines() if "は" in line and "cap_" in line]
    return len(files), wrong, per_page, warnings, load


def main():
    args = sys.argv[1:]
    if not 1 <= len(args) <= 3:
        sys.exit(__doc__)
    if not shutil.which("foliate"):
        sys.exit("foliate is not installed: benchmarks/install-foliate installs it")
    binary = os.path.abspath(args[0])
    loaded_runs = int(args[1]) if len(args) > 1 else 10
    quiet_runs = int(args[2]) if len(args) > 2 else 3
    work = tempfile.mkdtemp(prefix="folivex-foliate.")
    book = os.path.join(work, "book.epub")
    vertical_epub.write_epub(book, CHAPTERS)
    reference = reference_pages(book, work)
    for number, page in enumerate(reference, 1):
        page.save(os.path.join(work, f"reference_{number:02}.png"))
    print(f"reference: {len(reference)} pages of {reference[0].size[0]}x{reference[0].size[1]}")
    totals = {True: [0, 0, []], False: [0, 0, []]}
    runs = [False] * quiet_runs + [True] * loaded_runs
    for index, loaded in enumerate(runs, 1):
        pages, wrong, per_page, warnings, load = one_run(binary, book, reference, loaded, work)
        total = totals[loaded]
        total[0] += pages
        total[1] += len(wrong)
        total[2].append(per_page)
        print(f"run {index:2} {'loaded' if loaded else 'quiet '}: {pages} pages, wrong {wrong}, "
              f"{per_page:.3f} s/page, load {load:.1f}, warnings {warnings}", flush=True)
    for loaded, (pages, wrong, times) in totals.items():
        if times:
            times.sort()
            print(f"{'loaded' if loaded else 'quiet'}: {len(times)} runs, {pages} pages, "
                  f"{wrong} wrong, s/page median {times[len(times) // 2]:.3f} "
                  f"(range {times[0]:.3f}-{times[-1]:.3f})")
    print(f"(files in {work})")


if __name__ == "__main__":
    main()
