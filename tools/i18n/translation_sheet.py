#!/usr/bin/env python3
"""Work sheets for translators, and their import into the language tables.

  translation_sheet.py export LANG [--missing] > LANG.tsv
      One row per text of the English table that LANG needs:
      number, Chinese source, English, where the interface shows it.
      With --missing, only the texts LANG's table lacks so far.
  translation_sheet.py import LANG LANG.tsv
      Reads rows "number<TAB>translation" and writes assets/i18n/LANG.json
      with the English table's keys in its order (less the Telegram sign-in
      texts, which every language shows in English), keeping rows the table
      already had. A fragment keeps the leading and trailing spaces of its
      English row (of its source for zh-tw and ja), which the code joins it with.
      Refuses a missing or empty row and a placeholder mismatch.
  translation_sheet.py check [LANG...]
      Checks the tables as the import does.

Line breaks inside a text are written as the two characters \\n.
"""
import functools
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
I18N = os.path.join(ROOT, 'assets', 'i18n')
ENGLISH_ONLY = ('Telegram 登录已取消', 'Telegram 登录超时，请重试。', '使用 Telegram 登录')
PLACEHOLDER = re.compile(r'\{[A-Za-z]+\}')
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
LITERAL_RUN = re.compile(r'(?:(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"\s*)+')


def load(path):
    with open(path, encoding='utf-8') as f:
        return json.load(f)


@functools.lru_cache(maxsize=None)
def english():
    # Read once per run: the import consults it for every row.
    return load(os.path.join(I18N, 'en.json'))


def keys_for(lang):
    keys = list(english())
    return keys if lang == 'en' else [k for k in keys if k not in ENGLISH_ONLY]


def escape(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == '\\' and i + 1 < len(text):
            out.append({'n': '\n', 't': '\t', '\\': '\\'}.get(text[i + 1], '\\' + text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def _unescape_cpp(text):
    return unescape(text.replace('\\"', '"'))


def usages():
    """Source text -> 'file:line: code' of its first use under src/."""
    found = {}
    src = os.path.join(ROOT, 'src')
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8') as f:
                code = f.read()
            for m in LITERAL_RUN.finditer(code):
                text = ''.join(_unescape_cpp(x) for x in LITERAL.findall(m.group(0)))
                if text in found:
                    continue
                line_no = code.count('\n', 0, m.start()) + 1
                start = code.rfind('\n', 0, m.start()) + 1
                snippet = ' '.join(code[start:m.start()].split())[-70:]
                found[text] = '%s:%d: %s' % (os.path.relpath(path, ROOT), line_no, snippet)
    return found


def _reference(lang, key):
    # Fragments the code joins with a number keep the spaces they join with:
    # those of the English row, or of the source for the languages written
    # without spaces between words.
    return key if lang in ('zh-tw', 'ja') else english()[key]


def _edges_like(reference, text):
    lead = reference[:len(reference) - len(reference.lstrip())]
    trail = reference[len(reference.rstrip()):]
    return lead + text + trail


def problems(lang, table):
    out = []
    wanted = keys_for(lang)
    for key in wanted:
        if key not in table:
            out.append('missing: %s' % key)
        elif not table[key].strip():
            out.append('empty: %s' % key)
        elif sorted(PLACEHOLDER.findall(key)) != sorted(PLACEHOLDER.findall(table[key])):
            out.append('placeholders: %s -> %s' % (key, table[key]))
    extra = set(table) - set(wanted)
    out.extend('extra: %s' % k for k in sorted(extra))
    if list(table) != [k for k in wanted if k in table]:
        out.append('order differs from en.json')
    return out


def cmd_export(lang, missing_only):
    en = english()
    path = os.path.join(I18N, lang + '.json')
    have = load(path) if os.path.exists(path) else {}
    where = usages()
    sys.stdout.write('# number\tsource (zh-cn)\tEnglish\twhere shown\n')
    for number, key in enumerate(keys_for(lang), 1):
        if missing_only and have.get(key):
            continue
        sys.stdout.write('%d\t%s\t%s\t%s\n' % (number, escape(key), escape(en[key]),
                                               where.get(key, 'not in src/ (quoted by a screen)')))


def cmd_import(lang, sheet):
    keys = keys_for(lang)
    path = os.path.join(I18N, lang + '.json')
    table = load(path) if os.path.exists(path) else {}
    with open(sheet, encoding='utf-8') as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            number, _, text = line.partition('\t')
            if not number.strip().isdigit() or not 1 <= int(number) <= len(keys):
                sys.exit('%s:%d: no text numbered %r' % (sheet, line_no, number))
            key = keys[int(number) - 1]
            table[key] = _edges_like(_reference(lang, key), unescape(text.strip()))
    ordered = {k: table[k] for k in keys if k in table}
    found = problems(lang, ordered)
    if found:
        sys.exit('\n'.join(found))
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(ordered, f, ensure_ascii=False, indent=1)
        f.write('\n')
    print('%s: %d texts' % (lang, len(ordered)))


def cmd_check(langs):
    failed = False
    for lang in langs or sorted(n[:-5] for n in os.listdir(I18N)
                                if n.endswith('.json') and n != 'fallback.json'):
        found = problems(lang, load(os.path.join(I18N, lang + '.json')))
        for p in found:
            print('%s: %s' % (lang, p))
        failed = failed or bool(found)
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == 'export':
        cmd_export(argv[2], '--missing' in argv[3:])
        return 0
    if len(argv) == 4 and argv[1] == 'import':
        cmd_import(argv[2], argv[3])
        return 0
    if len(argv) >= 2 and argv[1] == 'check':
        return cmd_check(argv[2:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
