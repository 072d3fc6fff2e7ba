#!/usr/bin/env python3
"""Collect the Chinese interface source texts quoted in design documents.

Usage:
  extract_source_texts.py DOC.md... > texts.json       # source -> English hint ("" when none)
  extract_source_texts.py --check TABLE.json DOC.md...  # keys quoted but missing from TABLE

A quoted string counts when it holds a CJK character. Regular-expression
patterns ("^...$") are skipped; "\\n" escapes become line breaks. Where the
document pairs a text with its English ("X" / "Y", "X" (English fallback "Y"))
the English is kept as a hint.
"""
import json
import re
import sys

CJK = re.compile(r'[\u3400-\u9fff\u3000-\u303f\uff00-\uffef]')
QUOTED = re.compile(r'"([^"\n]*)"')
PAIR = re.compile(r'"([^"\n]*)"\s*(?:/|\(English fallback)\s*"([^"\n]*)"')


def unescape(text):
    return text.replace('\\n', '\n')


def is_pattern(text):
    return text.startswith('^') and text.endswith('$')


def collect(paths):
    texts = {}
    for path in paths:
        with open(path, encoding='utf-8') as f:
            doc = f.read()
        hints = {}
        for m in PAIR.finditer(doc):
            src, en = m.group(1), m.group(2)
            if CJK.search(src) and not CJK.search(en):
                hints.setdefault(unescape(src), en)
        for m in QUOTED.finditer(doc):
            raw = m.group(1)
            if not CJK.search(raw) or is_pattern(raw):
                continue
            src = unescape(raw)
            if src not in texts or not texts[src]:
                texts[src] = hints.get(src, texts.get(src, ''))
    return texts


def main(argv):
    if len(argv) > 2 and argv[1] == '--check':
        with open(argv[2], encoding='utf-8') as f:
            table = json.load(f)
        missing = [k for k in collect(argv[3:]) if k not in table]
        for k in missing:
            print(json.dumps(k, ensure_ascii=False))
        return 1 if missing else 0
    json.dump(collect(argv[1:]), sys.stdout, ensure_ascii=False, indent=1)
    print()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
