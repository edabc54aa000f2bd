#!/usr/bin/env python3
"""Size of stub.exe by module, from the GNU ld map written at link time
(build/win32/stub.map): every input section placed in a loaded output
section is charged to its object file, and the object files are grouped
into the stub's source folders and the libraries linked in.
The stub's own code is optimised as one program at link time, so the map
names one merged object for it; its functions keep their own sections,
and each is charged to the source file that defines it (found in the
archives' symbol tables). A function holds the code inlined into it from
other files; the string literals of all files land in one merged block.
Usage: size_report.py [MAP [EXE]]   (prints a table; -v lists object files)"""
import collections, os, re, subprocess, sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
LOADED = ('.text', '.data', '.rdata', '.eh_frame', '.idata', '.tls', '.rsrc', '.reloc', '.CRT', '.bss')
LINE = re.compile(r'^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$')


MERGED_DATA = 'src (literals, tables, static set-up; merged)'
STD_TEMPLATES = 'libstdc++ (templates built into the stub)'
CLONE_SUFFIX = re.compile(r'\.(lto_priv|constprop|isra|part|cold|localalias)(\.\d+)?$')


def symbol_owners(build_dir):
    """Mangled name -> set of source files defining it, from the stub's archives."""
    owners = collections.defaultdict(set)
    files = [os.path.join(build_dir, 'libcore_w.a'), os.path.join(build_dir, 'libwinlayer.a'),
             os.path.join(build_dir, 'CMakeFiles', 'stub.dir', 'src', 'driver', 'main.w32.cpp.obj')]
    files = [f for f in files if os.path.exists(f)]
    if not files:
        return owners
    try:
        out = subprocess.run(['i686-w64-mingw32-objdump', '-t'] + files, capture_output=True, text=True).stdout
    except OSError:
        return owners
    member = None
    for line in out.splitlines():
        m = re.match(r'^(\S+\.obj):\s+file format', line)
        if m:
            member = os.path.basename(m.group(1)).replace('.obj', '')
            continue
        m = re.match(r'^\[\s*\d+\]\(sec\s+[1-9]\d*\).*\s(\S+)$', line)
        if not m or not member:
            continue
        name = m.group(1)
        if name.startswith('.gnu.lto_'):  # a function's intermediate code, kept even where it was inlined
            name = re.sub(r'(@\d+)?\.\d+\.[0-9a-f]+$', '', name[len('.gnu.lto_'):])
            if not name.startswith('_Z'):
                continue
        elif name.startswith('.'):  # a function's or object's own section
            if '$' not in name:
                continue
            name = name.split('$', 1)[1]
        else:  # a symbol: the C prefix and a stdcall suffix go
            name = re.sub(r'@\d+$', '', name[1:] if name.startswith('_') else name)
        owners[name].add(member)
    return owners


def merged_group(section, owners):
    """(group, name) for a section of the link-time optimised object."""
    name = section.split('$', 1)[1] if '$' in section else ''
    while CLONE_SUFFIX.search(name):
        name = CLONE_SUFFIX.sub('', name)
    if not name and section.startswith('.text'):
        return MERGED_DATA, 'static constructors'
    if not name:
        return MERGED_DATA, 'merged literals and tables'
    if re.match(r'_ZN?K?(St|S[absio]|9__gnu_cxx)|_ZSt|_ZNSt|_ZNKSt', name) or name.startswith('_ZZNSt'):
        return STD_TEMPLATES, 'std:: templates'
    files = owners.get(name)
    if not files:
        m = re.match(r'_ZZ(N?)(.+?)E', name)  # a function's local static: charge it to the function
        files = set()
        if m:
            for key in owners:
                if name.startswith('_ZZ') and key.startswith('_Z') and name[3:].startswith(key[2:len(name) - 1]) \
                        and len(key) > 4 and name[3:3 + len(key) - 2] == key[2:]:
                    files = owners[key]
                    break
    if len(files) == 1:
        src = next(iter(files))
        folder = 'driver' if src.startswith('main.w32') else SOURCE_FOLDER.get(src, '?')
        return 'src/' + folder, src
    if files:
        return 'src (defined in several files)', ' '.join(sorted(files))
    return 'src (not attributed)', 'not attributed'


