#!/usr/bin/env python3
"""Writes fuzz/dict/<target>.dict for every fuzz target whose seeds are XML: the element names (as
"<Name", "</Name>") and attribute names (as ' name="') found in its seed corpus, which holds files of
the content tree. libFuzzer splices these tokens into inputs, so mutations reach past the parser's
first checks into the readers of each element and attribute.

    scripts/fuzz_dicts.py
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
DICTS = ROOT / "fuzz" / "dict"
ELEMENT = re.compile(rb"<([A-Za-z_][A-Za-z0-9_.:-]*)")
ATTRIBUTE = re.compile(rb"\s([A-Za-z_][A-Za-z0-9_.:-]*)\s*=\s*\"")


def escaped(token: bytes) -> str:
    return "".join(chr(b) if 32 <= b < 127 and b not in (34, 92) else "\\x%02X" % b for b in token)


def main() -> None:
    DICTS.mkdir(exist_ok=True)
    for folder in sorted(p for p in CORPUS.iterdir() if p.is_dir()):
        tokens = set()
        for seed in folder.iterdir():
            data = seed.read_bytes()
            if b"<" not in data[:200]:
                continue
            for name in ELEMENT.findall(data):
                tokens.add(b"<" + name)
                tokens.add(b"</" + name + b">")
            for name in ATTRIBUTE.findall(data):
                tokens.add(b" " + name + b"=\"")
        if not tokens:
            continue
        tokens.update({b"<?xml version=\"1.0\"?>", b"/>", b"\"", b"<!--", b"-->"})
        lines = ["# Element and attribute names of the %s seeds (scripts/fuzz_dicts.py)." % folder.name]
        lines += ['"%s"' % escaped(token) for token in sorted(tokens)]
        (DICTS / (folder.name + ".dict")).write_text("\n".join(lines) + "\n")
        print("%s: %d tokens" % (folder.name, len(tokens)))


if __name__ == "__main__":
    main()
