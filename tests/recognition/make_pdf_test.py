#!/usr/bin/python3
"""folivex --make-pdf on capture folders of pages drawn from known text (fixtures.py).

    make_pdf_test.py FOLIVEX CASE

Recognition cases check the book's text file (cap_output.txt) and the PDF's text as poppler's
pdftotext extracts it against the source: the
character error rate (Levenshtein distance over the source's length, white space left out for
Japanese) within MAX_CER in reading order (the pages' text is compared whole, so lines out of
order cost their length twice), no space between two Japanese characters, digits and Latin
words among Japanese as printed, and the first word of each page where it is drawn
(pdftotext -bbox). Every PDF's
images must be the page files' pixels (pdfimages). Fault cases: a page the engine cannot read,
missing language data, a gap in the page numbers, a damaged page. Needs poppler-utils and
python3-pil; no display.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402

MAX_CER = {"jpn": 0.05, "eng": 0.02}
# Vertical pages with readings: as the same pages without them (about 1 %), where the engine
# alone, which drops most of a column's readings but not all, makes 2-4 %.
MAX_CER_VERTICAL_RUBY = 0.025
CJK = "\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef"
SPACE_BETWEEN_CJK = re.compile(f"[{CJK}][ \u3000]+[{CJK}]")


def levenshtein(a, b):
    previous = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        current = [i]
        for j, y in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x != y)))
        previous = current
    return previous[-1]


def squeezed(pages, japanese):
    """The pages' text without white space (Japanese) or with its runs made one space."""
    if japanese:
        return [re.sub(r"\s", "", page) for page in pages]
    return [" ".join(page.split()) for page in pages]


def cer(read, source, japanese):
    if japanese:
        read, source = re.sub(r"\s", "", read), re.sub(r"\s", "", source)
    else:
        read, source = " ".join(read.split()), " ".join(source.split())
    return levenshtein(read, source) / len(source)


class Case:
    def __init__(self, folivex, work):
        self.folivex = folivex
        self.work = work
        self.book = os.path.join(work, "book")
        os.mkdir(self.book)
        self.failures = []

    def page(self, number, fixture):
        """Draws a fixture as page NUMBER; gives its source lines and its first word's box."""
        drawn = fixtures.write(self.work, fixture)
        os.replace(os.path.join(self.work, fixture + ".png"), self.page_path(number))
        return drawn

    def page_path(self, number):
        return os.path.join(self.book, f"cap_{number:04d}.png")

    def run(self, *arguments, env=None):
        result = subprocess.run([self.folivex, "--make-pdf", self.book, *arguments],
                                capture_output=True, text=True, timeout=600,
                                env={**os.environ, **(env or {})})
        print(f"exit {result.returncode}; stderr:\n{result.stderr}")
        return result

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAILED: " + message)

    def check_images(self, pdf, pages):
        """The images of the PDF's first pages are the page files' pixels, in order."""
        out = os.path.join(self.work, "images")
        os.makedirs(out, exist_ok=True)
        subprocess.run(["pdfimages", "-png", "-l", str(len(pages)), pdf,
                        os.path.join(out, "img")], check=True)
        images = sorted(os.listdir(out))
        self.check(len(images) == len(pages), f"{len(images)} images for {len(pages)} pages")
        for name, page in zip(images, pages):
            with Image.open(os.path.join(out, name)) as got, Image.open(page) as want:
                same = got.convert("RGB").tobytes() == want.convert("RGB").tobytes()
                self.check(same, f"{name} differs from {page}")

    def check_text(self, text, sources, language, max_cer=None):
        japanese = language.startswith("jpn")
        max_cer = max_cer or MAX_CER["jpn" if japanese else "eng"]
        pages = text.split("\f")
        self.check(len(pages) == len(sources), f"{len(pages)} pages of text for {len(sources)}")
        for number, (read, source) in enumerate(zip(pages, sources), 1):
            rate = cer(read, "\n".join(source), japanese)
            print(f"page {number}: CER {rate:.3f}\n{read}")
            self.check(rate <= max_cer, f"page {number}: CER {rate:.3f}")
            if japanese:
                spaced = SPACE_BETWEEN_CJK.findall(read)
                self.check(not spaced, f"page {number}: spaces between Japanese: {spaced}")


    def check_first_word(self, pdf, page, box, vertical):
        """pdftotext -bbox places the page's first word over its first word on the image."""
        html = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), pdf, "-"],
                              capture_output=True, text=True, check=True).stdout
        words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                           r'yMax="([\d.]+)">([^<]*)</word>', html)
        if not words:
            self.check(False, f"page {page}: no words")
            return
        # Points to image pixels at the 96 dpi the command assumes.
        left, top, right, bottom = (float(v) * 96 / 72 for v in words[0][:4])
        size = min(box[2] - box[0], box[3] - box[1])
        centre = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        inside = left <= centre[0] <= right and top <= centre[1] <= bottom
        start = abs(right - box[2]) if vertical else abs(left - box[0])
        print(f"page {page}: first word {words[0][4]!r} at {left:.0f},{top:.0f},{right:.0f},"
              f"{bottom:.0f} px; drawn at {box}")
        self.check(inside and start <= size and abs(top - box[1]) <= size,
                   f"page {page}: first word away from where it is drawn")


