#!/usr/bin/python3
"""The whole road as a user takes it: the real folivex captures a book shown by a viewer.

    e2e_test.py FOLIVEX CASE [PAGE_VIEWER]     runs one case and prints its figures
    e2e_test.py FOLIVEX --screenshots DIR [PAGE_VIEWER]   saves pictures of the main window
                                               (with PAGE_VIEWER, also waiting for changes)

The cases of CASES capture from feh, those of VIEWER_CASES from the project's own page viewer
(tests/viewer), which can draw late, show a placeholder, animate a turn and ignore keys;
those of RECOGNITION_CASES capture pages of English text from feh with 文字認識 ticked.
Runs on the X display in DISPLAY with a window manager; tests/tools/with_x11_display.sh
provides a private one. Needs feh, xdotool, wmctrl, xwininfo, poppler-utils and python3-pil.
"""

import csv
import dataclasses
import glob
import os
import shutil
import signal
import sys
import tempfile
import time

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the checkout
from e2e_session import (  # noqa: E402 (beside this file, after the setting above)
    BLANK_WARNING,
    BOOK_END_MESSAGE,
    Case,
    FOCUS_LOST_MESSAGE,
    Failure,
    Folivex,
    PAGE_SIZE,
    PageViewer,
    REPEAT_WARNING,
    SETTLE_SECONDS,
    SPREAD_SIZE,
    Viewer,
    capture_folder,
    client_rect,
    check_pages,
    check_pdf,
    check_pdf_info,
    expect_names,
    frame_rect,
    grab,
    make_book,
    page_files,
    pages_of_run,
    picture_app_folder,
    run,
    run_to_box,
    settings_record,
    wait_for,
    windows_named,
)

# The recognition fixtures and measures, beside the command line's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recognition"))
import fixtures  # noqa: E402
from make_pdf_test import MAX_CER, cer  # noqa: E402

CASES = {
    "keyboard_right": Case(count=10),
    "keyboard_left": Case(count=3, key="Left"),
    "click": Case(count=3, method="click", book_length=4),  # the run stops at its count
    "split_right_to_left": Case(count=3, split_order="右→左"),
    "split_left_to_right": Case(count=4, split_order="左→右"),
    "escape": Case(count=3, interval="60", stop="escape"),
    # The closed viewer ends the wait at once: the box comes long before the interval is over.
    "close_viewer": Case(count=3, interval="60", stop="close_viewer"),
}


@dataclasses.dataclass(frozen=True)
class ViewerCase:
    count: int
    book: int  # pages in the viewer's book
    delay: float | str = 0.0  # the viewer's render delay in seconds, or a range "MIN-MAX"
    placeholder: str = "none"  # what it shows until a page is drawn: none, blank, icon, spinner
    animation: int = 0  # frames of its turn animation, 40 ms each
    bands: int = 1  # bands it draws a page in, from the top
    band_gap: float = 0.04  # seconds between two bands
    blank_page: int = 0  # a page of its book that is white, from 1
    bounce: bool = False  # a turn past the last page makes the page bounce and come back
    ignore: str = ""  # a key it ignores
    wait: bool = True  # ページの変化を待つ
    interval: str = "4"  # with waiting: the longest wait for a change
    stop: str = ""  # "", "escape" or "close_viewer": what the user does once page 1 is saved
    repeated: tuple = ()  # the pages the log names as repeats of the page before
    blank: tuple = ()  # the pages the log names as blank
    margin: int = 0  # pixels of the window's colour around the page
    spread: bool = False  # two pages side by side
    status: bool = False  # the page number and a progress bar below the page
    method: str = "keyboard"  # how ページを自動検出 turns: the Right key, or a click on "next"


