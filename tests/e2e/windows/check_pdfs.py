#!/usr/bin/python3
"""Every cap_output.pdf under FOLDER holds, page by page, exactly the pixels of the page files
of its run (the single captures_* folder beside it), shown at the desktop's resolution: the DPI
that ends the name of its folder ("... 144dpi"), else 96; and its document information names
Folivex and the viewer's Japanese window title (every test viewer's title has a "本").

    check_pdfs.py FOLDER
"""
import pathlib
import re
import subprocess
import sys
import tempfile

from PIL import Image


def pixels(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def resolutions(pdf):
    """The (x, y) pixels per inch of each image of the PDF, as pdfimages lists them."""
    listing = subprocess.run(["pdfimages", "-list", str(pdf)], check=True, capture_output=True,
                             text=True).stdout.splitlines()[2:]
    return [(int(line.split()[12]), int(line.split()[13])) for line in listing]


def document_info(pdf):
    """pdfinfo's "Key: value" lines as a dict, the text in UTF-8."""
    lines = subprocess.run(["pdfinfo", "-enc", "UTF-8", str(pdf)], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    return dict((key, value.strip()) for key, _, value in (line.partition(":") for line in lines))


def check(pdf):
    info = document_info(pdf)
    if info.get("Creator") != "Folivex" or "本" not in info.get("Title", ""):
        return [f"{pdf}: Creator {info.get('Creator')!r}, Title {info.get('Title')!r}"]
    runs = sorted(pdf.parent.glob("captures_*"))
    if len(runs) != 1:
        return [f"{pdf}: {len(runs)} capture folders beside it"]
    pages = sorted(runs[0].glob("cap_*.png"))
    named = re.search(r"(\d+)dpi$", pdf.parent.name)
    dpi = int(named.group(1)) if named else 96
    wrong = [f"{pdf}: image {index + 1} at {x} x {y} ppi instead of {dpi}"
             for index, (x, y) in enumerate(resolutions(pdf)) if (x, y) != (dpi, dpi)]
    if wrong:
        return wrong
    with tempfile.TemporaryDirectory() as extracted:
        subprocess.run(["pdfimages", "-png", str(pdf), f"{extracted}/page"], check=True)
        images = sorted(pathlib.Path(extracted).glob("page-*.png"))
        if len(images) != len(pages):
            return [f"{pdf}: {len(images)} images for {len(pages)} page files"]
        return [f"{pdf}: image {index + 1} differs from {page.name}"
                for index, (image, page) in enumerate(zip(images, pages))
                if pixels(image) != pixels(page)]


def main():
    pdfs = sorted(pathlib.Path(sys.argv[1]).rglob("cap_output.pdf"))
    faults = [fault for pdf in pdfs for fault in check(pdf)]
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"check_pdfs: {len(pdfs)} PDFs, {len(faults)} faults")
    return 1 if faults or not pdfs else 0


if __name__ == "__main__":
    sys.exit(main())
