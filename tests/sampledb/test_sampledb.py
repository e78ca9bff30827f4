#!/usr/bin/env python3
"""Checks the sample database that the build produces (lumidex.mdb, an SQLite file).

Usage: test_sampledb.py PATH   (or the environment variable LUMIDEX_SAMPLE_DB)
"""

import collections
import os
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


if __name__ == '__main__':
    if len(sys.argv) > 1 and not sys.argv[1].startswith('-'):
        DB_PATH = sys.argv.pop(1)
    unittest.main(verbosity=2)
