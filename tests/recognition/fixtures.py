"""Pages of known text drawn as an e-book reader shows them, for the recognition tests.

    fixtures.py FOLDER     writes every fixture's page (NAME.png) and source text (NAME.txt)

Japanese in Noto Sans CJK JP, horizontal and vertical (columns right to left, vertical glyph
forms), at about 16 and 24 pixels per character, also with ruby (readings at half the size above
the line or right of the column) and small print; English in DejaVu Serif.
"""

import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_FONT_INDEX = 0  # Noto Sans CJK JP in Debian's collection
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"

# Natsume Soseki, "I Am a Cat" (1905), the opening.
JAPANESE = [
    "吾輩は猫である。名前はまだ無い。",
    "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。",
    "吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。",
]

# The same with readings, as novels print them: 《reading》 after the kanji it belongs to, on
# about one character in twenty.
JAPANESE_RUBY = [
    "吾輩《わがはい》は猫である。名前はまだ無い。",
    "どこで生《うま》れたかとんと見当《けんとう》がつかぬ。何でも薄暗《うすぐら》いじめじめした所で"
    "ニャーニャー泣《な》いていた事だけは記憶《きおく》している。",
    "吾輩《わがはい》はここで始めて人間というものを見た。しかもあとで聞くとそれは書生《しょせい》という"
    "人間中で一番獰悪《どうあく》な種族であったそうだ。",
]

# Small print that is text: a note under the body, and the page's number.
JAPANESE_NOTE = "明治三十八年、雑誌「ホトトギス」に発表。"
PAGE_NUMBER = "12"

# Jane Austen, "Pride and Prejudice" (1813), the opening.
ENGLISH = [
    "It is a truth universally acknowledged, that a single man in possession of a good fortune, "
    "must be in want of a wife.",
    "However little known the feelings or views of such a man may be on his first entering a "
    "neighbourhood, this truth is so well fixed in the minds of the surrounding families, that "
    "he is considered the rightful property of some one or other of their daughters.",
]

# Japanese as it sets digits and Latin words among kana and kanji: without spaces, but for the
# one between two Latin words.
JAPANESE_MIXED = [
    "第1章　始まりの日",
    "2026年12月17日、晴れ。",
    "Windowsで作ったPDFファイルを",
    "iPhone 15で読む。",
]

MARGIN = 48


def chunks(paragraph, length):
    return [paragraph[i:i + length] for i in range(0, len(paragraph), length)]


def horizontal_japanese(size, per_line=24):
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    lines = [line for paragraph in JAPANESE for line in chunks("　" + paragraph, per_line)]
    advance = round(size * 1.75)
    image = Image.new("RGB", (2 * MARGIN + per_line * size, 2 * MARGIN + len(lines) * advance),
                      "white")
    draw = ImageDraw.Draw(image)
    for row, line in enumerate(lines):
        draw.text((MARGIN, MARGIN + row * advance), line, font=font, fill="black")
    # The first line begins with an ideographic space.
    return image, lines, draw.textbbox((MARGIN + size, MARGIN), lines[0][1], font=font)


def vertical_japanese(size, per_column=22):
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    columns = [c for paragraph in JAPANESE for c in chunks("　" + paragraph, per_column)]
    advance = round(size * 1.75)
    width = 2 * MARGIN + len(columns) * advance
    image = Image.new("RGB", (width, 2 * MARGIN + per_column * size), "white")
    draw = ImageDraw.Draw(image)
    for index, column in enumerate(columns):
        x = width - MARGIN - index * advance - size
        draw.text((x, MARGIN), column, font=font, fill="black", direction="ttb",
                  features=["vert"])
    first = draw.textbbox((width - MARGIN - size, MARGIN + size), columns[0][1], font=font,
                          direction="ttb", features=["vert"])
    return image, columns, first


def mixed_japanese(size=24, width=640):
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    advance = round(size * 1.75)
    image = Image.new("RGB", (width, 2 * MARGIN + len(JAPANESE_MIXED) * advance), "white")
    draw = ImageDraw.Draw(image)
    for row, line in enumerate(JAPANESE_MIXED):
        draw.text((MARGIN, MARGIN + row * advance), line, font=font, fill="black")
    return image, JAPANESE_MIXED, draw.textbbox((MARGIN, MARGIN), JAPANESE_MIXED[0][0], font=font)


