"""pefix on its own (natively, no Wine): it moves the PE header of a linked
image to 0x100, and refuses, without reading past its buffer, an image whose
header offsets point outside the file."""
import os, shutil, struct, subprocess, sys, tempfile, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv

PEFIX = os.path.join(wineenv.NATIVE, 'pefix')


def image(lfanew=0x80, sections=1, optsize=0xE0, size_of_headers=0x400, size=0x800):
    """An MZ image with its PE header at lfanew and one section at 0x400."""
    b = bytearray(size)
    b[0:2] = b'MZ'
    struct.pack_into('<I', b, 0x3C, lfanew)
    if lfanew + 24 <= size:
        b[lfanew:lfanew + 4] = b'PE\0\0'
        struct.pack_into('<H', b, lfanew + 6, sections)
        struct.pack_into('<H', b, lfanew + 20, optsize)
    if lfanew + 24 + 64 <= size:
        struct.pack_into('<I', b, lfanew + 24 + 60, size_of_headers)
    table = lfanew + 24 + optsize
    if table + 40 <= size:
        struct.pack_into('<II', b, table + 16, 0x400, 0x400)  # raw size, raw pointer
    return b


@unittest.skipUnless(os.path.exists(PEFIX), 'build/native/pefix is missing')
class PefixTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='pefix-')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def fix(self, data):
        path = os.path.join(self.dir, 'stub.exe')
        with open(path, 'wb') as f:
            f.write(data)
        p = subprocess.run([PEFIX, path], capture_output=True, text=True, timeout=30)
        with open(path, 'rb') as f:
            return p, f.read()

    def test_header_moves_to_0x100(self):
        src = image()
        p, out = self.fix(src)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(struct.unpack_from('<I', out, 0x3C)[0], 0x100)
        self.assertEqual(out[0x100:0x104], b'PE\0\0')
        end = 0x80 + 24 + 0xE0 + 40
        self.assertEqual(out[0x100:0x100 + end - 0x80], bytes(src[0x80:end]))
        self.assertEqual(out[0xF8:0x100], bytes(8))  # payload-end field cleared
        self.assertEqual(out[0x400:], bytes(src[0x400:]))  # section data untouched

    def test_offsets_outside_the_file_are_refused(self):
        cases = [
            ('e_lfanew past the end', image(lfanew=0xFFFFFFF0, size=0x800), 'no PE header'),
            ('optional header size past the end', image(optsize=0xFFFF), 'past the end'),
            ('section count past the end', image(sections=0xFFFF), 'past the end'),
            ('headers cut short', image(lfanew=0x1E0, size=0x200), 'past the end'),
        ]
        for what, data, text in cases:
            with self.subTest(what):
                p, out = self.fix(data)
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertIn(text, p.stderr)
                self.assertEqual(out, bytes(data))  # nothing written

    def test_no_room_before_the_first_section(self):
        p, out = self.fix(image(size_of_headers=0x190))
        self.assertEqual(p.returncode, 1)
        self.assertIn('no room', p.stderr)


if __name__ == '__main__':
    unittest.main()