VIEWER_CASES = {
    # Waiting: every page once, in order, at render delays from 0.05 s to 1.5 s. Placeholders
    # stay up well under the settle time of 0.2 s, also when a loaded machine delays them.
    "wait_quick_render": ViewerCase(count=6, book=6, delay=0.05, animation=2),
    "wait_blank_placeholder": ViewerCase(count=5, book=5, delay=0.1, placeholder="blank"),
    "wait_icon_and_animation": ViewerCase(count=5, book=5, delay=0.2, placeholder="icon",
                                          animation=3),
    "wait_slow_render": ViewerCase(count=3, book=3, delay=1.5, animation=3, interval="5"),
    # Waiting: a spinner and a page drawn in bands after the interval of 1 s; every change gets
    # its settle time.
    "wait_spinner_drawn_late": ViewerCase(count=4, book=4, delay=1.3, placeholder="spinner",
                                          bands=4, interval="1"),
    # Waiting: the run ends where the page stops changing.
    "wait_book_shorter": ViewerCase(count=8, book=3, delay=0.1, interval="1.5"),
    "wait_ignored_key": ViewerCase(count=5, book=5, ignore="Right", interval="1.5"),
    # A page that bounces at a turn past the end and comes back is no new page.
    "wait_bounce_at_end": ViewerCase(count=6, book=3, delay=0.1, bounce=True, interval="1.5"),
    # Waiting: Esc and a closed viewer end a wait of a minute at once.
    "wait_escape": ViewerCase(count=5, book=5, ignore="Right", interval="60", stop="escape"),
    "wait_close_viewer": ViewerCase(count=5, book=5, ignore="Right", interval="60",
                                    stop="close_viewer"),
    # Fixed intervals shorter than the viewer's drawing: the log names the repeated pages.
    "fixed_repeats": ViewerCase(count=4, book=4, delay=2.0, wait=False, interval="0.2",
                                repeated=(2, 3, 4)),
    # Waiting: a viewer that clears its page for longer than the settle time before it draws,
    # as a loaded one does, gives no blank page; nor does one that draws in two stages further
    # apart than the settle time.
    "wait_blank_while_drawing": ViewerCase(count=6, book=6, delay="0.3-0.8", placeholder="blank"),
    "wait_drawn_in_stages": ViewerCase(count=6, book=6, delay=0.1, placeholder="blank", bands=2,
                                       band_gap=0.25),
    # A blank page of the book is taken, after the longest wait for a change, and named; in
    # both modes.
    "wait_blank_page": ViewerCase(count=5, book=5, delay=0.1, blank_page=3, interval="1.5",
                                  blank=(3,)),
    "fixed_blank_page": ViewerCase(count=4, book=4, delay=0.1, blank_page=2, wait=False,
                                   interval="0.6", blank=(2,)),
}


# ページを自動検出 against the page viewer, whose page lies at the window's top left corner above
# its "next" button, or inside a margin of the window's colour: a page, a page with its number and
# a progress bar below it that change at each turn, a spread, and a viewer that ignores the key.
SEARCH_CASES = {
    "search_single_page": ViewerCase(count=1, book=5),
    "search_page_with_status": ViewerCase(count=1, book=5, margin=30, status=True),
    "search_spread": ViewerCase(count=1, book=6, margin=20, spread=True),
    # A click on the viewer's "next" button, which is not turned back.
    "search_click": ViewerCase(count=1, book=5, margin=20, method="click"),
    "search_ignored_key": ViewerCase(count=1, book=5, margin=20, ignore="Right"),
    # Esc while the search waits for a change that does not come: it ends without a box.
    "search_escape": ViewerCase(count=1, book=5, margin=20, ignore="Right", stop="escape"),
}
# How far a found side may lie from the page's edge. Here each edge is a step from the page's
# colours to the margin, a window edge or the button, and the search finds it exactly; the
# tolerance is that of the unit tests, for a shadow or an anti-aliased border beside a page.
SEARCH_TOLERANCE = 2
UNSET_RECTANGLE = "0,0,50,50"  # the rectangle the settings hold before the search
SEARCH_TITLE = "ページを自動検出"
SPREAD_POSITION = (560, 80)


def settings_rectangle(folivex):
    with open(folivex.config_path, encoding="utf-8", newline="") as f:
        return next(csv.reader(f))[8]


def expect_rectangle_kept(folivex):
    if folivex.overlays():
        raise Failure("the capture-area overlay opened without a page")
    if settings_rectangle(folivex) != UNSET_RECTANGLE:
        raise Failure(f"the rectangle became {settings_rectangle(folivex)}")