def group_of(obj):
    """(group, object name) for an object path as the map names it."""
    m = re.search(r'lib(winlayer|core_w)\.a\((.+?)\.obj\)', obj)
    if m:
        return 'src/' + SOURCE_FOLDER.get(m.group(2), '?'), m.group(2)
    if '.res' in obj:
        return 'resources (icon, version, manifest)', os.path.basename(obj).rstrip(')')
    if 'objects.a(' in obj or 'stub.dir' in obj:
        return 'src/driver', os.path.basename(obj).rstrip(')')
    m = re.search(r'/(lib[^/()]+)\.a\((.+)\)', obj)
    if m:
        lib, member = m.group(1), m.group(2)
        if lib == 'libz':
            return 'zlib', member
        if lib in ('libstdc++', 'libsupc++'):
            return 'libstdc++', member
        if lib in ('libmingw32', 'libmingwex', 'libgcc', 'libgcc_eh', 'libmoldname', 'libmsvcrt'):
            return 'C runtime (mingw, libgcc, msvcrt glue)', lib + ':' + member
        return 'import thunks and tables', lib
    if obj.endswith('.o') or obj.endswith('.obj'):
        return 'C runtime (mingw, libgcc, msvcrt glue)', os.path.basename(obj)
    if obj == 'dll stuff':
        return 'relocations (kept for address randomisation)', obj
    return 'other', obj


def source_folders():
    out = {}
    for folder, _, names in os.walk(os.path.join(ROOT, 'src')):
        for n in names:
            out[n] = os.path.basename(folder)
    return out


SOURCE_FOLDER = source_folders()


def parse(map_path):
    owners = symbol_owners(os.path.dirname(os.path.abspath(map_path)))
    sizes = collections.Counter()
    objects = collections.Counter()
    out_sec = None
    pending = None
    in_map = False
    for raw in open(map_path, errors='replace'):
        line = raw.rstrip('\n')
        if line.startswith('Linker script and memory map'):
            in_map = True
            continue
        if not in_map:
            continue
        m = re.match(r'^(\.\S+)', line)
        if m:
            out_sec = m.group(1)
            continue
        if out_sec not in LOADED:
            continue
        if re.match(r'^ \S+$', line):  # a long section name; address and size follow on the next line
            pending = line.strip()
            continue
        m = LINE.match(line)
        if not m:
            pending = None
            continue
        size = int(m.group(3), 16)
        obj = m.group(4)
        section = m.group(1) or pending or ''
        pending = None
        if size == 0 or obj.startswith('*') or re.match(r'^0x', obj):
            continue
        if '.ltrans' in obj:
            group, name = merged_group(section, owners)
        else:
            group, name = group_of(obj)
        if out_sec == '.bss':
            continue  # takes no room in the file
        sizes[group] += size
        objects[(group, name)] += size
    return sizes, objects


def main():
    args = [a for a in sys.argv[1:] if a != '-v']
    map_path = args[0] if args else os.path.join(ROOT, 'build', 'win32', 'stub.map')
    exe = args[1] if len(args) > 1 else os.path.join(os.path.dirname(map_path), 'stub.exe')
    sizes, objects = parse(map_path)
    total = sum(sizes.values())
    size = os.path.getsize(exe)
    print('stub.exe: %d bytes (%.1f KiB); goal <= 160 KiB' % (size, size / 1024))
    print('placed by the linker, by module (before section alignment, .bss left out):')
    for group, n in sizes.most_common():
        print('  %-46s %7d bytes  %5.1f KiB  %4.1f%%' % (group, n, n / 1024, 100.0 * n / total))
    print('  %-46s %7d bytes  %5.1f KiB' % ('together', total, total / 1024))
    print('  %-46s %7d bytes  (PE headers, section alignment)' % ('rest of the file', size - total))
    if '-v' in sys.argv:
        for (group, name), n in objects.most_common(40):
            print('    %-30s %-40s %7d' % (group, name, n))


if __name__ == '__main__':
    main()
