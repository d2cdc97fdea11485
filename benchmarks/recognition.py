#!/usr/bin/python3
"""Figures, never pass/fail: text recognition.

    recognition.py BUILD_DIR [PAGES_PER_LANGUAGE]

- Throughput per core: the folivex-ocr worker (one process, pages one after another, as a pool
  of one) against Debian's `tesseract` command on the same pages (one process for all the
  pages of a language, listed in a file; the same page segmentation mode and resolution), both
  with OMP_THREAD_LIMIT=1, on 1748x2480 pages of Japanese (horizontal, vertical) and English
  text drawn at about 30 px per character.
- Peak memory of `folivex --make-pdf --ocr jpn` with two workers: the sum of the resident
  sizes of folivex and its workers, sampled every 20 ms.
BUILD_DIR is a release build with folivex and folivex-ocr.
"""

import os
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "ocr"))
import fixtures  # noqa: E402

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


def tree_rss_kb(pid):
    """Resident size of the process and its children, in kB."""
    total = 0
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
            with open(f"/proc/{p}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def peak_memory(folivex, book):
    process = subprocess.Popen([folivex, "--make-pdf", book, "--ocr", "jpn"],
                               stderr=subprocess.DEVNULL)
    peak = 0
    while process.poll() is None:
        peak = max(peak, tree_rss_kb(process.pid))
        time.sleep(0.02)
    return peak / 1024


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    worker = os.path.join(build, "src", "ui", "folivex-ocr")
    folivex = os.path.join(build, "src", "ui", "folivex")
    with tempfile.TemporaryDirectory(prefix="folivex-ocr-bench.") as work:
        pages = {"jpn": [], "jpn_vert": [], "eng": []}
        for i in range(count):
            for language in pages:
                path = os.path.join(work, f"{language}_{i}.png")
                if language == "eng":
                    english_page(path)
                else:
                    japanese_page(path, language == "jpn_vert")
                pages[language].append(path)
        print(f"{count} pages of {WIDTH}x{HEIGHT} per language, one core each (OMP_THREAD_LIMIT=1)")
        print("| language | folivex-ocr s/page | tesseract s/page | ratio |")
        print("|---|---|---|---|")
        for language, files in pages.items():
            ours = worker_seconds(worker, files, language) / count
            theirs = tesseract_seconds(files, language, work) / count
            print(f"| {language} | {ours:.2f} | {theirs:.2f} | {ours / theirs:.2f} |")
        book = os.path.join(work, "book")
        os.mkdir(book)
        for i, page in enumerate(pages["jpn"] * 2, 1):
            os.link(page, os.path.join(book, f"cap_{i:04d}.png"))
        cores = os.cpu_count()
        print(f"peak memory, folivex --make-pdf --ocr jpn on {2 * count} pages with {cores} "
              f"workers: {peak_memory(folivex, book):.0f} MB")


if __name__ == "__main__":
    main()
