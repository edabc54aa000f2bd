"""stubpack on its own (natively, no Wine): the bytes it writes, read back by
an independent reader here, its refusals, and what verify catches."""
import os, shutil, struct, subprocess, sys, tempfile, time, unittest, zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv

MAGIC = 0x4A3B2C1D


def read_container(path):
    """Header fields, text blocks and decoded records of a setup file."""
    with open(path, 'rb') as f:
        data = f.read()
    end = len(data)
    if data[:2] == b'MZ' and data[0x100:0x102] == b'PE':
        hi, lo = struct.unpack_from('<II', data, 0xF8)
        if hi or lo:
            end = (hi << 32) | lo
    hlen = struct.unpack_from('<I', data, end - 4)[0]
    h = data[end - hlen:end]
    hdr = dict(zip(('Tag', 'StringBlocks', 'DataOffset', 'FilesCount', 'Magic', 'Checksum'),
                   struct.unpack_from('<BBxxIIII', h, 0)))
    hdr['SpaceNeeded'] = list(struct.unpack_from('<9I', h, 28))
    hdr['Flags'], hdr['WebSetup'], hdr['WebConfirm'], hdr['MakeAgent'], hdr['IsAgent'] = h[65:70]
    hdr['HeaderLen'] = hlen
    pos = hdr['DataOffset']
    blocks = []
    for _ in range(hdr['StringBlocks']):
        n = struct.unpack_from('<I', data, pos)[0]
        blocks.append(data[pos + 4:pos + 4 + n])
        pos += 4 + n
    records = []
    while pos < end - hlen:
        n = struct.unpack_from('<i', data, pos)[0]
        body = data[pos + 4:pos + 4 + abs(n)]
        raw = zlib.decompress(body) if n > 0 else body
        head, _, content = raw.partition(b'\0')
        records.append((n, head.decode('latin-1'), content))
        pos += 4 + abs(n)
    return data, hdr, blocks, records


def items(block):
    text = block.decode('latin-1')
    return text[1:-1].split(text[0])


