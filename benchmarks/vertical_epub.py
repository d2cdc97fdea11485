"""A small EPUB 3 of public-domain Japanese text set in columns (writing-mode vertical-rl, pages
turned right to left): Natsume Soseki, "I Am a Cat" (1905), the opening, one chapter a file,
each chapter headed with its number so that every page differs from every other.

    python3 vertical_epub.py OUT.epub [CHAPTERS]
"""

import sys
import zipfile

TEXT = (
    "吾輩は猫である。名前はまだ無い。"
    "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは"
    "記憶している。吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生という人間中"
    "で一番獰悪な種族であったそうだ。この書生というのは時々我々を捕えて煮て食うという話である。しか"
    "しその当時は何という考もなかったから別段恐しいとも思わなかった。ただ彼の掌に載せられてスーと持"
    "ち上げられた時何だかフワフワした感じがあったばかりである。掌の上で少し落ちついて書生の顔を見た"
    "のがいわゆる人間というものの見始であろう。この時妙なものだと思った感じが今でも残っている。第一"
    "毛をもって装飾されべきはずの顔がつるつるしてまるで薬缶だ。その後猫にもだいぶ逢ったがこんな片輪"
    "には一度も出会わした事がない。のみならず顔の真中があまりに突起している。そうしてその穴の中から"
    "時々ぷうぷうと煙を吹く。どうも咽せぽくて実に弱った。これが人間の飲む煙草というものである事はよ"
    "うやくこの頃知った。"
)
KANJI_DIGITS = "〇一二三四五六七八九"

CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
"""

STYLE = """html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; }
body { font-family: "Noto Serif CJK JP", "Noto Sans CJK JP", serif; line-height: 1.8; }
h1 { font-size: 1.4em; margin: 0 0 1em 0; }
p { text-indent: 1em; margin: 0; }
"""


def kanji_number(n):
    return "".join(KANJI_DIGITS[int(d)] for d in str(n))


def chapter(number):
    # Each chapter starts further into the text, so that no two pages are alike.
    shift = 53 * number % len(TEXT)
    body = TEXT[shift:] + TEXT[:shift]
    paragraphs = [body[i:i + 120] for i in range(0, len(body), 120)]
    return (f"""<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="ja" lang="ja">
<head><meta charset="UTF-8"/><title>第{kanji_number(number)}章</title>
<link rel="stylesheet" type="text/css" href="style.css"/></head>
<body><h1>第{kanji_number(number)}章</h1>
""" + "".join(f"<p>{p}</p>\n" for p in paragraphs) + "</body></html>\n")


def package(chapters):
    items = "".join(f'    <item id="c{n}" href="c{n}.xhtml" media-type="application/xhtml+xml"/>\n'
                    for n in range(1, chapters + 1))
    spine = "".join(f'    <itemref idref="c{n}"/>\n' for n in range(1, chapters + 1))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id" xml:lang="ja">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:uuid:0b6c6f1e-5a39-4d4e-9f7e-0f01e7be0c01</dc:identifier>
    <dc:title>吾輩は猫である（抄）</dc:title>
    <dc:creator>夏目漱石</dc:creator>
    <dc:language>ja</dc:language>
    <meta property="dcterms:modified">2026-01-01T00:00:00Z</meta>
  </metadata>
  <manifest>
    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <item id="style" href="style.css" media-type="text/css"/>
{items}  </manifest>
  <spine page-progression-direction="rtl">
{spine}  </spine>
</package>
"""


def nav(chapters):
    entries = "".join(f'<li><a href="c{n}.xhtml">第{kanji_number(n)}章</a></li>'
                      for n in range(1, chapters + 1))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><meta charset="UTF-8"/><title>目次</title></head>
<body><nav epub:type="toc"><ol>{entries}</ol></nav></body></html>
"""


def write_epub(path, chapters=4):
    with zipfile.ZipFile(path, "w") as epub:
        # The mimetype comes first and uncompressed, as readers look for it there.
        epub.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip",
                      compress_type=zipfile.ZIP_STORED)
        epub.writestr("META-INF/container.xml", CONTAINER, compress_type=zipfile.ZIP_DEFLATED)
        epub.writestr("OEBPS/content.opf", package(chapters), compress_type=zipfile.ZIP_DEFLATED)
        epub.writestr("OEBPS/nav.xhtml", nav(chapters), compress_type=zipfile.ZIP_DEFLATED)
        epub.writestr("OEBPS/style.css", STYLE, compress_type=zipfile.ZIP_DEFLATED)
        for n in range(1, chapters + 1):
            epub.writestr(f"OEBPS/c{n}.xhtml", chapter(n), compress_type=zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    write_epub(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 4)
