"""A small parser for the declarations of preprocessed Windows SDK headers.

It understands enough C to read typedefs, struct/union/enum definitions and
function prototypes as the MinGW-w64 headers write them after `gcc -E`.
Function bodies (inline helpers) and anything it cannot read are skipped:
the generator only needs the exported API prototypes.
"""

import re

TOKEN_RE = re.compile(
    r'\s+|(?P<id>[A-Za-z_$][A-Za-z0-9_$]*)|(?P<num>0[xX][0-9a-fA-F]+[uUlL]*|\d+\.?\d*(?:[eE][-+]?\d+)?[uUlLfF]*)'
    r'|(?P<str>"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\')|(?P<op>\.\.\.|<<|>>|->|[-+*/%&|^~!<>=?:;,.(){}\[\]#])')

IGNORED = {'extern', 'static', 'inline', '__inline', '__inline__', '__extension__', 'register',
           'volatile', '__volatile__', 'restrict', '__restrict', '__restrict__', '_Noreturn', 'auto',
           '__unaligned', '__w64', '__ptr32', '__ptr64'}
BASIC = {'void', 'char', 'short', 'int', 'long', 'float', 'double', 'signed', 'unsigned', '_Bool',
         '__signed__', '__int8', '__int16', '__int32', '__int128', '__builtin_va_list', '_Complex'}


class Type:
    pass


class Base(Type):
    """void, an integer, a floating type, or struct/union/enum TAG."""

    def __init__(self, kind, size=0, signed=True, tag=''):
        self.kind, self.size, self.signed, self.tag = kind, size, signed, tag

    def __repr__(self):
        return '%s%s%s' % (self.kind, self.size or '', (' ' + self.tag) if self.tag else '')


class Named(Type):
    """A use of a typedef name; keeps the name so the mapping can see it."""

    def __init__(self, name, target):
        self.name, self.target = name, target

    def __repr__(self):
        return self.name


class Ptr(Type):
    def __init__(self, to, const=False):
        self.to, self.const = to, const

    def __repr__(self):
        return '%r*' % (self.to,)


class Arr(Type):
    def __init__(self, of, n):
        self.of, self.n = of, n

    def __repr__(self):
        return '%r[%s]' % (self.of, self.n)


class Func(Type):
    def __init__(self, ret, params, variadic, stdcall):
        self.ret, self.params, self.variadic, self.stdcall = ret, params, variadic, stdcall

    def __repr__(self):
        return 'fn(%s)->%r' % (', '.join('%r %s' % (t, n) for n, t in self.params), self.ret)


def resolve(t):
    while isinstance(t, Named):
        t = t.target
    return t


def chain(t):
    """The typedef names a type goes through, outermost first."""
    names = []
    while isinstance(t, Named):
        names.append(t.name)
        t = t.target
    return names


class ParseError(Exception):
    pass


class Declaration:
    def __init__(self, name, type_, header, stdcall, is_typedef):
        self.name, self.type, self.header = name, type_, header
        self.stdcall, self.is_typedef = stdcall, is_typedef


def tokenize(text):
    """Yield (token, header) pairs; preprocessor line markers set the header."""
    header = ''
    for line in text.split('\n'):
        if line.startswith('#'):
            m = re.match(r'#\s*(?:line\s+)?\d+\s+"([^"]*)"', line)
            if m:
                header = m.group(1).replace('\\\\', '/').rsplit('/', 1)[-1]
            continue
        pos = 0
        while pos < len(line):
            m = TOKEN_RE.match(line, pos)
            if not m:
                pos += 1
                continue
            pos = m.end()
            tok = m.group(0)
            if tok.isspace():
                continue
            yield tok, header