def dos_datetime(t):
    lt = time.localtime(t)
    return ((lt.tm_year - 1980) << 25 | lt.tm_mon << 21 | lt.tm_mday << 16 |
            lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec // 2)


@unittest.skipUnless(os.path.exists(wineenv.STUB), 'build/win32/stub.exe is missing')
@unittest.skipUnless(os.path.exists(wineenv.STUBPACK), 'build/native/stubpack is missing')
class StubpackBuild(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='stubpack-')
        self.files = {}
        for name, data in (('Engine.exe', b'engine code ' * 4000), ('noise.bin', os.urandom(5000)),
                           ('empty.txt', b''), ('one.txt', b'x')):
            p = self.path(name)
            with open(p, 'wb') as f:
                f.write(data)
            self.files[name] = data
        self.mtime = time.mktime((2021, 3, 4, 5, 6, 8, 0, 0, -1))
        os.utime(self.path('Engine.exe'), (self.mtime, self.mtime))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def build(self, *args, out='setup.exe', files=('Engine.exe', 'noise.bin', 'empty.txt', 'one.txt'), check=True):
        return wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', self.path(out), *args,
                                *[self.path(n) for n in files], check=check)

    def test_records_and_header_as_written(self):
        self.build('--main', 'Engine.exe*/x /y', '--ask-temp', '--activity-bar', '--run-log', '--make-agent')
        data, hdr, blocks, records = read_container(self.path('setup.exe'))
        stub_size = os.path.getsize(wineenv.STUB)
        self.assertEqual(hdr['Magic'], MAGIC)
        self.assertEqual(hdr['Tag'], 1)
        self.assertEqual(hdr['HeaderLen'], 74)
        self.assertEqual(hdr['DataOffset'], stub_size)
        with open(wineenv.STUB, 'rb') as f:
            stub = f.read()
        # The image is the stub with only the payload-end field filled in.
        self.assertEqual(data[:0xF8], stub[:0xF8])
        self.assertEqual(data[0x100:stub_size], stub[0x100:])
        self.assertEqual(struct.unpack_from('<II', data, 0xF8), (0, len(data)))
        self.assertEqual(hdr['Flags'], 0x01 | 0x08 | 0x10)
        self.assertEqual((hdr['WebSetup'], hdr['WebConfirm'], hdr['MakeAgent'], hdr['IsAgent']), (0, 0, 1, 0))
        self.assertEqual(hdr['StringBlocks'], 2)
        self.assertEqual(len(blocks), 2)
        self.assertEqual(blocks[0], b'|')
        self.assertEqual(hdr['FilesCount'], 4)
        names = [r[1] for r in records]
        self.assertEqual(names[0], '|Engine.exe*/x /y|%d|' % dos_datetime(self.mtime))
        self.assertEqual([n.split('|')[1] for n in names[1:]], ['noise.bin', 'empty.txt', 'one.txt'])
        for (length, head, content), name in zip(records, ['Engine.exe', 'noise.bin', 'empty.txt', 'one.txt']):
            self.assertEqual(content, self.files[name], name)
        self.assertGreater(records[0][0], 0)   # compressible: zlib
        self.assertLess(records[1][0], 0)      # random bytes: stored
        sizes = [len(v) for v in self.files.values()]
        expect = [sum(sizes)] + [sum(-(-s // c) * c for s in sizes) for c in (512 << i for i in range(8))]
        self.assertEqual(hdr['SpaceNeeded'], expect)
        p = wineenv.stubpack('verify', self.path('setup.exe'), check=False)
        self.assertEqual(p.returncode, 0, p.stderr)

    def test_text_block_defaults_and_options(self):
        self.build()
        _, hdr, blocks, _ = read_container(self.path('setup.exe'))
        agent = items(blocks[1])
        self.assertEqual(agent[:3] + agent[4:], ['http://', '.ini', '.exe', '0'])
        self.assertTrue(agent[3].isalpha())
        self.assertIn('Agent token:   ""', wineenv.stubpack('list', self.path('setup.exe')).stdout)

        self.build('--agent-url', 'http://upd.test/p', '--info-file', 'Prod.beta.info', '--agent-exe',
                   'Prod.AutoUpdate.exe', '--agent-token', 'tok|en', '--hidden', '--web-url', 'http://dl.test',
                   '--web-file', 'Full.exe', '--web-always', '--web-size', '123456', '--web-setup',
                   '--web-confirm', '--is-agent', out='web.exe', files=())
        _, hdr, blocks, records = read_container(self.path('web.exe'))
        self.assertEqual(hdr['StringBlocks'], 3)
        self.assertEqual((hdr['WebSetup'], hdr['WebConfirm'], hdr['IsAgent']), (1, 1, 1))
        self.assertEqual(records, [])
        agent, web = items(blocks[1]), items(blocks[2])
        self.assertEqual(agent[:3] + agent[4:], ['http://upd.test/p', 'Prod.beta.info', 'Prod.AutoUpdate.exe', '1'])
        self.assertEqual(web[:3] + web[4:], ['http://dl.test', 'Full.exe', '1', '123456'])
        out = wineenv.stubpack('list', self.path('web.exe')).stdout
        self.assertIn('Agent token:   "tok|en"', out)
        self.assertIn('Web token:     ""', out)

        # Any single web option brings the third block.
        self.build('--web-confirm', out='web2.exe', files=())
        _, hdr, blocks, _ = read_container(self.path('web2.exe'))
        self.assertEqual(hdr['StringBlocks'], 3)
        self.assertEqual(items(blocks[2])[:3] + items(blocks[2])[4:], ['http://', '.exe', '0', '0'])

    def test_language_ini_becomes_language_blocks(self):
        with open(self.path('lang.ini'), 'w') as f:
            f.write('; translations\n[GERMAN]\ns0 = Hallo Welt\nBtnText=|&OK|&Abbrechen|\n\n'
                    '[FRENCH]\r\ns0=Bonjour\r\nFontName=Arial\r\n')
        self.build('--lang', self.path('lang.ini'))
        _, _, blocks, _ = read_container(self.path('setup.exe'))
        outer = blocks[0].decode('latin-1')
        self.assertEqual(outer[0], outer[-1])
        langs = outer[1:-1].split(outer[0])
        self.assertEqual(len(langs), 2)
        german, french = (l[1:-1].split(l[0]) for l in langs)
        self.assertEqual(german, ['GERMAN', 's0=Hallo Welt', 'BtnText=|&OK|&Abbrechen|'])
        self.assertEqual(french, ['FRENCH', 's0=Bonjour', 'FontName=Arial'])

        with open(self.path('bad.ini'), 'w') as f:
            f.write('s0=before any section\n')
        p = self.build('--lang', self.path('bad.ini'), out='bad.exe', check=False)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn('bad.ini line 1', p.stderr)

    def test_no_checksum_option(self):
        self.build('--no-checksum')
        _, hdr, _, _ = read_container(self.path('setup.exe'))
        self.assertEqual(hdr['Checksum'], 1234)
        self.assertEqual(wineenv.stubpack('verify', self.path('setup.exe'), check=False).returncode, 0)

    def test_bad_input_writes_nothing(self):
        with open(wineenv.STUB, 'rb') as f:
            stub = bytearray(f.read())
        pe_moved = bytearray(stub)
        pe_moved[0x100:0x102] = b'\0\0'
        with open(self.path('pe_moved.exe'), 'wb') as f:
            f.write(pe_moved)
        with open(self.path('text.exe'), 'wb') as f:
            f.write(b'plain text, not an executable')
        self.build(out='packed.exe')
        cases = [
            ('missing file', ['--stub', wineenv.STUB, self.path('nothere.bin')], 'nothere.bin'),
            ('missing stub', ['--stub', self.path('nostub.exe'), self.path('one.txt')], 'nostub.exe'),
            ('stub not an exe', ['--stub', self.path('text.exe'), self.path('one.txt')], 'not an executable'),
            ('PE not at 0x100', ['--stub', self.path('pe_moved.exe'), self.path('one.txt')], '0x100'),
            ('stub already packed', ['--stub', self.path('packed.exe'), self.path('one.txt')], 'already carries'),
            ('bar in name', ['--stub', wineenv.STUB, '--as', 'a|b', self.path('one.txt')], '"|"'),
            ('backslash in name', ['--stub', wineenv.STUB, '--as', 'a\\b', self.path('one.txt')], '"\\"'),
            ('slash in name', ['--stub', wineenv.STUB, '--as', 'a/b', self.path('one.txt')], '"/"'),
            ('colon in name', ['--stub', wineenv.STUB, '--as', 'c:x', self.path('one.txt')], '":"'),
            ('dot dot', ['--stub', wineenv.STUB, '--as', '..', self.path('one.txt')], '".."'),
            ('three dots', ['--stub', wineenv.STUB, '--as', '...', self.path('one.txt')], '"..."'),
            ('device name', ['--stub', wineenv.STUB, '--as', 'CON', self.path('one.txt')], '"CON"'),
            ('device name with extension', ['--stub', wineenv.STUB, '--as', 'nul.txt', self.path('one.txt')],
             '"nul.txt"'),
            ('same name twice', ['--stub', wineenv.STUB, self.path('one.txt'), '--as', 'ONE.TXT',
                                 self.path('empty.txt')], 'two files'),
            ('unknown main', ['--stub', wineenv.STUB, '--main', 'setup.exe', self.path('one.txt')], '--main'),
            ('web size not a number', ['--stub', wineenv.STUB, '--web-size', '12k', self.path('one.txt')],
             '--web-size'),
            ('unknown option', ['--stub', wineenv.STUB, '--bogus', self.path('one.txt')], '--bogus'),
            ('no stub', [self.path('one.txt')], '--stub'),
        ]
        out = self.path('out.exe')
        for what, args, text in cases:
            with self.subTest(what):
                with open(out, 'wb') as f:
                    f.write(b'previous build')
                p = wineenv.stubpack('build', '-o', out, *args, check=False)
                self.assertNotEqual(p.returncode, 0)
                self.assertIn(text, p.stderr)
                with open(out, 'rb') as f:
                    self.assertEqual(f.read(), b'previous build')
                self.assertEqual(sorted(n for n in os.listdir(self.dir) if 'tmp' in n), [])


@unittest.skipUnless(os.path.exists(wineenv.STUB), 'build/win32/stub.exe is missing')
@unittest.skipUnless(os.path.exists(wineenv.STUBPACK), 'build/native/stubpack is missing')
class StubpackVerify(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='stubpack-verify-')
        with open(os.path.join(cls.dir, 'Engine.exe'), 'wb') as f:
            f.write(b'engine code ' * 4000)
        with open(os.path.join(cls.dir, 'noise.bin'), 'wb') as f:
            f.write(os.urandom(3000))
        for out, extra in (('sum.exe', []), ('nosum.exe', ['--no-checksum'])):
            wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', os.path.join(cls.dir, out), *extra,
                             os.path.join(cls.dir, 'Engine.exe'), os.path.join(cls.dir, 'noise.bin'))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def damaged(self, source, change):
        data, hdr, blocks, records = read_container(os.path.join(self.dir, source))
        data = bytearray(data)
        first = hdr['DataOffset'] + sum(4 + len(b) for b in blocks)  # first record
        change(data, hdr, first)
        path = os.path.join(self.dir, 'damaged.exe')
        with open(path, 'wb') as f:
            f.write(data)
        return wineenv.stubpack('verify', path, check=False)

    def test_damage_is_named(self):
        hdr_at = lambda d: len(d) - 74

        def set32(d, at, v, fmt='<I'):
            struct.pack_into(fmt, d, at, v)

        cases = [
            ('payload byte', 'sum.exe', lambda d, h, r: d.__setitem__(r + 40, d[r + 40] ^ 1), 'checksum mismatch'),
            ('zlib data', 'nosum.exe', lambda d, h, r: d.__setitem__(r + 40, d[r + 40] ^ 0xFF), 'record 1'),
            ('record length huge', 'nosum.exe', lambda d, h, r: set32(d, r, 0x7FFFFFFF), 'runs past the header'),
            ('record length negative huge', 'nosum.exe', lambda d, h, r: set32(d, r, -0x80000000, '<i'),
             'runs past the header'),
            ('record length zero', 'nosum.exe', lambda d, h, r: set32(d, r, 0), 'length 0'),
            ('files count', 'nosum.exe', lambda d, h, r: set32(d, hdr_at(d) + 8, 5), 'FilesCount'),
            ('magic', 'sum.exe', lambda d, h, r: set32(d, hdr_at(d) + 12, 0), 'no payload header'),
            ('header length', 'sum.exe', lambda d, h, r: set32(d, len(d) - 4, 0xFFFFFFFF), 'no payload header'),
            ('payload end past the file', 'sum.exe', lambda d, h, r: set32(d, 0xFC, len(d) + 100), 'past the end'),
            ('text block length', 'nosum.exe', lambda d, h, r: set32(d, h['DataOffset'], 0x10000000),
             'text blocks'),
            ('data offset', 'nosum.exe', lambda d, h, r: set32(d, hdr_at(d) + 4, len(d)), 'DataOffset'),
        ]
        for what, source, change, text in cases:
            with self.subTest(what):
                p = self.damaged(source, change)
                self.assertNotEqual(p.returncode, 0, p.stdout)
                self.assertIn(text, p.stderr)

    def test_multi_disk_set_is_followed(self):
        setup = os.path.join(self.dir, 'multi.exe')
        shutil.copy(os.path.join(self.dir, 'sum.exe'), setup)
        with open(setup, 'r+b') as f:  # the multi-disk bit; the header is not summed
            f.seek(os.path.getsize(setup) - 74 + 65)
            f.write(bytes([0x02]))
        disk2 = setup + '.002'

        def write_disk2(records, count, space=1 << 20):
            hdr = bytearray(74)
            struct.pack_into('<BBxxIIII', hdr, 0, 1, 2, 0, count, MAGIC, 1234)
            struct.pack_into('<I', hdr, 28, space)  # SpaceNeeded[0]: the setup extracts no more than this
            struct.pack_into('<I', hdr, 70, 74)
            with open(disk2, 'wb') as f:
                f.write(b''.join(records) + bytes(hdr))

        raw = b'|Engine.exe|0|\0' + b'more engine ' * 100
        packed = zlib.compress(raw, 9)
        good = struct.pack('<i', len(packed)) + packed
        stored = struct.pack('<i', -len(raw)) + raw

        p = wineenv.stubpack('verify', setup, check=False)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn('multi.exe.002: the next disk file is missing', p.stderr)

        write_disk2([good, stored], 2)
        p = wineenv.stubpack('verify', setup, check=False)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn('multi.exe.002', p.stdout)

        # The setup refuses a disk whose records hold more than its header's total.
        write_disk2([good, stored], 2, space=10)
        p = wineenv.stubpack('verify', setup, check=False)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn('multi.exe.002: record 1', p.stderr)
        self.assertIn("beyond the payload's total size", p.stderr)

        broken = bytearray(good)
        broken[20] ^= 0xFF
        write_disk2([bytes(broken), stored], 2)
        p = wineenv.stubpack('verify', setup, check=False)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn('multi.exe.002: record 1', p.stderr)

    def test_truncated_file(self):
        src = os.path.join(self.dir, 'sum.exe')
        with open(src, 'rb') as f:
            data = f.read()
        path = os.path.join(self.dir, 'cut.exe')
        for cut in (1, 10, 74, 75, 500, len(data) - 0x200):
            with self.subTest(cut=cut):
                with open(path, 'wb') as f:
                    f.write(data[:len(data) - cut])
                p = wineenv.stubpack('verify', path, check=False)
                self.assertNotEqual(p.returncode, 0)
                self.assertTrue(p.stderr.strip())
                self.assertNotIn('Sanitizer', p.stderr)


if __name__ == '__main__':
    unittest.main()
