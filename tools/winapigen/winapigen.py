#!/usr/bin/env python3
"""Generate data/winapi.jsonl, the sample function database, from the
MinGW-w64 Windows headers and import libraries of Debian.

Run by hand (see README.md beside this file); the output is committed.
"""

import argparse
import fnmatch
import glob
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cparse  # noqa: E402
from cparse import Arr, Base, Func, Ptr, chain, resolve  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))

# import library stem -> library text as the database spells it
LIBRARIES = [
    ('advapi32', 'advapi32.dll'), ('comdlg32', 'comdlg32.dll'), ('gdi32', 'gdi32'),
    ('imm32', 'imm32.dll'), ('kernel32', 'kernel32'), ('lz32', 'lz32.dll'), ('mpr', 'mpr.dll'),
    ('netapi32', 'netapi32.dll'), ('shell32', 'shell32.dll'), ('user32', 'user32'),
    ('version', 'version.dll'), ('winmm', 'winmm.dll'), ('winspool', 'winspool.drv'),
]
LIB_TEXT = dict(LIBRARIES)

# When several libraries export a name, the one whose header declares it wins.
HEADER_LIB = [
    (r'^lzexpand\.h$', 'lz32'), (r'^winver\.h$', 'version'), (r'^commdlg\.h$', 'comdlg32'),
    (r'^(mmsystem|mmeapi|timeapi|playsoundapi|mciapi|mmiscapi|mmiscapi2|joystickapi)\.h$', 'winmm'),
    (r'^(winnetwk|npapi)\.h$', 'mpr'), (r'^(lm\w*|nb30|dsgetdc)\.h$', 'netapi32'),
    (r'^(shellapi|shlobj\w*)\.h$', 'shell32'), (r'^imm\.h$', 'imm32'), (r'^winspool\.h$', 'winspool'),
    (r'^wingdi\.h$', 'gdi32'), (r'^winuser\.h$', 'user32'),
    (r'^(winreg|winsvc|aclapi|sddl|securitybaseapi|wincrypt|winefs|wincred|evntrace|ntsecapi)\.h$', 'advapi32'),
]
LIB_ORDER = ['kernel32', 'user32', 'gdi32', 'advapi32', 'shell32', 'comdlg32', 'winspool', 'winmm',
             'version', 'imm32', 'mpr', 'netapi32', 'lz32']

HEADERS = ['windows.h', 'commdlg.h', 'imm.h', 'lzexpand.h', 'winnetwk.h', 'lm.h', 'nb30.h', 'dsgetdc.h',
           'shellapi.h', 'shlobj.h', 'winver.h', 'mmsystem.h', 'winspool.h', 'winsvc.h', 'aclapi.h',
           'sddl.h', 'wincred.h', 'winefs.h', 'tlhelp32.h', 'evntrace.h', 'ntsecapi.h', 'winsafer.h', 'wct.h']
EXTRA_PROTOS = os.path.join(HERE, 'extra_protos.h')

CATEGORIES = ['未分类', '控件与消息函数', '硬件与系统函数', '设备场景函数', '绘图函数', '位图、图标和光栅运算函数',
              '菜单函数', '文本和字体函数', '打印函数', '文件处理函数', 'Windows消息函数', '网络函数',
              '进程和线程函数', '同步函数(包括互斥体，信号机和事件函数)', '其它分类']

VB_RESERVED = set('''access addressof alias and any append as attribute base binary boolean byref byte byval
call case close compare const currency date debug decimal declare dim do double each else empty end enum
eqv erase error event exit explicit false for friend function get global gosub goto if imp implements in
input integer is len let lib like line load lock long loop lset me mid mod name new next not nothing null
object on open option optional or output paramarray print private property public put raiseevent random
read redim rem resume return rset seek select set shared single spc static step stop string sub tab text
then time to true type typeof unload until variant wend while width with withevents write xor'''.split())

HANDLE_NAMES = {'HANDLE', 'HGLOBAL', 'HLOCAL', 'HINSTANCE', 'HMODULE', 'HGDIOBJ', 'SC_HANDLE', 'HCRYPTPROV',
                'HCRYPTKEY', 'HCRYPTHASH', 'HDROP', 'HMMIO', 'HWAVEOUT', 'HWAVEIN', 'HMIDIOUT', 'HMIDIIN',
                'HDRVR', 'HPRINTER', 'HIMC', 'HKL', 'HSZ'}


class Rejected(Exception):
    """A prototype that VB6 cannot declare faithfully."""


# ---------------------------------------------------------------------------
# input
# ---------------------------------------------------------------------------
def find_nm():
    for tool in ('i686-w64-mingw32-nm', 'nm'):
        if shutil.which(tool):
            return tool
    sys.exit('winapigen: neither i686-w64-mingw32-nm nor nm found (binutils-mingw-w64-i686)')


def read_exports(path, nm):
    """Exported function names of an import library: name -> byte count of
    the stdcall decoration, or None for a cdecl export."""
    out = subprocess.run([nm, path], check=True, capture_output=True, text=True).stdout
    return parse_nm(out)


def parse_nm(text):
    exports = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) < 3 or parts[-2] != 'T' or not parts[-1].startswith('_'):
            continue
        sym = parts[-1][1:]
        m = re.fullmatch(r'(.+)@(\d+)', sym)
        if m:
            exports[m.group(1)] = int(m.group(2))
        else:
            exports.setdefault(sym, None)
    return exports


def preprocess(include, winnt):
    gcc_include = subprocess.run(['gcc', '-print-file-name=include'], check=True, capture_output=True,
                                 text=True).stdout.strip()
    source = ''.join('#include <%s>\n' % h for h in HEADERS) + '#include "%s"\n' % EXTRA_PROTOS
    # gcc's own stddef.h/stdarg.h come first: the MinGW copy of stdarg.h is not public domain
    cmd = ['gcc', '-E', '-m32', '-nostdinc', '-isystem', gcc_include, '-isystem', include, '-x', 'c', '-',
           '-U__linux__', '-U__linux', '-Ulinux', '-U__unix__', '-U__unix', '-Uunix', '-U__gnu_linux__',
           '-U__ELF__', '-U__WCHAR_TYPE__', '-D__WCHAR_TYPE__=unsigned short', '-D_WIN32', '-DWIN32',
           '-D__MINGW32__', '-D_X86_=1', '-D__MSVCRT__', '-D__stdcall=__attribute__((__stdcall__))',
           '-D__cdecl=__attribute__((__cdecl__))', '-D__fastcall=__attribute__((__fastcall__))',
           '-D__declspec(x)=__attribute__((x))', '-D_WIN32_WINNT=0x%04X' % winnt, '-DWINVER=0x%04X' % winnt,
           # every service pack and update of that version
           '-DNTDDI_VERSION=0x%04XFFFF' % winnt,
           '-D_WIN32_IE=0x0A00']
    res = subprocess.run(cmd, input=source, capture_output=True, text=True)
    if res.returncode != 0:
        sys.exit('winapigen: preprocessing failed:\n' + res.stderr[-2000:])
    return res.stdout