def mixed_vertical_japanese(size=24):
    """The lines with digits of JAPANESE_MIXED set in columns, the digits upright."""
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    columns = JAPANESE_MIXED[:2]
    advance = round(size * 1.75)
    width = 2 * MARGIN + len(columns) * advance
    image = Image.new("RGB", (width, 2 * MARGIN + max(map(len, columns)) * size), "white")
    draw = ImageDraw.Draw(image)
    for index, column in enumerate(columns):
        draw.text((width - MARGIN - index * advance - size, MARGIN), column, font=font,
                  fill="black", direction="ttb", features=["vert"])
    first = draw.textbbox((width - MARGIN - size, MARGIN), columns[0][0], font=font,
                          direction="ttb", features=["vert"])
    return image, columns, first


def with_readings(paragraph):
    """The text of a paragraph with 《reading》 marks, and its readings as (first character,
    length, reading) over that text."""
    text, readings = "", []
    for match in re.finditer(r"([^《]*?)([\u4e00-\u9fff]+)《([^》]+)》|(.+)$", paragraph):
        if match.group(4):
            text += match.group(4)
            continue
        text += match.group(1)
        readings.append((len(text), len(match.group(2)), match.group(3)))
        text += match.group(2)
    return text, readings


def ruby_lines(length):
    """The lines (or columns) of LENGTH characters of the text with readings, each with its
    readings as (first character in the line, length, reading); a word broken across lines keeps
    its reading on the first part."""
    lines = []
    for paragraph in JAPANESE_RUBY:
        text, readings = with_readings(paragraph)
        text = "　" + text
        for start in range(0, len(text), length):
            line = text[start:start + length]
            marks = [(first + 1 - start, min(count, start + length - first - 1), reading)
                     for first, count, reading in readings
                     if start <= first + 1 < start + length]
            lines.append((line, marks))
    return lines


