#!/usr/bin/env python3
"""Checks the include rules of src/ and names every offending line.

- Dependencies point one way: util <- {paths, payload, ui, net, proc} <-
  {launcher, agent} <- driver. A file never includes a header of a folder
  above its own.
- A platform-free source (any .cpp under src/ not named *.w32.cpp) never
  reaches a Win32 header, not even through the project's own headers.
- Functions are declared in their owner's header only: no prototypes or
  extern declarations inside a .cpp, and no function declared in two headers.

Usage: check_layers.py [SRC_DIR]   (exit 1 and one line per fault)
       check_layers.py --self-test
"""
import os
import re
import sys
import tempfile

TIERS = {"util": 0, "paths": 1, "payload": 1, "ui": 1, "net": 1, "proc": 1, "launcher": 2, "agent": 2, "driver": 3}
WIN32_HEADERS = {"windows.h", "commctrl.h", "richedit.h", "winioctl.h", "shellapi.h", "shlobj.h", "wininet.h",
                 "tlhelp32.h", "psapi.h", "winbase.h", "winuser.h", "windef.h", "winreg.h", "winver.h", "objbase.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# A prototype at file scope: type, name, parameter list, ";" - nothing else.
PROTOTYPE = re.compile(r'^(?!return\b|using\b|typedef\b|static_assert\b|friend\b|#)'
                       r'(?:static\s+|inline\s+|constexpr\s+)*[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]'
                       r'([A-Za-z_]\w*)\s*\(([^;{}=]*)\)\s*(?:const\s*)?(?:noexcept\s*)?;\s*(?://.*)?$')
EXTERN = re.compile(r'^\s*extern\s+(?!"C")')


def sources(root):
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def folder_of(root, path):
    rel = os.path.relpath(path, root).replace(os.sep, "/")
    return rel.split("/")[0] if "/" in rel else ""


def includes(path):
    out = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    out.append((n, m.group(1), m.group(2), line.rstrip("\n")))
    except OSError:
        pass
    return out


def rel(root, path):
    return os.path.relpath(path, os.path.dirname(root.rstrip("/")) or ".")


def check_direction(root, faults):
    for path in sources(root):
        own = folder_of(root, path)
        if own not in TIERS:
            continue
        for n, kind, target, text in includes(path):
            if kind != '"':
                continue
            other = target.split("/")[0]
            if other in TIERS and TIERS[other] > TIERS[own]:
                faults.append("%s:%d: %s includes a header of %s, which lies above it: %s"
                              % (rel(root, path), n, own, other, text.strip()))


def check_platform_free(root, faults):
    for path in sources(root):
        if not path.endswith(".cpp") or path.endswith(".w32.cpp"):
            continue
        # Depth-first through project headers; the chain names how Win32 is reached.
        seen = set()
        stack = [(path, [])]
        while stack:
            current, chain = stack.pop()
            if current in seen:
                continue
            seen.add(current)
            for n, kind, target, text in includes(current):
                here = chain + ["%s:%d" % (rel(root, current), n)]
                if kind == "<" and target.lower() in WIN32_HEADERS:
                    faults.append("%s: platform-free source reaches <%s>: %s"
                                  % (here[0], target, " -> ".join(here[1:] + [text.strip()]) if len(here) > 1
                                     else text.strip()))
                    break
                if kind == '"':
                    header = os.path.join(root, target)
                    if os.path.isfile(header):
                        stack.append((header, here))


def check_declarations(root, faults):
    declared = {}
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        is_header = path.endswith(".h")
        opened = []  # one entry per open brace: True when it opens a namespace
        for n, line in enumerate(lines, 1):
            code = line.split("//")[0]
            at_file_scope = all(opened) and not line.startswith((" ", "\t"))
            if at_file_scope:
                m = PROTOTYPE.match(line.rstrip("\n"))
                if m and not is_header:
                    faults.append("%s:%d: function declared outside its owner's header: %s"
                                  % (rel(root, path), n, line.strip()))
                elif m:
                    key = (m.group(1), re.sub(r"\s+", " ", m.group(2)).strip())
                    declared.setdefault(key, []).append("%s:%d" % (rel(root, path), n))
                if not is_header and EXTERN.match(line):
                    faults.append("%s:%d: extern declaration outside its owner's header: %s"
                                  % (rel(root, path), n, line.strip()))
            for ch in code:
                if ch == "{":
                    opened.append(bool(re.match(r"^\s*namespace\b", code)))
                elif ch == "}" and opened:
                    opened.pop()
    for (name, params), places in sorted(declared.items()):
        files = sorted({p.rsplit(":", 1)[0] for p in places})
        if len(files) > 1:
            faults.append("%s: %s(%s) is declared in %d headers: %s"
                          % (places[1], name, params, len(files), ", ".join(places)))


def check(root):
    faults = []
    check_direction(root, faults)
    check_platform_free(root, faults)
    check_declarations(root, faults)
    return faults


def self_test():
    cases = [
        # (files, expected fragment of a fault or None for a clean tree)
        ({"util/A.h": "#pragma once\nint A();\n", "paths/B.cpp": '#include "util/A.h"\n'}, None),
        ({"util/A.cpp": '#include "paths/B.h"\n', "paths/B.h": "#pragma once\n"},
         "util/A.cpp:1: util includes a header of paths"),
        ({"launcher/L.cpp": '\n#include "driver/Stub.h"\n', "driver/Stub.h": ""},
         "launcher/L.cpp:2: launcher includes a header of driver"),
        ({"payload/P.cpp": '#include "payload/P.h"\n', "payload/P.h": "#include <windows.h>\n"},
         "payload/P.cpp:1: platform-free source reaches <windows.h>: src/payload/P.h:1"),
        ({"util/U.cpp": "#include <Windows.h>\n"}, "util/U.cpp:1: platform-free source reaches <Windows.h>"),
        ({"util/U.w32.cpp": "#include <windows.h>\n"}, None),
        ({"driver/D.w32.cpp": "bool IsSpanCdLevel1();\nint main() { return 0; }\n"},
         "driver/D.w32.cpp:1: function declared outside its owner's header"),
        ({"driver/D.w32.cpp": "namespace {\nvoid Helper();\n}\n"},
         "driver/D.w32.cpp:2: function declared outside its owner's header"),
        ({"driver/D.w32.cpp": "void F() {\n  Helper();\n  return;\n}\n"}, None),
        ({"ui/U.cpp": "extern int Count;\n"}, "ui/U.cpp:1: extern declaration"),
        ({"ui/A.h": "int Twice(int v);\n", "util/B.h": "int Twice(int v);\n"}, "Twice(int v) is declared in 2 headers"),
        ({"ui/A.h": "class T {\n public:\n  int Size();\n};\n", "util/B.h": "class U {\n  int Size();\n};\n"}, None),
    ]
    failed = 0
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "src")
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            faults = check(root)
            ok = (not faults) if expected is None else any(expected in f for f in faults)
            if not ok:
                failed += 1
                print("self-test failed for %s: expected %r, got %r" % (sorted(files), expected, faults))
    print("self-test: %d of %d cases passed" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    root = os.path.normpath(root)
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print("check_layers: %d fault(s) in %s" % (len(faults), root))
        return 1
    print("check_layers: %s keeps its include rules" % root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
