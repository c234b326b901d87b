#!/usr/bin/env python3
"""Prints the outline of a Vorantis HTML report: its title, headings, every table row as
label | value | cell colour, the text of every <pre> block and every link, one item a line,
so that a test can compare a whole report without its exact markup. Control characters other
than tab are printed as \\xNN, so that an outline is safe to show on a terminal."""
import re
import sys
from html.parser import HTMLParser


class Outline(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.stack, self.text, self.cells = [], [], "", []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tr":
            self.cells = []
        if tag == "td":
            self.cells.append(["", attrs.get("bgcolor", "")])
        if tag == "a" and "href" in attrs:
            self.lines.append("link -> " + attrs["href"])
        if tag == "a" and "name" in attrs:
            self.lines.append("anchor " + attrs["name"])
        self.stack.append(tag)
        if tag != "a":
            self.text = ""

    def handle_endtag(self, tag):
        if tag in ("title", "h2", "b") and self.text.strip():
            self.lines.append(tag + ": " + self.text.strip())
        if tag == "pre":
            self.lines.append("pre:")
            self.lines += ["  " + line for line in self.text.strip("\r\n").split("\r\n")]
        if tag == "tr" and self.cells:
            label, value = self.cells[0][0].strip(), self.cells[-1][0].strip()
            self.lines.append("row: %s | %s | %s" % (label, value, self.cells[-1][1]))
            self.cells = []
        while self.stack and self.stack.pop() != tag:
            pass

    def handle_data(self, data):
        self.text += data
        if self.cells:
            self.cells[-1][0] += data


parser = Outline()
with open(sys.argv[1], encoding="utf-8", newline="") as report:
    parser.feed(report.read())
parser.close()
control = re.compile(r"[\x00-\x08\x0a-\x1f\x7f]")
print("\n".join(control.sub(lambda m: "\\x%02X" % ord(m.group()), line) for line in parser.lines))