def licence_exceptions(copyright_path, text, include):
    """Headers read by the preprocessor (line markers of text) that Debian's
    copyright file lists under a licence other than public domain:
    {header base name: licence}."""
    rules = []
    with open(copyright_path, encoding='utf-8') as f:
        for para in f.read().split('\n\n'):
            files = re.search(r'^Files:(.*?)(?=^\S|\Z)', para, re.S | re.M)
            lic = re.search(r'^License:\s*(.+)$', para, re.M)
            if files and lic:
                rules.append((files.group(1).split(), lic.group(1).strip()))
    headers = set(re.findall(r'^# \d+ "%s/([^"]+)"' % re.escape(include.rstrip('/')), text, re.M))
    found = {}
    for h in headers:
        # the include folder holds the headers of both source folders, and
        # headers generated from .idl files carry the licence of the .idl
        for source in ('mingw-w64-headers/include/' + h, 'mingw-w64-headers/crt/' + h,
                       'mingw-w64-headers/include/' + h[:-2] + '.idl'):
            licence = None   # the last matching paragraph wins, as in Debian's format
            for patterns, lic in rules:
                if any(fnmatch.fnmatch(source, p) for p in patterns):
                    licence = lic
            if licence and not licence.startswith('public-domain'):
                found[os.path.basename(h)] = licence
    return found


def load_notes(path):
    """The hand-written texts: {'*': {param: note}, Name: {'说明':..., '返回':..., '例': [...],
    '分类': n, param: note}}. path is one notes file or a folder of them (shared.txt
    first, then the others by name); a function is described in one file only."""
    if os.path.isdir(path):
        files = sorted(glob.glob(os.path.join(path, '*.txt')),
                       key=lambda f: (os.path.basename(f) != 'shared.txt', f))
    else:
        files = [path] if os.path.exists(path) else []
    notes, owner = {}, {}
    for file in files:
        for name, note in load_notes_file(file).items():
            if name in owner and name != '*':
                sys.exit('%s: [%s] is already described in %s' % (file, name, owner[name]))
            owner[name] = file
            if name in notes:
                examples = notes[name]['例'] + note.pop('例')
                notes[name].update(note)
                notes[name]['例'] = examples
            else:
                notes[name] = note
    return notes


def load_notes_file(path):
    notes, cur = {}, None
    with open(path, encoding='utf-8') as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            m = re.fullmatch(r'\[(.+)\]\s*', line)
            if m:
                cur = notes.setdefault(m.group(1).strip(), {'例': []})
                continue
            if cur is None or '=' not in line:
                sys.exit('%s:%d: expected [Name] or key=value' % (path, lineno))
            key, value = line.split('=', 1)
            key = key.strip()
            if key == '例':
                cur['例'].append(value.rstrip())
            elif key == '分类':
                cur[key] = int(value)
            else:
                cur[key] = value.strip()
    return notes


# ---------------------------------------------------------------------------
# type mapping
# ---------------------------------------------------------------------------
class Mapper:
    def __init__(self, parser):
        self.p = parser

    def struct_name(self, t, ansi):
        """The VB type name for a struct/union: its typedef name, the ANSI
        suffix dropped when the header has an A/W pair of it."""
        names = chain(t)
        r = resolve(t)
        name = names[0] if names else self.p.tag_names.get(r.tag, '')
        if not name or name.startswith('__anon'):
            return None
        if ansi and name.endswith('A') and name[:-1] + 'W' in self.p.typedefs:
            name = name[:-1]
            # EXPLICIT_ACCESS_A is EXPLICIT_ACCESS to the header's macros
            if name.endswith('_'):
                name = name[:-1]
        return name

    @staticmethod
    def is_handle(t):
        names = chain(t)
        if any(n in HANDLE_NAMES or re.fullmatch(r'H[A-Z0-9]+|\w+_HANDLE', n) and n not in ('HRESULT', 'HPSTR')
               for n in names):
            return True
        r = resolve(t)
        return isinstance(r, Ptr) and isinstance(resolve(r.to), Base) and resolve(r.to).tag.endswith('__')

    def is_interface(self, r):
        """A COM interface: a structure holding only its table of methods."""
        members = self.p.structs.get(r.tag) or []
        return len(members) == 1 and members[0][0] == 'lpVtbl'

    @staticmethod
    def is_item_id_list(t):
        return any('ITEMIDLIST' in n or 'IDLIST_' in n for n in chain(t)) or \
            getattr(resolve(t), 'tag', '') == '_ITEMIDLIST'

    @staticmethod
    def is_wide(t):
        names = chain(t)
        r = resolve(t)
        return any(n in ('WCHAR', 'wchar_t', 'OLECHAR', 'TCHAR_W') for n in names) or \
            (isinstance(r, Base) and r.kind == 'int' and r.size == 2 and not r.signed and 'WORD' not in names
             and 'USHORT' not in names and 'ATOM' not in names and 'LANGID' not in names)

    def param(self, name, t, ansi):
        """-> list of (vbname, passing, vbtype, stack bytes, note kind)."""
        r = resolve(t)
        if isinstance(r, Arr):
            r = Ptr(r.of)
        if isinstance(r, Ptr):
            to = r.to
            rto = resolve(to)
            # a pointer to a handle receives one (PLSA_HANDLE, PHKEY): the
            # handle type's own name must not make it a handle by value
            if self.is_handle(to) and not (isinstance(rto, Base) and rto.kind in ('struct', 'union')) or \
                    any(re.fullmatch(r'L?P\w+_HANDLE', n) for n in chain(t)):
                return [(name, '', 'Long', 4, 'pointer')]
            if self.is_handle(t):
                return [(name, 'ByVal', 'Long', 4, 'handle')]
            if isinstance(rto, Func):
                return [(name, 'ByVal', 'Long', 4, 'callback')]
            if isinstance(rto, Base) and rto.kind == 'char':
                return [(name, 'ByVal', 'String', 4, 'string')]
            if self.is_wide(to) and isinstance(rto, Base):
                return [(name, 'ByVal', 'Long', 4, 'wstring')]
            if isinstance(rto, Base) and rto.kind == 'void':
                if name in ADDRESS_PARAMS:
                    return [(name, 'ByVal', 'Long', 4, 'address')]
                return [(name, '', 'Any', 4, 'any')]
            if isinstance(rto, Base) and rto.kind in ('struct', 'union'):
                # VB holds a COM interface pointer or an item ID list (PIDL)
                # as the Long it got from another call, and passes it on
                if self.is_interface(rto):
                    return [(name, 'ByVal', 'Long', 4, 'interface')]
                if self.is_item_id_list(to):
                    return [(name, 'ByVal', 'Long', 4, 'pidl')]
                # a structure the headers never define (TP_POOL) is only ever
                # the address a function handed out
                if rto.tag not in self.p.structs:
                    return [(name, 'ByVal', 'Long', 4, 'address')]
                sname = self.struct_name(to, ansi)
                if sname is None:
                    return [(name, '', 'Any', 4, 'any')]
                return [(name, '', sname, 4, 'struct')]
            if isinstance(rto, (Ptr, Arr)):
                return [(name, '', 'Long', 4, 'pointer')]
            if isinstance(rto, Base):
                vb = scalar_vb(rto)
                if vb is None:
                    raise Rejected('pointer to %r' % rto)
                # LPBYTE is a buffer of any content: a structure, a Byte
                # array's first element, or ByVal 0& for none
                if vb == 'Byte':
                    return [(name, '', 'Any', 4, 'any')]
                return [(name, '', vb, 4, 'byref')]
            raise Rejected('pointer to %r' % rto)
        if isinstance(r, Base):
            if r.kind == 'void':
                raise Rejected('void parameter')
            if r.kind in ('struct', 'union'):
                return self.struct_by_value(name, t, r)
            vb = scalar_vb(r)
            if vb is None:
                raise Rejected('type %r' % r)
            size = 8 if r.size == 8 else 4
            return [(name, 'ByVal', vb, size, 'int64' if vb == 'Currency' else 'value')]
        raise Rejected('type %r' % r)

    def struct_by_value(self, name, t, r):
        sa = self.p.size_align(r)
        if sa is None:
            raise Rejected('struct of unknown size by value')
        size = sa[0]
        if size <= 4:
            return [(name, 'ByVal', 'Long', 4, 'packed')]
        if size == 8 and r.kind == 'union':
            return [(name, 'ByVal', 'Currency', 8, 'int64')]
        members = self.p.structs.get(r.tag) or []
        fields = []
        for mname, mt in members:
            mr = resolve(mt)
            if not mname or not (isinstance(mr, Base) and mr.kind == 'int' and mr.size == 4):
                raise Rejected('struct %s by value' % r.tag)
            fields.append(mname)
        if not fields or len(fields) * 4 != size:
            raise Rejected('struct %s by value' % r.tag)
        return [(name + f[:1].upper() + f[1:], 'ByVal', 'Long', 4, 'field') for f in fields]

    def ret(self, t):
        r = resolve(t)
        if isinstance(r, Base) and r.kind == 'void':
            return None
        if isinstance(r, Ptr):
            return 'Long'
        if isinstance(r, Base) and r.kind not in ('struct', 'union'):
            vb = scalar_vb(r)
            if vb:
                return vb
        raise Rejected('return type %r' % r)


