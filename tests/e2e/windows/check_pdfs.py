#!/usr/bin/python3
"""Every cap_output.pdf under FOLDER holds, page by page, exactly the pixels of the page files
of its run (the single captures_* folder beside it).

    check_pdfs.py FOLDER
"""
import pathlib
import subprocess
import sys
import tempfile

from PIL import Image


def pixels(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def check(pdf):
    runs = sorted(pdf.parent.glob("captures_*"))
    if len(runs) != 1:
        return [f"{pdf}: {len(runs)} capture folders beside it"]
    pages = sorted(runs[0].glob("cap_*.png"))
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
