"""Compares the names our stand-in headers declare with MinGW-w64's system headers.

Values: every constant, object-like macro and enumerator of the stand-ins is printed by a Linux
program built against our headers and by a Windows program built against the system's headers
(run under Wine); names the system lacks and values that differ are listed. Signatures: each free
function the stand-ins declare is checked, written as the stand-in writes it, against the system's
declaration. Called by scripts/windows-header-check with the work folder as argument.
"""
import os
import re
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
work = sys.argv[1]
wine = '/usr/lib/wine/wine64'
mingw = 'x86_64-w64-mingw32-g++-posix'
headers = ['platform/shared/Types.h', 'platform/linux/win32/Display.h', 'platform/linux/win32/Keyboard.h',
           'platform/linux/win32/MessageBox.h', 'platform/linux/win32/Messages.h', 'platform/linux/win32/Window.h',
           'platform/linux/win32/System.h', 'platform/shared/Wgl.h', 'platform/shared/DirectDraw.h']
system_includes = ''.join(f'#include <{h}>\n' for h in (
    'windows.h', 'shlwapi.h', 'mmsystem.h', 'GL/gl.h', 'GL/wglext.h', 'ddraw.h', 'd3d.h'))
our_includes = ''.join(f'#include "{h}"\n' for h in (
    'platform/shared/Windows.h', 'platform/shared/Wgl.h', 'platform/shared/DirectDraw.h'))


def source(path):
    return re.sub(r'//[^\n]*', '', open(os.path.join(root, path)).read())


def value_names():
    names = []
    for h in headers:
        text = source(h)
        names += re.findall(r'^\s*(?:inline\s+)?(?:constexpr\s+)?const\s+\w+\s+(\w+)\s*=', text, re.M)
        names += [n for n in re.findall(r'^#define\s+(\w+)\s+(?!\()', text, re.M)]
        for block in re.findall(r'enum[^{;]*\{([^}]*)\}', text):
            names += re.findall(r'(\w+)\s*=', block)
    return list(dict.fromkeys(names))


PRINTER = r'''#include <cstdint>
#include <cstdio>
#include <type_traits>
template <class T> void Print(const char* name, const T& v) {
    if constexpr (std::is_same_v<T, GUID>) {
        std::printf("%s %08lx-%04x-%04x-", name, (unsigned long)v.Data1, v.Data2, v.Data3);
        for (int i = 0; i < 8; ++i) std::printf("%02x", v.Data4[i]);
        std::printf("\n");
    } else if constexpr (std::is_pointer_v<T>) {
        std::printf("%s %lld\n", name, (long long)(intptr_t)v);
    } else {
        std::printf("%s %lld\n", name, (long long)v);
    }
}
int main() {
'''


def printer(includes, names):
    return includes + PRINTER + ''.join(f'    Print("{n}", {n});\n' for n in names) + '    return 0;\n}\n'


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def compare_values():
    names = value_names()
    with open(f'{work}/ours.cpp', 'w') as f:
        f.write(printer(our_includes, names))
    r = run(['g++', '-std=c++17', '-I', root, f'{work}/ours.cpp', '-o', f'{work}/ours'])
    if r.returncode:
        sys.exit('our headers do not compile:\n' + r.stderr)
    ours = dict(line.split(' ', 1) for line in run([f'{work}/ours']).stdout.splitlines())

    missing = []
    while True:
        with open(f'{work}/system.cpp', 'w') as f:
            f.write(printer(system_includes, [n for n in names if n not in missing]))
        r = run([mingw, '-std=c++17', '-static', f'{work}/system.cpp', '-o', f'{work}/system.exe'])
        if r.returncode == 0:
            break
        lacking = set(re.findall(r"[‘'](\w+)[’'] was not declared", r.stderr)) - set(missing)
        if not lacking:
            sys.exit('the system program does not compile:\n' + r.stderr[:3000])
        missing += sorted(lacking)
    env = dict(os.environ, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=')
    out = run([wine, f'{work}/system.exe'], env=env).stdout.replace('\r', '')
    system = dict(line.split(' ', 1) for line in out.splitlines())

    print(f'values: {len(names)} names compared')
    print('  only in the stand-ins:', ' '.join(missing) or 'none')
    differing = [n for n in names if n in system and system[n] != ours[n]]
    for n in differing:
        print(f'  differs: {n} stand-in {shown(ours[n])}, system {shown(system[n])}')
    if not differing:
        print('  no value differs')


def drop_name(parameter):
    """'const BYTE* state' -> 'const BYTE*'; a parameter without a name stays as it is."""
    m = re.match(r'^(.*[\s\*&])(\w+)$', parameter)
    if m and m.group(1).strip() not in ('', 'const', 'unsigned', 'signed'):
        return m.group(1).strip()
    return parameter


def shown(value):
    """Numbers as hex where that is how the headers write them (flags, result codes)."""
    try:
        v = int(value)
    except ValueError:
        return value
    return hex(v & 0xFFFFFFFF) if abs(v) > 255 else str(v)


def function_declarations():
    found = []
    for h in headers:
        for ret, name, params in re.findall(
                r'^([A-Za-z_][\w \t\*]*?[ \t\*])(\w+)\s*\(([^;{}()]*)\)\s*;', source(h), re.M):
            if ret.split()[0] in ('typedef', 'return', 'virtual'):
                continue
            types = [drop_name(re.sub(r'\s*=.*$', '', x.strip())) for x in params.split(',') if x.strip()]
            found.append((h, name, ret.strip(), ', '.join(types)))
    return found


def compare_signatures():
    found = function_declarations()
    checks = ''.join(
        f'static_assert(std::is_same_v<decltype(&::{n}), {r} (*)({p})>, "{h}: {r} {n}({p})");\n'
        for h, n, r, p in found)
    with open(f'{work}/signatures.cpp', 'w') as f:
        f.write(system_includes + '#include <type_traits>\n' + checks)
    r = run([mingw, '-std=c++17', '-fsyntax-only', '-fmax-errors=0', f'{work}/signatures.cpp'])
    print(f'signatures: {len(found)} functions compared')
    absent = sorted(set(re.findall(r"[‘']::(\w+)[’'] has not been declared", r.stderr)))
    print('  only in the stand-ins:', ' '.join(absent) or 'none')
    for message in sorted(set(re.findall(r'static assertion failed: (.*)', r.stderr))):
        print('  differs from the system declaration:', message)


compare_values()
compare_signatures()
