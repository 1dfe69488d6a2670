#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The two languages' help pages hold the same pages, the same sections
(by their ids, in the same order) and, in each section, as many status texts
as the other language: a text added to one language only shows here.
  compare-help.py GERMAN_FOLDER ENGLISH_FOLDER"""
import os
import sys
from html.parser import HTMLParser


class Outline(HTMLParser):
    """The ids of a page in order, and the status texts listed under each."""

    def __init__(self):
        super().__init__()
        self.ids = []
        self.status = {}
        self.section = "(top)"

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.append(attrs["id"])
            if tag in ("h1", "h2", "h3", "h4", "section"):
                self.section = attrs["id"]
        if tag == "dt" and "status" in (attrs.get("class") or "").split():
            self.status[self.section] = self.status.get(self.section, 0) + 1


def outline(path):
    parser = Outline()
    with open(path, encoding="utf-8") as page:
        parser.feed(page.read())
    return parser


def pages(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".html"))


def main(german, english):
    problems = []
    for name in sorted(set(pages(german)) ^ set(pages(english))):
        where = "German" if os.path.exists(os.path.join(german, name)) else "English"
        problems.append(f"{name}: only in the {where} help")
    for name in sorted(set(pages(german)) & set(pages(english))):
        de = outline(os.path.join(german, name))
        en = outline(os.path.join(english, name))
        for missing, there, here in ((set(de.ids) - set(en.ids), "German", "English"),
                                     (set(en.ids) - set(de.ids), "English", "German")):
            for ident in sorted(missing):
                problems.append(f"{name}: #{ident} in the {there} help, not in the {here}")
        if set(de.ids) == set(en.ids) and de.ids != en.ids:
            problems.append(f"{name}: the sections' order differs: {de.ids} / {en.ids}")
        for section in sorted(set(de.status) | set(en.status)):
            a, b = de.status.get(section, 0), en.status.get(section, 0)
            if a != b:
                problems.append(f"{name}#{section}: {a} status texts in German, {b} in English")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
