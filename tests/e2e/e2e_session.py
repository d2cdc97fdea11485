"""What the end-to-end test and the demo share: a private X display's windows seen through
xdotool, the viewer (feh) and folivex driven as a user drives them, and the checks of a run's
page files and PDF. Imported by tests/e2e/e2e_test.py and scripts/demo_driver.py.
"""

import csv
import dataclasses
import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageGrab

BOOK_TITLE = "テスト本 e2e"  # non-ASCII on purpose: the title travels as UTF-8
VIEWER_POSITION = (620, 80)  # the 1280-pixel screen holds it and the main window side by side
PAGE_SIZE = (320, 240)
SPREAD_SIZE = (641, 240)
SPREAD_GUTTER = 12  # the page viewer's, between the pages of a spread  # odd: the right half is one column wider
FOCUS_LOST_MESSAGE = "対象ウィンドウからフォーカスが移動したため中断しました"
BOOK_END_MESSAGE = "ページが変わらなくなったため、{} ページで終了しました"
REPEAT_WARNING = "{} は前のページと同じです"
BLANK_WARNING = "{} は白紙です"
BOX_TITLES = ("完了", "中断", "エラー")  # the boxes that end a run
SETTLE_SECONDS = 1.0  # the run's fixed wait after bringing the viewer to the front


class Failure(Exception):
    pass


@dataclasses.dataclass(frozen=True)
class Case:
    count: int
    method: str = "keyboard"
    key: str = "Right"
    interval: str = "1.0"  # feh has drawn the turned page by then, also on a busy machine
    split_order: str = ""  # "" = no splitting; else a two-page-spread book
    book_length: int = 0  # book pages (or spreads); 0 = as many as the run takes
    stop: str = ""  # "", "escape" or "close_viewer": what the user does after the first turn



def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed with {done.returncode}: {done.stderr}")
    return done.stdout


def wait_for(what, probe, timeout=30.0):
    """Polls probe until it gives something true, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


def search(*criteria):
    """Visible windows that xdotool finds; it gives status 1 when there are none."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *criteria],
                           capture_output=True, text=True).stdout
    return found.split()


def windows_named(pattern):
    return search("--name", pattern)


def window_name(window):
    return run("xdotool", "getwindowname", window).strip()


def client_rect(window):
    """(left, top, right, bottom) of the window's inside on the screen."""
    info = run("xwininfo", "-id", window)
    value = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    left, top = value["Absolute upper-left X"], value["Absolute upper-left Y"]
    return (left, top, left + value["Width"], top + value["Height"])


def frame_rect(window):
    """The window with the window manager's decoration around it."""
    left, top, right, bottom = client_rect(window)
    extents = run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
    e_left, e_right, e_top, e_bottom = (int(n) for n in re.findall(r"\d+", extents.split("=")[1]))
    return (left - e_left, top - e_top, right + e_right, bottom + e_bottom)


def grab(rect=None):
    return ImageGrab.grab(bbox=rect, xdisplay=os.environ["DISPLAY"]).convert("RGB")


def dark_runs(strip):
    """The positions along a one-pixel strip that are dark: borders, and the strokes of text."""
    width, height = strip.size
    points = [(0, i) if width == 1 else (i, 0) for i in range(max(width, height))]
    return [i for i, point in enumerate(points) if sum(strip.getpixel(point)) // 3 < 200]


def boxes_in_column(x, rect):
    """(top, bottom) of the bordered boxes that the screen column x meets inside rect."""
    _, top, _, bottom = rect
    dark = dark_runs(grab((x, top, x + 1, bottom)))
    return [(top + upper, top + lower) for upper, lower in zip(dark, dark[1:])
            if lower - upper > 15]


def rect_of(window):
    try:
        return client_rect(window)
    except Failure:
        return None  # the window has gone since it was listed


def differing_pixels(a, b):
    if a.size != b.size:
        return f"size {a.size[0]}x{a.size[1]} instead of {b.size[0]}x{b.size[1]}"
    pixels = sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q)
    return f"{pixels} pixels differ" if pixels else ""