# void* parameters whose value is an address (or an opaque value handed
# back later), not a buffer the function reads or fills: callers pass 0 or
# a number they got elsewhere, so they go ByVal ... As Long
ADDRESS_PARAMS = {
    'lpAddress', 'lpBaseAddress', 'VirtualAddress', 'lpFiber', 'lpParameter', 'Parameter', 'pvParameter',
    'lpMem', 'pMem', 'lp', 'Ptr', 'lpTlsValue', 'lpFlsData', 'Context', 'lpContext', 'pvContext',
    'pvCallbackContext', 'pvCleanupContext', 'RequestContext', 'lpArgToCompletionRoutine', 'Handle', 'Cookie',
    'ScLock', 'RegistrationHandle', 'OlValue', 'TargetFrame', 'TargetIp', 'ReturnValue', 'PcValue',
}


# A/W pairs whose ANSI export only fails (ERROR_CALL_NOT_IMPLEMENTED): the
# entry calls the Unicode one
ANSI_STUBS = {'RegLoadMUIString'}

# how a parameter note says that a pointer may be null
NULL_MARKS = ('ByVal 0&', '空指针')
# structures that callers almost always leave out (NULL); an ACL is a
# buffer of any length, held by its address; INPUT is a VB keyword, so no
# Type can have that name
NULLABLE_STRUCTS = {'SECURITY_ATTRIBUTES', 'OVERLAPPED', 'ACL', 'INPUT'}

# Single parameters whose C type says less than their use:
# optional structures, binary buffers typed as strings, and addresses
# received from another call. (entry, parameter) -> (passing, VB type, kind)
_ANY = ('', 'Any', 'any')
_ADDRESS = ('ByVal', 'Long', 'address')
PARAM_OVERRIDES = {
    # optional structures, mostly NULL
    **{(f, 'lpDate'): _ANY for f in ('GetDateFormat', 'GetDateFormatEx')},
    **{(f, 'lpTime'): _ANY for f in ('GetTimeFormat', 'GetTimeFormatEx')},
    ('IsNLSDefinedString', 'lpVersionInformation'): _ANY,
    **{(f, 'lpDuration'): _ANY for f in ('GetDurationFormat', 'GetDurationFormatEx')},
    **{(f, 'lpFormat'): _ANY for f in ('GetNumberFormat', 'GetNumberFormatEx', 'GetCurrencyFormat',
                                        'GetCurrencyFormatEx')},
    **{(f, 'lpVersionInformation'): _ANY for f in ('CompareStringEx', 'FindNLSStringEx')},
    **{(f, 'lpExtensionGuid'): _ANY for f in ('FindActCtxSectionGuid', 'FindActCtxSectionString')},
    ('CopyFile2', 'pExtendedParameters'): _ANY, ('CreateFile2', 'pCreateExParams'): _ANY,
    ('CreateFileTransacted', 'pusMiniVersion'): _ANY,
    **{(f, 'pcbe'): _ANY for f in ('CreateThreadpoolIo', 'CreateThreadpoolTimer', 'CreateThreadpoolWait',
                                    'CreateThreadpoolWork')},
    ('GetNamedPipeHandleState', 'lpMaxCollectionCount'): _ANY,
    ('GetNamedPipeHandleState', 'lpCollectDataTimeout'): _ANY,
    ('FormatMessage', 'Arguments'): _ANY,
    ('DsGetDcName', 'DomainGuid'): _ANY, ('DsDeregisterDnsHostRecords', 'DomainGuid'): _ANY,
    ('DsDeregisterDnsHostRecords', 'DsaGuid'): _ANY, ('SHCoCreateInstance', 'pclsid'): _ANY,
    ('SHPropStgCreate', 'pclsid'): _ANY, ('SHOpenPropSheetW', 'pclsidDefault'): _ANY,
    # binary data, which a String would pass through the ANSI conversion
    ('LZRead', 'lpBuffer'): _ANY,
    ('_lwrite', 'lpBuffer'): _ANY, ('_hwrite', 'lpBuffer'): _ANY,
    ('Escape', 'pvIn'): _ANY, ('ExtEscape', 'lpInData'): _ANY, ('ExtEscape', 'lpOutData'): _ANY,
    ('DrawEscape', 'lpIn'): _ANY,
    ('UpdateLayeredWindow', 'pptSrc'): _ANY, ('UpdateLayeredWindow', 'pblend'): _ANY,
    ('BroadcastSystemMessageEx', 'pbsmInfo'): _ANY, ('QueryDisplayConfig', 'currentTopologyId'): _ANY,
    ('GetRawInputDeviceList', 'pRawInputDeviceList'): _ANY,
    ('GetRegisteredRawInputDevices', 'pRawInputDevices'): _ANY,
    ('CascadeWindows', 'lpKids'): _ANY, ('TileWindows', 'lpKids'): _ANY,
    # variable-length data: a structure followed by more, built or read in a Byte array
    ('DialogBoxIndirectParam', 'hDialogTemplate'): _ANY, ('CreateDialogIndirectParam', 'lpTemplate'): _ANY,
    ('MapWindowPoints', 'lpPoints'): _ANY,
    **{(f, 'lpServices'): _ANY for f in ('EnumServicesStatus', 'EnumDependentServices')},
    ('QueryServiceConfig', 'lpServiceConfig'): _ANY, ('QueryServiceLockStatus', 'lpLockStatus'): _ANY,
    # binary data, which a String would pass through the ANSI conversion
    ('mmioRead', 'pch'): _ANY, ('mmioWrite', 'pch'): _ANY, ('RegQueryMultipleValues', 'lpValueBuf'): _ANY,
    # the address another call returned, or memory the caller keeps alive
    ('FreeEnvironmentStrings', 'penv'): _ADDRESS, ('FreePrinterNotifyInfo', 'pPrinterNotifyInfo'): _ADDRESS,
    ('CreatePrivateNamespace', 'lpBoundaryDescriptor'): _ADDRESS, ('mmioSetBuffer', 'pchBuffer'): _ADDRESS,
    ('FreeSid', 'pSid'): _ADDRESS, ('CredFree', 'Buffer'): _ADDRESS, ('LsaFreeMemory', 'Buffer'): _ADDRESS,
    ('AuditFree', 'Buffer'): _ADDRESS, ('GetTraceLoggerHandle', 'Buffer'): _ADDRESS,
    # the structure keeps the string's address, which VB's temporary copy would not outlive
    ('BuildTrusteeWithName', 'pName'): _ADDRESS, ('BuildExplicitAccessWithName', 'pTrusteeName'): _ADDRESS,
    ('BuildImpersonateExplicitAccessWithName', 'pTrusteeName'): _ADDRESS,
    **{('BuildTrusteeWithObjectsAndName', p): _ADDRESS for p in ('ObjectTypeName', 'InheritedObjectTypeName',
                                                                   'pName')},
    # memory the caller allocates and aligns itself, passed by its address
    **{(f, 'Context'): _ADDRESS for f in ('GetXStateFeaturesMask', 'LocateXStateFeature', 'SetXStateFeaturesMask')},
    **{(f, p): _ADDRESS for f in ('InitializeSListHead', 'InterlockedFlushSList', 'InterlockedPopEntrySList',
                                   'InterlockedPushEntrySList', 'InterlockedPushListSListEx', 'QueryDepthSList')
       for p in ('ListHead', 'ListEntry', 'List', 'ListEnd')},
    # the point is to test an address, not VB's copy of a string
    ('IsBadStringPtr', 'lpsz'): _ADDRESS,
    **{(f, 'pv'): _ADDRESS for f in ('CreateThreadpoolIo', 'CreateThreadpoolTimer', 'CreateThreadpoolWait',
                                      'CreateThreadpoolWork', 'TrySubmitThreadpoolCallback', 'SHFree')},
    # a number, or a string or structure given ByVal, as VB programmers write it
    ('SendMessage', 'lParam'): _ANY,
    # a va_list is the address of the arguments
    ('wvsprintf', 'arglist'): _ADDRESS, ('TraceMessageVa', 'MessageArgList'): _ADDRESS,
}


