#!/usr/bin/python3
"""Figures, never pass/fail: the text layer as four PDF engines read it.

    text_layer.py BUILD_DIR

The fixture pages (tests/recognition/fixtures.py), as drawn and cut to the ink's edge (a capture
rectangle that ends 0 px beside the text), made into a searchable PDF by `folivex --make-pdf
--ocr`, and read by PDFium (Chrome and Edge; npm @embedpdf/pdfium), pdf.js (Firefox; npm
pdfjs-dist), poppler (pdftotext) and MuPDF (SumatraPDF; mutool). The npm packages are installed
into a cache folder outside the checkout. Against cap_output.txt, per engine and page:
- CER: Levenshtein distance over the length of cap_output.txt, white space left out for
  Japanese, runs of it made one space for English;
- spaces between two Japanese characters;
- lines in order: cap_output.txt's lines (columns) that stand in the engine's text in their order;
- phrases across breaks: for each break between two lines of cap_output.txt, the two characters
  (English: words) before and after it, searched for as the engine's find does: PDFium (Chrome)
  in its text with white space collapsed, pdf.js with a line break after a Japanese character
  dropped and others made a space, poppler and MuPDF with line breaks made a space;
- boxes over glyphs: the characters (poppler: the words; pdf.js gives no boxes) whose box holds
  ink and is at least half as large as the page's characters are printed across the line (high
  in a line, wide in a column), so that a selection or a search hit shows where the text is.
The anchor: the uncut pages made searchable by OCRmyPDF (same language, page segmentation mode
and resolution as benchmarks/recognition.py), its layer against its own --sidecar text.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "recognition"))
import fixtures  # noqa: E402
import make_pdf_test  # noqa: E402
from recognition import lines_in_order  # noqa: E402

CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                     "folivex-bench")
PACKAGES = {"pdfjs": ("pdfjs-dist", "4.10.38"), "pdfium": ("@embedpdf/pdfium", "2.15.1")}
PAGES = {"jpn_h16": "jpn", "jpn_h24": "jpn", "jpn_v16": "jpn_vert", "jpn_v24": "jpn_vert",
         "jpn_mixed": "jpn", "eng": "eng"}
# Characters drawn per em, in pixels.
EM = {"jpn_h16": 16, "jpn_v16": 16, "jpn_h24": 24, "jpn_v24": 24, "jpn_mixed": 24, "eng": 20}
ENGINES = ("PDFium", "pdf.js", "poppler", "MuPDF")
CJK = make_pdf_test.CJK
JAPANESE_CHARACTER = re.compile(f"[{CJK}]")


def package_folder(name):
    package, version = PACKAGES[name]
    return os.path.join(CACHE, f"{name}-{version}")


def set_up_packages():
    """pdf.js and PDFium from the npm registry into a cache folder outside the checkout;
    Debian's mupdf-tools when mutool is missing."""
    if not shutil.which("mutool"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                        "mupdf-tools"], check=True)
    for name, (package, version) in PACKAGES.items():
        folder = package_folder(name)
        if not os.path.exists(os.path.join(folder, "node_modules", package)):
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--omit=optional",
                            "--prefix", folder, f"{package}@{version}"], check=True,
                           stdout=subprocess.DEVNULL)


def run(command):
    return subprocess.run(command, check=True, capture_output=True).stdout


# ---- what each engine reads: the text, and boxes in points from the page's top left ----

def read_pdfium(pdf):
    page = json.loads(run(["node", os.path.join(HERE, "pdfium_text.mjs"), package_folder("pdfium"),
                           pdf]))[0]
    height = page["height"]
    boxes = [(c["box"][0], height - c["box"][1], c["box"][2], height - c["box"][3])
             for c in page["chars"] if not c["generated"] and chr(c["code"]).strip()]
    return page["text"].replace("\r\n", "\n"), boxes


def read_pdfjs(pdf):
    text = run(["node", os.path.join(HERE, "pdfjs_text.mjs"), package_folder("pdfjs"), pdf])
    return text.decode("utf-8").split("\f")[0], None


def read_poppler(pdf):
    text = run(["pdftotext", "-enc", "UTF-8", pdf, "-"]).decode("utf-8").split("\f")[0]
    xhtml = run(["pdftotext", "-bbox", pdf, "-"]).decode("utf-8")
    boxes = [tuple(float(v) for v in m) for m in re.findall(
        r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">', xhtml)]
    return text, boxes


def read_mupdf(pdf):
    text = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf, "1"]).decode("utf-8")
    tree = ElementTree.fromstring(run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf,
                                       "1"]))
    boxes = []
    for char in tree.iter("char"):
        if not char.get("c", "").strip():
            continue
        quad = [float(v) for v in char.get("quad").split()]
        xs, ys = quad[0::2], quad[1::2]
        boxes.append((min(xs), min(ys), max(xs), max(ys)))
    return text, boxes


READERS = {"PDFium": read_pdfium, "pdf.js": read_pdfjs, "poppler": read_poppler,
           "MuPDF": read_mupdf}


# ---- the figures ----

