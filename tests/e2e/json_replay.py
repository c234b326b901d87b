#!/usr/bin/env python3
"""Replays a run from its Vorantis JSON event stream alone. Reads the stream as strict UTF-8,
parses every line on its own as strict JSON (no NaN, no duplicate names), checks the rules every
reader relies on, and prints one line per event (its type and members, without what differs from
run to run: times, the compiler's version, the base directory, the seed), then the figures the
events add up to, in the words of the console's statistics line. Every rule broken is printed as
"RULE: ..." so that a comparison of the whole output shows it.

usage: json_replay.py stream.jsonl"""
import json
import sys

VOLATILE = {"seconds", "compiler", "base_directory", "program", "seed"}
# The events that each add one failure to the run, as the console counts them; a parser error
# fails its input file once, however many it has.
FAILURES = {"test_failed", "launch_failed", "compile_error"}


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


def no_duplicates(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        raise ValueError("duplicate member")
    return dict(pairs)


def parse(line, number, rules):
    try:
        event = json.loads(line, parse_constant=refuse_constant, object_pairs_hook=no_duplicates)
    except ValueError as error:
        rules.append(f"line {number} is no JSON object: {error}")
        return None
    if not isinstance(event, dict) or not isinstance(event.get("type"), str):
        rules.append(f"line {number} has no type")
        return None
    return event


def shown(event):
    members = " ".join(f"{name}={json.dumps(value, ensure_ascii=True)}"
                       for name, value in event.items()
                       if name != "type" and name not in VOLATILE)
    return (event["type"] + " " + members).rstrip()


def main():
    data = open(sys.argv[1], "rb").read()
    rules = []
    try:
        text = data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        print(f"RULE: the stream is not UTF-8: {error}")
        return 1
    if not text.endswith("\n"):
        rules.append("the stream does not end with a line end")
    events = [parse(line, n, rules) for n, line in enumerate(text.splitlines(), 1)]
    events = [e for e in events if e is not None]
    if not events or events[0]["type"] != "stream" or events[0].get("schema") != 1:
        rules.append("the first line does not name the stream and its schema 1")
    failures = passed = files = 0
    files_with_parser_errors = set()
    finished = None
    for event in events:
        print(shown(event))
        kind = event["type"]
        failures += kind in FAILURES
        passed += kind == "test_passed"
        files += kind == "tests_found"
        if kind == "parser_error":
            files_with_parser_errors.add(event["file"])
        if kind == "run_finished":
            finished = event
    failures += len(files_with_parser_errors)
    figures = {"failures": failures, "passed": passed, "tested_files": files}
    if finished is None or any(finished[name] != value for name, value in figures.items()):
        rules.append(f"run_finished does not hold the figures of the events: {figures}")
    for rule in rules:
        print("RULE: " + rule)
    print(f"Replayed: {failures} failures, {passed} successful tests in {files} files.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