def search_stopped_with_escape(folivex):
    # Past the second after the window came to the front, within the wait for the turn's
    # change, which would end with a box some 2 s later.
    time.sleep(1.8)
    run("xdotool", "key", "Escape")
    time.sleep(4)
    if windows_named(f"^{SEARCH_TITLE}$"):
        raise Failure("a search stopped with Esc went on to its box")
    expect_rectangle_kept(folivex)
    print("figures: Esc ended the search without a box")


def search_finding_nothing(folivex, started):
    box = wait_for("the box that says that nothing changed",
                   lambda: windows_named(f"^{SEARCH_TITLE}$"))[0]
    elapsed = time.monotonic() - started
    folivex.close_box(box)
    expect_rectangle_kept(folivex)
    print(f"figures: no page found, said {elapsed:.2f} s after the click")


def search_finding_the_page(folivex, viewer, case, started):
    if case.method == "click":
        # The book stays turned, which a box says before the overlay opens.
        box = wait_for("the box that says the book moved on",
                       lambda: windows_named(f"^{SEARCH_TITLE}$"))[0]
        folivex.close_box(box)
    wait_for("the capture-area overlay", folivex.overlays)
    elapsed = time.monotonic() - started
    time.sleep(0.3)  # lets the overlay take the keyboard
    run("xdotool", "key", "Return")
    wait_for("the overlay to close on Enter", lambda: not folivex.overlays())
    found = wait_for("the rectangle to be saved",
                     lambda: settings_rectangle(folivex) != UNSET_RECTANGLE
                     and settings_rectangle(folivex))
    found = tuple(int(n) for n in found.split(","))
    true = viewer.shown_pages(case)
    off = [a - b for a, b in zip(found, true)]
    print(f"figures: found {found} for the page at {true}: sides off by {off} pixels "
          f"(left, top, right, bottom); the overlay came {elapsed:.2f} s after the click")
    if any(abs(d) > SEARCH_TOLERANCE for d in off):
        raise Failure(f"a side is more than {SEARCH_TOLERANCE} pixels off")
    # A key turned the book back; a click left it on its second page.
    shown = viewer.book[1 if case.method == "click" else 0]
    wait_for(f"the viewer to show {os.path.basename(shown)}",
             lambda: viewer.shows(Image.open(shown).convert("RGB")), 10)


def run_search_case(binary, viewer_program, case, work):
    app = os.path.join(work, "app")
    # A spread is wider than the room right of the main window: the viewer moves left, short of
    # the main window.
    place = ["--position", f"{SPREAD_POSITION[0]},{SPREAD_POSITION[1]}"] if case.spread else []
    with PageViewer(viewer_program, work, case, extra=place) as viewer:
        record = settings_record(Case(count=1), os.path.join(app, "pdfOutput"), viewer)
        record[8] = UNSET_RECTANGLE
        if case.method == "click":
            # The viewer's "next" button, along the bottom of its window.
            left, _, right, bottom = client_rect(viewer.window)
            record[9:11] = ["click", f"{(left + right) // 2},{bottom - 10}"]
        with Folivex(binary, app, record) as folivex:
            x, y = folivex.page_button_centre()
            run("xdotool", "mousemove", str(x), str(y), "click", "1")
            started = time.monotonic()
            if case.stop == "escape":
                search_stopped_with_escape(folivex)
            elif case.ignore:
                search_finding_nothing(folivex, started)
            else:
                search_finding_the_page(folivex, viewer, case, started)
            folivex.close()


