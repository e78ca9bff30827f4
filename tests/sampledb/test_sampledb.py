#!/usr/bin/env python3
"""Checks the sample database that the build produces (lumidex.mdb, an SQLite file).

Usage: test_sampledb.py PATH   (or the environment variable LUMIDEX_SAMPLE_DB)
"""

import collections
import os
import re
import sqlite3
import sys
import unittest

LIBRARIES = ['advapi32.dll', 'comdlg32.dll', 'gdi32', 'imm32.dll', 'kernel32', 'lz32.dll', 'mpr.dll',
             'netapi32.dll', 'shell32.dll', 'user32', 'version.dll', 'winmm.dll', 'winspool.drv']
TEXT_COLUMNS = ['name', 'libsclass', 'win95', 'winnt', 'explain', 'declare', 'others', 'returned', 'parameter',
                'other', 'recode']

DB_PATH = os.environ.get('LUMIDEX_SAMPLE_DB', '')


class SampleDatabaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not DB_PATH:
            raise unittest.SkipTest('no database given (argument or LUMIDEX_SAMPLE_DB)')
        # read-only: a missing file must fail here instead of being created empty
        cls.db = sqlite3.connect('file:%s?mode=ro' % DB_PATH, uri=True)
        cls.rows = [dict(zip([d[0] for d in cls.db.execute('select * from winfun limit 0').description], r))
                    for r in cls.db.execute('select * from winfun')]

    @classmethod
    def tearDownClass(cls):
        cls.db.close()

    def test_table_holds_real_sample(self):
        self.assertGreater(len(self.rows), 1000, 'the sample should hold the generated entries, not a handful')

    def test_libraries_are_exactly_the_table(self):
        found = {r['libsclass'] for r in self.rows}
        self.assertEqual(found, set(LIBRARIES))

    def test_fields(self):
        for r in self.rows:
            with self.subTest(name=r['name']):
                self.assertIsInstance(r['class'], int)
                self.assertIn(r['class'], range(15))
                self.assertIn(r['win95'], ('Yes', 'No'))
                self.assertIn(r['winnt'], ('Yes', 'No'))
                self.assertEqual(r['name'], r['name'].strip(), 'names are stored trimmed')
                # the declaration check of the editor: name and library as plain substrings
                self.assertIn(r['name'], r['declare'])
                self.assertIn(r['libsclass'], r['declare'])
                # the program exchanges texts in the GBK code page; LF without CR breaks memo lines
                for col in TEXT_COLUMNS:
                    value = r[col] or ''
                    value.encode('gbk')
                    self.assertNotIn('\n', value.replace('\r\n', ''), col)

    def test_names_unique_ignoring_case(self):
        counts = collections.Counter(r['name'].lower() for r in self.rows)
        self.assertEqual(sorted(n for n, c in counts.items() if c > 1), [])

    def test_bookmarked_and_older_generation_entries(self):
        bookmarked = [r for r in self.rows if r['sign']]
        older = [r for r in self.rows if not (r['others'] or '').strip()
                 and any((r[c] or '').strip() for c in ('returned', 'parameter', 'other'))]
        self.assertTrue(bookmarked, 'some entries are bookmarked')
        self.assertTrue(older, 'some entries keep their notes in returned/parameter/other')


# ---------------------------------------------------------------------------
# the texts: every entry explained, every parameter noted, examples that compile
# ---------------------------------------------------------------------------
CJK = re.compile(r'[\u4e00-\u9fff]')
# What the generator writes when nobody wrote a note: the C type and how it
# is passed, nothing else.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'winapigen'))
import winapigen  # noqa: E402

TYPE_ONLY = re.compile('^(?:%s)$' % '|'.join(
    [re.escape(phrase) + r'（[A-Za-z_][A-Za-z0-9_ *]*）' for phrase in list(winapigen.TYPE_NOTES.values()) +
     list(winapigen.KIND_NOTES.values())] +
    [r'\w+ 结构（按地址传递）', r'\w+ 型变量（按地址传递，[^）]*）', r'\w+ 型数值（[^）]*）', r'按值传递的结构 .* 的一个成员']))
VB_TYPES = {'long', 'integer', 'string', 'byte', 'boolean', 'single', 'double', 'currency', 'date', 'variant',
            'object', 'any', 'form', 'control', 'picturebox', 'stdpicture', 'ipicturedisp', 'stdfont', 'collection',
            'textbox', 'listbox', 'combobox', 'commandbutton', 'label', 'printer', 'picture', 'font', 'menu',
            'frame', 'image', 'timer', 'checkbox', 'optionbutton'}
# API names that are also VB statements or functions of the same name
VB_NAMES = {'Beep', 'GetObject', 'SendKeys'}


def parameters(declare):
    inside = declare[declare.index('(') + 1:declare.rindex(')')]
    return [re.match(r'(?:(?:ByVal|ByRef) )?(\w+)', p.strip()).group(1) for p in inside.split(',') if p.strip()]


def notes_of(r):
    """The parameter notes as the detail area shows them: others, else the older columns."""
    text = (r['others'] or '').strip()
    if not text:
        text = '\r\n'.join((r[c] or '').strip() for c in ('returned', 'parameter', 'other'))
    return [line for line in text.split('\r\n') if line.strip()]


def code_only(line):
    """A VB line without its string literals and its comment."""
    line = re.sub(r'"[^"]*"', '""', line)
    return re.split(r"'|\bRem\b", line, maxsplit=1)[0]


