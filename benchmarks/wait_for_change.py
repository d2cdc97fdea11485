#!/usr/bin/python3
"""Figures, never pass/fail: runs of the real folivex against the project's page viewer, waiting
for changes against fixed intervals, side by side.

    with_x11_display.sh benchmarks/wait_for_change.py FOLIVEX PAGE_VIEWER [PAGES [ROUNDS]]
    with_x11_display.sh benchmarks/wait_for_change.py --transients PAGE_VIEWER [TURNS]
    with_x11_display.sh benchmarks/wait_for_change.py --pace FOLIVEX_A FOLIVEX_B PAGE_VIEWER \
        [PAGES [ROUNDS]]

For each round, each render delay and each mode (in that order, so that the modes alternate
under the same load), one run of PAGES pages (default 100) of 600x800 from a book of as many
pages: the seconds per page from the click on 開始 to the closing box, less the run's fixed
1 s wait after bringing the viewer to the front, and how many page files are not the book's
page of their number, split into repeats of an earlier page and anything else (a placeholder,
an animation frame). The viewer shows the previous page until the new one is drawn, as feh
does. Prints one line per run and, per delay, the median and range over the rounds of the
time ratio fixed 1.0 s ÷ waiting.

--transients measures what the settle time has to outlast: the viewer turns TURNS pages
(default 30) with a 3-frame animation and a placeholder until 0.2 s, and logs when it paints
what; printed are the longest time any picture other than the page stayed on the screen, and
the time from the turn to the page, as median and maximum over the turns, under whatever load
the machine has.

--pace compares the waiting mode's time per page of two builds (before and after a change of
the waiting) on a viewer that draws at once after 0.1 s: in each round one run of each, in
turn, so that both see the same load; prints every run and the median per build.
"""

import os
import statistics
import sys
import tempfile
import time
import shutil

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2e_test as e2e  # noqa: E402  the viewer, program and checking helpers of the e2e tests

from PIL import Image  # noqa: E402

e2e.PAGE_SIZE = (600, 800)
DELAYS = (0.1, 0.5)
MODES = (("waiting", True, "3"), ("fixed 0.2 s", False, "0.2"), ("fixed 1.0 s", False, "1.0"))


def one_run(binary, viewer_program, pages, delay, wait, interval, work):
    case = e2e.ViewerCase(count=pages, book=pages, delay=delay, wait=wait, interval=interval)
    output = os.path.join(work, "app", "pdfOutput")
    keys = e2e.Case(count=pages, interval=interval)
    with (e2e.PageViewer(viewer_program, work, case) as viewer,
          e2e.Folivex(binary, os.path.join(work, "app"),
                      e2e.settings_record(keys, output, viewer, wait)) as folivex):
        folivex.click_start()
        started = time.monotonic()
        box, title = folivex.wait_for_box(timeout=60 + pages * 3)
        elapsed = time.monotonic() - started
        folivex.close_box(box)
        folivex.close()
        if title != "完了":
            raise e2e.Failure(f"the run ended with {title}")
        book = [Image.open(path).convert("RGB").tobytes() for path in viewer.book]
        folder = e2e.capture_folder(output)
        files = e2e.page_files(folder)
        repeated = wrong = 0
        for number, name in enumerate(files, start=1):
            got = Image.open(os.path.join(folder, name)).convert("RGB").tobytes()
            if got == book[number - 1]:
                continue
            if got in book[:number - 1]:
                repeated += 1
            else:
                wrong += 1
        return (elapsed - e2e.SETTLE_SECONDS) / len(files), len(files), repeated, wrong


