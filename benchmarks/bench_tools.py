#!/usr/bin/python3
"""Helpers for benchmarks/run: page rendering, the Pillow baselines and the pixel comparison.

Runs with Debian's /usr/bin/python3 and python3-pil.

  render WIDTH HEIGHT COUNT SEED      raw RGB text pages on standard output
  spread WIDTH HEIGHT SEED            raw RGB of two such pages side by side (a screenshot)
  sepia-pages WIDTH HEIGHT COUNT SEED raw RGB sepia pages: Japanese text under a photo
  sepia-spread WIDTH HEIGHT SEED      two such pages side by side
  pillow-pdf OUTPUT PAGE...           what a Python script would do: open, RGB, save_all
  pillow-save SPREAD W H DIR REPEATS  median ms and bytes per page of Pillow's default PNG save
  compare PAGE_DIR COUNT PDF...       per PDF: do the page images equal the PNGs' pixels?
  round-times JSON ROUND COUNT NAME...  one round's hyperfine times as ROUND COUNT NAME SECONDS
  pdf-report ROUNDS IN_PROCESS RSS SIZES IDENTICAL   the PDF assembly figures
  save-report SAVE_TSV                the page save figures, round by round
  startup-report STARTUP_TSV LINKED_FOLIVEX LINKED_MINIMAL
                                      start-up against the minimal Qt window, round by round,
                                      and the shared libraries of both
  overhead-report OVERHEAD_TSV        a capture run's own time per page beyond its waits
"""

import json
import os
import re
import random
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
PROSE = "/usr/share/common-licenses/GPL-3"  # English prose on every Debian system (base-files)


def words(rng):
    """The prose's words, endlessly, from a random paragraph on; None ends a paragraph."""
    with open(PROSE) as f:
        paragraphs = [p.split() for p in f.read().split("\n\n") if p.split()]
    at = rng.randrange(len(paragraphs))
    while True:
        yield from paragraphs[at]
        yield None
        at = (at + 1) % len(paragraphs)


def lines(flow, font, max_width):
    """Words set into lines no wider than max_width; a paragraph ends its line early."""
    space = font.getlength(" ")
    widths = {}
    line, used = [], 0.0
    for word in flow:
        if word is None:
            yield " ".join(line)
            line, used = [], 0.0
            continue
        if word not in widths:
            widths[word] = font.getlength(word)
        if line and used + widths[word] > max_width:
            yield " ".join(line)
            line, used = [], 0.0
        line.append(word)
        used += widths[word] + space


