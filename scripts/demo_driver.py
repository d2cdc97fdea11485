#!/usr/bin/python3
"""The demo's user: Folivex captures a sample book that feh shows, driven by clicks, with
文字認識 ticked for Japanese written in columns.

    demo_driver.py FOLIVEX OUTPUT_FOLDER

Runs on the display in DISPLAY with a window manager (scripts/demo provides a virtual one).
OUTPUT_FOLDER is emptied and then receives the book, the PDF with its text and page files,
and pictures of the screen (screenshots/main_window.png is the README's
docs/screenshots/main_window_ocr.png, screenshots/main_window_done.png its
docs/screenshots/main_window_done.png). The program runs from a folder whose path shows no
temporary part in the pictures; its pdfOutput is moved into OUTPUT_FOLDER afterwards. The pieces are those of the end-to-end test (tests/e2e/e2e_session.py).
"""

import glob
import os
import shutil
import signal
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

sys.dont_write_bytecode = True  # no __pycache__ in the checkout
# The helpers it shares with the end-to-end test, which live beside that test.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2e_session as e2e  # noqa: E402 (found through the path above)

TITLE = "見本の本"  # the viewer's window title, which Folivex shows as its target
PAGE = (300, 400)
SPREADS = 6  # twelve pages, two on each screen of the viewer
PANORAMA = 4  # the spread whose picture runs across both of its pages
CASE = e2e.Case(count=2 * SPREADS, split_order="右→左")  # turns at the default interval
OVERLAY_WAIT_SECONDS = 10
FONT_FILE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
RECOGNITION = "jpn_vert"  # 文字認識 ticked for Japanese written in columns
# Natsume Soseki, "I Am a Cat" (1905), the opening.
TEXT = ["吾輩は猫である。名前はまだ無い。",
        "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事"
        "だけは記憶している。"]


def font(size):
    try:
        return ImageFont.truetype(FONT_FILE, size)
    except OSError:
        return ImageFont.load_default()


def draw_text_page(draw, left, number):
    """Japanese text in columns read from right to left, a chapter heading on every fourth
    page; each page starts further into the text."""
    size, per_column, advance = 18, 17, 30
    text = "".join("　" + p for p in TEXT) * 3
    start = 37 * number % len(TEXT[0] + TEXT[1])
    x = left + PAGE[0] - 30 - size
    if number % 4 == 1:
        draw.text((x - 6, 30), f"第{number // 4 + 1}章", fill=(40, 40, 40), font=font(28),
                  direction="ttb", features=["vert"])
        x -= 2 * advance
    while x > left + 20:
        column, start = text[start:start + per_column], start + per_column
        draw.text((x, 30), column, fill=(40, 40, 50), font=font(size), direction="ttb",
                  features=["vert"])
        x -= advance


