"""Unit tests of the generator: C prototypes to VB6 declarations, and the
checks that drop what VB cannot call. Needs neither gcc nor nm."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cparse  # noqa: E402
import winapigen  # noqa: E402

# The shapes the preprocessed MinGW headers use, in miniature.
HEADER = '''
# 1 "minwindef.h"
typedef unsigned long DWORD;
typedef int WINBOOL;
typedef int INT;
typedef unsigned int UINT;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef char CHAR;
typedef unsigned short wchar_t;
typedef wchar_t WCHAR;
typedef CHAR *LPSTR;
typedef const CHAR *LPCSTR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef void *LPVOID;
typedef void *HANDLE;
typedef long LONG_PTR;
typedef LONG_PTR LPARAM;
typedef unsigned long long ULONGLONG;
typedef DWORD *LPDWORD;
struct HWND__ { int unused; }; typedef struct HWND__ *HWND;
struct HDC__ { int unused; }; typedef struct HDC__ *HDC;
typedef struct tagRECT { long left; long top; long right; long bottom; } RECT, *PRECT, *LPRECT;
typedef struct tagPOINT { long x; long y; } POINT, *LPPOINT;
typedef struct _COORD { short X; short Y; } COORD;
typedef struct _BIG { char name[260]; } BIG;
typedef union _LARGE_INTEGER { struct { DWORD LowPart; long HighPart; } u; long long QuadPart; } LARGE_INTEGER;
typedef struct tagLOGFONTA { long lfHeight; CHAR lfFaceName[32]; } LOGFONTA, *LPLOGFONTA;
typedef struct tagLOGFONTW { long lfHeight; WCHAR lfFaceName[32]; } LOGFONTW, *LPLOGFONTW;
typedef WINBOOL (__attribute__((__stdcall__)) *WNDENUMPROC)(HWND, LPARAM);
typedef void *PVOID;
typedef PVOID LSA_HANDLE;
typedef PVOID *PLSA_HANDLE;
typedef HANDLE *PHANDLE;
typedef struct IShellFolderVtbl { long (__attribute__((__stdcall__)) *Release)(void *This); } IShellFolderVtbl;
typedef struct IShellFolder { IShellFolderVtbl *lpVtbl; } IShellFolder;
typedef struct _SHITEMID { WORD cb; BYTE abID[1]; } SHITEMID;
typedef struct _ITEMIDLIST { SHITEMID mkid; } ITEMIDLIST;
typedef const ITEMIDLIST *LPCITEMIDLIST;
typedef struct _HEAPENTRY32 { DWORD dwSize; HANDLE hHandle; } HEAPENTRY32, *LPHEAPENTRY32;
typedef struct _SECURITY_ATTRIBUTES { DWORD nLength; LPVOID lpSecurityDescriptor; WINBOOL bInheritHandle; } SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
typedef BYTE *LPBYTE;
typedef struct _TP_POOL TP_POOL, *PTP_POOL;
# 1 "winuser.h"
__attribute__((dllimport)) int __attribute__((__stdcall__)) GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
__attribute__((dllimport)) int __attribute__((__stdcall__)) GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) GetClientRect(HWND hWnd, LPRECT lpRect);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
__attribute__((dllimport)) HWND __attribute__((__stdcall__)) WindowFromPoint(POINT Point);
__attribute__((dllimport)) int __attribute__((__cdecl__)) wsprintfA(LPSTR, LPCSTR, ...);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) SetPos(HANDLE h, COORD c);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) TakeBig(BIG b);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) Wrong(HWND hWnd);
static __inline__ int HelperInline(int a) { return a + 1; }
# 1 "wingdi.h"
__attribute__((dllimport)) HANDLE __attribute__((__stdcall__)) CreateFontIndirectA(const LOGFONTA *lplf);
__attribute__((dllimport)) HANDLE __attribute__((__stdcall__)) CreateFontIndirectW(const LOGFONTW *lplf);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) GetCharWidthA(HDC, UINT, UINT, LPINT_UNKNOWN);
# 1 "fileapi.h"
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER *lpNewFilePointer, DWORD dwMoveMethod);
__attribute__((dllimport)) void __attribute__((__stdcall__)) Sleep(DWORD dwMilliseconds);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
__attribute__((dllimport)) ULONGLONG __attribute__((__stdcall__)) GetTickCount64(void);
__attribute__((dllimport)) WORD __attribute__((__stdcall__)) TakeWordByte(WORD w, BYTE b, LPCWSTR lpName);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) Type(DWORD Type, LPCSTR String);
__attribute__((dllimport)) long __attribute__((__stdcall__)) LsaClose(LSA_HANDLE ObjectHandle);
__attribute__((dllimport)) long __attribute__((__stdcall__)) LsaOpen(DWORD DesiredAccess, PLSA_HANDLE PolicyHandle);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, WINBOOL OpenAsSelf, PHANDLE TokenHandle);
__attribute__((dllimport)) LPVOID __attribute__((__stdcall__)) MapViewOfFileEx(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow, DWORD dwNumberOfBytesToMap, LPVOID lpBaseAddress);
__attribute__((dllimport)) WINBOOL __attribute__((__stdcall__)) Heap32First(LPHEAPENTRY32 lphe, DWORD th32ProcessID, DWORD th32HeapID);
__attribute__((dllimport)) void __attribute__((__stdcall__)) RtlMoveMemory(PVOID Destination, const void *Source, DWORD Length);
__attribute__((dllimport)) HANDLE __attribute__((__stdcall__)) LZOpen(LPSTR, WORD);
__attribute__((dllimport)) HANDLE __attribute__((__stdcall__)) CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, WINBOOL bInitialOwner, LPCSTR lpName);
__attribute__((dllimport)) HANDLE __attribute__((__stdcall__)) CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, WINBOOL bInitialOwner, LPCWSTR lpName);
__attribute__((dllimport)) long __attribute__((__stdcall__)) RegQueryValueExA(HANDLE hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
__attribute__((dllimport)) void __attribute__((__stdcall__)) CloseThreadpool(PTP_POOL ptpp);
# 1 "shlobj.h"
__attribute__((dllimport)) long __attribute__((__stdcall__)) SHBindTo(IShellFolder *psf, LPCITEMIDLIST pidl, void **ppv);
'''

# nm output of the import libraries: stdcall exports carry @N, cdecl ones do not
NM_USER32 = '''
00000000 I __imp__GetWindowTextA@12
00000000 T _GetWindowTextA@12
00000000 T _GetWindowTextW@12
00000000 T _GetClientRect@8
00000000 T _EnumWindows@8
00000000 T _WindowFromPoint@8
00000000 T _wsprintfA
00000000 T _SetPos@8
00000000 T _TakeBig@260
00000000 T _Wrong@8
00000000 T _NotInHeaders@4
'''
NM_GDI32 = '''
00000000 T _CreateFontIndirectA@4
00000000 T _CreateFontIndirectW@4
'''
NM_KERNEL32 = '''
00000000 T _SetFilePointerEx@20
00000000 T _Sleep@4
00000000 T _ReadFile@20
00000000 T _GetTickCount64@0
00000000 T _TakeWordByte@12
00000000 T _Type@8
00000000 T _LsaClose@4
00000000 T _Sleep@4
00000000 T _LsaOpen@8
00000000 T _OpenThreadToken@16
00000000 T _MapViewOfFileEx@24
00000000 T _Heap32First@12
00000000 T _RtlMoveMemory@12
00000000 T _LZOpen@8
00000000 T _CreateMutexA@12
00000000 T _CreateMutexW@12
00000000 T _RegQueryValueExA@24
00000000 T _CloseThreadpool@4
'''
# kernel32 exports it too since Windows 8; advapi32 always had it
NM_ADVAPI32 = '''
00000000 T _OpenThreadToken@16
'''
NM_SHELL32 = '''
00000000 T _SHBindTo@12
'''


def run_generator(notes=None):
    parser = cparse.Parser()
    parser.feed(HEADER)
    exports = {'user32': winapigen.parse_nm(NM_USER32), 'gdi32': winapigen.parse_nm(NM_GDI32),
               'kernel32': winapigen.parse_nm(NM_KERNEL32), 'advapi32': winapigen.parse_nm(NM_ADVAPI32),
               'shell32': winapigen.parse_nm(NM_SHELL32)}
    # GetTickCount64 is declared only for Vista and later
    declared_xp = set(parser.functions) - {'GetTickCount64'}
    return winapigen.generate(parser, declared_xp, exports, notes or {})


class GeneratorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries, cls.stats, cls.rejects = run_generator()

    def test_declarations(self):
        cases = [
            # A/W pair folded under the plain name, ANSI string ByVal
            ('GetWindowText', 'Declare Function GetWindowText Lib "user32" Alias "GetWindowTextA" '
             '(ByVal hWnd As Long, ByVal lpString As String, ByVal nMaxCount As Long) As Long'),
            # struct pointer ByRef under the struct's typedef name
            ('GetClientRect', 'Declare Function GetClientRect Lib "user32" (ByVal hWnd As Long, lpRect As RECT) As Long'),
            # callback ByVal Long
            ('EnumWindows', 'Declare Function EnumWindows Lib "user32" '
             '(ByVal lpEnumFunc As Long, ByVal lParam As Long) As Long'),
            # an 8-byte struct of two Longs by value is split into its members
            ('WindowFromPoint', 'Declare Function WindowFromPoint Lib "user32" '
             '(ByVal PointX As Long, ByVal PointY As Long) As Long'),
            # a 4-byte struct by value travels as one Long
            ('SetPos', 'Declare Function SetPos Lib "user32" (ByVal h As Long, ByVal c As Long) As Long'),
            # 64-bit value as Currency, union pointer ByRef
            ('SetFilePointerEx', 'Declare Function SetFilePointerEx Lib "kernel32" (ByVal hFile As Long, '
             'ByVal liDistanceToMove As Currency, lpNewFilePointer As LARGE_INTEGER, ByVal dwMoveMethod As Long) As Long'),
            # void function
            ('Sleep', 'Declare Sub Sleep Lib "kernel32" (ByVal dwMilliseconds As Long)'),
            # void pointers As Any, DWORD pointers ByRef Long
            ('ReadFile', 'Declare Function ReadFile Lib "kernel32" (ByVal hFile As Long, lpBuffer As Any, '
             'ByVal nNumberOfBytesToRead As Long, lpNumberOfBytesRead As Long, lpOverlapped As Any) As Long'),
            ('GetTickCount64', 'Declare Function GetTickCount64 Lib "kernel32" () As Currency'),
            # WORD Integer, BYTE Byte, wide string pointer ByVal Long
            ('TakeWordByte', 'Declare Function TakeWordByte Lib "kernel32" '
             '(ByVal w As Integer, ByVal b As Byte, ByVal lpName As Long) As Integer'),
            # A/W pair of a struct: the VB type drops the A
            ('CreateFontIndirect', 'Declare Function CreateFontIndirect Lib "gdi32" Alias "CreateFontIndirectA" '
             '(lplf As LOGFONT) As Long'),
            # a handle type that the header defines as a void pointer is still a handle
            ('LsaClose', 'Declare Function LsaClose Lib "kernel32" (ByVal ObjectHandle As Long) As Long'),
            # parameter names that are VB keywords are renamed
            ('Type', 'Declare Function Type Lib "kernel32" (ByVal pType As Long, ByVal pString As String) As Long'),
            # a pointer that receives a handle is ByRef, also when its type's name ends in _HANDLE
            ('LsaOpen', 'Declare Function LsaOpen Lib "kernel32" (ByVal DesiredAccess As Long, '
             'PolicyHandle As Long) As Long'),
            # ... and lives in advapi32 when kernel32 only forwards it
            ('OpenThreadToken', 'Declare Function OpenThreadToken Lib "advapi32.dll" (ByVal ThreadHandle As Long, '
             'ByVal DesiredAccess As Long, ByVal OpenAsSelf As Long, TokenHandle As Long) As Long'),
            # an address that callers pass as 0 goes ByVal
            ('MapViewOfFileEx', 'Declare Function MapViewOfFileEx Lib "kernel32" (ByVal hFileMappingObject As Long, '
             'ByVal dwDesiredAccess As Long, ByVal dwFileOffsetHigh As Long, ByVal dwFileOffsetLow As Long, '
             'ByVal dwNumberOfBytesToMap As Long, ByVal lpBaseAddress As Long) As Long'),
            # a structure whose name looks like a handle type is still a structure
            ('Heap32First', 'Declare Function Heap32First Lib "kernel32" (lphe As HEAPENTRY32, '
             'ByVal th32ProcessID As Long, ByVal th32HeapID As Long) As Long'),
            # structures callers leave out (NULL) and byte buffers take anything, ByVal 0& included
            ('CreateMutex', 'Declare Function CreateMutex Lib "kernel32" Alias "CreateMutexA" '
             '(lpMutexAttributes As Any, ByVal bInitialOwner As Long, ByVal lpName As String) As Long'),
            ('RegQueryValueExA', 'Declare Function RegQueryValueExA Lib "kernel32" (ByVal hKey As Long, '
             'ByVal lpValueName As String, lpReserved As Long, lpType As Long, lpData As Any, '
             'lpcbData As Long) As Long'),
            # an object the headers never define is only the address a function handed out
            ('CloseThreadpool', 'Declare Sub CloseThreadpool Lib "kernel32" (ByVal ptpp As Long)'),
            # COM interface pointers and item ID lists are the Longs VB holds them in
            ('SHBindTo', 'Declare Function SHBindTo Lib "shell32.dll" (ByVal psf As Long, ByVal pidl As Long, '
             'ppv As Long) As Long'),
        ]
        for name, declare in cases:
            with self.subTest(name=name):
                entry = self.entries[name.lower()]
                self.assertEqual(entry['declare'], declare)
                self.assertIn(entry['name'], entry['declare'])
                self.assertIn('"%s"' % entry['libsclass'], entry['declare'])
                # one note line per parameter, and one for the return value of a Function
                inside = declare[declare.index('(') + 1:declare.rindex(')')]
                expected = (len(inside.split(', ')) if inside else 0) + ('Declare Function' in declare)
                self.assertEqual(len(entry['others'].split('\r\n')), expected)

    def test_type_names_as_documented(self):
        self.assertIn('OpenAsSelf：布尔值（0 为假，非 0 为真）（BOOL）', self.entries['openthreadtoken']['others'])
        self.assertNotIn('WINBOOL', ''.join(e['others'] for e in self.entries.values()))

    def test_notes_name_parameters_and_make_aliases(self):
        entries, _, _ = run_generator({
            'LZOpen': {'参数名': 'lpFileName, wStyle', '例': []},
            'CopyMemory': {'别名': 'RtlMoveMemory', '说明': '复制内存', '例': []}})
        self.assertEqual(entries['lzopen']['declare'],
                         'Declare Function LZOpen Lib "kernel32" (ByVal lpFileName As String, '
                         'ByVal wStyle As Integer) As Long')
        self.assertEqual(entries['copymemory']['declare'],
                         'Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" '
                         '(Destination As Any, Source As Any, ByVal Length As Long)')
        self.assertEqual(entries['copymemory']['explain'], '复制内存')
        self.assertIn('rtlmovememory', entries)
        with self.assertRaises(SystemExit):
            run_generator({'LZOpen': {'参数名': 'lpFileName', '例': []}})

    def test_notes_that_allow_a_null_structure_make_it_any(self):
        entries, _, _ = run_generator({'GetClientRect': {'lpRect': '矩形；不需要时传 ByVal 0&', '例': []}})
        self.assertEqual(entries['getclientrect']['declare'],
                         'Declare Function GetClientRect Lib "user32" (ByVal hWnd As Long, lpRect As Any) As Long')

    def test_pair_has_one_entry(self):
        for name in ('getwindowtexta', 'getwindowtextw', 'createfontindirecta', 'createfontindirectw'):
            self.assertNotIn(name, self.entries)

    def test_drops(self):
        # cdecl (no @N), a byte count that disagrees, a struct VB cannot pass by value,
        # and an export without a prototype
        self.assertIn('wsprintfA', self.rejects['cdecl'])
        self.assertTrue(any(r.startswith('Wrong ') for r in self.rejects['mismatch']), self.rejects)
        self.assertTrue(any(r.startswith('TakeBig ') for r in self.rejects['unmappable']), self.rejects)
        for name in ('wsprintf', 'wsprintfa', 'wrong', 'takebig', 'notinheaders', 'helperinline'):
            self.assertNotIn(name, self.entries)
        self.assertEqual(self.stats['undeclared'], 1)

    def test_system_flags(self):
        self.assertEqual((self.entries['gettickcount64']['win95'], self.entries['gettickcount64']['winnt']),
                         ('No', 'No'))
        self.assertEqual((self.entries['sleep']['win95'], self.entries['sleep']['winnt']), ('Yes', 'Yes'))

    def test_entry_shape(self):
        for entry in self.entries.values():
            with self.subTest(name=entry['name']):
                self.assertIn(entry['class'], range(15))
                self.assertEqual(entry['sign'], False)
                self.assertNotIn('\n', entry['others'].replace('\r\n', ''))
        self.assertEqual(self.entries['getclientrect']['others'].split('\r\n')[0], 'hWnd：窗口句柄（HWND）')

    def test_hand_notes_override(self):
        parser = cparse.Parser()
        parser.feed(HEADER)
        notes = {'*': {'hWnd': '窗口句柄'},
                 'GetWindowText': {'说明': '取得窗口标题', '返回': '字符数', 'lpString': '缓冲区', '分类': 1,
                                   '例': ['Dim s As String', 's = String(256, 0)']}}
        entries, _, _ = winapigen.generate(parser, set(parser.functions),
                                           {'user32': winapigen.parse_nm(NM_USER32)}, notes)
        e = entries['getwindowtext']
        self.assertEqual(e['explain'], '取得窗口标题')
        self.assertEqual(e['others'], 'hWnd：窗口句柄\r\nlpString：缓冲区\r\nnMaxCount：整数（int）\r\n返回值：字符数')
        self.assertEqual(e['recode'], 'Dim s As String\r\ns = String(256, 0)')
        # the shared notes serve the hand-described functions only
        self.assertEqual(entries['getclientrect']['others'].split('\r\n')[0], 'hWnd：窗口句柄（HWND）')


COPYRIGHT = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *
Copyright: the project
License: ZPL-2.1
 Redistribution and use are permitted.

Files: mingw-w64-headers/crt/*
       mingw-w64-headers/include/*
Copyright: none
License: public-domain

Files: mingw-w64-headers/crt/stdarg.h
Copyright: FSF
License: GPL-2+

Files: mingw-w64-headers/include/knownfolders.h
       mingw-w64-headers/include/d3d*.h
       mingw-w64-headers/include/propsys.idl
Copyright: Wine
License: LGPL-2.1+
"""


