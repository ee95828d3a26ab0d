#!/usr/bin/python3
"""Checks that what the documents tell a reader to run is there.

    check-doc-commands.py SOURCE-DIR [DOCUMENT...]
    check-doc-commands.py --expect SOURCE-DIR DOCUMENT

Reads the inline code, the code blocks and the relative links of each document (README.md,
CHANGELOG.md and docs/*.md of SOURCE-DIR unless named) and fails, naming each, on:
- a path of the repository that does not exist: one whose first folder is a folder of
  SOURCE-DIR (scripts/, bench/, tests/, tools/, res/, docs/, ...; build/ is the build tree and is
  not checked), or a class's files named without their ending (service/HttpGet). A placeholder
  part (TARGET, FILE, <kind>, ...) ends the path there; a part with
  `*` must match at least one file;
- a preset that does not exist: `cmake --preset NAME` among the configure presets,
  `cmake --build --preset NAME` among the build presets, `ctest --preset NAME` among the test
  presets, `scripts/package --preset NAME` among the configure and build presets, "preset `NAME`"
  and "`NAME` preset" among the configure presets (CMakePresets.json), and each NAME of
  `scripts/test NAME...` among the presets it runs or the names it knows itself.

With --expect, DOCUMENT is a test document whose lines `<!-- missing: REFERENCE -->` list exactly
what must be reported; anything else reported, or anything listed and not reported, fails.
"""
import glob
import json
import os
import re
import sys

PLACEHOLDER = re.compile(r"^(?:[A-Z][A-Z0-9_]*|.*[<>].*|\.\.\.|…)$")
PRESET_NAME = r"([A-Za-z0-9][A-Za-z0-9_-]*)"


def code_spans(text):
    """The inline code and the code blocks of a markdown text, each a string."""
    spans = []
    outside = []
    fence = None
    block = []
    for line in text.splitlines():
        stripped = line.strip()
        if fence is None and stripped.startswith("```"):
            fence = "```"
            block = []
            continue
        if fence is not None:
            if stripped.startswith(fence):
                spans.append("\n".join(block))
                fence = None
            else:
                block.append(line)
            continue
        outside.append(line)
    # Inline code may run over a line end within a paragraph.
    prose = "\n".join(outside)
    spans += [m.group(1) for m in re.finditer(r"`([^`]+)`", prose)]
    links = [m.group(1) for m in re.finditer(r"\]\(([^)\s]+)\)", prose)]
    return spans, prose, links


class Repository:
    def __init__(self, root):
        self.root = root
        self.folders = {
            name for name in os.listdir(root)
            if name != "build" and os.path.isdir(os.path.join(root, name))
        }
        with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as file:
            presets = json.load(file)

        def names(kind):
            return {p["name"] for p in presets.get(kind, []) if not p.get("hidden", False)}

        self.configure = names("configurePresets")
        self.build = names("buildPresets")
        self.test = names("testPresets")
        with open(os.path.join(root, "scripts", "test"), encoding="utf-8") as file:
            own = set(re.findall(r'"\$1" = ' + PRESET_NAME, file.read()))
        self.script_test = own | (self.configure & self.build & self.test)

    def missing_path(self, reference):
        """The reference's name when the path it names is not in the repository, else None."""
        reference = reference.rstrip(".,;:)")
        if reference.startswith("./"):
            reference = reference[2:]
        parts = [part for part in reference.split("/")]
        if len(parts) < 2 or parts[0] not in self.folders:
            return None
        kept = []
        for part in parts:
            if part == "" or PLACEHOLDER.match(part):
                break
            kept.append(part)
        # A name ending in a placeholder (TARGET_fuzzer, NAME.json) is checked up to its folder.
        if kept and re.search(r"[A-Z]{3,}[_.]", kept[-1]) and not os.path.exists(
                os.path.join(self.root, *kept)):
            kept.pop()
        path = os.path.join(self.root, *kept)
        if "*" in path or "?" in path:
            return None if glob.glob(path) else reference
        # A class named by its files without their ending (service/HttpGet: HttpGet.h, .cpp).
        if os.path.exists(path) or glob.glob(glob.escape(path) + ".*"):
            return None
        return reference

    def paths_in(self, span):
        found = []
        for m in re.finditer(r"(?:^|(?<=[\s`'\"(=|]))((?:\./)?[A-Za-z.][\w.@*-]*/[^\s`'\"|]*)",
                             span):
            missing = self.missing_path(m.group(1))
            if missing:
                found.append("path " + missing)
        return found

    def presets_in(self, span):
        found = []
        checks = [
            (r"cmake\s+--build\s+--preset[ =]" + PRESET_NAME, self.build, "build"),
            (r"cmake\s+--preset[ =]" + PRESET_NAME, self.configure, "configure"),
            (r"ctest\s+--preset[ =]" + PRESET_NAME, self.test, "test"),
            (r"scripts/package\b[^\n]*?--preset[ =]" + PRESET_NAME,
             self.configure & self.build, "package"),
        ]
        for pattern, known, kind in checks:
            for m in re.finditer(pattern, span):
                if m.group(1) not in known and m.group(1) != "NAME":
                    found.append(f"{kind} preset {m.group(1)}")
        for m in re.finditer(r"scripts/test((?:[ \t]+[a-z][a-z0-9-]*)+)", span):
            for name in m.group(1).split():
                if name not in self.script_test:
                    found.append("scripts/test " + name)
        return found

    def named_presets(self, prose):
        found = []
        for pattern in (r"\bpresets?\s+`" + PRESET_NAME + "`",
                        r"`" + PRESET_NAME + r"`\s+presets?\b"):
            for m in re.finditer(pattern, prose):
                if m.group(1) not in self.configure and m.group(1) != "NAME":
                    found.append("preset " + m.group(1))
        return found

    def check(self, document):
        with open(document, encoding="utf-8") as file:
            text = file.read()
        spans, prose, links = code_spans(text)
        found = []
        for span in spans:
            found += self.paths_in(span) + self.presets_in(span)
        found += self.named_presets(prose)
        here = os.path.dirname(os.path.abspath(document))
        for link in links:
            if re.match(r"^[a-z]+:|^#", link):
                continue
            target = os.path.normpath(os.path.join(here, link.split("#")[0]))
            if not os.path.exists(target):
                found.append("link " + link)
        return sorted(set(found))


def main(argv):
    expect = argv[1:2] == ["--expect"]
    args = argv[2:] if expect else argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 64
    repository = Repository(args[0])
    documents = args[1:] or [
        os.path.join(args[0], name) for name in ("README.md", "CHANGELOG.md")
    ] + sorted(glob.glob(os.path.join(args[0], "docs", "*.md")))
    status = 0
    if expect:
        with open(documents[0], encoding="utf-8") as file:
            wanted = set(re.findall(r"<!-- missing: (.+?) -->", file.read()))
        got = set(repository.check(documents[0]))
        for item in sorted(wanted - got):
            print(f"check-doc-commands: not reported, though missing: {item}")
            status = 1
        for item in sorted(got - wanted):
            print(f"check-doc-commands: reported, though there: {item}")
            status = 1
        if status == 0:
            print(f"check-doc-commands: ok: the {len(wanted)} made-up references are reported")
        return status
    for document in documents:
        name = os.path.relpath(document, args[0])
        missing = repository.check(document)
        for item in missing:
            print(f"check-doc-commands: {name}: no such {item}")
            status = 1
        if not missing:
            print(f"check-doc-commands: ok: {name}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
