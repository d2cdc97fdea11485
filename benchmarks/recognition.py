#!/usr/bin/python3
"""Figures, never pass/fail: text recognition.

    recognition.py BUILD_DIR [PAGES_PER_LANGUAGE [ROUNDS]]
    recognition.py --capture BUILD_DIR [ROUNDS]     (on an X display with a window manager)

- Text quality: the project's fixture pages (tests/recognition/fixtures.py: Japanese horizontal and
  vertical at about 16 and 24 px a character, English) made into a searchable PDF by
  `folivex --make-pdf --ocr`, by OCRmyPDF and by Tesseract's own `pdf` output (same language,
  page segmentation mode and resolution), the text taken out by poppler's pdftotext and by
  pdf.js (pdfjs-dist, installed from the npm registry into a cache folder outside the
  checkout): the character error rate against the source (Levenshtein distance over the
  source's length; white space left out for Japanese, runs of it made one space for English),
  the spaces between two Japanese characters, and how many of the source's lines stand in
  order.
- Throughput per core: the folivex-ocr worker (one process, pages one after another, as a pool
  of one) against Debian's `tesseract` command on the same pages (one process for all the
  pages of a language, listed in a file; the same page segmentation mode and resolution), both
  with OMP_THREAD_LIMIT=1, on 1748x2480 pages of Japanese (horizontal, vertical) and English
  text drawn at about 30 px per character.
- Peak memory of `folivex --make-pdf --ocr jpn` with two workers: the sums of the resident
  and of the proportional set sizes (smaps_rollup) of folivex and its workers, sampled every
  20 ms.
- --capture: runs of 100 pages of Japanese text shown by feh, captured by folivex (the
  end-to-end test's set-up) with 文字認識 off and on, interleaved in rounds, at a page every
  1.0 s and every 2.0 s (CAPTURE_INTERVALS; CAPTURE_PAGES for a trial): the time per page and
  the time from the last page file to the published PDF (the files' modification times),
  against one page's recognition on one core.
- --reader: pages of a real e-book reader (reader_pages.py: Foliate showing public-domain
  Japanese with and without readings (ruby), horizontal and vertical, and English), read by
  folivex-ocr workers with language data folders (READER=LABEL:WORKER:TESSDATA, one for each
  build and model compared) and, when READER=OCRmyPDF is named, by OCRmyPDF (Debian's data,
  its time including making the PDF): the character error rate over all
  pages of a kind and the seconds per page on one core, the readers taken in turn page by page
  (the order reversed every other round), each one's time against the first's.
BUILD_DIR is a release build with folivex and folivex-ocr.

    recognition.py --reader PAGES_FOLDER [ROUNDS] READER=LABEL:WORKER:TESSDATA ... [READER=OCRmyPDF]
"""

import bisect
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "recognition"))
import fixtures  # noqa: E402
import make_pdf_test  # noqa: E402

TESSDATA = "/usr/share/tesseract-ocr/5/tessdata"
WIDTH, HEIGHT, MARGIN = 1748, 2480, 120
DPI = 96
PSM = {"jpn": "3", "jpn_vert": "5", "eng": "3"}


