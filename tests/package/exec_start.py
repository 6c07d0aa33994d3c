#!/usr/bin/env python3
"""The command line that systemd makes of a service's ExecStart=, with the
variables of its Environment= and EnvironmentFile= lines, as systemd.exec(5)
and systemd.service(5) describe it: ${NAME} a whole word is one argument,
$NAME a whole word is split at whitespace into zero or more, ${NAME} inside
a word is replaced in it; EnvironmentFile= overrides Environment=, and
%i is the instance. Files the unit names are looked for below ROOT.

  exec_start.py ROOT UNIT INSTANCE   (the arguments, NUL-separated)
"""
import re
import shlex
import sys

NAME = r"[A-Za-z_][A-Za-z0-9_]*"


def specifiers(text, instance):
    return re.sub(r"%(.)", lambda m: {"i": instance, "%": "%"}[m.group(1)], text)


def unit_settings(path):
    settings = {}
    section = None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("["):
            section = line.strip("[]")
            continue
        key, _, value = line.partition("=")
        settings.setdefault((section, key.strip()), []).append(value.strip())
    return settings


def environment_file(path):
    """KEY=VALUE lines; '#' and ';' begin comments; a value in double
    quotes keeps its spaces and takes \\ escapes, in single quotes stays as
    it is, bare it loses the whitespace around it."""
    values = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        key, equals, value = line.partition("=")
        key = key.strip()
        if not equals or not re.fullmatch(NAME, key):
            continue  # systemd ignores such a line, with a warning
        value = value.strip()
        if len(value) >= 2 and value[0] == value[-1] == '"':
            value = re.sub(r'\\(["\\`$])', r"\1", value[1:-1])
        elif len(value) >= 2 and value[0] == value[-1] == "'":
            value = value[1:-1]
        values[key] = value
    return values


def expand(words, env):
    arguments = []
    for word in words:
        whole = re.fullmatch(r"\$\{(" + NAME + r")\}", word)
        split = re.fullmatch(r"\$(" + NAME + r")", word)
        if whole:
            arguments.append(env.get(whole.group(1), ""))
        elif split:
            arguments.extend(env.get(split.group(1), "").split())
        else:
            arguments.append(re.sub(r"\$\{(" + NAME + r")\}", lambda m: env.get(m.group(1), ""), word))
    return arguments


def main():
    root, unit, instance = sys.argv[1:4]
    settings = unit_settings(unit)
    env = {}
    for line in settings.get(("Service", "Environment"), []):
        for assignment in shlex.split(line):
            key, _, value = assignment.partition("=")
            env[key] = value
    for path in settings.get(("Service", "EnvironmentFile"), []):
        optional = path.startswith("-")
        path = root + specifiers(path.lstrip("-"), instance)
        try:
            env.update(environment_file(path))
        except FileNotFoundError:
            if not optional:
                raise
    (exec_start,) = settings[("Service", "ExecStart")]
    words = [specifiers(word, instance) for word in exec_start.split()]
    arguments = expand(words, env)
    arguments[0] = root + arguments[0]
    sys.stdout.write("\0".join(arguments) + "\0")


if __name__ == "__main__":
    main()
