"""The shape of build/win32/stub.exe itself: PE32 GUI for i686, headers where
the payload format expects them, static (system DLLs only), its resources."""
import os, re, subprocess, struct, unittest
import wineenv as W

SYSTEM_DLLS = {'kernel32.dll', 'user32.dll', 'gdi32.dll', 'comctl32.dll', 'advapi32.dll', 'shell32.dll',
               'msvcrt.dll'}


def objdump(*args):
    return subprocess.run(['i686-w64-mingw32-objdump'] + list(args) + [W.STUB], capture_output=True,
                          text=True, check=True).stdout


class StubBinaryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(W.STUB, 'rb') as f:
            cls.data = f.read()

    def test_headers_where_the_payload_format_needs_them(self):
        d = self.data
        self.assertEqual(d[:2], b'MZ')
        self.assertEqual(struct.unpack_from('<I', d, 0x3C)[0], 0x100)
        self.assertEqual(d[0x100:0x104], b'PE\0\0')
        self.assertEqual(d[0xF8:0x100], b'\0' * 8)  # payload-end field, empty in the bare stub
        machine, = struct.unpack_from('<H', d, 0x104)
        self.assertEqual(machine, 0x14C)  # i386
        opt = 0x100 + 24
        self.assertEqual(struct.unpack_from('<H', d, opt)[0], 0x10B)  # PE32
        self.assertEqual(struct.unpack_from('<H', d, opt + 68)[0], 2)  # GUI subsystem

    def test_imports_only_system_libraries(self):
        dlls = {m.lower() for m in re.findall(r'DLL Name: (\S+)', objdump('-p'))}
        self.assertTrue(dlls, 'no import table found')
        self.assertLessEqual(dlls, SYSTEM_DLLS, dlls - SYSTEM_DLLS)

    def test_manifest_icon_and_version_resources(self):
        d = self.data
        self.assertIn(b'requireAdministrator', d)
        self.assertIn(b'Microsoft.Windows.Common-Controls', d)
        self.assertIn(b'version="6.0.0.0"', d)
        for os_id in (b'e2011457-1546-43c5-a5fe-008deee3d3f0',   # Vista
                      b'35138b9a-5d96-4fbd-8e2d-a2440225f93a',   # 7
                      b'4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38',   # 8
                      b'1f676c76-80e1-4239-95bb-83d0f6d0da78'):  # 8.1
            self.assertIn(os_id, d)
        self.assertIn('MAINICON'.encode('utf-16-le'), d)  # named resources are stored upper-case
        self.assertIn('VS_VERSION_INFO'.encode('utf-16-le'), d)
        # The fixed file info carries a four-part version equal to the resource script's.
        with open(os.path.join(W.ROOT, 'res', 'stub.rc')) as f:
            rc = f.read()
        parts = [int(x) for x in re.search(r'#define STUB_VERSION (\d+),(\d+),(\d+),(\d+)', rc).groups()]
        i = d.find(struct.pack('<I', 0xFEEF04BD))
        self.assertGreater(i, 0)
        ms, ls = struct.unpack_from('<II', d, i + 8)
        self.assertEqual([ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF], parts)


if __name__ == '__main__':
    unittest.main()