def japanese_page(path, vertical, size=30):
    font = ImageFont.truetype(fixtures.CJK_FONT, size, index=fixtures.CJK_FONT_INDEX)
    text = "".join("　" + p for p in fixtures.JAPANESE) * 8
    image = Image.new("RGB", (WIDTH, HEIGHT), "white")
    draw = ImageDraw.Draw(image)
    advance = round(size * 1.75)
    if vertical:
        per = (HEIGHT - 2 * MARGIN) // size
        columns = [text[i:i + per] for i in range(0, len(text), per)]
        for index, column in enumerate(columns[:(WIDTH - 2 * MARGIN) // advance]):
            draw.text((WIDTH - MARGIN - index * advance - size, MARGIN), column, font=font,
                      fill="black", direction="ttb", features=["vert"])
    else:
        per = (WIDTH - 2 * MARGIN) // size
        lines = [text[i:i + per] for i in range(0, len(text), per)]
        for row, line in enumerate(lines[:(HEIGHT - 2 * MARGIN) // advance]):
            draw.text((MARGIN, MARGIN + row * advance), line, font=font, fill="black")
    image.save(path)


def english_page(path, size=30):
    font = ImageFont.truetype(fixtures.LATIN_FONT, size)
    words = " ".join(fixtures.ENGLISH * 12).split()
    image = Image.new("RGB", (WIDTH, HEIGHT), "white")
    draw = ImageDraw.Draw(image)
    row, line = 0, ""
    for word in words:
        candidate = (line + " " + word).strip()
        if font.getlength(candidate) > WIDTH - 2 * MARGIN:
            draw.text((MARGIN, MARGIN + row * round(size * 1.6)), line, font=font, fill="black")
            row, line = row + 1, word
            if MARGIN + (row + 1) * round(size * 1.6) > HEIGHT - MARGIN:
                break
        else:
            line = candidate
    image.save(path)


# Text quality: the project's fixture pages through three makers of a searchable PDF, the
# text taken out of each PDF by two readers.
QUALITY_PAGES = {"jpn_h16": "jpn", "jpn_h24": "jpn", "jpn_v16": "jpn_vert", "jpn_v24": "jpn_vert",
                 "eng": "eng"}
PDFJS_VERSION = "4.10.38"
PDFJS_FOLDER = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                            "folivex-bench", "pdfjs-" + PDFJS_VERSION)
HERE = os.path.dirname(os.path.abspath(__file__))


def set_up_pdfjs():
    """pdfjs-dist from the npm registry into a cache folder outside the checkout; Debian's
    nodejs and npm when they are missing."""
    if not shutil.which("node") or not shutil.which("npm"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "nodejs",
                        "npm"], check=True)
    if not os.path.exists(os.path.join(PDFJS_FOLDER, "node_modules", "pdfjs-dist")):
        os.makedirs(PDFJS_FOLDER, exist_ok=True)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--omit=optional",
                        "--prefix", PDFJS_FOLDER, f"pdfjs-dist@{PDFJS_VERSION}"], check=True,
                       stdout=subprocess.DEVNULL)


def make_searchable(maker, folivex, page, language, out):
    """PAGE made into the searchable PDF OUT by one of the three makers."""
    psm = PSM[language]
    if maker == "Folivex":
        book = out + ".book"
        os.mkdir(book)
        os.link(page, os.path.join(book, "cap_0001.png"))
        command = [folivex, "--make-pdf", book, "--ocr", language, "--output", out]
    elif maker == "OCRmyPDF":
        command = ["ocrmypdf", "-q", "-l", language, "--image-dpi", str(DPI),
                   "--tesseract-pagesegmode", psm, "--output-type", "pdf", "--jobs", "1", page,
                   out]
    else:
        command = ["tesseract", page, out.removesuffix(".pdf"), "-l", language, "--psm", psm,
                   "--dpi", str(DPI), "pdf"]
    subprocess.run(command, check=True, capture_output=True)


def extracted(reader, pdf):
    if reader == "poppler":
        text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], check=True,
                              capture_output=True).stdout
    else:
        text = subprocess.run(["node", os.path.join(HERE, "pdfjs_text.mjs"), PDFJS_FOLDER, pdf],
                              check=True, capture_output=True).stdout
    return text.decode("utf-8").split("\f")[0]


def lines_in_order(read, lines, japanese):
    """How many of the source's lines stand in the text in their order: each line is placed
    where its longest common run of characters with the text lies (lines with a run shorter than
    a third of their own length are not found), and the longest series of lines whose places
    rise counts."""
    squeeze = (lambda t: re.sub(r"\s", "", t)) if japanese else (lambda t: " ".join(t.split()))
    read = squeeze(read)
    places = []
    for line in map(squeeze, lines):
        match = difflib.SequenceMatcher(None, read, line, autojunk=False).find_longest_match(
            0, len(read), 0, len(line))
        if match.size * 3 >= len(line):
            places.append(match.a - match.b)
    rising = []  # the smallest last place of a rising series of each length
    for place in places:
        at = bisect.bisect_left(rising, place)
        rising[at:at + 1] = [place]
    return len(rising)