class LicenceTest(unittest.TestCase):
    def test_headers_under_other_licences_are_found_and_not_used(self):
        include = '/usr/share/mingw-w64/include'
        text = ''.join('# 1 "%s/%s" 1\n' % (include, h) for h in
                       ('windows.h', 'knownfolders.h', 'stdarg.h', 'd3d9.h', 'sub/dir.h', 'propsys.h'))
        with tempfile.NamedTemporaryFile('w', suffix='.copyright', delete=False) as f:
            f.write(COPYRIGHT)
        try:
            found = winapigen.licence_exceptions(f.name, text, include)
        finally:
            os.unlink(f.name)
        self.assertEqual(found, {'knownfolders.h': 'LGPL-2.1+', 'stdarg.h': 'GPL-2+', 'd3d9.h': 'LGPL-2.1+',
                                 'propsys.h': 'LGPL-2.1+'})

        parser = cparse.Parser()
        parser.feed(HEADER)
        entries, stats, _ = winapigen.generate(parser, set(parser.functions),
                                               {'kernel32': winapigen.parse_nm(NM_KERNEL32)}, {}, {'fileapi.h'})
        self.assertNotIn('sleep', entries)
        self.assertEqual(stats['licence'], 16)


class CategoryTest(unittest.TestCase):
    def test_rules(self):
        cases = [('CreateWindowEx', 'user32', 1), ('GetSystemMetrics', 'user32', 2), ('GetDC', 'user32', 3),
                 ('LineTo', 'gdi32', 4), ('BitBlt', 'gdi32', 5), ('TrackPopupMenu', 'user32', 6),
                 ('TextOut', 'gdi32', 7), ('StartDoc', 'gdi32', 8), ('CreateFile', 'kernel32', 9),
                 ('SendMessage', 'user32', 10), ('WNetAddConnection2', 'mpr', 11),
                 ('CreateProcess', 'kernel32', 12), ('WaitForSingleObject', 'kernel32', 13),
                 ('CreateMutex', 'kernel32', 13), ('MessageBox', 'user32', 1), ('FindResource', 'kernel32', 14)]
        for name, lib, cat in cases:
            with self.subTest(name=name):
                self.assertEqual(winapigen.category(name, lib), cat)


if __name__ == '__main__':
    unittest.main()