def recognised(case, fixtures_by_page, language, cover=False, max_cer=None):
    drawn = [case.page(i, name) for i, name in enumerate(fixtures_by_page, 1)]
    sources = [lines for lines, _ in drawn]
    pages = [case.page_path(i) for i in range(1, len(sources) + 1)]
    if cover:
        Image.new("RGB", (300, 400), "navy").save(os.path.join(case.book, "cover.png"))
    result = case.run("--ocr", language)
    case.check(result.returncode == 0, "exit status")
    pdf = os.path.join(case.work, "cap_output.pdf")
    with open(os.path.join(case.work, "cap_output.txt"), encoding="utf-8") as text:
        text_file = text.read()
    case.check_text(text_file, sources, language, max_cer)
    # What a reader copies from the PDF: the cover has no text.
    layer = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True,
                           check=True).stdout.split("\f")
    if cover:
        case.check(layer[0].strip() == "", "text on the cover")
        layer = layer[1:]
    case.check_text("\f".join(layer[:len(sources)]), sources, language, max_cer)
    japanese = language.startswith("jpn")
    case.check(squeezed(layer[:len(sources)], japanese) == squeezed(text_file.split("\f"), japanese),
               "the layer's text differs from cap_output.txt")
    for number, (_, box) in enumerate(drawn, 1 + cover):
        case.check_first_word(pdf, number, box, language == "jpn_vert")
    case.check_images(pdf, ([os.path.join(case.book, "cover.png")] if cover else []) + pages)
    case.check(f"文字認識 {len(pages)}/{len(pages)}" in result.stderr, "progress on stderr")
    return {"cap_output.txt": text_file, "pdftotext": "\f".join(layer)}


def japanese_horizontal(case):
    recognised(case, ["jpn_h24", "jpn_h16"], "jpn")


def japanese_vertical(case):
    recognised(case, ["jpn_v24", "jpn_v16"], "jpn_vert")


def japanese_at_the_edges(case):
    """Pages cut to the ink, as a capture rectangle that ends right at the text: no character
    is lost at the page's edges, in either writing direction."""
    recognised(case, ["jpn_h24_cut"], "jpn")
    recognised(case, ["jpn_v24_cut"], "jpn_vert")


def japanese_mixed(case):
    """Digits and Latin words among Japanese come out as printed, in the text file and in what a
    reader copies: "第1章" and "2026年12月17日" without spaces, the one in "iPhone 15で" kept."""
    for name, text in recognised(case, ["jpn_mixed"], "jpn").items():
        lines = [line.strip() for line in text.split("\n")]
        for source in fixtures.JAPANESE_MIXED:
            printed = source.replace("　", "")
            case.check(printed in lines, f"{name}: no line {printed!r} as printed")


def japanese_vertical_mixed(case):
    """In columns too: "第1章" and "2026年12月17日" without spaces."""
    for name, text in recognised(case, ["jpn_v_mixed"], "jpn_vert").items():
        lines = [line.strip() for line in text.split("\n")]
        for source in fixtures.JAPANESE_MIXED[:2]:
            printed = source.replace("　", "")
            case.check(printed in lines, f"{name}: no column {printed!r} as printed")