def quality(folivex, work):
    """One row per maker, reader and page: CER, spaces between Japanese characters, lines in
    order."""
    folder = os.path.join(work, "quality")
    os.mkdir(folder)
    rows = []
    for name, language in QUALITY_PAGES.items():
        lines, _ = fixtures.write(folder, name)
        page = os.path.join(folder, name + ".png")
        japanese = language != "eng"
        for maker in ("Folivex", "OCRmyPDF", "Tesseract pdf"):
            pdf = os.path.join(folder, f"{name}-{maker.split()[0]}.pdf")
            make_searchable(maker, folivex, page, language, pdf)
            for reader in ("poppler", "pdf.js"):
                read = extracted(reader, pdf)
                rows.append((name, maker, reader, make_pdf_test.cer(read, "\n".join(lines), japanese),
                             len(make_pdf_test.SPACE_BETWEEN_CJK.findall(read)) if japanese else None,
                             lines_in_order(read, lines, japanese), len(lines)))
    return rows


def print_quality(rows):
    print("Text quality: the fixture pages (tests/recognition/fixtures.py) made searchable by each, the "
          "text taken out by poppler's pdftotext and by pdf.js")
    print("| page | maker | reader | CER | spaces between Japanese characters | lines in order |")
    print("|---|---|---|---|---|---|")
    for name, maker, reader, rate, spaces, ordered, total in rows:
        print(f"| {name} | {maker} | {reader} | {100 * rate:.1f} % | "
              f"{'–' if spaces is None else spaces} | {ordered}/{total} |")