def draw_panorama(draw, size):
    """A landscape across both pages of one spread, as in a picture book's centre."""
    width, height = size
    for y in range(height):
        draw.line((0, y, width, y), fill=(70 + y // 4, 130 + y // 5, 230 - y // 6))
    draw.ellipse((width * 3 // 4 - 40, 50, width * 3 // 4 + 40, 130), fill=(255, 210, 60))
    draw.polygon([(0, height), (120, 170), (260, 280), (420, 130), (width, 260),
                  (width, height)], fill=(40, 110, 70))
    draw.text((width // 2 - 60, height - 60), "見開きの絵", fill=(255, 255, 255), font=font(24))


def make_book(folder):
    """Spreads of two pages, read right to left: the right half is the earlier page."""
    os.makedirs(folder)
    spreads = []
    for index in range(1, SPREADS + 1):
        spread = Image.new("RGB", (2 * PAGE[0], PAGE[1]), (250, 246, 235))
        draw = ImageDraw.Draw(spread)
        first = 2 * index - 1
        if index == PANORAMA:
            draw_panorama(draw, spread.size)
        else:
            for number, left in ((first, PAGE[0]), (first + 1, 0)):
                draw_text_page(draw, left, number)
            draw.line((PAGE[0], 0, PAGE[0], PAGE[1]), fill=(200, 195, 185))  # the gutter
        for number, left in ((first, PAGE[0]), (first + 1, 0)):
            draw.text((left + PAGE[0] // 2 - 10, PAGE[1] - 40), str(number), fill=(0, 0, 0),
                      font=font(18))
        path = os.path.join(folder, f"spread_{index:02}.png")
        spread.save(path)
        spreads.append(path)
    return spreads


def show_capture_area_overlay(folivex, picture):
    """Opens the capture-area overlay with 座標選択, saves the screen and leaves with Esc.
    Returns False when no overlay came (the picker is a stand-in that opens no window)."""
    x, y = folivex.coord_button_centre()
    e2e.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    overlay = folivex.overlays
    try:
        # A stand-in gives no sign of its own, so a generous wait stands for "never".
        e2e.wait_for("the capture-area overlay", overlay, timeout=OVERLAY_WAIT_SECONDS)
    except e2e.Failure:
        return False
    time.sleep(0.5)  # lets the overlay draw itself; only the picture depends on it
    e2e.grab().save(picture)
    e2e.run("xdotool", "key", "Escape")
    e2e.wait_for("the overlay to close on Esc", lambda: not overlay())
    return True


def demo(binary, output, work):
    book = make_book(os.path.join(output, "book"))
    expected = e2e.pages_of_run(book, CASE)
    app = e2e.picture_app_folder(work)
    try:
        elapsed, overlay_note = run_demo(binary, output, app, book, work)
    finally:
        if os.path.isdir(os.path.join(app, "pdfOutput")):
            shutil.move(os.path.join(app, "pdfOutput"), os.path.join(output, "pdfOutput"))
        shutil.rmtree(app, ignore_errors=True)
    check_and_tell(output, book, expected, elapsed, overlay_note, work)


def run_demo(binary, output, app, book, work):
    """Captures the book from the program in `app`, taking the pictures; gives the seconds
    from the click on 開始 to the box and what became of the overlay's picture."""
    pdf_output = os.path.join(app, "pdfOutput")
    pictures = os.path.join(output, "screenshots")
    os.makedirs(pictures)
    picture = lambda name: os.path.join(pictures, name)
    shots = SPREADS
    with (e2e.Viewer(book, CASE.key, work, title=TITLE) as viewer,
          e2e.Folivex(binary, app,
                      e2e.settings_record(CASE, pdf_output, viewer, recognition=RECOGNITION))
          as folivex):
        e2e.wait_for("the start button to be drawn", folivex.start_button_centre)
        e2e.grab(e2e.frame_rect(folivex.window)).save(picture("main_window.png"))
        overlay_note = (picture("capture_area_overlay.png")
                        if show_capture_area_overlay(folivex, picture("capture_area_overlay.png"))
                        else f"none: no overlay window came within {OVERLAY_WAIT_SECONDS} s of "
                             "the click on 座標選択 (the picker in this build opens none)")
        folivex.click_start()
        started = time.monotonic()
        e2e.wait_for("the third page file",
                     lambda: glob.glob(os.path.join(pdf_output, "*", "cap_0003.png")))
        e2e.grab().save(picture("screen_during_run.png"))
        box, title = folivex.wait_for_box(timeout=60 + shots * float(CASE.interval))
        elapsed = time.monotonic() - started
        e2e.grab().save(picture("screen_done.png"))
        e2e.grab(union(e2e.frame_rect(folivex.window), e2e.frame_rect(box))).save(
            picture("main_window_done.png"))
        folivex.close_box(box)
        if title != "完了":
            raise e2e.Failure(f'the run ended with "{title}":\n{folivex.log()}')
        folivex.close()
    return elapsed, overlay_note


def union(*rects):
    return (min(r[0] for r in rects), min(r[1] for r in rects),
            max(r[2] for r in rects), max(r[3] for r in rects))


def check_and_tell(output, book, expected, elapsed, overlay_note, work):
    pdf_output = os.path.join(output, "pdfOutput")
    picture = lambda name: os.path.join(output, "screenshots", name)
    shots = SPREADS
    folder = e2e.capture_folder(pdf_output)
    files = [os.path.join(folder, name) for name in e2e.page_files(folder)]
    e2e.check_pages(files, expected, "page file")
    pdf = os.path.join(pdf_output, "cap_output.pdf")
    e2e.check_pdf(pdf, expected, work)
    with open(os.path.join(pdf_output, "cap_output.txt"), encoding="utf-8") as text:
        book_text = text.read().split("\f")
    found = e2e.run("pdftotext", "-enc", "UTF-8", pdf, "-").count("吾輩")

    waits = e2e.SETTLE_SECONDS + (shots - 1) * float(CASE.interval)
    pages, working = len(expected), elapsed - waits
    print(f"""
Folivex captured the sample book: {pages} pages, each identical to the book's pixels.
  PDF:         {pdf}, searchable: 文字認識 {RECOGNITION}; "吾輩" found {found} times in it
  its text:    {os.path.join(pdf_output, "cap_output.txt")}, page 1 begins
               "{book_text[0].replace(chr(10), "")[:24]}…"
  page files:  {folder}/
  the book:    {os.path.join(output, "book")}/ ({shots} spreads, split right to left)
  screenshots: {picture("main_window.png")} (the main window, ready, 文字認識 ticked)
               {picture("screen_during_run.png")}
               {picture("screen_done.png")}
               {picture("main_window_done.png")} (the main window and its 完了 box)
  capture-area overlay: {overlay_note}
Figures: {elapsed:.2f} s from the click on 開始 to the 完了 box, of which {waits:.1f} s are the
fixed waits ({e2e.SETTLE_SECONDS:.0f} s after bringing the viewer to the front, then {CASE.interval} s after each of
{shots - 1} page turns). Beyond the waits: {pages} pages in {working:.2f} s, {pages / working:.1f} pages per
second (screenshots, page files, the recognition left after the last page, the PDF and the
message box).""")


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} FOLIVEX OUTPUT_FOLDER")
    binary, output = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for stop in (signal.SIGTERM, signal.SIGHUP):  # run the clean-ups when stopped
        signal.signal(stop, lambda number, _: sys.exit(128 + number))
    shutil.rmtree(output, ignore_errors=True)
    os.makedirs(output)
    work = tempfile.mkdtemp(prefix="folivex-demo.")
    failed = False
    try:
        demo(binary, output, work)
    except e2e.Failure as failure:
        failed = True
        print(f"demo FAILED: {failure}\n(files kept in {work})", file=sys.stderr)
        sys.exit(1)
    finally:
        if not failed:  # also when stopped: the work folder holds only a copy of folivex
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