class Parser:
    def __init__(self):
        self.typedefs = {}
        self.structs = {}      # tag -> list of (name, type) members, or None when opaque
        self.unions = set()    # tags of unions
        self.tag_names = {}    # tag -> first non-pointer typedef name
        self.functions = {}    # name -> Declaration
        self.anon = 0

    # ---- statements -------------------------------------------------------
    def feed(self, text):
        stmt, headers, depth = [], [], 0
        for tok, header in tokenize(text):
            stmt.append(tok)
            headers.append(header)
            if tok == '{':
                depth += 1
            elif tok == '}':
                depth -= 1
                if depth == 0 and self._is_body_end(stmt):
                    stmt, headers = [], []
            elif tok == ';' and depth == 0:
                header = next((h for h in headers if h), '')
                try:
                    self.statement(stmt[:-1], header)
                except (ParseError, IndexError, KeyError, ValueError):
                    pass
                stmt, headers = [], []

    @staticmethod
    def _is_body_end(stmt):
        """True when the closing brace just read ends a function definition."""
        depth = 0
        for i in range(len(stmt) - 1, -1, -1):
            if stmt[i] == '}':
                depth += 1
            elif stmt[i] == '{':
                depth -= 1
                if depth == 0:
                    break
        else:
            return False
        j = i - 1
        if j < 0 or stmt[j] != ')' or 'typedef' in stmt[:j] or '=' in stmt[:j]:
            return False
        # find the '(' that the ')' closes; an attribute list is no parameter list
        depth = 0
        for k in range(j, -1, -1):
            if stmt[k] == ')':
                depth += 1
            elif stmt[k] == '(':
                depth -= 1
                if depth == 0:
                    break
        return not (k >= 2 and stmt[k - 1] == '(' and stmt[k - 2] in ('__attribute__', '__declspec'))

    def statement(self, toks, header):
        toks, stdcall = strip_attributes(toks)
        if not toks or toks[0] == '__asm__':
            return
        is_typedef = 'typedef' in toks
        toks = [t for t in toks if t != 'typedef']
        pos, base = self.specifiers(toks, 0)
        if pos >= len(toks):
            return
        while pos < len(toks):
            name, t, pos, decl_stdcall = self.declarator(toks, pos, base)
            if pos < len(toks) and toks[pos] == '=':
                return
            if name:
                if is_typedef:
                    self.typedefs[name] = Named(name, t)
                    r = t
                    if isinstance(r, Named) and isinstance(resolve(r), Base):
                        r = resolve(r)
                    if isinstance(r, Base) and r.tag and r.tag not in self.tag_names:
                        self.tag_names[r.tag] = name
                elif isinstance(t, Func) and name not in self.functions:
                    self.functions[name] = Declaration(name, t, header, stdcall or decl_stdcall, False)
            if pos < len(toks) and toks[pos] == ',':
                pos += 1
            else:
                break

    # ---- types ------------------------------------------------------------
    def specifiers(self, toks, pos):
        words, base = [], None
        while pos < len(toks):
            t = toks[pos]
            if t in IGNORED or t in ('const', '__const'):
                pos += 1
            elif t in BASIC:
                words.append(t)
                pos += 1
            elif t in ('struct', 'union', 'enum'):
                pos, base = self.tagged(toks, pos)
            elif t in self.typedefs and not words and base is None:
                base = self.typedefs[t]
                pos += 1
            else:
                break
        if base is None:
            base = basic_type(words)
        return pos, base

    def tagged(self, toks, pos):
        kind = toks[pos]
        pos += 1
        tag = ''
        if pos < len(toks) and re.match(r'[A-Za-z_]', toks[pos]):
            tag = toks[pos]
            pos += 1
        if not tag:
            self.anon += 1
            tag = '__anon%d' % self.anon
        if pos < len(toks) and toks[pos] == '{':
            end = match_close(toks, pos)
            body = toks[pos + 1:end]
            pos = end + 1
            if kind != 'enum':
                self.structs[tag] = self.members(body)
                if kind == 'union':
                    self.unions.add(tag)
        if kind == 'enum':
            return pos, Base('int', 4, True, '')
        return pos, Base(kind, 0, True, tag)

    def members(self, body):
        members = []
        stmt = []
        depth = 0
        for tok in body:
            if tok == '{':
                depth += 1
            elif tok == '}':
                depth -= 1
            if tok == ';' and depth == 0:
                try:
                    stmt, _ = strip_attributes(stmt)
                    pos, base = self.specifiers(stmt, 0)
                    if pos >= len(stmt):
                        members.append(('', base))   # anonymous struct/union member
                    while pos < len(stmt):
                        name, t, pos, _ = self.declarator(stmt, pos, base)
                        if pos < len(stmt) and stmt[pos] == ':':
                            return None   # bit fields: size not computed here
                        members.append((name, t))
                        if pos < len(stmt) and stmt[pos] == ',':
                            pos += 1
                        else:
                            break
                except (ParseError, IndexError):
                    return None
                stmt = []
            else:
                stmt.append(tok)
        return members

    def declarator(self, toks, pos, base):
        """Parse one (possibly abstract) declarator; returns (name, type, pos, stdcall)."""
        stdcall = False
        ptrs = []
        while pos < len(toks) and toks[pos] in ('*', 'const', '__const', '__stdcall__mark', '__cdecl__mark') \
                or (pos < len(toks) and toks[pos] in IGNORED):
            t = toks[pos]
            if t == '*':
                ptrs.append(False)
            elif t in ('const', '__const') and ptrs:
                ptrs[-1] = True
            elif t == '__stdcall__mark':
                stdcall = True
            pos += 1
        inner = None
        name = ''
        if pos < len(toks) and toks[pos] == '(' and pos + 1 < len(toks) and \
                (toks[pos + 1] in ('*', '(', '__stdcall__mark', '__cdecl__mark') or
                 (re.match(r'[A-Za-z_]', toks[pos + 1]) and toks[pos + 1] not in self.typedefs
                  and toks[pos + 1] not in BASIC and toks[pos + 1] not in ('const', 'struct', 'union', 'enum')
                  and toks[pos + 1] not in IGNORED)):
            end = match_close(toks, pos)
            inner = toks[pos + 1:end]
            pos = end + 1
        elif pos < len(toks) and re.match(r'[A-Za-z_]', toks[pos]) and toks[pos] not in BASIC:
            name = toks[pos]
            pos += 1
        suffixes = []
        while pos < len(toks) and toks[pos] in ('[', '('):
            end = match_close(toks, pos)
            if toks[pos] == '[':
                suffixes.append(('arr', toks[pos + 1:end]))
            else:
                suffixes.append(('fn', toks[pos + 1:end]))
            pos = end + 1
            while pos < len(toks) and toks[pos] in ('__stdcall__mark', '__cdecl__mark'):
                pos += 1
        t = base
        for const in ptrs:
            t = Ptr(t, const)
        for kind, body in reversed(suffixes):
            if kind == 'arr':
                t = Arr(t, eval_int(body))
            else:
                t = self.function(t, body, stdcall)
        if inner is not None:
            inner_stdcall = '__stdcall__mark' in inner
            name, t, _, s2 = self.declarator(inner, 0, t)
            stdcall = stdcall or inner_stdcall or s2
            if isinstance(t, Ptr) and isinstance(t.to, Func):
                t.to.stdcall = t.to.stdcall or inner_stdcall
        elif suffixes and suffixes[0][0] == 'fn' and isinstance(t, Func):
            t.stdcall = t.stdcall or stdcall
        return name, t, pos, stdcall

    def function(self, ret, body, stdcall):
        params, variadic = [], False
        parts = split_commas(body)
        if parts == [['void']] or not parts:
            return Func(ret, [], False, stdcall)
        for part in parts:
            if part == ['...']:
                variadic = True
                continue
            pos, base = self.specifiers(part, 0)
            name, t, pos, _ = self.declarator(part, pos, base)
            r = resolve(t)
            if isinstance(r, Arr):
                t = Ptr(r.of)
            elif isinstance(r, Func):
                t = Ptr(t)
            params.append((name, t))
        return Func(ret, params, variadic, stdcall)

    # ---- sizes --------------------------------------------------------------
    def size_align(self, t):
        """(size, alignment) of a type for a 32-bit target, or None when unknown."""
        t = resolve(t)
        if isinstance(t, Ptr):
            return 4, 4
        if isinstance(t, Arr):
            sa = self.size_align(t.of)
            if sa is None or t.n is None:
                return None
            return sa[0] * t.n, sa[1]
        if isinstance(t, Base):
            if t.kind in ('struct', 'union'):
                members = self.structs.get(t.tag)
                if not members:
                    return None
                size, align = 0, 1
                for _, mt in members:
                    sa = self.size_align(mt)
                    if sa is None:
                        return None
                    align = max(align, sa[1])
                    if t.kind == 'union':
                        size = max(size, sa[0])
                    else:
                        size = (size + sa[1] - 1) // sa[1] * sa[1] + sa[0]
                size = (size + align - 1) // align * align
                return size, align
            if t.kind == 'void':
                return None
            return t.size, t.size
        return None