def searchable(engine, text):
    """The text as the engine's find searches it."""
    if engine == "PDFium":
        return re.sub(r"\s+", " ", text)
    if engine == "pdf.js":
        text = re.sub(f"([{CJK}])\n", r"\1", text)
    return re.sub(r"\s+", " ", text)


def phrases(lines, japanese):
    """Two characters (English: words) each side of every break between lines."""
    found = []
    for before, after in zip(lines, lines[1:]):
        if japanese:
            before, after = re.sub(r"\s", "", before), re.sub(r"\s", "", after)
            if len(before) >= 2 and len(after) >= 2:
                found.append(before[-2:] + after[:2])
        elif before.split() and after.split():
            found.append(before.split()[-1] + " " + after.split()[0])
    return found


def boxes_over_glyphs(boxes, image, em_px, points_per_pixel, vertical):
    """How many boxes hold ink and are at least half an em across their line: high in a line,
    wide in a column (in pixels)."""
    grey = image.convert("L")
    good = 0
    for left, top, right, bottom in boxes:
        box = [round(v / points_per_pixel) for v in (left, top, right, bottom)]
        across = box[2] - box[0] if vertical else box[3] - box[1]
        if across < em_px / 2 or box[2] <= box[0] or box[3] <= box[1]:
            continue
        crop = grey.crop((max(box[0], 0), max(box[1], 0), min(box[2], image.width),
                          min(box[3], image.height)))
        if crop.width > 0 and crop.height > 0 and crop.getextrema()[0] < 128:
            good += 1
    return good


def make_book(folivex, work, name, cut, maker="Folivex"):
    """The fixture page made searchable: the page, the maker's text of it, the PDF."""
    book = os.path.join(work, f"{name}{'-cut' if cut else ''}-{maker}")
    os.mkdir(book)
    drawn = fixtures.FIXTURES[name]()
    image, _, _ = fixtures.cut_to_ink(drawn) if cut else drawn
    page = os.path.join(book, "cap_0001.png")
    image.save(page)
    pdf, text = os.path.join(book, "cap_output.pdf"), os.path.join(book, "cap_output.txt")
    language = PAGES[name]
    if maker == "OCRmyPDF":
        command = ["ocrmypdf", "-q", "-l", language, "--image-dpi", "96",
                   "--tesseract-pagesegmode", "5" if language == "jpn_vert" else "3",
                   "--output-type", "pdf", "--jobs", "1", "--sidecar", text, page, pdf]
    else:
        command = [folivex, "--make-pdf", book, "--ocr", language, "--output", pdf]
    subprocess.run(command, check=True, capture_output=True)
    with open(text, encoding="utf-8") as read:
        return image, read.read().split("\f")[0], pdf


def figures(image, source, pdf, name):
    japanese = PAGES[name] != "eng"
    lines = [line for line in source.split("\n") if line.strip()]
    wanted = phrases(lines, japanese)
    rows = []
    points_per_pixel = None
    for engine in ENGINES:
        read, boxes = READERS[engine](pdf)
        if points_per_pixel is None:
            width_pt = float(re.search(r"Page size:\s+([\d.]+)", run(["pdfinfo", pdf]).decode())[1])
            points_per_pixel = width_pt / image.width
        hits = sum(1 for p in wanted if p in searchable(engine, read))
        rows.append({
            "engine": engine,
            "cer": make_pdf_test.cer(read, source, japanese),
            "spaces": len(make_pdf_test.SPACE_BETWEEN_CJK.findall(read)) if japanese else None,
            "order": (lines_in_order(read, lines, japanese), len(lines)),
            "hits": (hits, len(wanted)),
            "boxes": None if boxes is None else (
                boxes_over_glyphs(boxes, image, EM[name], points_per_pixel,
                                  PAGES[name] == "jpn_vert"), len(boxes)),
        })
    return rows


def main():
    build = sys.argv[1]
    folivex = os.path.join(build, "src", "ui", "folivex")
    set_up_packages()
    print("Text layer: the fixture pages (tests/recognition/fixtures.py), as drawn and cut to the "
          "ink's edge, through folivex --make-pdf --ocr (and, as drawn, OCRmyPDF), read by four "
          "engines against the maker's own text (cap_output.txt, --sidecar)")
    print("| page | maker | engine | CER | spaces between Japanese characters | lines in order | "
          "phrases across breaks found | boxes over glyphs |")
    print("|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="folivex-layer-bench.") as work:
        for name in PAGES:
            for cut, maker in ((False, "Folivex"), (True, "Folivex"), (False, "OCRmyPDF")):
                image, source, pdf = make_book(folivex, work, name, cut, maker)
                for row in figures(image, source, pdf, name):
                    boxes = "–" if row["boxes"] is None else "%d/%d" % row["boxes"]
                    spaces = "–" if row["spaces"] is None else row["spaces"]
                    print(f"| {name}{' cut' if cut else ''} | {maker} | {row['engine']} | "
                          f"{100 * row['cer']:.1f} % | {spaces} | {row['order'][0]}/"
                          f"{row['order'][1]} | {row['hits'][0]}/{row['hits'][1]} | {boxes} |",
                          flush=True)


if __name__ == "__main__":
    main()
