#!/usr/bin/env python3
"""Reads a Vorantis JUnit file with an XML parser, checks it against the rules that the JUnit
readers of CI systems apply, and prints its outline: every suite with its counts and properties,
every case with its outcome, type and message, one item a line, without the times, timestamps
and host name that differ from run to run. Every rule broken is printed as "RULE: ..." so that a
comparison of the whole outline shows it.

usage: junit_outline.py junit.xml sources-directory [test-pattern...]
The sources directory is where the suites' files are; the ProcedureUnit names found in them
(those that match one of the /TEST patterns, when there are any) are the tests that every suite
of a compiled variant must list exactly once."""
import fnmatch
import re
import sys
import xml.etree.ElementTree as ElementTree

SECONDS = re.compile(r"^\d+(\.\d+)?$")
TIMESTAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
TEST = re.compile(r"^\s*ProcedureUnit\s+(\w+)\s*\(", re.IGNORECASE | re.MULTILINE)
SUITE_CHILDREN = {"properties", "testcase", "system-out", "system-err"}
CASE_CHILDREN = {"failure", "error", "skipped", "system-out", "system-err", "flakyFailure",
                 "rerunFailure"}
# The failed runs of a test run again, as Maven Surefire writes them.
ATTEMPTS = ("flakyFailure", "rerunFailure")
COUNTS = ("tests", "failures", "errors", "skipped")
# The cases of a suite that are not tests: failures outside any test.
EXTRA_CASE = re.compile(r"^(Outside a test:|Test program: |Compiler error$|Parser error$)")

lines = []


def rule(ok, text):
    if not ok:
        lines.append("RULE: " + text)


def selected(name):
    patterns = sys.argv[3:]
    return not patterns or any(fnmatch.fnmatchcase(name.upper(), p.upper()) for p in patterns)


def scanned_tests(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return sorted(name for name in TEST.findall(source.read()) if selected(name))


def case_outline(case):
    rule("name" in case.attrib, "a testcase without a name")
    rule(SECONDS.match(case.get("time", "")), "time of a case: " + case.get("time", ""))
    results = [child for child in case if child.tag in ("failure", "error", "skipped")]
    rule(len(results) <= 1, "more than one result in " + case.get("name", ""))
    for child in case:
        rule(child.tag in CASE_CHILDREN, "a testcase holds " + child.tag)
    line = "  case %s" % case.get("name")
    if case.get("line"):
        line += " line=" + case.get("line")
    if not results:
        return [line + ": passed"] + attempt_lines(case, "flakyFailure") + output_lines(case)
    result = results[0]
    rule("message" in result.attrib and "type" in result.attrib,
         result.tag + " without message or type")
    line += ": %s type=%s message=%s" % (result.tag, result.get("type"), result.get("message"))
    text = ["    | " + text_line for text_line in (result.text or "").split("\n")[:-1]]
    return [line] + text + attempt_lines(case, "rerunFailure") + output_lines(case)


def attempt_lines(case, allowed):
    """A passed case may hold flakyFailure runs, a failed one rerunFailure runs."""
    lines = []
    for attempt in (child for child in case if child.tag in ATTEMPTS):
        rule(attempt.tag == allowed, attempt.tag + " in a case that is not " +
             ("passed" if allowed == "flakyFailure" else "failed"))
        rule("message" in attempt.attrib and "type" in attempt.attrib,
             attempt.tag + " without message or type")
        rule(attempt.find("stackTrace") is not None, attempt.tag + " without stackTrace")
        lines.append("    %s type=%s message=%s" % (attempt.tag, attempt.get("type"),
                                                   attempt.get("message")))
        lines += ["  " + line for line in output_lines(attempt)]
    return lines


def output_lines(element):
    out = element.find("system-out")
    return [] if out is None else ["    out: " + line for line in out.text.split("\n")[:-1]]


def counts_of(cases):
    results = [[c.tag for c in case if c.tag in ("failure", "error", "skipped")] for case in cases]
    return {"tests": len(cases), "failures": sum(r == ["failure"] for r in results),
            "errors": sum(r == ["error"] for r in results),
            "skipped": sum(r == ["skipped"] for r in results)}


def suite_outline(suite, sources):
    for name in ("name", "tests", "failures", "errors"):
        rule(name in suite.attrib, "a suite without " + name)
    rule(SECONDS.match(suite.get("time", "")), "time of a suite")
    rule(TIMESTAMP.match(suite.get("timestamp", "")), "timestamp of a suite")
    rule(suite.get("hostname"), "a suite without hostname")
    for child in suite:
        rule(child.tag in SUITE_CHILDREN, "a testsuite holds " + child.tag)
    cases = suite.findall("testcase")
    counts = counts_of(cases)
    for name in COUNTS:
        rule(suite.get(name) == str(counts[name]), "%s of %s" % (name, suite.get("name")))
    properties = {p.get("name"): p.get("value") for p in suite.findall("properties/property")}
    if "variant" in properties:
        rule(suite.get("name") == "%s [%s]" % (suite.get("file"), properties["variant"]),
             "the name of a suite names its file and variant")
        tests = sorted(c.get("name") for c in cases if not EXTRA_CASE.match(c.get("name")))
        rule(tests == scanned_tests(sources + "/" + suite.get("file")),
             "every test once in " + suite.get("name"))
    rule(all(c.get("classname") == suite.get("name") for c in cases), "classnames of a suite")
    head = "suite %s file=%s %s" % (suite.get("name"), suite.get("file"),
                                    " ".join(n + "=" + suite.get(n) for n in COUNTS))
    props = ["  property %s=%s" % (n, properties[n]) for n in sorted(properties)
             if n != "compiler"]
    rule(properties.get("compiler"), "a suite without the compiler version")
    body = []
    for case in cases:
        body += case_outline(case)
    return [head] + props + body + output_lines(suite)


def main():
    root = ElementTree.parse(sys.argv[1]).getroot()  # fails on XML that is not well-formed
    rule(root.tag == "testsuites", "the root is " + root.tag)
    suites = root.findall("testsuite")
    rule(len(suites) == len(root), "the root holds only suites")
    all_cases = [case for suite in suites for case in suite.findall("testcase")]
    counts = counts_of(all_cases)
    for name in COUNTS:
        rule(root.get(name) == str(counts[name]), name + " of the run")
    for suite in suites:
        lines.extend(suite_outline(suite, sys.argv[2]))
    # Control characters other than the line ends show as \\xNN, safe on a terminal.
    text = "\n".join(lines)
    print(re.sub(r"[\x00-\x09\x0b-\x1f]", lambda m: "\\x%02X" % ord(m.group()), text))


main()
