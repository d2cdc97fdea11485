#!/usr/bin/python3
"""EPUB books of public-domain text for an e-book reader to show, one short section a screen,
so that every captured page's text is known.

    reader_book.py FOLDER     writes FOLDER/{jpn_h_ruby,jpn_h,jpn_v_ruby,jpn_v,eng}.epub and
                              beside each the text of its sections (NAME.txt, sections
                              separated by form feeds)

Japanese: Natsume Soseki, "I Am a Cat" (1905), the opening, with readings (ruby) on about one
character in twenty, or without them; horizontal, or vertical through CSS writing-mode.
English: Jane Austen, "Pride and Prejudice" (1813), the opening.
"""

import os
import re
import sys
import zipfile

SOSEKI = [
    "吾輩《わがはい》は猫である。名前はまだ無い。",
    "どこで生《うま》れたかとんと見当《けんとう》がつかぬ。何でも薄暗《うすぐら》いじめじめした所で"
    "ニャーニャー泣いていた事だけは記憶《きおく》している。",
    "吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生《しょせい》という人間中で"
    "一番獰悪《どうあく》な種族であったそうだ。この書生というのは時々我々を捕《つかま》えて煮《に》て"
    "食うという話である。",
    "しかしその当時は何という考《かんがえ》もなかったから別段恐《おそろ》しいとも思わなかった。"
    "ただ彼の掌《てのひら》に載《の》せられてスーと持ち上げられた時何だかフワフワした感じが"
    "あったばかりである。",
    "掌の上で少し落ちついて書生の顔を見たのがいわゆる人間というものの見始《みはじめ》であろう。"
    "この時妙なものだと思った感じが今でも残っている。",
    "第一毛をもって装飾《そうしょく》されべきはずの顔がつるつるしてまるで薬缶《やかん》だ。"
    "その後猫にもだいぶ逢《あ》ったがこんな片輪《かたわ》には一度も出会《でく》わした事がない。",
    "のみならず顔の真中《まんなか》があまりに突起《とっき》している。そうしてその穴の中から時々"
    "ぷうぷうと煙《けむり》を吹く。どうも咽《む》せぽくて実に弱った。",
    "これが人間の飲む煙草《たばこ》というものである事はようやくこの頃知った。",
    "この書生の掌の裏でしばらくはよい心持に坐《すわ》っておったが、しばらくすると非常な"
    "速力《そくりょく》で運転し始めた。書生が動くのか自分だけが動くのか分らないが無暗《むやみ》に"
    "眼《め》が廻《まわ》る。胸が悪くなる。",
    "到底《とうてい》助からないと思っていると、どさりと音がして眼から火が出た。それまでは記憶して"
    "いるがあとは何の事やらいくら考え出そうとしても分らない。",
    "ふと気が付いて見ると書生はいない。たくさんおった兄弟《きょうだい》が一疋《いっぴき》も見えぬ。"
    "肝心《かんじん》の母親さえ姿を隠してしまった。",
    "その上今までの所とは違って無暗に明るい。眼を明いていられぬくらいだ。はてな何でも"
    "容子《ようす》がおかしいと、のそのそ這《は》い出して見ると非常に痛い。吾輩は藁《わら》の上から"
    "急に笹原《ささはら》の中へ棄《す》てられたのである。",
]

AUSTEN = [
    "It is a truth universally acknowledged, that a single man in possession of a good fortune, "
    "must be in want of a wife.",
    "However little known the feelings or views of such a man may be on his first entering a "
    "neighbourhood, this truth is so well fixed in the minds of the surrounding families, that "
    "he is considered the rightful property of some one or other of their daughters.",
    "\u201cMy dear Mr. Bennet,\u201d said his lady to him one day, \u201chave you heard that "
    "Netherfield Park is let at last?\u201d",
    "Mr. Bennet replied that he had not.",
    "\u201cBut it is,\u201d returned she; \u201cfor Mrs. Long has just been here, and she told "
    "me all about it.\u201d",
    "Mr. Bennet made no answer.",
    "\u201cDo you not want to know who has taken it?\u201d cried his wife impatiently.",
    "\u201cYou want to tell me, and I have no objection to hearing it.\u201d",
    "This was invitation enough.",
    "\u201cWhy, my dear, you must know, Mrs. Long says that Netherfield is taken by a young man "
    "of large fortune from the north of England; that he came down on Monday in a chaise and "
    "four to see the place, and was so much delighted with it, that he agreed with Mr. Morris "
    "immediately; that he is to take possession before Michaelmas, and some of his servants are "
    "to be in the house by the end of next week.\u201d",
]

