#!/usr/bin/env python3
"""Size of stub.exe by module, from the GNU ld map written at link time
(build/win32/stub.map): every input section placed in a loaded output
section is charged to its object file, and the object files are grouped
into the stub's source folders and the libraries linked in.
Usage: size_report.py [MAP [EXE]]   (prints a table; -v lists object files)"""
import collections, os, re, sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
LOADED = ('.text', '.data', '.rdata', '.eh_frame', '.idata', '.tls', '.rsrc', '.reloc', '.CRT', '.bss')
LINE = re.compile(r'^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$')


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
        pending = None
        if size == 0 or obj.startswith('*') or re.match(r'^0x', obj):
            continue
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