def basic_type(words):
    w = [x for x in words if x not in ('signed', '__signed__')]
    signed = 'unsigned' not in w
    w = [x for x in w if x != 'unsigned']
    if not w:
        return Base('int', 4, signed)
    if w == ['void']:
        return Base('void')
    if 'char' in w or '__int8' in w:
        return Base('char' if ('signed' not in words and signed and 'char' in w) else 'int', 1, signed)
    if 'short' in w or '__int16' in w:
        return Base('int', 2, signed)
    if w.count('long') == 2 or '__int64' in w:
        return Base('int', 8, signed)
    if 'double' in w:
        return Base('float', 12 if 'long' in w else 8)
    if 'float' in w:
        return Base('float', 4)
    if '_Bool' in w:
        return Base('int', 1, False)
    if '__int128' in w:
        return Base('int', 16, signed)
    if '__builtin_va_list' in w:
        return Ptr(Base('char', 1))
    return Base('int', 4, signed)


def match_close(toks, pos):
    pairs = {'(': ')', '[': ']', '{': '}'}
    open_, close = toks[pos], pairs[toks[pos]]
    depth = 0
    for i in range(pos, len(toks)):
        if toks[i] == open_:
            depth += 1
        elif toks[i] == close:
            depth -= 1
            if depth == 0:
                return i
    raise ParseError('unbalanced ' + open_)