def scalar_vb(r):
    if r.kind == 'float':
        return {4: 'Single', 8: 'Double'}.get(r.size)
    if r.kind in ('int', 'char'):
        return {1: 'Byte', 2: 'Integer', 4: 'Long', 8: 'Currency'}.get(r.size)
    return None


def unnamed_param(ptype, index):
    """A name for a parameter that the header leaves unnamed, made from its type."""
    label = type_label(ptype)
    r = resolve(ptype)
    if isinstance(r, Ptr) and isinstance(resolve(r.to), Base) and resolve(r.to).kind in ('struct', 'union'):
        inner = chain(r.to)
        word = (inner[0] if inner else re.sub(r'^(LP|P)', '', label)).rstrip('A')
        return 'lp' + word[:1].upper() + word[1:].lower()
    if re.fullmatch(r'H[A-Z]+', label):
        return 'h' + label[1:2] + label[2:].lower()
    return 'p%d' % index


def vb_ident(name, index, used):
    name = name.lstrip('_') or 'p%d' % index
    if name.lower() in VB_RESERVED:
        name = 'p' + name[:1].upper() + name[1:]
    base, n = name, 2
    while name.lower() in used:
        name = '%s%d' % (base, n)
        n += 1
    used.add(name.lower())
    return name


def declaration(mapper, entry_name, export_name, lib_text, func, ansi, nullable=()):
    """-> (declare text, list of param tuples, return vb type, stack bytes).
    nullable: the (lower-case) names of parameters that callers may pass as
    a null pointer; a structure among them is declared As Any, the only
    way VB lets a caller write ByVal 0& in its place."""
    if func.variadic:
        raise Rejected('variadic')
    ret = mapper.ret(func.ret)
    params, used = [], {entry_name.lstrip('_').lower()}
    for i, (pname, ptype) in enumerate(func.params, 1):
        for vbname, passing, vbtype, size, kind in mapper.param(pname or unnamed_param(ptype, i), ptype, ansi):
            if kind == 'struct' and (vbname.lower() in nullable or vbtype in NULLABLE_STRUCTS):
                passing, vbtype, kind = '', 'Any', 'any'
            passing, vbtype, kind = PARAM_OVERRIDES.get((entry_name, vbname), (passing, vbtype, kind))
            params.append((vb_ident(vbname, i, used), passing, vbtype, size, kind, pname, ptype))
    vbname = entry_name.lstrip('_')
    text = 'Declare %s %s Lib "%s"' % ('Function' if ret else 'Sub', vbname, lib_text)
    if export_name != vbname:
        text += ' Alias "%s"' % export_name
    text += ' (' + ', '.join(('%s %s As %s' % (p[1], p[0], p[2])).strip() for p in params) + ')'
    if ret:
        text += ' As ' + ret
    return text, params, ret, sum(p[3] for p in params)


