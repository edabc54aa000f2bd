"""Win32 utility layer under Wine: debug channel and run log, system
information, settings-file and registry helpers, folder getters."""
import os, re, shutil, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv
from wineenv import helper, winpath


def run_out(exe, args=(), env=None, cwd=None, timeout=60):
    """Run a console test program; returns (exit code, stdout text)."""
    e = wineenv.base_env()
    if env:
        e.update(env)
    p = subprocess.run(['wine', exe] + list(args), env=e, cwd=cwd, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode('latin-1').replace('\r\n', '\n')


def letters(n):
    return ''.join(chr(ord('a') + i % 26) for i in range(n))


class DebugChannelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.dir = wineenv.temp_dir('dbg')

    def probe(self, *args):
        code, _ = wineenv.run(helper('dbgprobe'), list(args))
        self.assertEqual(code, 0, args)

    def test_chunking_of_lines(self):
        # Each line-write is flushed on its own; a long line is cut at 128 bytes.
        cases = [
            (300, [128, 128, 46]),
            (126, [128]),
            (127, [128, 1]),
            (0, [2]),
        ]
        for length, chunks in cases:
            with self.subTest(length=length):
                with wineenv.DebugViewer(self.dir) as v:
                    self.probe('line', str(length))
                    v.close()
                    self.assertEqual(v.chunks(), chunks)
                    self.assertEqual(v.text(), letters(length) + '\r\n')
                    with open(v.out + '.params') as f:
                        self.assertEqual(set(f.read().split()), {'1'})

    def test_partial_writes_pid_and_exception_lines(self):
        with wineenv.DebugViewer(self.dir) as v:
            self.probe('mixed')
            v.close()
            lines = v.text().split('\r\n')
        self.assertEqual(lines[0], 'abcdefghi')
        self.assertRegex(lines[1], r'^[1-9][0-9]* ==== STUB START ====> $')
        self.assertEqual(lines[2], ' --- YieldX() --- boom')
        self.assertEqual(lines[3], ' --- Utils.GetExeVersion() --- C:\\x.exe --- bad file')
        self.assertEqual(lines[4:], ['', ''])
        self.assertEqual(v.chunks(), [11, len(lines[1]) + 2, len(lines[2]) + 2, len(lines[3]) + 2, 2])

    def test_zero_byte_ends_the_chunk_text(self):
        with wineenv.DebugViewer(self.dir) as v:
            self.probe('nul')
            v.close()
            self.assertEqual(v.text(), 'left' + 'after\r\n')
            self.assertEqual(v.chunks(), [4, 7])

    def test_no_viewer_writes_do_not_fail(self):
        # Nothing listens: every write is dropped and the program ends normally.
        code, _ = wineenv.run(helper('dbgprobe'), ['quiet', '500'], timeout=60)
        self.assertEqual(code, 0)

    def test_debug_file_gets_normalised_line_ends(self):
        target = os.path.join(wineenv.PREFIX, 'drive_c', 'ProgramData', '_zdebug.txt')
        if os.path.exists(target):
            os.remove(target)
        with wineenv.DebugViewer(self.dir) as v:
            self.probe('file', r'one\ntwo\rthree\r\nfour\n\r')
            self.probe('file', 'five')
            v.close()
            self.assertFalse(os.path.exists(v.out + '.chunks'), 'file-only mode must not reach the viewer')
        with open(target, 'rb') as f:
            self.assertEqual(f.read(), b'one\r\ntwo\r\nthree\r\nfour\r\n\r\nfive')
        os.remove(target)


class RunLogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()

    def setUp(self):
        self.dir = wineenv.temp_dir('runlog')

    def copy_probe(self, name):
        path = os.path.join(self.dir, name)
        shutil.copy(helper('dbgprobe'), path)
        return path

    def test_agent_and_x_copy_share_one_file(self):
        agent = self.copy_probe('Tool.AutoUpdate.exe')
        xcopy = self.copy_probe('X_Tool.AutoUpdate.exe')
        code, out1 = run_out(agent, ['runlog', '1', '   ', 'agent line'])
        self.assertEqual(code, 0)
        code, out2 = run_out(xcopy, ['runlog', '1', ' X ', '-', 'copy line'])
        self.assertEqual(code, 0)
        log = os.path.join(self.dir, 'X_Tool.AutoUpdate.log')
        self.assertEqual(out1.split('\n')[0], winpath(log))
        self.assertEqual(out2.split('\n')[0], winpath(log))
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ['Tool.AutoUpdate.exe', 'X_Tool.AutoUpdate.exe', 'X_Tool.AutoUpdate.log'])
        with open(log, 'rb') as f:
            data = f.read().decode('latin-1')
        self.assertTrue(data.endswith('\r\n'))
        lines = data[:-2].split('\r\n')
        tid1 = int(out1.split('\n')[1])
        tid2 = int(out2.split('\n')[1])
        stamp = r'\d\d(.)\d\d\1\d\d \d\d(.)\d\d\2\d\d '
        self.assertEqual(len(lines), 3)
        self.assertRegex(lines[0], '^' + stamp + re.escape('%5d   agent line' % tid1) + '$')
        self.assertRegex(lines[1], '^' + stamp + re.escape('%5d X ' % tid2) + '$')
        self.assertRegex(lines[2], '^' + stamp + re.escape('%5d X copy line' % tid2) + '$')

    def test_lower_case_x_gets_a_second_prefix(self):
        exe = self.copy_probe('x_a.exe')
        code, out = run_out(exe, ['runlog', '1', '   ', 'hello'])
        self.assertEqual(code, 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir, 'X_x_a.log')))

    def test_disabled_log_touches_nothing(self):
        exe = self.copy_probe('Agent.exe')
        code, out = run_out(exe, ['runlog', '0', '   ', 'line', 'other'])
        self.assertEqual(code, 0)
        self.assertEqual(os.listdir(self.dir), ['Agent.exe'])

    def test_date_separator_comes_from_the_locale(self):
        # Wine derives the separator from the short date pattern, Windows keeps
        # both values: set both, and put the old ones back afterwards.
        key = r'HKCU\Control Panel\International'
        values = {'sDate': '.', 'sShortDate': 'dd.MM.yyyy'}
        old = {}
        for name in values:
            q = wineenv.reg('query', key, '/v', name).stdout.decode('latin-1')
            m = re.search(name + r'\s+REG_SZ\s+(\S*)', q)
            old[name] = m.group(1) if m else None
        try:
            for name, value in values.items():
                wineenv.reg('add', key, '/v', name, '/t', 'REG_SZ', '/d', value, '/f')
            exe = self.copy_probe('Sep.exe')
            code, _ = run_out(exe, ['runlog', '1', '   ', 'sep'])
            self.assertEqual(code, 0)
            with open(os.path.join(self.dir, 'X_Sep.log'), 'rb') as f:
                line = f.read().decode('latin-1')
            self.assertRegex(line, r'^\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d ')
        finally:
            for name, value in old.items():
                if value is not None:
                    wineenv.reg('add', key, '/v', name, '/t', 'REG_SZ', '/d', value, '/f')
                else:
                    wineenv.reg('delete', key, '/v', name, '/f')

    def test_concurrent_appends_lose_no_line(self):
        # Two processes append to one file at once, as the agent and its copy do.
        target = os.path.join(self.dir, 'shared.log')
        procs = [wineenv.spawn(helper('dbgprobe'), ['append', winpath(target), '1000', tag]) for tag in ('A', 'B')]
        for p in procs:
            self.assertEqual(p.wait(120), 0)
        with open(target, 'rb') as f:
            lines = f.read().decode('latin-1').split('\r\n')
        self.assertEqual(lines[-1], '')
        body = lines[:-1]
        self.assertEqual(len(body), 2000)
        for tag in ('A', 'B'):
            self.assertEqual([l for l in body if l.startswith(tag + ' ')],
                             ['%s %d %s' % (tag, i, '.' * 40) for i in range(1000)])


if __name__ == '__main__':
    unittest.main()