RUBY = re.compile(r"([\u4e00-\u9fff]+)《([^》]+)》")

CSS = {
    "jpn_h": "html{writing-mode:horizontal-tb;} body{font-size:1.2em;line-height:1.9;}",
    "jpn_v": "html{writing-mode:vertical-rl;-epub-writing-mode:vertical-rl;} "
             "body{font-size:1.2em;line-height:1.9;}",
    "eng": "body{font-size:1.1em;line-height:1.6;}",
}

# Paragraphs a section: short enough that a section fills no more than one screen.
SECTIONS = {"jpn": 4, "eng": 4}


def markup(paragraph, ruby):
    if ruby:
        return RUBY.sub(r"<ruby>\1<rt>\2</rt></ruby>", paragraph)
    return RUBY.sub(r"\1", paragraph)


def plain(paragraph):
    return RUBY.sub(r"\1", paragraph)


def xhtml(title, language, paragraphs):
    body = "\n".join(f"<p>{p}</p>" for p in paragraphs)
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            f'<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="{language}" lang="{language}">'
            f'<head><title>{title}</title><link rel="stylesheet" href="style.css"/></head>'
            f"<body>\n{body}\n</body></html>\n")


def epub(path, title, language, sections, css, rtl):
    items = "".join(f'<item id="s{i}" href="s{i}.xhtml" media-type="application/xhtml+xml"/>'
                    for i in range(len(sections)))
    direction = ' page-progression-direction="rtl"' if rtl else ""
    spine = "".join(f'<itemref idref="s{i}"/>' for i in range(len(sections)))
    nav_list = "".join(f'<li><a href="s{i}.xhtml">{i + 1}</a></li>' for i in range(len(sections)))
    opf = ('<?xml version="1.0" encoding="utf-8"?>\n'
           '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">'
           '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
           f'<dc:identifier id="id">folivex-bench-{os.path.basename(path)}</dc:identifier>'
           f'<dc:title>{title}</dc:title><dc:language>{language}</dc:language>'
           '<meta property="dcterms:modified">2026-01-01T00:00:00Z</meta></metadata>'
           '<manifest><item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" '
           'properties="nav"/><item id="css" href="style.css" media-type="text/css"/>'
           f'{items}</manifest>'
           f'<spine{direction}>{spine}</spine>'
           '</package>\n')
    nav = ('<?xml version="1.0" encoding="utf-8"?>\n'
           '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">'
           f'<head><title>{title}</title></head><body><nav epub:type="toc"><ol>{nav_list}</ol>'
           '</nav></body></html>\n')
    container = ('<?xml version="1.0"?>\n<container version="1.0" '
                 'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                 '<rootfile full-path="OEBPS/content.opf" '
                 'media-type="application/oebps-package+xml"/></rootfiles></container>\n')
    with zipfile.ZipFile(path, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        book.writestr("META-INF/container.xml", container, zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/content.opf", opf, zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/nav.xhtml", nav, zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/style.css", css, zipfile.ZIP_DEFLATED)
        for i, section in enumerate(sections):
            book.writestr(f"OEBPS/s{i}.xhtml", xhtml(f"{title} {i + 1}", language, section),
                          zipfile.ZIP_DEFLATED)


def grouped(paragraphs, count):
    return [paragraphs[i:i + count] for i in range(0, len(paragraphs), count)]


def write(folder):
    japanese = grouped(SOSEKI, SECTIONS["jpn"])
    for kind, rtl in (("jpn_h", False), ("jpn_v", True)):
        for ruby in (True, False):
            name = kind + ("_ruby" if ruby else "")
            sections = [[markup(p, ruby) for p in s] for s in japanese]
            epub(os.path.join(folder, name + ".epub"), "吾輩は猫である", "ja", sections,
                 CSS[kind], rtl)
            with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8") as out:
                out.write("\f".join("\n".join(plain(p) for p in s) for s in japanese))
    english = grouped(AUSTEN, SECTIONS["eng"])
    epub(os.path.join(folder, "eng.epub"), "Pride and Prejudice", "en", english, CSS["eng"],
         False)
    with open(os.path.join(folder, "eng.txt"), "w", encoding="utf-8") as out:
        out.write("\f".join("\n".join(s) for s in english))


if __name__ == "__main__":
    write(sys.argv[1])