# ---------------------------------------------------------------------------
# categories and system flags
# ---------------------------------------------------------------------------
CATEGORY_RULES = [
    # (category, libraries or None, name pattern)
    (11, {'mpr', 'netapi32'}, r''),
    (8, {'winspool'}, r''),
    (9, {'lz32', 'version'}, r''),
    (14, {'winmm'}, r'^(PlaySound|sndPlaySound|mci)'),
    (2, {'winmm'}, r''),
    (7, {'imm32'}, r''),
    (8, {'comdlg32'}, r'^(PrintDlg|PageSetupDlg)'),
    (7, {'comdlg32'}, r'^ChooseFont'),
    (9, {'comdlg32'}, r'^(GetOpenFileName|GetSaveFileName|GetFileTitle)'),
    (14, {'comdlg32'}, r''),
    (12, {'shell32'}, r'^ShellExecute'),
    (9, {'shell32'}, r'^(SHFileOperation|SHGetPathFromIDList|SHGetSpecialFolder|SHGetFolderPath|DragQueryFile|'
                     r'FindExecutable|DragAcceptFiles|DragFinish|SHBrowseForFolder|SHGetFileInfo|SHEmptyRecycleBin|SHQueryRecycleBin)'),
    (5, {'shell32'}, r'Icon'),
    (14, {'shell32'}, r''),
    (14, {'advapi32'}, r'Token'),
    (12, {'advapi32'}, r'Process|Thread'),
    (2, {'advapi32'}, r'^Reg(?!ister)|Service|SCManager|SystemShutdown|UserName|HwProfile'),
    (14, {'advapi32'}, r''),
    # gdi32
    (8, {'gdi32'}, r'^(StartDoc|EndDoc|StartPage|EndPage|AbortDoc|SetAbortProc|Escape|ExtEscape|'
                   r'DeviceCapabilities|DrawEscape)'),
    (7, {'gdi32'}, r'Text|Font|Char(?!acter)|Glyph|Kerning|Outline|FontResource|Ligature'),
    (5, {'gdi32'}, r'Bitmap|Blt|DIB|Icon|Cursor|AlphaBlend|GradientFill|StretchDI|ColorTable'),
    (3, {'gdi32'}, r'DC|MapMode|Viewport|WindowOrg|WindowExt|DeviceCaps|GraphicsMode|WorldTransform|'
                   r'ObjectType|SelectObject|GetObject|DeleteObject|CurrentObject|StockObject|Layout|ROP2|BkMode|'
                   r'BkColor|StretchBltMode|PolyFillMode|DPtoLP|LPtoDP|Clip|ICM|ColorSpace|ColorAdjust|Palette|'
                   r'MetaFile|MetaRgn|EnumObjects|UnrealizeObject|GdiFlush|GdiSetBatchLimit|GdiGetBatchLimit|'
                   r'ColorMatch|MiterLimit|ArcDirection|BoundsRect|PixelFormat|SwapBuffers|RelAbs|Brush(?=Org)'),
    (4, {'gdi32'}, r''),
    # user32
    (1, {'user32'}, r'^(MessageBox|IsIconic|OpenIcon|ArrangeIconicWindows|GetDesktopWindow|GetShellWindow|'
                    r'GetWindowRect|GetClientRect|AdjustWindowRect|SetCapture|ReleaseCapture|GetCapture)'),
    (6, {'user32'}, r'Menu'),
    (5, {'user32'}, r'Icon|Cursor(?!Pos|Info)|Bitmap|Image'),
    (7, {'user32'}, r'DrawText|TabbedText|GrayString|^(Char|IsChar|Oem|AnsiTo|AnsiNext|AnsiPrev|AnsiUpper|AnsiLower|'
                    r'ToAscii|ToUnicode|VkKeyScan|wvsprintf)|KeyNameText'),
    (3, {'user32'}, r'^(GetDC|GetDCEx|GetWindowDC|ReleaseDC|BeginPaint|EndPaint|WindowFromDC|ExcludeUpdateRgn|'
                    r'LockWindowUpdate|PrintWindow)'),
    (4, {'user32'}, r'^(SetRect|SetRectEmpty|CopyRect|InflateRect|IntersectRect|UnionRect|SubtractRect|OffsetRect|'
                    r'IsRectEmpty|EqualRect|PtInRect|FillRect|FrameRect|InvertRect|InvalidateRect|ValidateRect|'
                    r'GetUpdateRect|DrawEdge|DrawFocusRect|DrawFrameControl|DrawState|DrawAnimatedRects|DrawCaption|'
                    r'PaintDesktop|RedrawWindow|UpdateWindow|InvalidateRgn|ValidateRgn|GetUpdateRgn|'
                    r'GetWindowRgn|SetWindowRgn|ScrollDC|GetSysColorBrush)'),
    (10, {'user32'}, r'Message|Hook|^(PostQuit|TranslateAccelerator|PeekMessage|GetQueueStatus|InSendMessage|'
                     r'ReplyMessage|WaitMessage|CallWindowProc|DefWindowProc|DefDlgProc|DefFrameProc|'
                     r'DefMDIChildProc|CallMsgFilter|GetInputState|MsgWait|NotifyWinEvent|SetWinEventHook|'
                     r'UnhookWinEvent|IsWinEventHookInstalled|CreateAcceleratorTable|DestroyAcceleratorTable|'
                     r'CopyAcceleratorTable|LoadAccelerators|TranslateMDISysAccel|AttachThreadInput|'
                     r'RegisterHotKey|UnregisterHotKey|ChangeWindowMessageFilter)'),
    (2, {'user32'}, r'Keyboard|Key(?!Name)|Mouse|CursorPos|CursorInfo|ClipCursor|SystemMetrics|SystemParametersInfo|'
                    r'SysColor|Clipboard|ExitWindows|Display|Monitor|Desktop|WindowStation|SendInput|BlockInput|'
                    r'Beep|DoubleClick|SwapMouseButton|Timer|LastInputInfo|Power|RawInput|Touch|Pointer|'
                    r'keybd_event|mouse_event|GetGUIThreadInfo|UserObject|ClipboardFormat|GetKBCodePage'),
    (12, {'user32'}, r'^(WaitForInputIdle|GetWindowThreadProcessId|AllowSetForegroundWindow|'
                     r'GetProcessDefaultLayout|SetProcessDefaultLayout|GetGuiResources)'),
    (1, {'user32'}, r''),
    # kernel32
    (2, {'kernel32'}, r'^(Beep|FormatMessage|GetStdHandle|SetStdHandle|SetStdHandleEx)$|^UnmapViewOfFile|^IsBad\w*Ptr$|'
                      r'NumberFormat|CurrencyFormat|DurationFormat|GeoInfo|ProductInfo'),
    (14, {'kernel32'}, r'Exception|ActCtx|^MulDiv$|EncodePointer|DecodePointer'),
    (12, {'kernel32'}, r'ProcessMemory|^DuplicateHandle$|HandleInformation'),
    (13, {'kernel32'}, r'Mutex|Semaphore|^(Create|Open|Set|Reset|Pulse)Event|CriticalSection|WaitFor|'
                       r'WaitableTimer|Interlocked|SignalObjectAndWait|SRWLock|ConditionVariable|InitOnce|'
                       r'SynchronizationBarrier|WaitOnAddress|WakeByAddress|RegisterWaitForSingleObject|'
                       r'UnregisterWait|TimerQueue'),
    (14, {'kernel32'}, r'Atom|Resource|^(OutputDebugString|DebugBreak|IsDebuggerPresent|ContinueDebugEvent|'
                       r'WaitForDebugEvent|FatalAppExit|FatalExit)'),
    (7, {'kernel32'}, r'^lstr|MultiByteToWideChar|WideCharToMultiByte|CompareString|LCMapString|FoldString|'
                      r'StringType|^IsDBCSLeadByte|^CharLower|^CharUpper'),
    (9, {'kernel32'}, r'ProfileString|ProfileInt|ProfileSection|ProfileStruct|PrivateProfile|^_l|^_h|'
                      r'^(GetFileTime|SetFileTime)$'),
    (2, {'kernel32'}, r'Heap(?!32)|^Global|^Local(?!e)|Virtual|Memory|MapViewOfFile|FileMapping|Time|Tick|Date|'
                      r'Performance|Comm(?!and)|Console|System|Computer|Version|Locale|CodePage|^Get(ACP|OEMCP|'
                      r'CPInfo)|Error|Beep|Power|Processor|NumaNode|Calendar|GeoID|UserDefaultLang|LangID|UILanguage|'
                      r'Firmware|TimeZone'),
    (12, {'kernel32'}, r'Process|Thread|Fiber|Tls|Fls|Module|Library|ProcAddress|WinExec|CommandLine|Environment|'
                       r'StartupInfo|JobObject|Sleep|Affinity|Priority|Wow64|ApplicationRecovery|'
                       r'ApplicationRestart|Toolhelp|Snapshot|Heap32|Module32|Process32|Thread32|Toolhelp32|'
                       r'DllDirectory|SwitchToThread|QueueUserAPC'),
    (9, {'kernel32'}, r'File|Directory|Drive|Disk|Volume|Path|^Find(First|Next|Close)|^LZ|Copy|Move|Delete|Pipe|'
                      r'Mailslot|DosDevice|Device|IoControl|Overlapped|Tape|Backup|Compression|LogicalDrive|'
                      r'TempFileName|^(ReadFile|WriteFile|SetEndOfFile|FlushFileBuffers|CancelIo|LockFile|'
                      r'UnlockFile|ReplaceFile|CreateHardLink|CreateSymbolicLink)'),
]