def run_case(binary, case, work):
    shots = (case.count + 1) // 2 if case.split_order else case.count
    book = make_book(os.path.join(work, "book"), case.book_length or shots,
                     SPREAD_SIZE if case.split_order else PAGE_SIZE)
    expected = pages_of_run(book, case)
    output = os.path.join(work, "app", "pdfOutput")
    with (Viewer(book, case.key, work) as viewer,
          Folivex(binary, os.path.join(work, "app"), settings_record(case, output, viewer))
          as folivex):
        # The first page turn has happened once the viewer shows the book's second page.
        second = Image.open(book[1]).convert("RGB") if case.stop else None
        elapsed = run_to_box(folivex, viewer, case.stop,
                             ("the first page turn", lambda: viewer.shows(second)),
                             timeout=30 if case.stop else 60 + shots * float(case.interval))
        folder = capture_folder(output)
        pdf = os.path.join(output, "cap_output.pdf")
        if not case.stop:
            expect_names(folder, case.count)
            check_pages([os.path.join(folder, name) for name in page_files(folder)], expected,
                        "page file")
            check_pdf(pdf, expected, work)
            check_pdf_info(pdf, viewer.title,
                           case.split_order == "右→左"
                           or (not case.split_order and case.method == "keyboard"
                               and case.key == "Left"))
            beyond = (elapsed - SETTLE_SECONDS - (shots - 1) * float(case.interval)) / shots
            print(f"figures: {case.count} pages in {shots} shots, {elapsed:.2f} s from the click "
                  f"on 開始 to 完了, {beyond * 1000:.0f} ms per shot beyond the interval "
                  f"of {case.interval} s")
        else:
            if os.path.exists(pdf):
                raise Failure("a stopped run wrote cap_output.pdf")
            # Esc lands in the wait after the first turn; the closed viewer ends that wait
            # before anything else is captured.
            expect_names(folder, 1)
            check_pages([os.path.join(folder, "cap_0001.png")], expected, "page file")
            if case.stop == "close_viewer" and FOCUS_LOST_MESSAGE not in folivex.log():
                raise Failure(f'the error was not "{FOCUS_LOST_MESSAGE}"')
        folivex.close()


def folder_bytes(folder):
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def run_continue(binary, work):
    """A run stopped with Esc after its first page is continued from a second program started
    with 続きから ticked: first while the viewer shows that page again, which asks, and is
    answered No; then once the book has moved on, which adds the pages after it."""
    book = make_book(os.path.join(work, "book"), 5, PAGE_SIZE)
    expected = pages_of_run(book, Case(count=5))
    output = os.path.join(work, "app", "pdfOutput")
    pdf = os.path.join(output, "cap_output.pdf")
    second = Image.open(book[1]).convert("RGB")
    with Viewer(book, "Right", work) as viewer:
        stopped = Case(count=3, interval="60", stop="escape")
        with Folivex(binary, os.path.join(work, "app"),
                     settings_record(stopped, output, viewer)) as folivex:
            run_to_box(folivex, viewer, "escape", ("the first page turn",
                                                   lambda: viewer.shows(second)), timeout=30)
            folivex.close()
    folder = capture_folder(output)
    expect_names(folder, 1)
    kept = folder_bytes(folder)

    # feh, which had the focus, ended on that Esc too; again it shows the page kept last.
    with (Viewer(book, "Right", work) as viewer,
          Folivex(binary, os.path.join(work, "app-continued"),
                  settings_record(Case(count=4), output, viewer, continue_run=True)) as folivex):
        folivex.click_start()
        question = wait_for("the question", lambda: windows_named("^確認$"), 30)[0]
        folivex.close_box(question)  # Return: the default button, No
        box, title = folivex.wait_for_box(timeout=30)
        folivex.close_box(box)
        if title != "中断":
            raise Failure(f'No ended the run with the box "{title}" instead of "中断"')
        if folder_bytes(folder) != kept or os.path.exists(pdf):
            raise Failure("the run answered No changed the capture folder or wrote the PDF")

        run("xdotool", "windowactivate", "--sync", viewer.window)
        run("xdotool", "key", "Right")
        wait_for("the viewer to turn a page", lambda: viewer.shows(second))
        run_to_box(folivex, viewer, "", None, timeout=60)
        if capture_folder(output) != folder:
            raise Failure("the continued run made another capture folder")
        expect_names(folder, 5)
        if folder_bytes(folder)["cap_0001.png"] != kept["cap_0001.png"]:
            raise Failure("the kept page was written again")
        check_pages([os.path.join(folder, name) for name in page_files(folder)], expected,
                     "page file")
        check_pdf(pdf, expected, work)
        folivex.close()