def horizontal_ruby(size, per_line=24):
    """Lines with readings above them, a note in small print and the page number under them."""
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    small = ImageFont.truetype(CJK_FONT, size // 2, index=CJK_FONT_INDEX)
    note = ImageFont.truetype(CJK_FONT, round(size * 0.75), index=CJK_FONT_INDEX)
    lines = ruby_lines(per_line)
    advance = round(size * 1.75)
    height = 2 * MARGIN + (len(lines) + 3) * advance
    image = Image.new("RGB", (2 * MARGIN + per_line * size, height), "white")
    draw = ImageDraw.Draw(image)
    for row, (line, marks) in enumerate(lines):
        # Baselines; the readings' em box sits on the base's.
        baseline = MARGIN + row * advance + size
        draw.text((MARGIN, baseline), line, font=font, fill="black", anchor="ls")
        for first, count, reading in marks:
            centre = MARGIN + (first + count / 2) * size
            draw.text((centre, baseline - round(size * 0.88)), reading, font=small, fill="black",
                      anchor="md")
    note_baseline = MARGIN + (len(lines) + 1) * advance
    draw.text((MARGIN, note_baseline), JAPANESE_NOTE, font=note, fill="black", anchor="ls")
    draw.text((image.width // 2, height - MARGIN), PAGE_NUMBER, font=note, fill="black",
              anchor="ms")
    text = [line for line, _ in lines] + [JAPANESE_NOTE, PAGE_NUMBER]
    first = draw.textbbox((MARGIN + size, MARGIN + size), lines[0][0][1], font=font, anchor="ls")
    return image, text, first


def vertical_ruby(size, per_column=22):
    """Columns with readings right of them."""
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    small = ImageFont.truetype(CJK_FONT, size // 2, index=CJK_FONT_INDEX)
    columns = ruby_lines(per_column)
    advance = round(size * 1.75)
    width = 2 * MARGIN + len(columns) * advance
    image = Image.new("RGB", (width, 2 * MARGIN + per_column * size), "white")
    draw = ImageDraw.Draw(image)
    for index, (column, marks) in enumerate(columns):
        x = width - MARGIN - index * advance - size
        draw.text((x, MARGIN), column, font=font, fill="black", direction="ttb",
                  features=["vert"])
        for first, count, reading in marks:
            top = MARGIN + first * size + (count * size - len(reading) * (size // 2)) / 2
            top = min(top, MARGIN + per_column * size - len(reading) * (size // 2))
            draw.text((x + size, top), reading, font=small, fill="black", direction="ttb",
                      features=["vert"])
    first = draw.textbbox((width - MARGIN - size, MARGIN + size), columns[0][0][1], font=font,
                          direction="ttb", features=["vert"])
    return image, [column for column, _ in columns], first


def english(size=20, width=900):
    font = ImageFont.truetype(LATIN_FONT, size)
    lines = []
    for paragraph in ENGLISH:
        line = ""
        for word in paragraph.split():
            candidate = (line + " " + word).strip()
            if font.getlength(candidate) > width - 2 * MARGIN and line:
                lines.append(line)
                line = word
            else:
                line = candidate
        lines.append(line)
    advance = round(size * 1.6)
    image = Image.new("RGB", (width, 2 * MARGIN + len(lines) * advance), "white")
    draw = ImageDraw.Draw(image)
    for row, line in enumerate(lines):
        draw.text((MARGIN, MARGIN + row * advance), line, font=font, fill="black")
    return image, lines, draw.textbbox((MARGIN, MARGIN), lines[0].split()[0], font=font)


def english_page(words, width, height, size=20):
    """As many of WORDS as fill a page of WIDTH x HEIGHT, set in lines; gives the page and its
    lines. Pages of one size for a viewer to show as a book."""
    font = ImageFont.truetype(LATIN_FONT, size)
    advance = round(size * 1.6)
    lines, line = [], ""
    for word in words:
        candidate = (line + " " + word).strip()
        if font.getlength(candidate) > width - 2 * MARGIN and line:
            if 2 * MARGIN + (len(lines) + 1) * advance > height:
                break
            lines.append(line)
            line = word
        else:
            line = candidate
    else:
        lines.append(line)
    image = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(image)
    for row, text in enumerate(lines):
        draw.text((MARGIN, MARGIN + row * advance), text, font=font, fill="black")
    return image, lines


def japanese_page(text, width, height, size=20):
    """As much of TEXT as fills a page of WIDTH x HEIGHT in horizontal lines; gives the page and
    its lines."""
    font = ImageFont.truetype(CJK_FONT, size, index=CJK_FONT_INDEX)
    advance = round(size * 1.75)
    per_line = (width - 2 * MARGIN) // size
    lines = chunks(text, per_line)[:(height - 2 * MARGIN) // advance]
    image = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(image)
    for row, line in enumerate(lines):
        draw.text((MARGIN, MARGIN + row * advance), line, font=font, fill="black")
    return image, lines


def cut_to_ink(drawn):
    """A drawn fixture cut to its ink's bounding box, as a capture rectangle that ends right at
    the text on every side."""
    image, lines, first = drawn
    box = image.convert("L").point(lambda v: 255 if v < 128 else 0).getbbox()
    return (image.crop(box), lines,
            (first[0] - box[0], first[1] - box[1], first[2] - box[0], first[3] - box[1]))


FIXTURES = {
    "jpn_h16": lambda: horizontal_japanese(16),
    "jpn_h24": lambda: horizontal_japanese(24),
    "jpn_h24_cut": lambda: cut_to_ink(horizontal_japanese(24)),
    "jpn_v16": lambda: vertical_japanese(16),
    "jpn_v24": lambda: vertical_japanese(24),
    "jpn_v24_cut": lambda: cut_to_ink(vertical_japanese(24)),
    "jpn_h16_ruby": lambda: horizontal_ruby(16),
    "jpn_h24_ruby": lambda: horizontal_ruby(24),
    "jpn_v16_ruby": lambda: vertical_ruby(16),
    "jpn_v24_ruby": lambda: vertical_ruby(24),
    "jpn_mixed": mixed_japanese,
    "jpn_v_mixed": mixed_vertical_japanese,
    "eng": english,
}


def write(folder, name):
    """Writes FOLDER/NAME.png; gives its lines of text in reading order and the box (left, top,
    right, bottom pixels) of the ink of its first word (English) or character (Japanese)."""
    image, lines, first = FIXTURES[name]()
    image.save(os.path.join(folder, name + ".png"))
    return [line.replace("　", "") for line in lines], first


if __name__ == "__main__":
    for fixture in FIXTURES:
        text, _ = write(sys.argv[1], fixture)
        with open(os.path.join(sys.argv[1], fixture + ".txt"), "w", encoding="utf-8") as out:
            out.write("\n".join(text) + "\n")