def transients(viewer_program, turns):
    case = e2e.ViewerCase(count=turns + 1, book=turns + 1, delay=0.2, placeholder="icon",
                          animation=3)
    work = tempfile.mkdtemp(prefix="folivex-transients.")
    log = os.path.join(work, "paints.log")
    try:
        with e2e.PageViewer(viewer_program, work, case, extra=["--paint-log", log]) as viewer:
            e2e.run("xdotool", "windowactivate", "--sync", viewer.window)
            for _ in range(turns):
                e2e.run("xdotool", "key", "Right")
                time.sleep(0.6)
        paints = {}
        with open(log) as lines:
            for line in lines:
                turn, ms, what = line.split()
                paints.setdefault(int(turn), []).append((float(ms) / 1000, what))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    still, final = [], []
    for shown in paints.values():
        page_at = next(t for t, what in shown if what == "page")
        before = [t for t, _ in shown if t <= page_at]
        still.append(max((b - a for a, b in zip(before, before[1:])), default=0.0))
        final.append(page_at)
    print(f"{len(paints)} turns with a 3-frame animation (40 ms a frame) and a placeholder until "
          f"0.2 s, as painted by the viewer:")
    print(f"  longest a picture other than the page stayed: median {statistics.median(still):.3f} s,"
          f" max {max(still):.3f} s (nominal 0.080 s)")
    print(f"  turn to the page: median {statistics.median(final):.3f} s, max {max(final):.3f} s "
          f"(nominal 0.200 s)")


def pace(binaries, viewer_program, pages, rounds):
    seconds = {binary: [] for binary in binaries}
    for round_number in range(1, rounds + 1):
        for binary in binaries:
            work = tempfile.mkdtemp(prefix="folivex-wait-bench.")
            try:
                per_page, taken, repeated, wrong = one_run(binary, viewer_program, pages, 0.1,
                                                           True, "3", work)
            finally:
                shutil.rmtree(work, ignore_errors=True)
            seconds[binary].append(per_page)
            print(f"round {round_number}  {binary}: {taken} pages, {per_page:.3f} s/page, "
                  f"{repeated} repeated, {wrong} other wrong, load {os.getloadavg()[0]:.1f}",
                  flush=True)
    for binary, values in seconds.items():
        print(f"{binary}: median {statistics.median(values):.3f} s/page "
              f"(range {min(values):.3f}–{max(values):.3f})")


def main():
    if sys.argv[1] == "--pace":
        binaries = [os.path.abspath(p) for p in sys.argv[2:4]]
        pace(binaries, os.path.abspath(sys.argv[4]),
             int(sys.argv[5]) if len(sys.argv) > 5 else 100,
             int(sys.argv[6]) if len(sys.argv) > 6 else 3)
        return
    if sys.argv[1] == "--transients":
        transients(os.path.abspath(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 30)
        return
    binary, viewer_program = (os.path.abspath(p) for p in sys.argv[1:3])
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    per_page = {}
    print(f"{'round':>5}  {'delay':>5}  {'mode':<12} {'pages':>5}  {'s/page':>7}  "
          f"{'repeated':>8}  {'other wrong':>11}", flush=True)
    for round_number in range(1, rounds + 1):
        for delay in DELAYS:
            for name, wait, interval in MODES:
                work = tempfile.mkdtemp(prefix="folivex-wait-bench.")
                try:
                    seconds, taken, repeated, wrong = one_run(binary, viewer_program, pages,
                                                              delay, wait, interval, work)
                finally:
                    shutil.rmtree(work, ignore_errors=True)
                per_page[(round_number, delay, name)] = seconds
                print(f"{round_number:>5}  {delay:>5}  {name:<12} {taken:>5}  {seconds:>7.3f}  "
                      f"{repeated:>8}  {wrong:>11}", flush=True)
    for delay in DELAYS:
        ratios = [per_page[(r, delay, "fixed 1.0 s")] / per_page[(r, delay, "waiting")]
                  for r in range(1, rounds + 1)]
        waits = [per_page[(r, delay, "waiting")] for r in range(1, rounds + 1)]
        print(f"delay {delay} s: fixed 1.0 s ÷ waiting, per round: median "
              f"{statistics.median(ratios):.2f}× (range {min(ratios):.2f}–{max(ratios):.2f}); "
              f"waiting median {statistics.median(waits):.3f} s/page")


if __name__ == "__main__":
    main()