def run_viewer_case(binary, viewer_program, case, work):
    output = os.path.join(work, "app", "pdfOutput")
    keys = Case(count=case.count, interval=case.interval)
    with (PageViewer(viewer_program, work, case) as viewer,
          Folivex(binary, os.path.join(work, "app"),
                  settings_record(keys, output, viewer, case.wait)) as folivex):
        # Half a second after page 1 is saved the run waits for a page that never changes. A
        # stopped run's box comes long before its interval of a minute would have ended.
        saved = lambda: glob.glob(os.path.join(output, "*", "cap_0001.png"))
        elapsed = run_to_box(folivex, viewer, case.stop, ("the first page file", saved),
                             timeout=30 if case.stop else 120, pause=0.5)
        book = [Image.open(path).convert("RGB") for path in viewer.book]
        folder = capture_folder(output)
        pdf = os.path.join(output, "cap_output.pdf")
        log = folivex.log()
        if case.stop:
            expect_names(folder, 1)
            check_pages([os.path.join(folder, "cap_0001.png")], book, "page file")
            if os.path.exists(pdf):
                raise Failure("a stopped run wrote cap_output.pdf")
            if case.stop == "close_viewer" and FOCUS_LOST_MESSAGE not in log:
                raise Failure(f'the error was not "{FOCUS_LOST_MESSAGE}"')
            folivex.close()
            return
        # A key the viewer ignores leaves page 1; fixed intervals too short repeat page 1.
        stuck = case.ignore or case.repeated
        taken = 1 if case.ignore else min(case.count, case.book)
        expected = [book[0]] * taken if stuck else book[:taken]
        expect_names(folder, taken)
        check_pages([os.path.join(folder, name) for name in page_files(folder)], expected,
                    "page file")
        check_pdf(pdf, expected, work)
        ended = BOOK_END_MESSAGE.format(taken)
        # Standard error for a console, the run log for a user without one: both tell the same.
        for where, text in (("its output", log), ("folivex.log", folivex.run_log())):
            if case.wait and (taken < case.count) != (ended in text):
                raise Failure(f'"{ended}" is {"missing from" if ended not in text else "in"} '
                              f'{where}')
            named = [n for n in range(1, taken + 1)
                     if REPEAT_WARNING.format(f"cap_{n:04}.png") in text]
            if named != list(case.repeated):
                raise Failure(f"{where} names pages {named} as repeats instead of "
                              f"{case.repeated}")
            named = [n for n in range(1, taken + 1)
                     if BLANK_WARNING.format(f"cap_{n:04}.png") in text]
            if named != list(case.blank):
                raise Failure(f"{where} names pages {named} as blank instead of {case.blank}")
        print(f"figures: {taken} pages in {elapsed:.2f} s from the click on 開始 to 完了, "
              f"render delay {case.delay} s, "
              f"{'waiting for changes' if case.wait else 'interval ' + case.interval + ' s'}")
        folivex.close()


@dataclasses.dataclass(frozen=True)
class RecognitionCase:
    count: int
    interval: str
    stop: str = ""  # "" or "escape": Esc half a second after the last page file is written


RECOGNITION_CASES = {
    # English pages of known text, 文字認識 ticked in the settings with English.
    "recognition": RecognitionCase(count=3, interval="1.0"),
    # Pages turned faster than the engine reads them: Esc comes while it still reads.
    "recognition_escape": RecognitionCase(count=4, interval="0.3", stop="escape"),
}
TEXT_PAGE_SIZE = (640, 360)


def text_book(folder, count):
    """Pages of English prose, each starting further into the text; gives their files and
    lines."""
    os.makedirs(folder)
    words = " ".join(fixtures.ENGLISH).split()
    paths, sources = [], []
    for number in range(1, count + 1):
        shift = 11 * number % len(words)
        image, lines = fixtures.english_page(words[shift:] + words[:shift], *TEXT_PAGE_SIZE)
        paths.append(os.path.join(folder, f"page_{number:02}.png"))
        image.save(paths[-1])
        sources.append("\n".join(lines))
    return paths, sources


def check_text(text, sources, what):
    pages = text.split("\f")
    if len(pages) != len(sources):
        raise Failure(f"{what}: {len(pages)} pages of text for {len(sources)} pages")
    for number, (read, source) in enumerate(zip(pages, sources), 1):
        rate = cer(read, source, False)
        print(f"{what}, page {number}: CER {rate:.3f}")
        if rate > MAX_CER["eng"]:
            raise Failure(f"{what}, page {number}: CER {rate:.3f} over {MAX_CER['eng']}; "
                          f"read:\n{read}")