def readings_left_out(case, fixtures_by_page, language, max_cer=None):
    """Readings printed beside the words (ruby) stay out of the text; the small print that is
    text, a note and the page number, stays in."""
    source = "".join(fixtures.with_readings(p)[0] for p in fixtures.JAPANESE_RUBY)
    # Readings that the text itself holds (な) tell nothing.
    readings = [reading for paragraph in fixtures.JAPANESE_RUBY
                for _, _, reading in fixtures.with_readings(paragraph)[1] if reading not in source]
    for name, text in recognised(case, fixtures_by_page, language, max_cer=max_cer).items():
        joined = re.sub(r"\s", "", text)
        found = [reading for reading in readings if reading in joined]
        case.check(not found, f"{name}: readings in the text: {found}")
        if language == "jpn":
            lines = [line.strip() for line in text.split("\n")]
            for small in (fixtures.JAPANESE_NOTE, fixtures.PAGE_NUMBER):
                case.check(small in lines, f"{name}: no line {small!r}")


def japanese_horizontal_ruby(case):
    readings_left_out(case, ["jpn_h24_ruby", "jpn_h16_ruby"], "jpn")


def japanese_vertical_ruby(case):
    readings_left_out(case, ["jpn_v24_ruby", "jpn_v16_ruby"], "jpn_vert", MAX_CER_VERTICAL_RUBY)


def english(case):
    recognised(case, ["eng"], "eng", cover=True)


def undecodable_png(path):
    """A PNG whose chunks are sound (the writer copies its data as it is) but whose compressed
    pixels are not, so that the engine cannot read it."""
    Image.new("RGB", (200, 100), "white").save(path)
    with open(path, "rb") as file:
        data = bytearray(file.read())
    position = 8
    while position < len(data):
        length, = struct.unpack(">I", data[position:position + 4])
        if data[position + 4:position + 8] == b"IDAT":
            body = position + 8
            data[body + 2:body + length] = b"\xff" * (length - 2)  # after the zlib header
            crc = zlib.crc32(bytes(data[position + 4:body + length]))
            data[body + length:body + length + 4] = struct.pack(">I", crc)
        position += 12 + length
    with open(path, "wb") as file:
        file.write(data)


def unreadable_page(case):
    """A page the engine cannot read goes into the PDF without text and is named."""
    source, _ = case.page(1, "eng")
    undecodable_png(case.page_path(2))
    output = os.path.join(case.work, "出力.pdf")
    result = case.run("--ocr", "eng", "--output", output)
    case.check(result.returncode == 0, "exit status")
    case.check("cap_0002.png" in result.stderr, "the unreadable page named")
    case.check("cap_0001.png" not in result.stderr, "only the unreadable page named")
    with open(os.path.join(case.work, "出力.txt"), encoding="utf-8") as text:
        pages = text.read().split("\f")
    case.check(len(pages) == 2 and pages[1] == "", f"text pages {pages!r}")
    case.check(cer(pages[0], "\n".join(source), False) <= MAX_CER["eng"], "page 1 read")
    pdf_pages = subprocess.run(["pdfinfo", output], capture_output=True, text=True).stdout
    case.check(re.search(r"^Pages:\s+2$", pdf_pages, re.M), "two pages")
    case.check_images(output, [case.page_path(1)])


def refused(case, arguments, expected, env=None):
    result = case.run(*arguments, env=env)
    case.check(result.returncode != 0, "non-zero exit")
    case.check(expected in result.stderr, f"stderr names {expected!r}")
    case.check(sorted(os.listdir(case.work)) == ["book"], f"left {os.listdir(case.work)}")


def missing_language(case):
    Image.new("RGB", (64, 64), "white").save(case.page_path(1))
    empty = os.path.join(case.book, "no-data")
    os.mkdir(empty)
    refused(case, ["--ocr", "jpn_vert"], "tesseract-ocr-jpn-vert", {"TESSDATA_PREFIX": empty})


def gap(case):
    for number in (1, 3):
        Image.new("RGB", (64, 64), "white").save(case.page_path(number))
    refused(case, ["--ocr", "eng"], "cap_0002.png")


def damaged_page(case):
    case.page(1, "eng")
    Image.new("RGB", (64, 64), "white").save(case.page_path(2))
    with open(case.page_path(2), "r+b") as page:
        page.truncate(os.path.getsize(case.page_path(2)) - 20)
    refused(case, ["--ocr", "eng"], "cap_0002.png")


CASES = {f.__name__: f for f in (japanese_horizontal, japanese_vertical, japanese_at_the_edges,
                                 japanese_mixed, japanese_vertical_mixed, japanese_horizontal_ruby,
                                 japanese_vertical_ruby, english, unreadable_page, missing_language,
                                 gap, damaged_page)}


def main():
    folivex, name = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="folivex-make-pdf.") as work:
        case = Case(folivex, work)
        CASES[name](case)
    if case.failures:
        print(f"{len(case.failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
