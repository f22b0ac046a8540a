#!/usr/bin/env python3
"""Fails while the help page quotes a caption of the window that the English
face does not show beside it.

usage: help_captions.py HELP_PAGE TS_FILE

Every element of class "zh" in the page must hold a designed caption of the
window, a source text of TS_FILE (a step bar's caption is its step and its
text together, as the window draws them), and be followed by its English
text in parentheses, "删除选定 (Delete selected)", unless the caption ends
with that English already, as "我的电脑 (My Computer)" does. Chinese outside
such an element is a caption left without its English. Blanks are compared
collapsed, as a browser shows them.
"""
import re
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

CJK = re.compile(r"[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")


def collapsed(text):
    return " ".join(text.split())


def english_faces(ts_file):
    faces = {}
    for context in ET.parse(ts_file).getroot().iter("context"):
        messages = [(m.findtext("source") or "", m.findtext("translation") or "") for m in context.iter("message")]
        for i, (source, translation) in enumerate(messages):
            faces.setdefault(collapsed(source), set()).add(collapsed(translation))
            # The step bars: "第 1 步:" and the text that follows it in the code.
            if re.fullmatch(r"第 \d 步:", source) and i + 1 < len(messages):
                text, english = messages[i + 1]
                faces.setdefault(collapsed(source + text), set()).add(collapsed(translation + english))
    return faces


class Captions(HTMLParser):
    """Collects (caption, text after it, line) and Chinese met elsewhere."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0  # inside an element of class "zh" (and its children)
        self.caption = None
        self.quoted = []  # [caption, following text, line]
        self.stray = []
        self.after = None

    def handle_starttag(self, tag, attrs):
        if self.depth:
            self.depth += 1
        elif "zh" in (dict(attrs).get("class") or "").split():
            self.depth, self.caption = 1, ""
            self.after = None

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1
            if not self.depth:
                self.after = [self.caption, "", self.getpos()[0]]
                self.quoted.append(self.after)
        else:
            self.after = None

    def handle_data(self, data):
        if self.depth:
            self.caption += data
            return
        if self.after is not None:
            self.after[1] += data
        if CJK.search(data):
            self.stray.append((self.getpos()[0], data.strip()))


def main():
    page, ts_file = sys.argv[1:3]
    faces = english_faces(ts_file)
    parser = Captions()
    parser.feed(open(page, encoding="utf-8").read())
    problems = []
    for caption, after, line in parser.quoted:
        caption, after = collapsed(caption), collapsed(after)
        if caption not in faces:
            problems.append(f"line {line}: \"{caption}\" is no caption of the window")
            continue
        english = faces[caption]
        if any(caption.endswith(f"({e})") for e in english):
            continue
        if not any(after.startswith(f"({e})") for e in english):
            wanted = " or ".join(f"({e})" for e in sorted(english))
            problems.append(f"line {line}: \"{caption}\" is followed by \"{after[:40]}\", not by {wanted}")
    for line, text in parser.stray:
        problems.append(f"line {line}: Chinese outside a caption: \"{text[:40]}\"")
    for problem in problems:
        print(problem)
    if not parser.quoted:
        problems.append("no caption found")
        print("no caption found in the page")
    print(f"{len(parser.quoted)} captions, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