def render_page(width, height, font, text, number):
    """Black text on white, set like a book page that an e-book reader shows."""
    page = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(page)
    margin_y, line_height = height // 14, int(font.size * 1.6)
    y = margin_y
    while y + line_height < height - margin_y:
        draw.text((width // 11, y), next(text), fill="black", font=font)
        y += line_height
    draw.text((width // 2, height - margin_y // 2), str(number), fill="black", font=font, anchor="mm")
    return page


def pages(width, height, count, seed):
    font = ImageFont.truetype(FONT, size=max(12, height // 80))
    text = lines(words(random.Random(seed)), font, width - 2 * (width // 11))
    for number in range(1, count + 1):
        yield render_page(width, height, font, text, number)


def render(width, height, count, seed):
    out = sys.stdout.buffer
    for page in pages(width, height, count, seed):
        out.write(page.tobytes())
    out.flush()


def spread(width, height, seed):
    both = Image.new("RGB", (2 * width, height), "white")
    for i, page in enumerate(pages(width, height, 2, seed)):
        both.paste(page, (i * width, 0))
    sys.stdout.buffer.write(both.tobytes())


CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"  # fonts-noto-cjk
KANA = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだでどばびぶべぼ"
KANJI = "日本語文章読書物語時間世界人生心手目口耳山川海空雨雪風花木森道町家学校先生友達朝昼夜春夏秋冬東西南北上下左右大小長高新古明暗白黒赤青"
SEPIA, INK = (244, 236, 216), (70, 50, 35)


def japanese(rng):
    """Sentences of kana with a third of kanji, endlessly."""
    while True:
        sentence = "".join(rng.choice(KANJI) if rng.random() < 0.35 else rng.choice(KANA)
                           for _ in range(rng.randrange(8, 40)))
        yield sentence + ("。" if rng.random() < 0.7 else "、")


def photo(width, height, seed):
    """Smooth colour gradients, shapes with soft edges and film grain: a photograph in a book."""
    grain = Image.effect_noise((width, height), 40).filter(ImageFilter.GaussianBlur(1.2))
    shapes = Image.effect_mandelbrot((width, height), (-2 + seed * 0.01, -1.2, 0.8, 1.2), 60)
    shapes = shapes.filter(ImageFilter.GaussianBlur(3))
    red = Image.linear_gradient("L").resize((width, height)).point(lambda v: 90 + v // 3)
    green = Image.linear_gradient("L").rotate(90).resize((width, height)).point(lambda v: 70 + v // 2)
    blue = Image.radial_gradient("L").resize((width, height)).point(lambda v: 40 + v // 2)
    return Image.blend(Image.merge("RGB", (red, green, blue)), Image.merge("RGB", (shapes, grain, shapes)), 0.35)


def sepia_page(width, height, font, text, number):
    """A sepia page: a photo across the top two fifths, Japanese text below, a page number."""
    page = Image.new("RGB", (width, height), SEPIA)
    draw = ImageDraw.Draw(page)
    margin_x, margin_y, line_height = width // 11, height // 14, int(font.size * 1.7)
    photo_height = height * 2 // 5
    page.paste(photo(width - 2 * margin_x, photo_height, number), (margin_x, margin_y))
    per_line = (width - 2 * margin_x) // font.size
    y, pending = margin_y + photo_height + line_height, ""
    while y + line_height < height - margin_y:
        while len(pending) < per_line:
            pending += next(text)
        draw.text((margin_x, y), pending[:per_line], fill=INK, font=font)
        pending, y = pending[per_line:], y + line_height
    draw.text((width // 2, height - margin_y // 2), str(number), fill=INK, font=font, anchor="mm")
    return page


def sepia_pages(width, height, count, seed):
    """COUNT sepia pages one after the other, as raw RGB: the page set with photographs."""
    font = ImageFont.truetype(CJK_FONT, size=max(12, height // 60), index=0)
    text = japanese(random.Random(seed))
    out = sys.stdout.buffer
    for number in range(1, count + 1):
        out.write(sepia_page(width, height, font, text, number).tobytes())
    out.flush()


def sepia_spread(width, height, seed):
    font = ImageFont.truetype(CJK_FONT, size=max(12, height // 60), index=0)
    text = japanese(random.Random(seed))
    both = Image.new("RGB", (2 * width, height))
    for i in range(2):
        both.paste(sepia_page(width, height, font, text, i + 1), (i * width, 0))
    sys.stdout.buffer.write(both.tobytes())


def pillow_pdf(output, pages):
    images = [Image.open(page).convert("RGB") for page in pages]
    images[0].save(output, save_all=True, append_images=images[1:])


def pillow_save(spread_file, width, height, folder, repeats):
    with open(spread_file, "rb") as f:
        spread = Image.frombytes("RGB", (width, height), f.read())
    half = width // 2
    pages = [spread.crop((half, 0, width, height)), spread.crop((0, 0, half, height))]
    times, sizes = [], []
    for _ in range(repeats):
        for i, page in enumerate(pages):
            path = os.path.join(folder, f"pillow_{i}.png")
            start = time.perf_counter()
            page.save(path)
            times.append((time.perf_counter() - start) * 1000)
            sizes.append(os.path.getsize(path))
    print(f"{statistics.median(times):.2f} {sum(sizes[-2:]) // 2}")


PPM_HEADER = re.compile(rb"P6\s+\d+\s+\d+\s+255\s")


def rgb(image_file):
    """8-bit RGB pixels; the raw PPM that pdfimages writes is read without decoding."""
    with open(image_file, "rb") as f:
        data = f.read()
    header = PPM_HEADER.match(data)
    if header:
        return data[header.end():]
    with Image.open(image_file) as image:
        return image.convert("RGB").tobytes()


def compare(page_dir, count, pdfs, batch=10):
    """Extracts the page images in small batches (pdfimages writes raw PPM, one process per
    PDF at a time) into memory-backed scratch space and compares them with the PNGs."""
    differing = {pdf: 0 for pdf in pdfs}
    scratch_root = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=scratch_root) as scratch:
        for first in range(1, count + 1, batch):
            last = min(count, first + batch - 1)
            prefixes = [os.path.join(scratch, f"pdf{i}") for i in range(len(pdfs))]
            extracting = [
                subprocess.Popen(["pdfimages", "-f", str(first), "-l", str(last), pdf, prefix])
                for pdf, prefix in zip(pdfs, prefixes)
            ]
            sources = [rgb(os.path.join(page_dir, f"cap_{n:04d}.png")) for n in range(first, last + 1)]
            for process in extracting:
                if process.wait() != 0:
                    raise SystemExit("pdfimages failed")
            for pdf, prefix in zip(pdfs, prefixes):
                name = os.path.basename(prefix)
                found = sorted(os.path.join(scratch, f) for f in os.listdir(scratch) if f.startswith(name + "-"))
                for i, source in enumerate(sources):
                    if i >= len(found) or rgb(found[i]) != source:
                        differing[pdf] += 1
                for path in found:
                    os.remove(path)
    for pdf in pdfs:
        print("yes" if differing[pdf] == 0 else f"no ({differing[pdf]} of {count} differ)")


def round_times(hyperfine_json, round_number, count, names):
    with open(hyperfine_json) as f:
        results = json.load(f)["results"]
    for name, result in zip(names, results):
        print(f"{round_number}\t{count}\t{name}\t{result['mean']:.6f}")


def read_tsv(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def spread_text(values, unit=""):
    """Median and range of a few figures: "1.23 (1.10–1.41)"."""
    return f"{statistics.median(values):.2f}{unit} ({min(values):.2f}–{max(values):.2f}{unit})"


def case_key(case):
    """"text-300" -> sort key: text pages before photo pages, then by count."""
    page_set, count = case.rsplit("-", 1)
    return (page_set != "text", page_set, int(count))


def pdf_report(rounds_tsv, in_process_tsv, rss_tsv, sizes_tsv, identical_tsv):
    """Per page set and count: every command's times over the rounds, and the ratios between
    commands of the same round (median and range over the rounds)."""
    WRITER, IN_PROCESS, CAT = "Folivex writer", "Folivex writer, in-process", "cat (floor)"
    times = {}  # (case, name) -> {round: seconds}
    for round_number, case, name, seconds in read_tsv(rounds_tsv):
        times.setdefault((case, name), {})[int(round_number)] = float(seconds)
    in_process = {}
    for case, seconds in read_tsv(in_process_tsv):
        in_process.setdefault(case, []).append(float(seconds))
    for case, values in in_process.items():
        rounds = sorted(times[(case, WRITER)])
        times[(case, IN_PROCESS)] = dict(zip(rounds, values))
    rss = {(case, name): int(kb) for case, name, kb in read_tsv(rss_tsv)}
    sizes = {(case, name): int(size) for case, name, size in read_tsv(sizes_tsv)}
    identical = {(case, name): text for case, name, text in read_tsv(identical_tsv)}
    names = [WRITER, IN_PROCESS, CAT, "img2pdf", "Pillow save_all"]
    cases = sorted({case for case, _ in times}, key=case_key)

    def label(case):
        page_set, count = case.rsplit("-", 1)
        return f"{page_set:>6}{count:>6}"

    print(f"{'PDF assembly':<28}{'set':>6}{'pages':>6}{'runs':>5}  {'seconds: median (range)':<26}"
          f"{'peak RSS':>10}{'output':>10}  pages identical")
    for case in cases:
        for name in names:
            if (case, name) not in times:
                continue
            values = list(times[(case, name)].values())
            memory = rss.get((case, name))
            memory_text = f"{memory / 1024:.1f}MB" if memory else "–"
            size = sizes.get((case, name))
            size_text = f"{size / 1e6:.1f}MB" if size else "–"
            print(f"{name:<28}{label(case)}{len(values):>5}  {spread_text(values):<26}"
                  f"{memory_text:>10}{size_text:>10}  {identical.get((case, name), 'n/a')}")

    def ratios(case, top, bottom):
        a, b = times.get((case, top), {}), times.get((case, bottom), {})
        return [a[r] / b[r] for r in sorted(a) if r in b]

    print(f"\n{'Ratios within a round':<40}{'set':>6}{'pages':>6}{'rounds':>7}  median (range)")
    for top, bottom in [(WRITER, CAT), (IN_PROCESS, CAT), ("img2pdf", WRITER),
                        ("Pillow save_all", WRITER)]:
        for case in cases:
            values = ratios(case, top, bottom)
            if values:
                print(f"{top + ' ÷ ' + bottom:<40}{label(case)}{len(values):>7}  {spread_text(values, '×')}")
    for page_set in sorted({case.rsplit("-", 1)[0] for case, _ in rss}, key=lambda s: s != "text"):
        writer_rss = sorted((int(case.rsplit("-", 1)[1]), kb) for (case, name), kb in rss.items()
                            if name == WRITER and case.startswith(page_set + "-"))
        print(f"\nFolivex writer, peak RSS by page count, {page_set} pages: " +
              ", ".join(f"{count}: {kb / 1024:.1f} MB" for count, kb in writer_rss), end="")
    print()


def ratio_text(values):
    """Median and range of per-round ratios: "0.21× (0.18–0.26×)"."""
    return f"{statistics.median(values):.2f}× ({min(values):.2f}–{max(values):.2f}×)"


def load_text(loads):
    return f"load {min(loads):.1f}–{max(loads):.1f}"


def save_report(save_tsv):
    """Per page set: Folivex's and Pillow's times of the same round, their ratio's median and
    range over the rounds, and the sizes (which do not vary)."""
    sets = {}
    for line in open(save_tsv):
        name, figures = line.rstrip("\n").split("\t")
        ms, size, ms_pillow, size_pillow, load = figures.split()
        sets.setdefault(name, []).append((float(ms), int(size), float(ms_pillow), int(size_pillow), float(load)))
    print(f"{'One page saved (spread split in two)':<38}{'rounds':>7}{'Folivex ms':>12}{'Pillow ms':>11}"
          f"  {'time ÷ Pillow':<22}{'bytes':>9}{'Pillow':>9}{'size ÷':>8}")
    for name, rows in sets.items():
        print(f"{name:<38}{len(rows):>7}{statistics.median(r[0] for r in rows):>12.1f}"
              f"{statistics.median(r[2] for r in rows):>11.1f}  {ratio_text([r[0] / r[2] for r in rows]):<22}"
              f"{rows[0][1]:>9}{rows[0][3]:>9}{rows[0][1] / rows[0][3]:>7.2f}×  {load_text([r[4] for r in rows])}")


def startup_report(startup_tsv, linked_folivex, linked_minimal):
    """Per round: folivex's milliseconds, libraries loaded and image libraries among them, the
    same three of the minimal window, and the load."""
    rows = [[float(v) for v in line.split()] for line in open(startup_tsv)]
    print(f"\n{'Start to the first window mapped':<38}{'rounds':>7}{'Folivex ms':>12}{'Qt label ms':>12}"
          f"  Folivex ÷ minimal window")
    print(f"{'folivex vs a one-label Qt 6 window':<38}{len(rows):>7}{statistics.median(r[0] for r in rows):>12.1f}"
          f"{statistics.median(r[3] for r in rows):>12.1f}  {ratio_text([r[0] / r[3] for r in rows])}  "
          f"{load_text([r[6] for r in rows])}")
    print(f"{'Shared libraries':<38}{'linked':>7}{'loaded at the window':>24}  libvips or the image module loaded")
    for name, linked, at in (("folivex", linked_folivex, 1), ("minimal Qt window", linked_minimal, 4)):
        fewest, most = min(int(r[at]) for r in rows), max(int(r[at]) for r in rows)
        loaded = str(fewest) if fewest == most else f"{fewest}–{most}"
        images = max(int(r[at + 1]) for r in rows)
        print(f"{name:<38}{linked:>7}{loaded:>24}  {'yes' if images else 'no'}")


def overhead_report(overhead_tsv):
    rows = [[float(v) for v in line.split()] for line in open(overhead_tsv)]
    wall, cpu = [r[0] for r in rows], [r[1] for r in rows]
    print(f"\n{'Capture run beyond its waits':<38}{'runs':>7}  {'wall ms/page: median (range)':<30}"
          f"CPU ms/page: median (range)")
    print(f"{'30 pages, interval 0.1 s, PDF included':<38}{len(rows):>7}  "
          f"{f'{statistics.median(wall):.1f} ({min(wall):.1f}–{max(wall):.1f})':<30}"
          f"{statistics.median(cpu):.1f} ({min(cpu):.1f}–{max(cpu):.1f})  {load_text([r[2] for r in rows])}")


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "render":
        render(int(args[0]), int(args[1]), int(args[2]), int(args[3]))
    elif command == "pillow-pdf":
        pillow_pdf(args[0], args[1:])
    elif command == "pillow-save":
        pillow_save(args[0], int(args[1]), int(args[2]), args[3], int(args[4]))
    elif command == "spread":
        spread(int(args[0]), int(args[1]), int(args[2]))
    elif command == "compare":
        compare(args[0], int(args[1]), args[2:])
    elif command == "round-times":
        round_times(args[0], args[1], args[2], args[3:])
    elif command == "pdf-report":
        pdf_report(*args[:5])
    elif command == "sepia-pages":
        sepia_pages(int(args[0]), int(args[1]), int(args[2]), int(args[3]))
    elif command == "sepia-spread":
        sepia_spread(int(args[0]), int(args[1]), int(args[2]))
    elif command == "save-report":
        save_report(args[0])
    elif command == "startup-report":
        startup_report(args[0], int(args[1]), int(args[2]))
    elif command == "overhead-report":
        overhead_report(args[0])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