def category(name, lib):
    for cat, libs, pattern in CATEGORY_RULES:
        if libs and lib not in libs:
            continue
        if re.search(pattern, name):
            return cat
    return 0


NT_ONLY_SECURITY = re.compile(r'AsUser|WithLogon|WithToken|Sid|Acl|Ace(?!ss)|Token|Privilege|SecurityDescriptor|SecurityInfo|Impersonat|'
                              r'AccessCheck|Audit|Lsa|Cred[A-Z]|LookupAccount|Service|SCManager|EventLog|EncryptFile|'
                              r'DecryptFile|FileEncryption|Logon|ExplicitAccess|Trustee|SecurityAccess|'
                              r'Owner|Dacl|Sacl|Mandatory|Saferi?|Authz')


def system_flags(name, lib, unicode_only, vista):
    """(win95, winnt, reason) from the signals the headers and names give."""
    if vista:
        return 'No', 'No', 'vista'
    if unicode_only:
        return 'No', 'Yes', 'unicode'
    if lib == 'advapi32' and NT_ONLY_SECURITY.search(name):
        return 'No', 'Yes', 'security'
    if lib == 'netapi32' and name.startswith(('Net', 'Ds', 'I_Net')):
        return 'No', 'Yes', 'network'
    return 'Yes', 'Yes', 'none'


# ---------------------------------------------------------------------------
# parameter notes
# ---------------------------------------------------------------------------
TYPE_NOTES = {
    'HWND': '窗口句柄', 'HDC': '设备场景句柄', 'HINSTANCE': '实例句柄', 'HMODULE': '模块句柄', 'HMENU': '菜单句柄',
    'HBITMAP': '位图句柄', 'HICON': '图标句柄', 'HCURSOR': '光标句柄', 'HBRUSH': '刷子句柄', 'HPEN': '画笔句柄',
    'HFONT': '字体句柄', 'HRGN': '区域句柄', 'HPALETTE': '调色板句柄', 'HGDIOBJ': 'GDI 对象句柄',
    'HKEY': '注册表项句柄', 'HANDLE': '对象句柄', 'HGLOBAL': '全局内存句柄', 'HLOCAL': '局部内存句柄',
    'HACCEL': '加速键表句柄', 'HHOOK': '钩子句柄', 'HMONITOR': '显示器句柄', 'HKL': '键盘布局句柄',
    'HIMC': '输入场景句柄', 'SC_HANDLE': '服务或服务控制管理器句柄', 'HRSRC': '资源句柄', 'HDWP': '窗口位置结构句柄',
    'HENHMETAFILE': '增强型图元文件句柄', 'HMETAFILE': '图元文件句柄', 'HWAVEOUT': '波形输出设备句柄',
    'HWAVEIN': '波形输入设备句柄', 'HMIDIOUT': 'MIDI 输出设备句柄', 'HMIDIIN': 'MIDI 输入设备句柄',
    'HMMIO': '多媒体文件句柄', 'HDROP': '拖放文件句柄', 'HDESK': '桌面句柄', 'HWINSTA': '窗口站句柄',
    'HCOLORSPACE': '颜色空间句柄', 'HGLRC': 'OpenGL 渲染场景句柄', 'HCRYPTPROV': '加密服务提供者句柄',
    'HFILE': '文件句柄', 'HCRYPTKEY': '密钥句柄', 'HCRYPTHASH': '散列对象句柄', 'HPRINTER': '打印机句柄',
    'LPCSTR': '字符串', 'LPSTR': '字符串缓冲区', 'PCSTR': '字符串', 'PSTR': '字符串缓冲区',
    'BOOL': '布尔值（0 为假，非 0 为真）', 'BOOLEAN': '布尔值（0 为假，非 0 为真）',
    'DWORD': '32 位无符号整数', 'UINT': '无符号整数', 'ULONG': '32 位无符号整数', 'LONG': '32 位整数', 'INT': '整数',
    'int': '整数', 'WORD': '16 位无符号整数', 'SHORT': '16 位整数', 'BYTE': '字节', 'UCHAR': '字节',
    'COLORREF': 'RGB 颜色值', 'WPARAM': '消息参数（wParam）', 'LPARAM': '32 位参数值（lParam）',
    'LRESULT': '消息处理结果', 'HRESULT': 'COM 结果代码', 'ATOM': '原子', 'LCID': '地区标识符', 'LANGID': '语言标识符',
    'REGSAM': '注册表访问权限', 'ACCESS_MASK': '访问权限掩码', 'SECURITY_INFORMATION': '安全信息标志',
    'MMRESULT': '多媒体结果代码', 'FLOAT': '单精度浮点数', 'float': '单精度浮点数', 'double': '双精度浮点数',
    'SIZE_T': '字节数', 'UINT_PTR': '无符号整数', 'ULONG_PTR': '无符号整数', 'LONG_PTR': '32 位整数',
    'DWORD_PTR': '32 位无符号整数', 'INT_PTR': '整数', 'NET_API_STATUS': '网络函数结果代码', 'LSTATUS': '结果代码',
}

KIND_NOTES = {
    'handle': '句柄', 'callback': '回调函数的地址，用 AddressOf 取得', 'string': '字符串',
    'wstring': 'Unicode 字符串的地址，用 StrPtr() 传入', 'any': '任意类型数据（按地址传递）',
    'pointer': '指针（按地址传递的 Long 型变量）', 'int64': '64 位整数，按 Currency 传递（VB 中看到的值为实际值÷10000）',
    'packed': '按值传递的小结构，整体作为一个 Long 传递',
    'address': '地址值，按值传递；不指定时传 0', 'interface': 'COM 接口指针，按值传递',
    'pidl': '项目标识符列表（PIDL）的地址，按值传递',
}