def workers_left(folivex):
    """Recognition workers started from the program's folder that still run."""
    worker = os.path.join(os.path.dirname(folivex.program), "folivex-ocr")
    left = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") == worker:
                left.append(pid)
        except OSError:
            pass  # ended meanwhile, or not ours to read
    return left


def run_recognition_case(binary, case, work):
    book, sources = text_book(os.path.join(work, "book"), case.count)
    expected = [Image.open(path).convert("RGB") for path in book]
    app = os.path.join(work, "app")
    output = os.path.join(app, "pdfOutput")
    pdf = os.path.join(output, "cap_output.pdf")
    text_file = os.path.join(output, "cap_output.txt")
    keys = Case(count=case.count, interval=case.interval)
    with (Viewer(book, keys.key, work) as viewer,
          Folivex(binary, app, settings_record(keys, output, viewer, recognition="eng"))
          as folivex):
        earlier = b"%PDF-1.4\n% an earlier book\n"
        if case.stop:
            os.makedirs(output, exist_ok=True)
            with open(pdf, "wb") as f:
                f.write(earlier)
        last = lambda: glob.glob(os.path.join(output, "*", f"cap_{case.count:04}.png"))
        elapsed = run_to_box(folivex, viewer, case.stop, ("the last page file", last),
                             timeout=120 + case.count * float(case.interval), pause=0.5)
        folder = capture_folder(output)
        expect_names(folder, case.count)
        check_pages([os.path.join(folder, name) for name in page_files(folder)], expected,
                    "page file")
        if case.stop:
            with open(pdf, "rb") as f:
                if f.read() != earlier:
                    raise Failure("the earlier cap_output.pdf changed")
            if os.path.exists(text_file):
                raise Failure("a stopped run wrote cap_output.txt")
            wait_for("the recognition workers to end", lambda: not workers_left(folivex), 10)
        else:
            check_pdf(pdf, expected, work)
            # pdftotext ends every page with a form feed, the last one too.
            layer = run("pdftotext", "-enc", "UTF-8", pdf, "-").removesuffix("\f")
            check_text(layer, sources, "pdftotext")
            with open(text_file, "rb") as f:
                check_text(f.read().decode("utf-8"), sources, "cap_output.txt")
            print(f"figures: {case.count} pages recognised, {elapsed:.2f} s from the click on "
                  f"開始 to 完了 at an interval of {case.interval} s")
        folivex.close()


def run_cover_without_image_module(binary, work):
    """The program copied alone, without the image module beside it: a run with a cover fails at
    Start with a message naming the module, before the viewer is brought to the front or any
    folder is made. (Every other case runs the program copied alone too: a run without a cover
    never needs the module.)"""
    case = Case(count=2)
    book = make_book(os.path.join(work, "book"), 2, PAGE_SIZE)
    cover = os.path.join(work, "cover.png")
    Image.new("RGB", (30, 40), (200, 10, 10)).save(cover)
    output = os.path.join(work, "app", "pdfOutput")
    with Viewer(book, case.key, work) as viewer:
        record = settings_record(case, output, viewer)
        record[6:8] = ["True", cover]
        with Folivex(binary, os.path.join(work, "app"), record) as folivex:
            folivex.click_start()
            box, title = folivex.wait_for_box(timeout=60)
            active = run("xdotool", "getactivewindow").strip()
            folivex.close_box(box)
            if title != "エラー":
                raise Failure(f'Start ended with the box "{title}" instead of "エラー"')
            if active == viewer.window:
                raise Failure("the viewer was brought to the front")
            made = glob.glob(os.path.join(output, "*"))
            if made:
                raise Failure(f"a refused Start made {made}")
            log = folivex.log()
            module = os.path.join(work, "lib", "folivex", "folivex_images.so")
            if f"撮影開始失敗: RunTimeError: 画像モジュールを読み込めません: {module}: ファイルがありません" not in log:
                raise Failure(f"the log does not name the missing {module}")
            folivex.close()


def union(*rects):
    return (min(r[0] for r in rects), min(r[1] for r in rects),
            max(r[2] for r in rects), max(r[3] for r in rects))