def split_commas(toks):
    parts, cur, depth = [], [], 0
    for t in toks:
        if t in '([{':
            depth += 1
        elif t in ')]}':
            depth -= 1
        if t == ',' and depth == 0:
            parts.append(cur)
            cur = []
        else:
            cur.append(t)
    if cur:
        parts.append(cur)
    return parts


def strip_attributes(toks):
    """Remove __attribute__((...)) and __asm__(...); mark the calling convention.

    The marks stay where the attribute was, so the declarator parser can tell
    a stdcall function pointer from a stdcall function."""
    out, stdcall, i = [], False, 0
    while i < len(toks):
        t = toks[i]
        if t in ('__attribute__', '__asm__', '__asm', '__declspec') and i + 1 < len(toks) and toks[i + 1] == '(':
            end = match_close(toks, i + 1)
            body = toks[i + 2:end]
            if t == '__attribute__' and any(b in ('__stdcall__', 'stdcall') for b in body):
                out.append('__stdcall__mark')
                stdcall = True
            elif t == '__attribute__' and any(b in ('__cdecl__', 'cdecl') for b in body):
                out.append('__cdecl__mark')
            i = end + 1
            continue
        out.append(t)
        i += 1
    return out, stdcall


def eval_int(body):
    text = ' '.join(body)
    text = re.sub(r'(?<=[0-9a-fA-FxX])[uUlL]+\b', '', text)
    if not text:
        return None
    if not re.fullmatch(r'[0-9a-fA-FxX+\-*/()<>|& ]+', text):
        return None
    try:
        return int(eval(text.replace('/', '//'), {'__builtins__': {}}))
    except Exception:
        return None