# MinGW's own spellings of types, as the Windows documentation writes them
DOC_SPELLING = {'WINBOOL': 'BOOL'}


def type_label(ptype):
    names = chain(ptype)
    label = names[0] if names else c_spelling(resolve(ptype))
    return DOC_SPELLING.get(label, label)


def c_spelling(t):
    if isinstance(t, Ptr):
        return type_label(t.to) + ' *'
    if isinstance(t, Base):
        if t.kind in ('struct', 'union'):
            return '%s %s' % (t.kind, t.tag)
        if t.kind == 'void':
            return 'void'
        if t.kind == 'float':
            return {4: 'float', 8: 'double'}.get(t.size, 'long double')
        names = {1: 'char', 2: 'short', 4: 'int', 8: 'long long'}
        return ('' if t.signed else 'unsigned ') + names.get(t.size, 'int')
    return 'void *'


NOTE_KEYS = {'说明', '返回', '例', '分类', '注', 'win95', 'winnt', '参数名', '别名'}


def generated_note(param, shared):
    vbname, passing, vbtype, size, kind, cname, ptype = param
    for key in (vbname, cname or ''):
        if key.lower() in shared:
            return shared[key.lower()]
    label = type_label(ptype)
    if kind == 'field':
        return '按值传递的结构 %s 的一个成员' % label
    if label in TYPE_NOTES and kind not in ('struct', 'byref'):
        return '%s（%s）' % (TYPE_NOTES[label], label)
    if kind == 'struct':
        return '%s 结构（按地址传递）' % vbtype
    if kind == 'byref':
        return '%s 型变量（按地址传递，%s）' % (vbtype, label)
    if kind in KIND_NOTES:
        return '%s（%s）' % (KIND_NOTES[kind], label)
    return '%s 型数值（%s）' % (vbtype, label)


def return_note(func, ret):
    if ret is None:
        return None
    label = type_label(func.ret)
    return '%s 型（%s）' % (ret, label)


# ---------------------------------------------------------------------------
# main
# ---------------------------------------------------------------------------
def choose_library(name, libs, header):
    for pattern, lib in HEADER_LIB:
        if re.search(pattern, header) and lib in libs:
            return lib
    # kernel32 exports some advapi32 functions (CreateProcessAsUser,
    # OpenThreadToken) only since Windows 8; advapi32 has them everywhere
    if 'advapi32' in libs:
        return 'advapi32'
    return min(libs, key=LIB_ORDER.index)


def build(include, libdir, notes, nm, log, copyright):
    exports = {stem: read_exports(os.path.join(libdir, 'lib%s.a' % stem), nm) for stem, _ in LIBRARIES}
    text = preprocess(include, 0x0A00)
    avoided = licence_exceptions(copyright, text, include) if os.path.exists(copyright) else {}
    parser = cparse.Parser()
    parser.feed(text)
    old = cparse.Parser()
    old.feed(preprocess(include, 0x0502))
    entries, stats, rejects = generate(parser, set(old.functions), exports, notes, set(avoided))
    stats['avoided headers'] = ', '.join('%s (%s)' % kv for kv in sorted(avoided.items())) or 'none'
    missing = [n for n in notes if n != '*' and n.lower() not in entries]
    if log:
        for kind, names in rejects.items():
            log.write('## %s (%d)\n' % (kind, len(names)))
            log.write(''.join(n + '\n' for n in names))
        log.write('## notes for names not generated (%d)\n' % len(missing))
        log.write(''.join(n + '\n' for n in missing))
    return entries, stats, missing


def generate(parser, declared_xp, exports, notes, avoided_headers=()):
    """Entries from parsed headers and export tables.

    exports: {library stem: {name: @N or None}}; declared_xp: the function
    names the headers declare for Windows XP/2003 (_WIN32_WINNT 0x0502).
    Prototypes from avoided_headers (headers under another licence) are not used.
    Returns ({lower-case name: entry}, drop counts, dropped names)."""
    mapper = Mapper(parser)
    # the shared parameter notes are written for the hand-described functions;
    # other entries get notes from the type alone
    shared = {k.lower(): v for k, v in notes.get('*', {}).items() if k not in NOTE_KEYS}

    # which libraries export each name
    exporters = {}
    for stem, table in exports.items():
        for sym in table:
            exporters.setdefault(sym, []).append(stem)

    stats = {'cdecl': 0, 'mismatch': 0, 'unmappable': 0, 'undeclared': 0, 'licence': 0}
    rejects = {'cdecl': [], 'mismatch': [], 'unmappable': []}
    entries = {}
    # ANSI/Unicode pairs: both exported; the plain name is at most an export
    # that the headers only know as a macro
    pairs = {}
    for sym in exporters:
        if sym.endswith('A') and len(sym) > 1 and sym[:-1] + 'W' in exporters and sym[:-1] not in parser.functions:
            pairs[sym[:-1]] = (sym, sym[:-1] + 'W')
    handled = set()
    for plain, pair in pairs.items():
        handled.update(pair)
    # the names VB programmers know some functions by (CopyMemory for
    # RtlMoveMemory): entries of their own, declared with an Alias
    aliases = {name: note['别名'] for name, note in notes.items() if note.get('别名')}
    for sym in sorted(set(exporters) | set(pairs) | set(aliases)):
        pair = pairs.get(sym)
        if pair is None and sym in handled:
            continue
        unicode_only = False
        if pair and sym in ANSI_STUBS:
            decl = parser.functions.get(pair[1])
            entry_name, export_name, unicode_only = sym, pair[1], True
        elif pair:
            decl = parser.functions.get(pair[0])
            entry_name, export_name = sym, pair[0]
        elif sym in aliases:
            if aliases[sym] not in exporters:
                sys.exit('notes: [%s] 别名 %s is not exported by any of the libraries' % (sym, aliases[sym]))
            decl = parser.functions.get(aliases[sym])
            entry_name, export_name = sym, aliases[sym]
        else:
            decl = parser.functions.get(sym)
            entry_name = export_name = sym
        if decl is None:
            stats['undeclared'] += 1
            continue
        if decl.header in avoided_headers:
            stats['licence'] += 1
            continue
        if not pair and sym.endswith('W') and sym[:-1] + 'A' not in exporters and mentions_wide(mapper, decl.type):
            unicode_only = True
        libs = [lib for lib in exporters[export_name]]
        lib = choose_library(export_name, libs, decl.header)
        n = exports[lib][export_name]
        if n is None:
            stats['cdecl'] += 1
            rejects['cdecl'].append(export_name)
            continue
        note = notes.get(entry_name, {})
        func = decl.type
        if note.get('参数名'):
            # the documented names, where the header leaves the parameters unnamed
            names = [n.strip() for n in note['参数名'].split(',')]
            if len(names) != len(func.params):
                sys.exit('notes: [%s] 参数名 lists %d names for %d parameters'
                         % (entry_name, len(names), len(func.params)))
            func = Func(func.ret, [(n, t) for n, (_, t) in zip(names, func.params)], func.variadic, func.stdcall)
        # the notes tell which pointers may be null: "ByVal 0&", "空指针"
        by_param = {k.lower(): v for k, v in note.items() if k not in NOTE_KEYS}
        nullable = {name.lower() for name, _ in func.params if name and
                    any(mark in (by_param.get(name.lower()) or (shared.get(name.lower(), '') if note else ''))
                        for mark in NULL_MARKS)}
        try:
            text, params, ret, nbytes = declaration(mapper, entry_name, export_name, LIB_TEXT[lib], func,
                                                    ansi=bool(pair) and not unicode_only, nullable=nullable)
        except Rejected as e:
            stats['unmappable'] += 1
            rejects['unmappable'].append('%s (%s)' % (export_name, e))
            continue
        if nbytes != n:
            stats['mismatch'] += 1
            rejects['mismatch'].append('%s (@%d, declared %d)' % (export_name, n, nbytes))
            continue
        vista = export_name not in declared_xp and (not pair or pair[1] not in declared_xp)
        win95, winnt, signal = system_flags(entry_name, lib, unicode_only, vista)
        if 'win95' in note or 'winnt' in note:
            win95, winnt, signal = note.get('win95', win95), note.get('winnt', winnt), 'hand'
        flags = stats.setdefault('flags', {})
        flags[signal] = flags.get(signal, 0) + 1
        lines, unwritten = [], []
        for p in params:
            vbname = p[0]
            text_note = by_param.pop(vbname.lower(), None) or by_param.pop((p[5] or '').lower(), None)
            if not text_note:
                unwritten.append(vbname)
                text_note = generated_note(p, shared if note else {})
            lines.append('%s：%s' % (vbname, text_note))
        todo = ([] if note.get('说明') else ['说明']) + ([] if note.get('返回') else ['返回']) + unwritten
        if todo:
            stats.setdefault('todo', []).append((LIB_TEXT[lib], entry_name, todo))
        if by_param:
            stats.setdefault('unknown note keys', []).append('%s: %s' % (entry_name, ', '.join(sorted(by_param))))
        rnote = note.get('返回') or return_note(decl.type, ret)
        if rnote:
            lines.append('返回值：%s' % rnote)
        if note.get('注'):
            lines.append('注：%s' % note['注'])
        entry = {
            'name': entry_name, 'libsclass': LIB_TEXT[lib],
            'class': note.get('分类', category(entry_name, lib)),
            'win95': win95, 'winnt': winnt, 'explain': note.get('说明', ''),
            'declare': text, 'others': '\r\n'.join(lines),
            'recode': '\r\n'.join(note.get('例', [])), 'sign': False,
        }
        key = entry_name.lower()
        if key in entries:
            continue
        entries[key] = entry
    return entries, stats, rejects


