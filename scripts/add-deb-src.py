#!/usr/bin/env python3
"""Gives apt a deb-src entry beside each of its deb entries of Debian's archive.

`apt-get source` needs one for the same archive and suites as the binary
packages; nothing else is added, and an entry that has its deb-src already is
left as it is. apt itself says which entries exist and where they are written
(`apt-get indextargets`), so both forms of sources are handled as apt reads
them: the deb822 form (*.sources, one stanza per entry), where the stanza's
Types gains deb-src and keeps its URIs, Suites, Components and Signed-By, and
the one-line form (sources.list, *.list), where a deb-src line with the same
options follows the deb line.

Prints what it changed; exits 0 when nothing needed changing.
"""
import re
import subprocess
import sys


def index_targets():
    """(kind, file, entry number, repository URI, suite, origin) of every index apt knows."""
    fields = "$(TARGET_OF)\t$(SOURCESENTRY)\t$(REPO_URI)\t$(RELEASE)\t$(ORIGIN)"
    out = subprocess.run(["apt-get", "indextargets", "--format", fields],
                         check=True, capture_output=True, text=True).stdout
    targets = set()
    for line in out.splitlines():
        kind, entry, uri, suite, origin = line.split("\t")
        path, _, number = entry.rpartition(":")
        targets.add((kind, path, int(number), uri, suite, origin))
    return targets


def add_type_to_stanza(text, number):
    """deb822: the number counts stanzas; their Types field gains deb-src."""
    stanzas = re.split(r"(\n[ \t]*\n)", text)
    seen = 0
    for i in range(0, len(stanzas), 2):
        # Comment-only blocks are not stanzas for apt.
        if not any(l.strip() and not l.lstrip().startswith("#") for l in stanzas[i].splitlines()):
            continue
        seen += 1
        if seen == number:
            stanzas[i], changed = re.subn(r"(?im)^(Types:[ \t]*)(.*)$",
                                          lambda m: m.group(1) + m.group(2).rstrip() + " deb-src",
                                          stanzas[i], count=1)
            if not changed:
                raise SystemExit(f"stanza {number} has no Types field")
            return "".join(stanzas)
    raise SystemExit(f"no stanza {number}")


def add_line_after(text, number):
    """One-line form: the number is the line of the deb entry."""
    lines = text.splitlines(keepends=True)
    deb = lines[number - 1]
    match = re.match(r"(\s*)deb(\s.*)", deb.rstrip("\n"))
    if not match:
        raise SystemExit(f"line {number} is not a deb entry: {deb!r}")
    lines.insert(number, f"{match.group(1)}deb-src{match.group(2)}\n")
    if not deb.endswith("\n"):
        lines[number - 1] = deb + "\n"
    return "".join(lines)


def main():
    targets = index_targets()
    have_src = {(uri, suite) for kind, _, _, uri, suite, _ in targets if kind == "deb-src"}
    wanted = {}
    for kind, path, number, uri, suite, origin in targets:
        if kind == "deb" and origin == "Debian" and (uri, suite) not in have_src:
            wanted.setdefault(path, set()).add(number)
    for path, numbers in sorted(wanted.items()):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # From the last entry up, so that the numbers before it still hold.
        for number in sorted(numbers, reverse=True):
            text = add_type_to_stanza(text, number) if path.endswith(".sources") else add_line_after(text, number)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"add-deb-src: deb-src added to {path}, entries {sorted(numbers)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