def make_book(folder, length, size):
    """RGB pages whose content differs everywhere: a colour, blocks and a number of their own."""
    os.makedirs(folder)
    pages = []
    for number in range(1, length + 1):
        rnd = random.Random(number)
        colour = lambda: tuple(rnd.randrange(256) for _ in range(3))
        page = Image.new("RGB", size, colour())
        draw = ImageDraw.Draw(page)
        for _ in range(60):
            x, y = rnd.randrange(size[0]), rnd.randrange(size[1])
            draw.rectangle((x, y, x + rnd.randrange(60), y + rnd.randrange(60)), fill=colour())
        for x in (10, size[0] // 2 + 10):
            draw.text((x, 10), f"page {number}", fill=(0, 0, 0))
        path = os.path.join(folder, f"page_{number:02}.png")
        page.save(path)
        pages.append(path)
    return pages


def pages_of_run(book, case):
    """The pages the run should produce from the book, in order."""
    images = [Image.open(path).convert("RGB") for path in book]
    if not case.split_order:
        return images[:case.count]
    pages = []
    for spread in images:
        width, height = spread.size
        left = spread.crop((0, 0, width // 2, height))
        right = spread.crop((width // 2, 0, width, height))
        pages += [right, left] if case.split_order == "右→左" else [left, right]
    return pages[:case.count]


class Viewer:
    """feh showing the book at 1:1 in a window of the page's size; arrows and clicks turn pages."""

    def __init__(self, book, key, work, title=BOOK_TITLE):
        width, height = Image.open(book[0]).size
        # "Left" turns to the previous image: list the book backwards and start at its first page.
        files = book if key == "Right" else book[::-1]
        # A private configuration folder keeps the user's own feh bindings out.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "viewer-config"))
        self._start(["feh", "--title", title, "--geometry",
                     f"{width}x{height}+{VIEWER_POSITION[0]}+{VIEWER_POSITION[1]}",
                     "--start-at", book[0], *files], env, title, book[0], (width, height))

    def _start(self, command, env, title, first_page, size, offset=0):
        self.title = title
        self.process = subprocess.Popen(command, env=env)
        try:
            # By process: xdotool cannot match a title that is not ASCII.
            self.window = wait_for("the viewer's window",
                                   lambda: search("--pid", str(self.process.pid)))[0]
            self.executable = os.readlink(f"/proc/{self.process.pid}/exe")
            left, top, _, _ = client_rect(self.window)
            left, top = left + offset, top + offset
            self.rect = (left, top, left + size[0], top + size[1])  # the (first) page
            first = Image.open(first_page).convert("RGB")
            wait_for("the viewer to show the first page at 1:1", lambda: self.shows(first))
        except BaseException:
            self.close()
            raise

    def shows(self, page):
        return not differing_pixels(grab(self.rect), page)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class PageViewer(Viewer):
    """The project's own viewer (tests/viewer): Right turns forward, its "next" button too. Its
    page lies `case.margin` pixels inside the window's top left corner, the second of a spread
    (`case.spread`) SPREAD_GUTTER pixels right of the first."""

    def __init__(self, program, work, case, title=BOOK_TITLE, extra=()):
        options = ["--pages", str(case.book), "--size", f"{PAGE_SIZE[0]}x{PAGE_SIZE[1]}",
                   "--blank-page", str(case.blank_page)]
        folder = os.path.join(work, "book")
        run(program, *options, "--save-book", folder)
        self.book = sorted(glob.glob(os.path.join(folder, "page_*.png")))
        options += ["--title", title, "--position", f"{VIEWER_POSITION[0]},{VIEWER_POSITION[1]}",
                    "--render-delay", str(case.delay), "--placeholder", case.placeholder,
                    "--animation", str(case.animation), "--bands", str(case.bands),
                    "--band-gap", str(case.band_gap)]
        if case.bounce:
            options.append("--bounce")
        if case.ignore:
            options += ["--ignore-key", case.ignore]
        options += ["--margin", str(case.margin)]
        if case.spread:
            options.append("--spread")
        if case.status:
            options.append("--status")
        options += extra
        self._start([program, *options], dict(os.environ), title, self.book[0], PAGE_SIZE,
                    case.margin)

    def shown_pages(self, case):
        """(left, top, right, bottom) of what the viewer shows of its book: the page, or both
        pages of a spread with the gutter between them."""
        left, top, right, bottom = self.rect
        return (left, top, right + PAGE_SIZE[0] + SPREAD_GUTTER if case.spread else right, bottom)


class Folivex:
    """The real program, copied into a folder of its own with a settings file beside it."""

    def __init__(self, binary, folder, record=None):
        os.makedirs(folder)
        self.program = shutil.copy(binary, folder)
        # The recognition worker, which the program looks for beside itself.
        worker = os.path.join(os.path.dirname(binary), "folivex-ocr")
        if os.path.exists(worker):
            shutil.copy(worker, folder)
        self.config_path = os.path.join(folder, "config.csv")
        if record:
            with open(self.config_path, "w", encoding="utf-8", newline="") as f:
                csv.writer(f, lineterminator="\r\n").writerow(record)
        # Not folivex.log: the program keeps its run log under that name beside config.csv.
        self.log_path = os.path.join(folder, "output.log")
        self.run_log_path = os.path.join(folder, "folivex.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([self.program], stdout=log, stderr=log, cwd=folder)
        try:
            self.window = wait_for("the main window", self._main_window)
        except BaseException as failure:
            self.__exit__(type(failure))
            raise

    def _main_window(self):
        if self.process.poll() is not None:
            raise Failure(f"folivex ended with {self.process.returncode} at start-up")
        if windows_named("^設定$"):
            raise Failure("folivex warned that it could not load its settings")
        found = windows_named("^Folivex$")
        return found[0] if found else None

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def run_log(self):
        """The lines the program keeps of its last runs, or "" before the first run ended."""
        if not os.path.exists(self.run_log_path):
            return ""
        with open(self.run_log_path, encoding="utf-8") as log:
            return log.read()

    def start_button_centre(self):
        """Where "開始" is, or None while the window is not drawn yet (it is black until then).

        The button is stretched over the width just above the 420-pixel progress bar: a column
        right of the bar meets the button's two dark borders with its light face between them.
        """
        left, top, right, bottom = client_rect(self.window)
        column = grab((right - 12, top, right - 11, bottom))
        shades = [sum(column.getpixel((0, y))) // 3 for y in range(column.height)]
        borders = [y for y, shade in enumerate(shades) if shade < 200]
        for upper, lower in reversed(list(zip(borders, borders[1:]))):
            if lower - upper > 10:
                return ((left + right) // 2, top + (upper + lower) // 2)
        return None

    def coord_button_centre(self):
        """Where "座標選択" is: the third box above "開始" in a column just inside the left-hand
        buttons (the cover field and "ウィンドウ選択" lie between), near enough to their left
        border to pass left of their labels."""
        rect = client_rect(self.window)
        _, start_y = wait_for("the start button to be drawn", self.start_button_centre)
        x = rect[0] + 9
        above = [box for box in boxes_in_column(x, rect) if box[1] < start_y]
        if len(above) < 3:
            raise Failure(f"no 座標選択 button found in the column x={x}: boxes {above}")
        upper, lower = above[-3]
        return x + 30, (upper + lower) // 2

    def page_button_centre(self):
        """Where "ページを自動検出" is: at the right end of the row of "座標選択", whose last dark
        pixel is its right border."""
        _, y = self.coord_button_centre()
        left, _, right, _ = client_rect(self.window)
        dark = dark_runs(grab((left, y, right, y + 1)))
        return left + dark[-1] - 20, y

    def overlays(self):
        """The program's windows that cover the screen: an open capture-area overlay (its other
        windows include native child windows of the main window)."""
        screen = (0, 0) + grab().size
        return [w for w in search("--pid", str(self.process.pid)) if rect_of(w) == screen]

    def click_start(self):
        x, y = wait_for("the start button to be drawn", self.start_button_centre)
        run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def wait_for_box(self, timeout):
        pattern = "^(" + "|".join(BOX_TITLES) + ")$"
        box = wait_for("a message box", lambda: windows_named(pattern), timeout)[0]
        return box, window_name(box)

    def close_box(self, box):
        run("xdotool", "windowactivate", "--sync", box, "key", "Return")
        wait_for("the message box to close", lambda: box not in windows_named("."))

    def close(self):
        """Closes the main window as its close button does and waits for the program to end."""
        run("wmctrl", "-F", "-c", "Folivex")
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("folivex did not end after its window was closed")
        if code != 0:
            raise Failure(f"folivex ended with exit code {code}")

    def __enter__(self):
        return self

    def __exit__(self, failure, *_):
        if failure:
            # What the user would have seen, next to the program's own output.
            grab().save(os.path.join(os.path.dirname(self.log_path), "screen.png"))
            print(f"--- folivex's output:\n{self.log()}", file=sys.stderr)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def picture_app_folder(work):
    """A folder for the program whose path shows no random part in pictures of its window:
    "Folivex" in the temporary folder while no other run holds it, else one inside `work`.
    The caller removes it (Folivex creates it, and fails if it exists meanwhile)."""
    neutral = os.path.join(tempfile.gettempdir(), "Folivex")
    return os.path.join(work, "Folivex") if os.path.lexists(neutral) else neutral


def settings_record(case, folivex_output, viewer, wait=False, recognition="", continue_run=False):
    """The settings file's fields; `recognition` (jpn, jpn_vert or eng) ticks 文字認識,
    `continue_run` 続きから."""
    left, top, right, bottom = viewer.rect
    click_point = f"{(left + right) // 2},{(top + bottom) // 2}" if case.method == "click" else ""
    record = [folivex_output, case.key, str(case.count), case.interval,
              "True" if case.split_order else "False", case.split_order or "右→左",
              "False", "", f"{left},{top},{right},{bottom}", case.method, click_point,
              viewer.title, viewer.executable]
    if continue_run:
        return record + ["True" if wait else "False", recognition, "True"]
    if recognition:
        return record + ["True" if wait else "False", recognition]
    return record + (["True"] if wait else [])


def check_pages(files, expected, what):
    for number, (path, page) in enumerate(zip(files, expected), start=1):
        difference = differing_pixels(Image.open(path).convert("RGB"), page)
        if difference:
            raise Failure(f"{what} {number} ({os.path.basename(path)}) is not the expected page "
                          f"{number}: {difference}")


def check_pdf(pdf, expected, work):
    """Every page of the PDF holds exactly the expected page's pixels, one page per image."""
    info = run("pdfinfo", "-f", "1", "-l", str(len(expected) + 1), pdf)
    sizes = [(float(w), float(h))
             for w, h in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info)]
    # The pages keep their size on the screen, which sets no Xft.dpi here: 96 pixels an inch.
    want = [(page.width * 72 / 96, page.height * 72 / 96) for page in expected]
    if len(sizes) != len(want) or any(abs(a - b) > 0.01 for size, wanted in zip(sizes, want)
                                      for a, b in zip(size, wanted)):
        raise Failure(f"PDF page sizes {sizes} in points are not the pages' sizes at 96 dpi {want}")
    listing = run("pdfimages", "-list", pdf).splitlines()[2:]
    image_pages = [int(line.split()[0]) for line in listing]
    if image_pages != list(range(1, len(expected) + 1)):
        raise Failure(f"the PDF's images lie on pages {image_pages}")
    run("pdfimages", "-png", pdf, os.path.join(work, "pdf"))
    check_pages(sorted(glob.glob(os.path.join(work, "pdf-*.png"))), expected, "PDF page")


def check_pdf_info(pdf, title, right_to_left):
    """The PDF is titled as the viewer's window was and tells its reading direction."""
    shown = re.search(r"^Title:\s+(.*)$", run("pdfinfo", pdf), re.MULTILINE)
    if not shown or shown.group(1) != title:
        raise Failure(f"the PDF's title is {shown and shown.group(1)!r}, not the window's {title!r}")
    objects = json.loads(run("qpdf", "--json", "--json-key=qpdf", pdf))["qpdf"][1]
    catalogue = objects["obj:" + objects["trailer"]["value"]["/Root"]]["value"]
    direction = catalogue.get("/ViewerPreferences", {}).get("/Direction")
    if direction != ("/R2L" if right_to_left else None):
        raise Failure(f"the PDF's reading direction is {direction}, the book reads "
                      f"{'right to left' if right_to_left else 'left to right'}")


def capture_folder(output):
    folders = glob.glob(os.path.join(output, "captures_*"))
    if len(folders) != 1:
        raise Failure(f"{len(folders)} capture folders in {output} instead of one")
    return folders[0]


def page_files(folder):
    return sorted(os.listdir(folder))


def expect_names(folder, count):
    names = page_files(folder)
    expected = [f"cap_{n:04}.png" for n in range(1, count + 1)]
    if names != expected:
        raise Failure(f"the capture folder holds {names} instead of {expected}")


def run_to_box(folivex, viewer, stop, ready, timeout, pause=0.0):
    """Clicks 開始; for a `stop` ("escape" or "close_viewer") waits until `ready` (what, probe)
    holds and `pause` seconds more and does it; waits for the box that ends the run, checks its title and that the
    settings file is what the run started from, and gives the seconds from the click to the box.
    """
    with open(folivex.config_path, "rb") as f:
        settings = f.read()
    folivex.click_start()
    started = time.monotonic()
    if stop:
        wait_for(*ready)
        time.sleep(pause)
        if stop == "escape":
            run("xdotool", "key", "Escape")
        else:
            viewer.close()
    box, title = folivex.wait_for_box(timeout=timeout)
    elapsed = time.monotonic() - started
    folivex.close_box(box)
    want_title = {"": "完了", "escape": "中断", "close_viewer": "エラー"}[stop]
    if title != want_title:
        raise Failure(f'the run ended with the box "{title}" instead of "{want_title}"')
    with open(folivex.config_path, "rb") as f:
        if f.read() != settings:
            raise Failure("the settings saved at the start differ from the ones loaded")
    return elapsed