def mentions_wide(mapper, func):
    types = [t for _, t in func.params] + [func.ret]
    for t in types:
        r = resolve(t)
        if isinstance(r, Ptr) and not mapper.is_handle(t) and mapper.is_wide(r.to):
            return True
    return False


def merge_hand_entries(entries, path):
    """The sample's own marks on some entries: {"name": ..., "sign": true}
    bookmarks an entry; "older": true keeps its notes the way entries of the
    older generation did, in parameter instead of others. Returns the
    lower-case names marked."""
    names = set()
    if not os.path.exists(path):
        return names
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            if not line.strip():
                continue
            mark = json.loads(line)
            e = entries.get(mark['name'].strip().lower())
            if e is None or set(mark) - {'name', 'sign', 'older'}:
                sys.exit('%s:%d: expected the name of an entry, "sign" and "older"' % (path, lineno))
            e['sign'] = bool(mark.get('sign', False))
            if mark.get('older'):
                e.update(returned='', parameter=e['others'], other='', others='')
            names.add(e['name'].lower())
    return names


def write_jsonl(entries, path):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        for key in sorted(entries):
            f.write(json.dumps(entries[key], ensure_ascii=False) + '\n')


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--include', default='/usr/share/mingw-w64/include')
    ap.add_argument('--libdir', default='/usr/i686-w64-mingw32/lib')
    ap.add_argument('--notes', default=os.path.join(HERE, 'notes'),
                    help='a folder of notes files, or one file')
    ap.add_argument('--sample', default=os.path.join(ROOT, 'data', 'sample.jsonl'))
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'winapi.jsonl'))
    ap.add_argument('--copyright', default='/usr/share/doc/mingw-w64-common/copyright',
                    help="Debian's copyright file of the headers, for the licence check")
    ap.add_argument('--log', help='write the dropped functions to this file')
    ap.add_argument('--todo', help='write the entries whose description, return note or parameter notes '
                                   'are not hand-written yet to this file')
    args = ap.parse_args(argv)

    notes = load_notes(args.notes)
    log = open(args.log, 'w', encoding='utf-8') if args.log else None
    entries, stats, missing = build(args.include, args.libdir, notes, find_nm(), log, args.copyright)
    merged_names = merge_hand_entries(entries, args.sample)
    merged = len(merged_names)
    hand_described = sum(1 for e in entries.values() if e.get('explain'))
    write_jsonl(entries, args.out)

    per_lib = {}
    for e in entries.values():
        per_lib[e.get('libsclass')] = per_lib.get(e.get('libsclass'), 0) + 1
    print('entries: %d (marked by %s: %d)' % (len(entries), os.path.basename(args.sample), merged))
    for _, text in LIBRARIES:
        print('  %-14s %5d' % (text, per_lib.get(text, 0)))
    print('entries with a hand-written description: %d' % hand_described)
    print('dropped: cdecl %(cdecl)d, byte count mismatch %(mismatch)d, unmappable %(unmappable)d; '
          'exports without a header prototype: %(undeclared)d; '
          'prototypes from headers under another licence: %(licence)d' % stats)
    print('headers read only for their macros, licence other than public domain: %s' % stats['avoided headers'])
    print('system flags by signal (generated entries): %s' %
          ', '.join('%s %d' % kv for kv in sorted(stats.get('flags', {}).items())))
    if missing:
        print('notes without a generated entry: %s' % ', '.join(missing))
    todo = stats.get('todo', [])
    if todo:
        per_lib = {}
        for lib, _, _ in todo:
            per_lib[lib] = per_lib.get(lib, 0) + 1
        print('entries not fully hand-written: %d (%s)' % (len(todo), ', '.join('%s %d' % kv for kv in sorted(per_lib.items()))))
    if args.todo:
        with open(args.todo, 'w', encoding='utf-8') as f:
            for lib, name, what in sorted(todo, key=lambda t: (t[0], t[1].lower())):
                f.write('%s\t%s\t%s\n' % (lib, name, ' '.join(what)))
    for line in stats.get('unknown note keys', []):
        print('note for a parameter the declaration does not have: %s' % line)


if __name__ == '__main__':
    main()