def example_faults(r, api_names):
    """What a VB6 compiler would miss in the example, pasted after the entry's declaration."""
    lines = [code_only(line) for line in r['recode'].split('\r\n')]
    code = '\n'.join(lines)
    declared_types = {m.lower() for m in re.findall(r'^\s*(?:Private |Public )?Type (\w+)', code, re.M)}
    declared_consts = set(re.findall(r'\bConst (\w+)', code)) | set(re.findall(r',\s*(\w+)\s*=', code))
    declared_procs = set(re.findall(r'\bDeclare (?:Function|Sub) (\w+)', code))
    declared_procs |= set(re.findall(r'^\s*(?:Private |Public )?(?:Function|Sub) (\w+)', code, re.M))
    declared_procs.add(r['name'])
    faults = []
    used_types = set(re.findall(r'\bAs (?:New )?(\w+)', code))
    for t in used_types:
        if t.lower() not in VB_TYPES and t.lower() not in declared_types:
            faults.append('type ' + t)
    # a name followed by As is a member or a variable, not a constant
    for c in re.findall(r'(?<![\w.])([A-Z][A-Z0-9]*_[A-Z0-9_]+|INFINITE)\b(?! As\b)', code):
        if c not in declared_consts and c not in used_types and c.lower() not in declared_types:
            faults.append('constant ' + c)
    for f in re.findall(r'(?<![\w.])([A-Za-z_]\w*)\b', code):
        if f in api_names and f not in declared_procs and f not in VB_NAMES:
            faults.append('function ' + f)
    # a constant of &H8000 to &HFFFF without the & suffix is a negative Integer
    # (meant as such only where an Integer member takes the bit pattern)
    for h in re.findall(r'\w+(?: As Long)?\s*=\s*&H([0-9A-Fa-f]{4})\b(?!&)',
                        ' '.join(re.findall(r'\bConst\b[^\n]*', code))):
        if int(h, 16) >= 0x8000:
            faults.append('negative Integer &H' + h)
    # the entry's own declaration is pasted beside the example: a second one is a duplicate
    if re.search(r'\bDeclare (?:Function|Sub) %s\b' % re.escape(r['name']), code):
        faults.append('declares its own entry')
    if re.search(r'\bTimer1_Timer\b', code) and not re.search(r'\bTimer1\.Interval\s*=', code):
        faults.append('Timer1 without an Interval')
    return sorted(set(faults))


class SampleTextsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        SampleDatabaseTest.setUpClass.__func__(cls)

    @classmethod
    def tearDownClass(cls):
        cls.db.close()

    def test_every_entry_explained_in_chinese(self):
        missing = [r['name'] for r in self.rows if not CJK.search(r['explain'] or '')]
        self.assertEqual(missing, [])

    def test_every_parameter_and_the_return_value_noted(self):
        faults = []
        for r in self.rows:
            names = parameters(r['declare'])
            lines = notes_of(r)
            for i, name in enumerate(names):
                if i >= len(lines) or not lines[i].startswith(name + '：'):
                    faults.append('%s: no note for %s in its place' % (r['name'], name))
                elif TYPE_ONLY.match(lines[i][len(name) + 1:]):
                    faults.append('%s: the note of %s only restates its type' % (r['name'], name))
            if not any(line.startswith('返回值：') for line in lines[len(names):]):
                faults.append('%s: no 返回值 line after the parameters' % r['name'])
        self.assertEqual(faults, [])

    def test_documented_type_names_and_parameter_names(self):
        for r in self.rows:
            with self.subTest(name=r['name']):
                for col in TEXT_COLUMNS:
                    self.assertNotIn('WINBOOL', r[col] or '')
                self.assertEqual([p for p in parameters(r['declare']) if re.fullmatch(r'p\d+', p)], [])
                # COM interface pointers are passed as the Long VB holds them in
                self.assertIsNone(re.search(r'\bAs I[A-Z][a-z]\w*', r['declare']), r['declare'])

    def test_no_template_sentences(self):
        counts = collections.Counter()
        for r in self.rows:
            for sentence in set(re.split(r'[。；！？]', r['explain'] or '')):
                sentence = sentence.strip()
                if sentence and not sentence.startswith(('参见', '参阅', '见 ')):
                    counts[sentence] += 1
        self.assertEqual([(s, n) for s, n in counts.items() if n > 5], [])

    def test_customary_alias_names(self):
        by_name = {r['name']: r for r in self.rows}
        for alias, export in (('CopyMemory', 'RtlMoveMemory'), ('MoveMemory', 'RtlMoveMemory'),
                              ('ZeroMemory', 'RtlZeroMemory'), ('FillMemory', 'RtlFillMemory')):
            with self.subTest(alias=alias):
                self.assertIn('Alias "%s"' % export, by_name[alias]['declare'])
                self.assertEqual(by_name[alias]['libsclass'], 'kernel32')
        self.assertIn('CopyMemory', by_name['RtlMoveMemory']['explain'])

    def test_examples_declare_what_they_use(self):
        api_names = {r['name'] for r in self.rows}
        examples = [r for r in self.rows if (r['recode'] or '').strip()]
        self.assertGreaterEqual(len(examples), 400, 'the functions VB programmers use most have examples')
        faults = {r['name']: f for r in examples for f in [example_faults(r, api_names)] if f}
        self.assertEqual(faults, {})


if __name__ == '__main__':
    if len(sys.argv) > 1 and not sys.argv[1].startswith('-'):
        DB_PATH = sys.argv.pop(1)
    unittest.main(verbosity=2)
