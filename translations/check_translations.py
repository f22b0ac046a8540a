#!/usr/bin/env python3
"""Fails while a caption of the window has no finished English text.

usage: check_translations.py LUPDATE SOURCE_LIST TS_FILE [INCLUDE_DIR...]

Runs lupdate over the sources (listed one a line in SOURCE_LIST) into a copy
of TS_FILE, so that a caption added to the code or a form but not yet to the
.ts counts as missing too, then checks every entry of the copy:
- a designed caption (one holding Chinese) has a finished translation with no
  Chinese left, the same %1.. placeholders, the same number of '&' and the
  same blanks at its ends (the captions line up by them);
- no English text is up for translation: English captions stay as they are in
  every language (in a form, mark them notr="true"; in code, leave tr() off).
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

CJK = re.compile(r"[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")


def ends(text):
    return len(text) - len(text.lstrip(" ")), len(text) - len(text.rstrip(" "))


def problems(source, translation):
    kind = translation.get("type", "")
    text = translation.text or ""
    if not CJK.search(source):
        return ["an English text is up for translation; English captions stay as they are"]
    found = []
    if kind in ("unfinished", "vanished", "obsolete") or not text:
        found.append("no finished English text")
    elif CJK.search(text):
        found.append("the English text still holds Chinese")
    if sorted(re.findall(r"%\d+", source)) != sorted(re.findall(r"%\d+", text)):
        found.append("placeholders differ")
    if source.count("&") != text.count("&"):
        found.append("accelerators differ")
    if text and ends(source) != ends(text):
        found.append("blanks at the ends differ")
    return found


def main():
    lupdate, source_list, ts_file = sys.argv[1:4]
    includes = [arg for folder in sys.argv[4:] for arg in ("-I", folder)]
    sources = [line for line in Path(source_list).read_text().splitlines() if line]
    with tempfile.TemporaryDirectory() as work:
        copy = Path(work) / Path(ts_file).name
        shutil.copyfile(ts_file, copy)
        listing = Path(work) / "sources.txt"
        listing.write_text("\n".join(sources) + "\n")
        subprocess.run([lupdate, *includes, "@" + str(listing), "-ts", str(copy), "-locations", "none",
                        "-no-obsolete", "-source-language", "zh_CN", "-target-language", "en"],
                       check=True, stdout=subprocess.DEVNULL)
        root = ET.parse(copy).getroot()
    failures = 0
    checked = 0
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            checked += 1
            for problem in problems(source, message.find("translation")):
                failures += 1
                print(f"{name}: {source!r}: {problem}")
    print(f"{checked} captions checked, {failures} problems")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