def worker_seconds(worker, pages, language):
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    process = subprocess.Popen([worker], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    start = time.monotonic()
    data = TESSDATA.encode()
    process.stdin.write(b"%d\n%s" % (len(data), data))
    for page in pages:
        path = page.encode()
        process.stdin.write(b"%s %d %d\n%s" % (language.encode(), DPI, len(path), path))
        process.stdin.flush()
        status, length = process.stdout.readline().split()
        process.stdout.read(int(length))
        assert status == b"OK", status
    elapsed = time.monotonic() - start
    process.stdin.close()
    process.wait()
    return elapsed


def tesseract_seconds(pages, language, work):
    listing = os.path.join(work, f"list-{language}.txt")
    with open(listing, "w") as out:
        out.write("\n".join(pages) + "\n")
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    start = time.monotonic()
    subprocess.run(["tesseract", listing, os.path.join(work, "out-" + language), "-l", language,
                    "--psm", PSM[language], "--dpi", str(DPI), "txt"], check=True, env=env,
                   capture_output=True)
    return time.monotonic() - start


def tree_memory_kb(pid):
    """The resident size and the proportional set size (shared pages divided among the
    processes that map them) of the process and its children, summed, in kB."""
    rss = pss = 0
    pids = [pid]
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                        pids.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def peak_memory(folivex, book):
    """The peaks, in MB, of the summed resident and proportional sizes, sampled every 20 ms."""
    process = subprocess.Popen([folivex, "--make-pdf", book, "--ocr", "jpn"],
                               stderr=subprocess.DEVNULL)
    peak_rss = peak_pss = 0
    while process.poll() is None:
        rss, pss = tree_memory_kb(process.pid)
        peak_rss, peak_pss = max(peak_rss, rss), max(peak_pss, pss)
        time.sleep(0.02)
    return peak_rss / 1024, peak_pss / 1024


# The capture run: the book's pages, what the viewer shows.
CAPTURE_PAGE = (480, 640)
CAPTURE_PAGES = int(os.environ.get("CAPTURE_PAGES", "100"))  # fewer for a trial
# The viewer's paces, s a page: recognition (0.4-0.8 s a page here) keeps up with both.
CAPTURE_INTERVALS = os.environ.get("CAPTURE_INTERVALS", "1.0 2.0").split()


def capture_book(folder, count):
    """COUNT pages of Japanese text, each starting further into it, all of one size."""
    os.makedirs(folder)
    text = "".join(fixtures.JAPANESE) * 4
    paths = []
    for number in range(1, count + 1):
        shift = 13 * number % len(fixtures.JAPANESE[0] + fixtures.JAPANESE[1])
        image, _ = fixtures.japanese_page(text[shift:], *CAPTURE_PAGE)
        paths.append(os.path.join(folder, f"page_{number:03}.png"))
        image.save(paths[-1])
    return paths


def capture_run(e2e, folivex, book, work, language, interval):
    """One run of the whole book with 文字認識 in LANGUAGE, or off, turning every INTERVAL
    seconds; gives the seconds per page from the first page file to the last, the seconds from
    the last page file to the PDF, and from the click on 開始 to the box that ends the run."""
    app = os.path.join(work, "app")
    output = os.path.join(app, "pdfOutput")
    case = e2e.Case(count=len(book), interval=interval)
    with (e2e.Viewer(book, case.key, work) as viewer,
          e2e.Folivex(folivex, app, e2e.settings_record(case, output, viewer,
                                                        recognition=language)) as app_run):
        elapsed = e2e.run_to_box(app_run, viewer, "", None, timeout=600 + 3 * len(book))
        app_run.close()
    folder = e2e.capture_folder(output)
    # The files' modification times: the page saved, the PDF written (then moved in place).
    first, last = (os.stat(os.path.join(folder, f"cap_{n:04d}.png")).st_mtime
                   for n in (1, len(book)))
    published = os.stat(os.path.join(output, "cap_output.pdf")).st_mtime
    shutil.rmtree(app)
    return (last - first) / (len(book) - 1), published - last, elapsed


def capture(build, rounds):
    """The capture run's figures at each pace of CAPTURE_INTERVALS, interleaved: in each round a
    run with recognition off and one with it on, in turn (the order alternating). Runs on the X
    display of DISPLAY with a window manager."""
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
    import e2e_session as e2e
    folivex = os.path.join(build, "src", "ui", "folivex")
    worker = os.path.join(build, "src", "ui", "folivex-ocr")
    median = lambda values: sorted(values)[len(values) // 2]
    with tempfile.TemporaryDirectory(prefix="folivex-ocr-capture.") as work:
        book = capture_book(os.path.join(work, "book"), CAPTURE_PAGES)
        for interval in CAPTURE_INTERVALS:
            sample = book[:10]
            per_page = worker_seconds(worker, sample, "jpn") / len(sample)
            # What the PDF waits for after the last page: that page read by a worker that has
            # its model loaded already (six reads less one, so the start and the load drop out).
            last_page = (worker_seconds(worker, book[-1:] * 6, "jpn")
                         - worker_seconds(worker, book[-1:], "jpn")) / 5
            load = [os.getloadavg()[0]]
            results = {"off": [], "jpn": []}
            for round_ in range(rounds):
                modes = ["", "jpn"] if round_ % 2 == 0 else ["jpn", ""]
                for language in modes:
                    print(f"capture run at {interval} s, round {round_ + 1} of {rounds}, "
                          f"文字認識 {language or 'off'}", file=sys.stderr)
                    results[language or "off"].append(
                        capture_run(e2e, folivex, book, work, language, interval))
                    load.append(os.getloadavg()[0])
            print(f"Capture run: {CAPTURE_PAGES} pages of {CAPTURE_PAGE[0]}x{CAPTURE_PAGE[1]} "
                  f"(Japanese, 20 px a character) from feh, the Right key, an interval of "
                  f"{interval} s, {rounds} rounds, load average {min(load):.1f}–"
                  f"{max(load):.1f}")
            print(f"one page's recognition on one core (folivex-ocr, jpn, {len(sample)} of the "
                  f"pages): {per_page:.2f} s; the last page's, the model loaded: {last_page:.2f} s")
            print("| 文字認識 | s per page, first to last page file | beyond the interval, ms | "
                  "last page to PDF, s | click to box, s |")
            print("|---|---|---|---|---|")
            for mode, runs in results.items():
                for page, publish, total in runs:
                    beyond = 1000 * (page - float(interval))
                    print(f"| {mode} | {page:.3f} | {beyond:.0f} | {publish:.3f} | {total:.1f} |")
            pace = [on[0] / off[0] for on, off in zip(results["jpn"], results["off"])]
            print(f"per round, time per page on ÷ off: median {median(pace):.3f} "
                  f"(range {min(pace):.3f}–{max(pace):.3f})")
            print(f"last page to PDF, median: off {median([r[1] for r in results['off']]):.3f} "
                  f"s, on {median([r[1] for r in results['jpn']]):.3f} s, against one page's "
                  f"recognition {per_page:.2f} s and the last page's {last_page:.2f} s")
            print()


def throughput(worker, pages, work, rounds):
    """Per round and language, the worker and the tesseract command on the same pages, in turn
    (the order alternating); gives rows of language, seconds per page of each, and the load."""
    rows = []
    for round_ in range(rounds):
        for language, files in pages.items():
            timed = {}
            order = ["folivex-ocr", "tesseract"][::1 if round_ % 2 == 0 else -1]
            for program in order:
                seconds = (worker_seconds(worker, files, language) if program == "folivex-ocr"
                           else tesseract_seconds(files, language, work))
                timed[program] = seconds / len(files)
            rows.append((language, timed["folivex-ocr"], timed["tesseract"], os.getloadavg()[0]))
    return rows


def print_throughput(rows, count, rounds):
    print(f"Throughput per core: {count} pages of {WIDTH}x{HEIGHT} per language and round, "
          f"{rounds} rounds, one process each with OMP_THREAD_LIMIT=1")
    print("| language | folivex-ocr s/page, median | tesseract s/page, median | "
          "ratio per round, median (range) | load |")
    print("|---|---|---|---|---|")
    median = lambda values: sorted(values)[len(values) // 2]
    for language in dict.fromkeys(row[0] for row in rows):
        mine = [row for row in rows if row[0] == language]
        ratios = [ours / theirs for _, ours, theirs, _ in mine]
        print(f"| {language} | {median([r[1] for r in mine]):.2f} | "
              f"{median([r[2] for r in mine]):.2f} | {median(ratios):.3f} "
              f"({min(ratios):.3f}–{max(ratios):.3f}) | "
              f"{min(r[3] for r in mine):.1f}–{max(r[3] for r in mine):.1f} |")


READER_BOOKS = {"jpn_h_ruby": "jpn", "jpn_h": "jpn", "jpn_v_ruby": "jpn_vert",
                "jpn_v": "jpn_vert", "eng": "eng"}


class Fields:
    """Reads back recognition/page_text_codec.cpp's records: numbers each ended by a space, a
    word's text as many bytes as the number before it says."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def number(self):
        end = self.data.index(b" ", self.at)
        value, self.at = int(self.data[self.at:end]), end + 1
        return value

    def skip(self, count):
        for _ in range(count):
            self.number()

    def text(self, length):
        value, self.at = self.data[self.at:self.at + length].decode("utf-8"), self.at + length
        return value


def decoded_text(data):
    """The words of an encoded page text, a line a line."""
    fields = Fields(data)
    fields.skip(2)  # the image's size
    lines = []
    for _ in range(fields.number()):
        fields.skip(1)  # vertical
        for _ in range(fields.number()):
            fields.skip(5)  # the line's box and baseline
            words = []
            for _ in range(fields.number()):
                fields.skip(4)
                words.append(fields.text(fields.number()))
            lines.append(" ".join(words))
    return "\n".join(lines)


def worker_reading(worker, tessdata, page, language):
    """The text folivex-ocr reads on PAGE, and the seconds it took, on one core."""
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    process = subprocess.Popen([worker], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    data = tessdata.encode()
    process.stdin.write(b"%d\n%s" % (len(data), data))
    path = page.encode()
    start = time.monotonic()
    process.stdin.write(b"%s %d %d\n%s" % (language.encode(), DPI, len(path), path))
    process.stdin.flush()
    status, length = process.stdout.readline().split()
    answer = process.stdout.read(int(length))
    elapsed = time.monotonic() - start
    assert status == b"OK", status
    process.stdin.close()
    process.wait()
    return decoded_text(answer), elapsed


def ocrmypdf_reading(page, language, work):
    pdf = os.path.join(work, "ocrmypdf.pdf")
    start = time.monotonic()
    make_searchable("OCRmyPDF", None, page, language, pdf)
    elapsed = time.monotonic() - start
    return extracted("poppler", pdf), elapsed


def reader_pages(folder):
    """Per book: its language and its pages as (image, source text)."""
    books = {}
    for name, language in READER_BOOKS.items():
        images = sorted(f for f in os.listdir(os.path.join(folder, name)) if f.endswith(".png"))
        pages = []
        for image in images:
            with open(os.path.join(folder, name, image[:-4] + ".txt"), encoding="utf-8") as text:
                pages.append((os.path.join(folder, name, image), text.read()))
        books[name] = (language, pages)
    return books


def reader(folder, rounds, chosen, work):
    """Rows of book, reader, CER over the book's pages, median seconds per page, and per page
    and round the ratio of each reader's time to the first's."""
    readers = [(label, lambda page, language, w=worker, d=data:
                worker_reading(w, d, page, language)) if worker else
               (label, lambda page, language: ocrmypdf_reading(page, language, work))
               for label, worker, data in chosen]
    rows = []
    for name, (language, pages) in reader_pages(folder).items():
        japanese = language != "eng"
        errors = {label: [0, 0] for label, _ in readers}
        seconds = {label: [] for label, _ in readers}
        for round_ in range(rounds):
            for page, source in pages:
                order = readers if round_ % 2 == 0 else readers[::-1]
                for label, read in order:
                    text, elapsed = read(page, language)
                    seconds[label].append(elapsed)
                    if round_ == 0:
                        length = len(re.sub(r"\s", "", source) if japanese else
                                     " ".join(source.split()))
                        errors[label][0] += make_pdf_test.cer(text, source, japanese) * length
                        errors[label][1] += length
        first = readers[0][0]
        for label, _ in readers:
            ratios = [a / b for a, b in zip(seconds[label], seconds[first])]
            rows.append((name, label, errors[label][0] / errors[label][1],
                         median(seconds[label]), median(ratios), min(ratios), max(ratios),
                         len(pages)))
    return rows


def median(values):
    return sorted(values)[len(values) // 2]


def print_reader(rows, rounds):
    print(f"Real reader pages (Foliate, reader_pages.py), {rounds} rounds, each page read by "
          "each in turn on one core (OMP_THREAD_LIMIT=1; OCRmyPDF with --jobs 1)")
    print("| book | pages | reader | CER | s/page, median | time against the first, median "
          "(range) |")
    print("|---|---|---|---|---|---|")
    for name, label, rate, seconds, ratio, low, high, count in rows:
        print(f"| {name} | {count} | {label} | {100 * rate:.1f} % | {seconds:.2f} | "
              f"{ratio:.2f} ({low:.2f}–{high:.2f}) |")


def readers_named(args):
    """(label, worker, data) of each READER=LABEL:WORKER:TESSDATA; no worker for OCRmyPDF."""
    named = [a.removeprefix("READER=") for a in args if a.startswith("READER=")]
    return [("OCRmyPDF", None, None) if n == "OCRmyPDF" else tuple(n.split(":", 2)) for n in named]


def main():
    args = sys.argv[1:]
    if args[:1] == ["--capture"]:
        capture(args[1], int(args[2]) if len(args) > 2 else 2)
        return
    if args[:1] == ["--reader"]:
        rounds = int(args[2]) if len(args) > 2 and args[2].isdigit() else 1
        chosen = readers_named(args)
        with tempfile.TemporaryDirectory(prefix="folivex-ocr-bench.") as work:
            print(f"Recognition, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} "
                  "at the start")
            print_reader(reader(args[1], rounds, chosen, work), rounds)
        return
    build = args[0]
    count = int(args[1]) if len(args) > 1 else 3
    rounds = int(args[2]) if len(args) > 2 else 3
    worker = os.path.join(build, "src", "ui", "folivex-ocr")
    folivex = os.path.join(build, "src", "ui", "folivex")
    set_up_pdfjs()
    with tempfile.TemporaryDirectory(prefix="folivex-ocr-bench.") as work:
        print(f"Recognition, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at "
              "the start")
        print_quality(quality(folivex, work))
        print()
        pages = {"jpn": [], "jpn_vert": [], "eng": []}
        for i in range(count):
            for language in pages:
                path = os.path.join(work, f"{language}_{i}.png")
                if language == "eng":
                    english_page(path)
                else:
                    japanese_page(path, language == "jpn_vert")
                pages[language].append(path)
        print_throughput(throughput(worker, pages, work, rounds), count, rounds)
        print()
        book = os.path.join(work, "book")
        os.mkdir(book)
        for i, page in enumerate(pages["jpn"] * 2, 1):
            os.link(page, os.path.join(book, f"cap_{i:04d}.png"))
        cores = os.cpu_count()
        rss, pss = peak_memory(folivex, book)
        print(f"Peak memory, folivex --make-pdf --ocr jpn on {2 * count} pages with {cores} "
              f"workers, folivex and its workers summed: resident {rss:.0f} MB, proportional "
              f"(shared pages counted once) {pss:.0f} MB")


if __name__ == "__main__":
    main()
