#!/usr/bin/env python3
"""The outline of a Cobertura file, read with an XML parser: each package, class and line with
its figures. Broken rules of Cobertura readers are "RULE:" lines; what differs from run to run
(the timestamp, the version, the source) is only checked for being there."""
import sys
import xml.etree.ElementTree as ET

RATES = ("line-rate", "branch-rate")


def rule(text):
    print("RULE: " + text)


def check_rate(element, covered, valid):
    rate = float(element.get("line-rate", "-1"))
    expected = covered / valid if valid else 1.0
    if abs(rate - expected) > 0.0001:
        rule(f"{element.tag} {element.get('name')}: line-rate {rate} is not {expected:.4f}")
    for name in RATES:
        if name not in element.attrib:
            rule(f"{element.tag} {element.get('name')} has no {name}")


def main(path):
    root = ET.parse(path).getroot()
    if root.tag != "coverage":
        rule("the root is not <coverage>")
    for name in ("timestamp", "version", "lines-covered", "lines-valid"):
        if not root.get(name):
            rule(f"<coverage> has no {name}")
    if not root.get("timestamp", "").isdigit():
        rule("the timestamp is not a number")
    if not root.findall("./sources/source"):
        rule("no <source>")
    covered = valid = 0
    for package in root.findall("./packages/package"):
        print(f"package {package.get('name')} line-rate={package.get('line-rate')}")
        package_covered = package_valid = 0
        for klass in package.findall("./classes/class"):
            lines = klass.findall("./lines/line")
            hits = [(int(l.get("number")), int(l.get("hits"))) for l in lines]
            class_covered = sum(1 for _, h in hits if h > 0)
            check_rate(klass, class_covered, len(hits))
            print(f"  class {klass.get('name')} file={klass.get('filename')} "
                  f"line-rate={klass.get('line-rate')}")
            print("    " + " ".join(f"{n}:{h}" for n, h in hits))
            package_covered += class_covered
            package_valid += len(hits)
        check_rate(package, package_covered, package_valid)
        covered += package_covered
        valid += package_valid
    check_rate(root, covered, valid)
    if (root.get("lines-covered"), root.get("lines-valid")) != (str(covered), str(valid)):
        rule("lines-covered and lines-valid are not the sums of the lines")
    print(f"coverage lines-covered={covered} lines-valid={valid} line-rate={root.get('line-rate')}")


main(sys.argv[1])
