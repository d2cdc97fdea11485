#!/usr/bin/python3
"""The books of known text that the Win32 viewer shows for the searchable-PDF cases, and the
check of the PDFs that folivex.exe --make-pdf made of their captures.

    text_book.py pages FOLDER   writes each language's pages (LANGUAGE_N.bmp, the viewer reads
                                BMP) and their source text (LANGUAGE.txt, pages separated by
                                form feeds) into FOLDER
    text_book.py check WORK     checks the PDFs in WORK/出力 text LANGUAGE of each language: the
                                run's cap_output.pdf and --make-pdf's 本.pdf

The check extracts the PDF's text with poppler's pdftotext and compares it page by page with
the source: the character error rate (Levenshtein distance over the source's length, white
space left out for Japanese) within the limits of the Linux recognition tests (2 % English, 5 %
Japanese), and no space between two Japanese characters.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "recognition"))
import fixtures  # noqa: E402
from make_pdf_test import MAX_CER, SPACE_BETWEEN_CJK, cer  # noqa: E402

PAGE_SIZE = (640, 360)
PAGES = 2


def english_pages():
    words = " ".join(fixtures.ENGLISH).split()
    return [fixtures.english_page(words[shift:] + words[:shift], *PAGE_SIZE)
            for shift in (11 * number % len(words) for number in range(1, PAGES + 1))]


def japanese_pages():
    text = "".join(fixtures.JAPANESE)
    return [fixtures.japanese_page(text[shift:] + text[:shift], *PAGE_SIZE)
            for shift in (40 * number % len(text) for number in range(PAGES))]


BOOKS = {"eng": english_pages, "jpn": japanese_pages}


def write_pages(folder):
    os.makedirs(folder, exist_ok=True)
    for language, make in BOOKS.items():
        sources = []
        for number, (image, lines) in enumerate(make(), 1):
            image.save(os.path.join(folder, f"{language}_{number}.bmp"))
            sources.append("\n".join(lines))
        with open(os.path.join(folder, f"{language}.txt"), "w", encoding="utf-8") as out:
            out.write("\f".join(sources))


def check_pdf(pdf, sources, language):
    faults = []
    pages = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True,
                           check=True).stdout.split("\f")[:len(sources)]
    if len(pages) != len(sources):
        faults.append(f"{pdf}: {len(pages)} pages of text for {len(sources)} pages")
    japanese = language == "jpn"
    for number, (read, source) in enumerate(zip(pages, sources), 1):
        rate = cer(read, source, japanese)
        print(f"text_book: {os.path.basename(pdf)}, {language} page {number}: CER {rate:.3f}")
        if rate > MAX_CER[language]:
            faults.append(f"{pdf}: page {number}: CER {rate:.3f} over {MAX_CER[language]}; "
                          f"read:\n{read}")
        if japanese and SPACE_BETWEEN_CJK.search(read):
            faults.append(f"{pdf}: page {number}: spaces between Japanese characters: "
                          f"{SPACE_BETWEEN_CJK.findall(read)}")
    return faults


def check(work):
    faults = []
    folder = os.path.join(work, "text pages")
    for language in BOOKS:
        with open(os.path.join(folder, f"{language}.txt"), encoding="utf-8") as source_file:
            sources = source_file.read().split("\f")
        for name in ("cap_output.pdf", "本.pdf"):
            pdf = os.path.join(work, f"出力 text {language}", name)
            if not os.path.exists(pdf):
                # Its case did not run (a filter); the case itself fails when it makes none.
                print(f"text_book: no {pdf}")
                continue
            faults += check_pdf(pdf, sources, language)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "pages":
        write_pages(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    else:
        sys.exit(__doc__)