def save_wait_screenshot(binary, viewer_program, folder, work):
    """The main window set up to wait for changes, beside the viewer it captures from."""
    case = ViewerCase(count=120, book=5, interval="3")
    app = picture_app_folder(work)
    with (PageViewer(viewer_program, os.path.join(work, "viewer"), case) as viewer,
          Folivex(binary, app, settings_record(Case(count=120, interval="3"),
                                               os.path.join(app, "pdfOutput"), viewer, True))
          as folivex):
        wait_for("the start button to be drawn", folivex.start_button_centre)
        grab(union(frame_rect(folivex.window), frame_rect(viewer.window))).save(
            os.path.join(folder, "main_window_wait.png"))
        folivex.close()
    shutil.rmtree(app)


def save_screenshots(binary, folder, work, viewer_program=None):
    """The main window at a first start, set up for a run and during it. (The box at its end
    comes from the demo, scripts/demo.)"""
    os.makedirs(folder, exist_ok=True)
    save = lambda window, name: grab(frame_rect(window)).save(os.path.join(folder, name))
    # Both starts from the same folder, so that the pictures show the same output folder.
    app = picture_app_folder(work)
    with Folivex(binary, app) as first:
        wait_for("the start button to be drawn", first.start_button_centre)
        save(first.window, "main_window.png")
        first.close()
    shutil.rmtree(app)
    book = make_book(os.path.join(work, "book"), 5, PAGE_SIZE)
    case = Case(count=5, interval="1.5")
    with (Viewer(book, case.key, work) as viewer,
          Folivex(binary, app, settings_record(case, os.path.join(app, "pdfOutput"), viewer))
          as folivex):
        wait_for("the start button to be drawn", folivex.start_button_centre)
        save(folivex.window, "main_window_ready.png")
        folivex.click_start()
        wait_for("the second page",
                 lambda: glob.glob(os.path.join(app, "pdfOutput", "*", "cap_0002.png")))
        time.sleep(0.3)  # lets the pump move the bar; only the picture depends on it
        save(folivex.window, "main_window_running.png")
        box, _ = folivex.wait_for_box(timeout=60)
        folivex.close_box(box)
        folivex.close()
    shutil.rmtree(app)
    if viewer_program:
        save_wait_screenshot(binary, viewer_program, folder, work)


def main():
    args = sys.argv[1:]
    if len(args) in (3, 4) and args[1] == "--screenshots":
        viewer = os.path.abspath(args[3]) if len(args) == 4 else None
        task = lambda work: save_screenshots(os.path.abspath(args[0]), args[2], work, viewer)
    elif args[1:] == ["continue"]:
        task = lambda work: run_continue(os.path.abspath(args[0]), work)
    elif args[1:] == ["cover_without_image_module"]:
        task = lambda work: run_cover_without_image_module(os.path.abspath(args[0]), work)
    elif len(args) == 2 and args[1] in CASES:
        task = lambda work: run_case(os.path.abspath(args[0]), CASES[args[1]], work)
    elif len(args) == 2 and args[1] in RECOGNITION_CASES:
        task = lambda work: run_recognition_case(os.path.abspath(args[0]),
                                                 RECOGNITION_CASES[args[1]], work)
    elif len(args) == 3 and args[1] in SEARCH_CASES:
        task = lambda work: run_search_case(os.path.abspath(args[0]), os.path.abspath(args[2]),
                                            SEARCH_CASES[args[1]], work)
    elif len(args) == 3 and args[1] in VIEWER_CASES:
        task = lambda work: run_viewer_case(os.path.abspath(args[0]), os.path.abspath(args[2]),
                                            VIEWER_CASES[args[1]], work)
    else:
        sys.exit(f"usage: {sys.argv[0]} FOLIVEX {{{'|'.join([*CASES, *RECOGNITION_CASES])}"
                 f"|continue|cover_without_image_module|--screenshots DIR [VIEWER]}}\n"
                 f"       {sys.argv[0]} FOLIVEX {{{'|'.join([*VIEWER_CASES, *SEARCH_CASES])}}} "
                 f"PAGE_VIEWER")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))  # run the clean-ups on a time-out
    work = tempfile.mkdtemp(prefix="folivex-e2e.")
    try:
        task(work)
    except Failure as failure:
        print(f"FAILED: {failure}\n(files kept in {work})", file=sys.stderr)
        sys.exit(1)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
