"""Win32 utility layer under Wine: debug channel and run log, system
information, settings-file and registry helpers, folder getters."""
import os, re, shutil, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv
import robot
from wineenv import helper, winpath


def run_out(exe, args=(), env=None, cwd=None, timeout=60):
    """Run a console test program; returns (exit code, stdout text)."""
    e = wineenv.base_env()
    if env:
        e.update(env)
    p = subprocess.run(wineenv.command(exe, args), env=e, cwd=cwd, capture_output=True, timeout=timeout)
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
        count = 3000
        tags = ('A', 'B')
        procs = [wineenv.spawn(helper('dbgprobe'), ['append', winpath(target), str(count), tag]) for tag in tags]
        for tag in tags:
            self.assertTrue(wineenv.wait_for_file('%s.%s.ready' % (target, tag), 60))
        open(target + '.go', 'w').close()
        for p in procs:
            self.assertEqual(p.wait(120), 0)
        with open(target, 'rb') as f:
            lines = f.read().decode('latin-1').split('\r\n')
        self.assertEqual(lines[-1], '')
        body = lines[:-1]
        self.assertEqual(len(body), 2 * count)
        for tag in tags:
            self.assertEqual([l for l in body if l.startswith(tag + ' ')],
                             ['%s %d %s' % (tag, i, '.' * 40) for i in range(count)])
        # The two writers did run at the same time: their lines interleave.
        first_b = next(i for i, l in enumerate(body) if l.startswith('B '))
        first_a = next(i for i, l in enumerate(body) if l.startswith('A '))
        self.assertLess(max(first_a, first_b), count)


def parse_kv(text):
    out = {}
    for line in text.split('\n'):
        if '=' in line:
            k, v = line.split('=', 1)
            out[k] = v
    return out


def unescape(v):
    return re.sub(r'\\x([0-9A-F]{2})', lambda m: chr(int(m.group(1), 16)), v)


def probe(name, *args, env=None):
    code, out = run_out(helper(name), list(args), env=env)
    if code != 0:
        raise AssertionError('%s %s exited %d' % (name, args, code))
    return parse_kv(out)


def reg_query(key, value, view=32):
    """Data of a REG_SZ value as `reg query` shows it, or None."""
    out = wineenv.reg('query', key, '/v', value, view=view).stdout.decode('latin-1')
    m = re.search(r'^\s*' + re.escape(value) + r'\s+REG_\w+\s*(.*?)\s*$', out, re.M)
    return m.group(1) if m else None


def wine_environment():
    """The environment variables a 32-bit program sees in the prefix, names upper-cased."""
    p = subprocess.run(wineenv.command(wineenv.CMD, ['/c', 'set']), env=wineenv.base_env(), capture_output=True,
                       timeout=60)
    out = {}
    for line in p.stdout.decode('latin-1').splitlines():
        if '=' in line:
            k, v = line.split('=', 1)
            out[k.upper()] = v.strip()
    return out


class RegValues:
    """Puts registry values in place for a test and restores the old ones."""

    def __init__(self, *values, view=32):
        self.values = values  # (key, name, type, data)
        self.view = view  # the registry view, as wineenv.reg takes it
        self.old = []

    def __enter__(self):
        for key, name, typ, data in self.values:
            self.old.append((key, name, reg_query(key, name, self.view)))
            wineenv.reg('add', key, '/v', name, '/t', typ, '/d', data, '/f', view=self.view)
        return self

    def __exit__(self, *a):
        for key, name, old in reversed(self.old):
            if old is None:
                wineenv.reg('delete', key, '/v', name, '/f', view=self.view)
            else:
                wineenv.reg('add', key, '/v', name, '/t', 'REG_SZ', '/d', old, '/f', view=self.view)


def stub_resource_version():
    with open(os.path.join(wineenv.ROOT, 'res', 'stub.rc')) as f:
        m = re.search(r'^\s*FILEVERSION\s+(\S+)', f.read(), re.M)
    parts = m.group(1).split(',')
    if len(parts) == 1:  # a macro: look it up
        with open(os.path.join(wineenv.ROOT, 'res', 'stub.rc')) as f:
            m = re.search(r'#define\s+' + re.escape(parts[0]) + r'\s+(\S+)', f.read())
        parts = m.group(1).split(',')
    return '.'.join(str(int(p)) for p in parts)


@wineenv.version_dependent
class SystemInfoTest(unittest.TestCase):
    NT_KEY = r'HKLM\Software\Microsoft\Windows NT\CurrentVersion'
    W9X_KEY = r'HKLM\Software\Microsoft\Windows\CurrentVersion'

    @classmethod
    def setUpClass(cls):
        wineenv.start()

    def with_version(self, version):
        """Wine reports the given Windows version to sysprobe.exe only."""
        key = r'HKCU\Software\Wine\AppDefaults\sysprobe.exe'
        wineenv.reg('add', key, '/v', 'Version', '/t', 'REG_SZ', '/d', version, '/f')
        self.addCleanup(wineenv.reg, 'delete', key, '/f')

    def test_platform_tests_by_windows_version(self):
        cases = [('win98', '0', '0', r'Windows\CurrentVersion'),
                 ('winxp', '1', '0', r'Windows NT\CurrentVersion'),
                 ('win7', '1', '0', r'Windows NT\CurrentVersion'),
                 ('win8', '1', '1', r'Windows NT\CurrentVersion'),
                 ('win10', '1', '1', r'Windows NT\CurrentVersion')]
        for version, nt, win8, key in cases:
            with self.subTest(version=version):
                self.with_version(version)
                info = probe('sysprobe', 'info')
                self.assertEqual((info['winnt'], info['win8']), (nt, win8))
                self.assertEqual(info['verkey'], 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\' + key)

    def test_wow64_matches_the_prefix(self):
        wow = os.path.isdir(os.path.join(wineenv.PREFIX, 'drive_c', 'windows', 'syswow64'))
        info = probe('sysprobe', 'info')
        self.assertEqual(info['wow64'], '1' if wow else '0')
        self.assertEqual(info['wow64_again'], info['wow64'])

    def test_names(self):
        info = probe('sysprobe', 'info')
        computer = reg_query(r'HKLM\System\CurrentControlSet\Control\ComputerName\ComputerName', 'ComputerName')
        self.assertEqual(info['computer'], computer)
        self.assertTrue(info['user'])
        self.assertEqual(info['user'], info['user'].strip())
        # A local account's domain is the machine; an unknown account has none.
        self.assertEqual(info['domain'].upper(), computer.upper())
        self.assertEqual(info['curdomain'], info['domain'])
        self.assertEqual(info['nodomain'], '')

    def test_registered_owner_and_organization(self):
        user = probe('sysprobe', 'info')['user']
        cases = [
            ('win10', {self.NT_KEY: ('  Ada Owner ', ' Org NT '), self.W9X_KEY: ('9x owner', '9x org')},
             'Ada Owner', 'Org NT'),
            ('win98', {self.NT_KEY: ('NT owner', 'NT org'), self.W9X_KEY: ('Old Owner', 'Old Org')},
             'Old Owner', 'Old Org'),
            ('win10', {self.NT_KEY: ('', ''), self.W9X_KEY: ('x', 'y')}, '', ''),
        ]
        for version, values, owner, org in cases:
            with self.subTest(version=version, owner=owner):
                # Wine posing as 9x drops the view flags of a key opening (9x had
                # none), so a 9x program under WoW64 is a world that never was.
                why = wineenv.pose_unavailable(version)
                if why:
                    self.skipTest(why)
                self.with_version(version)
                regs, decoys = [], []
                for key, (o, g) in values.items():
                    regs += [(key, 'RegisteredOwner', 'REG_SZ', o), (key, 'RegisteredOrganization', 'REG_SZ', g)]
                    decoys += [(key, 'RegisteredOwner', 'REG_SZ', 'WoW owner'),
                               (key, 'RegisteredOrganization', 'REG_SZ', 'WoW org')]
                # 64-bit Windows keeps the registration in its own view, not in
                # the copy 32-bit programs see (one key in a 32-bit prefix).
                with RegValues(*decoys, view=32), RegValues(*regs, view=64):
                    info = probe('sysprobe', 'info')
                self.assertEqual((info['owner'], info['org']), (owner, org))
        # Without the value the owner falls back to the logon name, the organisation to nothing.
        old = [(self.NT_KEY, v, reg_query(self.NT_KEY, v, 64)) for v in ('RegisteredOwner', 'RegisteredOrganization')]
        try:
            for k, v, _ in old:
                wineenv.reg('delete', k, '/v', v, '/f', view=64)
            info = probe('sysprobe', 'info')
            self.assertEqual((info['owner'], info['org']), (user, ''))
        finally:
            for k, v, o in old:
                if o is not None:
                    wineenv.reg('add', k, '/v', v, '/t', 'REG_SZ', '/d', o, '/f', view=64)

    def test_exe_version(self):
        self.assertEqual(probe('sysprobe', 'version', winpath(wineenv.STUB))['version'], stub_resource_version())
        self.assertEqual(probe('sysprobe', 'version')['version'], '')  # the probe has no version resource
        self.assertEqual(probe('sysprobe', 'version', r'C:\no\such.exe')['version'], '')
        # The version of the running executable is read when no path is given.
        d = wineenv.temp_dir('ver')
        exe = os.path.join(d, 'withversion.exe')
        shutil.copy(wineenv.STUB, exe)
        self.assertEqual(probe('sysprobe', 'version', winpath(exe))['version'], stub_resource_version())

    def test_handle_owners(self):
        out = probe('ownerprobe')
        for name in ('kernel_open_in_scope', 'kernel_closed_at_scope_end', 'moved_from_is_empty',
                     'moved_handle_still_open', 'reset_closes', 'release_keeps_open', 'invalid_value_is_no_handle',
                     'find_none_is_no_handle', 'gdi_live', 'gdi_deleted', 'regkey_opened'):
            self.assertEqual(out.get(name), '1', name)

    def test_screen_density_and_point_sizes(self):
        key = r'HKCU\Control Panel\Desktop'
        for dpi, pt12 in ((96, '16'), (120, '20'), (144, '24')):
            with self.subTest(dpi=dpi):
                with RegValues((key, 'LogPixels', 'REG_DWORD', str(dpi))):
                    info = probe('sysprobe', 'info')
                self.assertEqual((info['dpi'], info['pt12'], info['pt0']), (str(dpi), pt12, '0'))

    def test_work_area_centering(self):
        info = probe('sysprobe', 'info')
        l, t, r, b = (int(x) for x in info['workarea'].split(','))
        self.assertTrue(r > l and b > t)

        def centre(size, lo, hi):
            return lo + int((hi - lo - size) / 2)  # halves round toward zero
        self.assertEqual(info['center'], '%d,%d' % (centre(200, l, r), centre(101, t, b)))
        self.assertEqual(info['center_big'], '%d,%d' % (centre(3001, l, r), centre(2001, t, b)))
        self.assertLess(int(info['center_big'].split(',')[0]), l)

    def test_window_lookups(self):
        info = probe('sysprobe', 'windows')
        self.assertEqual({k: info[k] for k in ('root_of_a', 'root_of_b', 'root_of_c', 'root_of_null')},
                         {'root_of_a': '1', 'root_of_b': '1', 'root_of_c': '1', 'root_of_null': '0'})
        self.assertEqual(info['class_c'], 'ProbeClass.Of.Some.Length')
        self.assertEqual(info['title_c'], 'Owned twice')
        self.assertEqual((info['class_null'], info['title_null']), ('', ''))
        self.assertEqual(info['title_long_len'], '1023')

    def test_waits_pump_messages_and_keep_quit(self):
        info = probe('sysprobe', 'pump')
        self.assertEqual(info['posted_dispatched'], '3')
        self.assertEqual(info['zero_total_dispatched'], '4')
        self.assertEqual(info['clock_advanced_by_total'], '1')
        self.assertEqual(info['clock_monotonic'], '1')
        self.assertEqual((info['quit_kept'], info['quit_code']), ('1', '7'))

    def test_dev_switch_and_autoplay(self):
        for value, on in ((None, '0'), ('731', '1'), ('732', '0'), ('7310', '0'), ('', '0')):
            with self.subTest(dvx=value):
                env = dict(wineenv.base_env())
                env.pop('DVX', None)
                if value is not None:
                    env['DVX'] = value
                p = subprocess.run(wineenv.command(helper('sysprobe'), ['info']), env=env, capture_output=True,
                                   timeout=60)
                info = parse_kv(p.stdout.decode('latin-1').replace('\r\n', '\n'))
                self.assertEqual(info['devswitch'], on)
        info = probe('sysprobe', 'info')
        self.assertEqual(info['autoplay_initial'], '0')
        self.assertNotEqual(info['autoplay_on'], '0')
        self.assertEqual(info['autoplay_on'], info['autoplay_registered'])
        self.assertEqual(info['autoplay_off'], '0')

    def test_shell_open(self):
        d = wineenv.temp_dir('shell')
        orphan = os.path.join(d, 'data.zqxnoassoc')
        open(orphan, 'w').close()
        self.assertEqual(probe('sysprobe', 'shell', winpath(orphan))['shell'], '0')
        self.assertEqual(probe('sysprobe', 'shell', winpath(os.path.join(d, 'missing.txt')))['shell'], '0')
        made = os.path.join(d, 'made.txt')
        self.assertEqual(probe('sysprobe', 'shell', 'cmd.exe', '/c echo hi>' + winpath(made))['shell'], '1')
        self.assertTrue(wineenv.wait_for_file(made, 30))

    def test_load_system_library(self):
        sysdir = 'C:\\windows\\system32\\'
        cases = [('kernel32.dll', sysdir + 'kernel32.dll'), ('USP10.dll', sysdir + 'USP10.dll'),
                 ('nosuchlib.dll', '<none>'), ('sub\\USP10.dll', '<none>'),
                 (winpath(os.path.join(wineenv.WIN32, 'USP10.dll')), '<none>')]
        for name, expect in cases:
            with self.subTest(name=name):
                self.assertEqual(probe('sysprobe', 'load', name)['load'].lower(), expect.lower())


class SettingsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.dir = wineenv.temp_dir('settings')

    def test_registry_values_types_and_paths(self):
        hkcu = r'HKCU\Software\WinbaseTest'
        hklm = r'HKLM\Software\WinbaseTest'
        values = [(hkcu, 'sz', 'REG_SZ', 'user text'), (hkcu, 'empty', 'REG_SZ', ''),
                  (hkcu, 'dw', 'REG_DWORD', '42'), (hkcu, 'dwmax', 'REG_DWORD', '0xffffffff'),
                  (hkcu, 'multi', 'REG_MULTI_SZ', r'a\0b\0c'), (hkcu, 'one', 'REG_MULTI_SZ', 'solo'),
                  (hkcu, 'bin', 'REG_BINARY', '41420043'), (hkcu, 'exp', 'REG_EXPAND_SZ', '%TEMP%\\x'),
                  (hkcu, 'long', 'REG_SZ', 'L' * 10240), (hkcu, 'toolong', 'REG_SZ', 'L' * 10241),
                  (hklm, 'sz', 'REG_SZ', 'machine text')]
        self.addCleanup(wineenv.reg, 'delete', hkcu, '/f')
        self.addCleanup(wineenv.reg, 'delete', hklm, '/f')
        for key, name, typ, data in values:
            self.assertEqual(wineenv.reg('add', key, '/v', name, '/t', typ, '/d', data, '/f').returncode, 0)
        cases = [
            (r'HKEY_CURRENT_USER\Software\WinbaseTest', 'sz', 'user text'),
            (r'HKCU\Software\WinbaseTest', 'sz', 'user text'),
            (r'  hkcu\Software\WinbaseTest  ', 'sz', 'user text'),
            (r'Software\WinbaseTest', 'sz', 'user text'),
            (r'HKXY\Software\WinbaseTest', 'sz', 'user text'),
            (r'HKLM\Software\WinbaseTest', 'sz', 'machine text'),
            (r'HKEY_LOCAL_MACHINE\Software\WinbaseTest', 'sz', 'machine text'),
            (r'hkey_local_machine\Software\WinbaseTest', 'sz', 'machine text'),
            (r'HKCU\Software\WinbaseTest', 'empty', ''),
            (r'HKCU\Software\WinbaseTest', 'missing', 'DEF'),
            (r'HKCU\Software\NoSuchKeyHere', 'sz', 'DEF'),
            (r'HKCU\Software\WinbaseTest', 'dw', '42'),
            (r'HKCU\Software\WinbaseTest', 'dwmax', '4294967295'),
            (r'HKCU\Software\WinbaseTest', 'multi', 'a<0>b<0>c'),
            (r'HKCU\Software\WinbaseTest', 'one', 'solo'),
            (r'HKCU\Software\WinbaseTest', 'bin', 'AB'),
            (r'HKCU\Software\WinbaseTest', 'exp', '%TEMP%\\x'),
            (r'HKCU\Software\WinbaseTest', 'long', 'L' * 10240),
            (r'HKCU\Software\WinbaseTest', 'toolong', 'DEF'),
        ]
        for path, name, expect in cases:
            with self.subTest(path=path, name=name):
                got = unescape(probe('setprobe', 'reg', path, name, 'DEF')['value'])
                self.assertEqual(got, expect)
        # The 64-bit view: the same key in a 32-bit prefix, the machine's own under WoW64.
        self.assertEqual(wineenv.reg('add', hklm, '/v', 'sz64', '/t', 'REG_SZ', '/d', 'machine 64', '/f',
                                     view=64).returncode, 0)
        self.addCleanup(wineenv.reg, 'delete', hklm, '/f', view=64)
        self.assertEqual(unescape(probe('setprobe', 'reg', hklm, 'sz64', 'DEF', '64')['value']), 'machine 64')
        apart = 'DEF' if wineenv.WOW64 else None
        self.assertEqual(unescape(probe('setprobe', 'reg', hklm, 'sz64', 'DEF')['value']), apart or 'machine 64')
        self.assertEqual(unescape(probe('setprobe', 'reg', hklm, 'sz', 'DEF', '64')['value']), apart or 'machine text')

    def test_split_reg_path(self):
        cases = [
            ('HKEY_CLASSES_ROOT\\.txt', 'HKCR', '.txt'), ('HKCR\\.txt', 'HKCR', '.txt'),
            ('HKEY_CURRENT_USER\\A\\B', 'HKCU', 'A\\B'), ('HKLM\\A', 'HKLM', 'A'),
            ('HKEY_USERS\\.DEFAULT', 'HKU', '.DEFAULT'), ('hku\\x', 'HKU', 'x'),
            ('HKEY_CURRENT_CONFIG\\S', 'HKCC', 'S'), ('HKCC\\S', 'HKCC', 'S'),
            ('HKEY_DYN_DATA\\P', 'HKDD', 'P'), ('HKDD\\P', 'HKDD', 'P'),
            ('HKLM', 'HKLM', ''), ('hkey_local_machine', 'HKLM', ''), (' HKLM ', 'HKLM', ''),
            ('Software\\X', 'HKCU', 'Software\\X'), ('HKFOO\\Software', 'HKCU', 'Software'),
            ('hk', 'HKCU', ''), ('HKLM\\', 'HKLM', ''),
        ]
        for path, root, sub in cases:
            with self.subTest(path=path):
                out = probe('setprobe', 'split', path)
                self.assertEqual((out['root'], unescape(out['sub'])), (root, sub))

    def ini(self, name):
        return os.path.join(self.dir, name)

    def test_ini_round_trip(self):
        f = winpath(self.ini('round.ini'))
        writes = [('Main', 'Name', 'Some value'), ('Main', 'Empty', ''), ('Other', 'Name', 'other'),
                  ('Main', 'Spaced', 'with = sign')]
        for section, key, value in writes:
            self.assertEqual(probe('setprobe', 'iniwrite', f, section, key, value)['ok'], '1')
        reads = [('Main', 'Name', 'D', 'Some value'), ('Other', 'Name', 'D', 'other'),
                 ('Main', 'Empty', 'D', 'D'), ('Main', 'Missing', 'D', 'D'), ('NoSection', 'Name', 'D', 'D'),
                 ('main', 'name', 'D', 'Some value'), ('Main', 'Spaced', 'D', 'with = sign'),
                 ('', 'Name', 'D', 'D'), ('Main', '', 'D', 'D')]
        for section, key, default, expect in reads:
            with self.subTest(section=section, key=key):
                self.assertEqual(probe('setprobe', 'iniread', f, section, key, default)['value'], expect)
        with open(self.ini('round.ini'), 'rb') as fh:
            text = fh.read().decode('latin-1')
        self.assertIn('[Main]', text)
        self.assertIn('Empty=', text)

    def test_ini_write_refuses_missing_names(self):
        f = winpath(self.ini('refuse.ini'))
        for file, section, key in ((f, '', 'k'), (f, 's', ''), ('', 's', 'k')):
            with self.subTest(file=file, section=section, key=key):
                self.assertEqual(probe('setprobe', 'iniwrite', file, section, key, 'v')['ok'], '0')
        self.assertFalse(os.path.exists(self.ini('refuse.ini')))

    def test_ini_numbers(self):
        f = winpath(self.ini('num.ini'))
        self.assertEqual(probe('setprobe', 'iniwriteint', f, 'N', 'big', '-9223372036854775807')['ok'], '1')
        stored = [('a', '42', '42'), ('b', '-7', '-7'), ('c', 'abc', '99'), ('d', '12x', '99'),
                  ('e', '9223372036854775807', '9223372036854775807'), ('f', '9223372036854775808', '99'),
                  ('g', '0x10', '99'), ('h', '', '99'), ('i', '+5', '5'), ('j', '-', '99')]
        for key, text, _ in stored:
            probe('setprobe', 'iniwrite', f, 'N', key, text)
        for key, text, expect in stored + [('missing', None, '99'), ('big', None, '-9223372036854775807')]:
            with self.subTest(key=key, text=text):
                self.assertEqual(probe('setprobe', 'iniint', f, 'N', key, '99')['value'], expect)
        self.assertEqual(probe('setprobe', 'iniint', f, 'N', 'missing', '-12')['value'], '-12')

    def test_ini_value_cut_at_10240(self):
        f = winpath(self.ini('long.ini'))
        self.assertEqual(probe('setprobe', 'iniwrite', f, 'S', 'k', 'v' * 12000)['ok'], '1')
        self.assertEqual(probe('setprobe', 'iniread', f, 'S', 'k', 'D')['value'], 'v' * 10240)

    def test_last_error_text(self):
        self.assertEqual(probe('setprobe', 'lasterror', '2')['text'], 'File not found')
        self.assertEqual(probe('setprobe', 'lasterror', '5')['text'], 'Access denied')
        self.assertEqual(probe('setprobe', 'lasterror', '0')['text'], 'Success')


def pe_imports(path):
    """Names of the DLLs in a PE file's import table."""
    import struct
    with open(path, 'rb') as f:
        data = f.read()
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    nsec, = struct.unpack_from('<H', data, pe + 6)
    optsize, = struct.unpack_from('<H', data, pe + 20)
    opt = pe + 24
    magic, = struct.unpack_from('<H', data, opt)
    dirs = opt + (96 if magic == 0x10B else 112)
    imp_rva, _ = struct.unpack_from('<II', data, dirs + 8)
    sections = []
    for i in range(nsec):
        sh = opt + optsize + 40 * i
        vsize, va, rsize, raw = struct.unpack_from('<IIII', data, sh + 8)
        sections.append((va, max(vsize, rsize), raw))

    def off(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError('rva %x outside sections' % rva)
    names = []
    d = off(imp_rva)
    while True:
        fields = struct.unpack_from('<IIIII', data, d)
        if not any(fields):
            break
        n = off(fields[3])
        names.append(data[n:data.index(b'\0', n)].decode('ascii'))
        d += 20
    return names




class LibraryPlantingTest(unittest.TestCase):
    """A setup usually starts from a downloads folder where anyone can drop a
    DLL: the stub must only ever load system libraries from the system folder."""

    # Wine prefers its builtin DLLs; this makes a DLL beside the exe win, as a
    # native Windows loader would let it.
    NATIVE_FIRST = {'WINEDLLOVERRIDES': 'mscoree,mshtml=;usp10=n,b'}

    @classmethod
    def setUpClass(cls):
        wineenv.start()

    def setUp(self):
        self.dir = wineenv.temp_dir('plant')
        for name in ('USP10.dll', 'plant_probe.exe', 'stub.exe'):
            shutil.copy(os.path.join(wineenv.WIN32, name), self.dir)
        self.marker = os.path.join(self.dir, 'marker.txt')
        self.env = dict(self.NATIVE_FIRST, PLANT_MARKER=winpath(self.marker))

    def probe(self, mode):
        out = os.path.join(self.dir, 'probe.txt')
        code, _ = wineenv.run(os.path.join(self.dir, 'plant_probe.exe'), [mode, winpath(out)], env=self.env)
        self.assertEqual(code, 0)
        with open(out, 'rb') as f:
            return f.read().decode('latin-1').strip()

    def test_plain_load_takes_the_planted_library(self):
        # Shows that the setting is able to plant at all, so the results
        # below are not an artefact of the loader.
        loaded = self.probe('plain')
        self.assertEqual(loaded.lower(), winpath(os.path.join(self.dir, 'USP10.dll')).lower())
        self.assertTrue(os.path.exists(self.marker))

    def test_safe_loads_take_the_system_library(self):
        for mode in ('system', 'restricted'):
            with self.subTest(mode=mode):
                loaded = self.probe(mode)
                self.assertEqual(loaded.lower(), 'c:\\windows\\system32\\usp10.dll')
                self.assertFalse(os.path.exists(self.marker))

    def test_stub_never_loads_a_planted_library(self):
        env = dict(wineenv.base_env(), **self.env)
        env['WINEDEBUG'] = '+loaddll'
        p = subprocess.run(wineenv.command(os.path.join(self.dir, 'stub.exe')), env=env, capture_output=True, timeout=120)
        self.assertEqual(p.returncode, 0)
        self.assertFalse(os.path.exists(self.marker), 'the planted USP10.dll was loaded')
        # The start-up loads did happen, from the system folder.
        loaded = re.findall(r'Loaded L"([^"]+)"', p.stderr.decode('latin-1'))
        for name in ('usp10.dll', 'msls31.dll', 'riched32.dll'):
            paths = {l.replace('\\\\', '\\').lower() for l in loaded if l.lower().endswith('\\' + name)}
            self.assertEqual(paths, {'c:\\windows\\system32\\' + name}, name)

    def test_stub_imports_only_known_system_libraries(self):
        # Implicit imports are resolved before any code runs, from the exe's
        # folder first, unless the system keeps the DLL in its known list.
        imports = {n.lower() for n in pe_imports(wineenv.STUB)}
        self.assertIn('kernel32.dll', imports)
        self.assertEqual(imports - self.IMPORTS, set())

    # The stub's own imports (checked above): known to the system, or, for
    # msvcrt, shlwapi and ws2_32, dependencies of known libraries, which the
    # loader also takes from the system folder.
    IMPORTS = {'kernel32.dll', 'user32.dll', 'gdi32.dll', 'advapi32.dll', 'shell32.dll', 'msvcrt.dll',
               'ole32.dll', 'oleaut32.dll', 'comdlg32.dll', 'shlwapi.dll', 'ws2_32.dll', 'imagehlp.dll',
               'comctl32.dll'}  # comctl32: the manifest binds it to the side-by-side store
    # Known on XP, 7 and 10 alike, or part of the loader itself.
    # combase, sechost, shcore, win32u and ucrtbase exist only where they are
    # dependencies of known libraries (7 and 10); zlib1 is Wine's own.
    ALWAYS_KNOWN = {'ntdll.dll', 'kernelbase.dll', 'rpcrt4.dll', 'kernel32.dll', 'user32.dll', 'gdi32.dll',
                    'advapi32.dll', 'shell32.dll', 'ole32.dll', 'oleaut32.dll', 'comdlg32.dll', 'imagehlp.dll',
                    'combase.dll', 'sechost.dll', 'shcore.dll', 'win32u.dll', 'ucrtbase.dll', 'zlib1.dll'}
    # Every other library the process loads in its two roles (WINEDEBUG=+loaddll
    # on a setup with its message box and on an X_ agent checking over HTTP),
    # and what the theme, rich-edit, WinINet and crypto libraries load late on
    # Windows itself.
    # Wine's own user32 and comctl32 import imm32 and version, so the loader
    # binds them before the program's first instruction: no code of the
    # program can choose their folder. On Windows imm32 is known (7, 10) or
    # comes with user32 (XP); the stub itself takes version from the system folder.
    BEFORE_ENTRY = {'imm32.dll', 'version.dll'}
    # Wine's user32 tries a bare-name uxtheme.dll for its theme hooks when the
    # first window class is registered (by comctl32, before the entry) and
    # lets it go when the hooks are missing; Windows takes it from the system.
    WINE_USER32 = {'uxtheme.dll'}
    PLANTED = frozenset({
        # loaded in the runs
        'msimg32.dll', 'msls31.dll', 'riched20.dll', 'riched32.dll', 'usp10.dll', 'uxtheme.dll',
        'dnsapi.dll', 'iphlpapi.dll', 'mpr.dll', 'nsi.dll', 'psapi.dll', 'wininet.dll',
        # loaded on Windows by the same libraries, or named by the program
        'shfolder.dll', 'dwmapi.dll', 'urlmon.dll', 'iertutil.dll', 'secur32.dll', 'crypt32.dll', 'msasn1.dll',
        'rasapi32.dll', 'sensapi.dll', 'winhttp.dll', 'bcrypt.dll', 'cryptbase.dll', 'userenv.dll'})

    def planted_env(self):
        stems = ','.join(n[:-4] for n in self.PLANTED)
        return {'WINEDLLOVERRIDES': 'mscoree,mshtml=;%s=n,b' % stems, 'PLANT_MARKER': winpath(self.marker)}

    def plant(self, folder):
        for name in self.PLANTED:
            shutil.copy(os.path.join(wineenv.WIN32, 'USP10.dll'), os.path.join(folder, name))

    def traced(self, exe, args, log):
        """Starts exe with the planted names native-first, its library loads
        (and those of the programs it starts) going to the file log."""
        env = dict(wineenv.base_env(), **self.planted_env())
        env['WINEDEBUG'] = '+loaddll'
        with open(log, 'wb') as f:
            return subprocess.Popen(wineenv.command(exe, args), env=env, stdout=subprocess.DEVNULL, stderr=f)

    def loaded_paths(self, *logs):
        paths = set()
        for log in logs:
            with open(log, 'rb') as f:
                text = f.read().decode('latin-1')
            paths |= {p.replace('\\\\', '\\').lower() for p in re.findall(r'Loaded L"([^"]+)"', text)}
        return paths

    def setup_role(self):
        """A setup whose payload is damaged: the check, the "Bad CRC!" box
        (drawn with the theme), answered."""
        folder = wineenv.temp_dir('plantsetup')
        readme = os.path.join(folder, 'readme.bin')
        with open(readme, 'wb') as f:
            f.write(os.urandom(4000))
        exe = os.path.join(folder, 'setup.exe')
        wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', exe, readme)
        with open(exe, 'r+b') as f:
            f.seek(-2000, os.SEEK_END)
            byte = f.read(1)[0]
            f.seek(-2000, os.SEEK_END)
            f.write(bytes([byte ^ 0x55]))
        self.plant(folder)
        log = os.path.join(self.dir, 'setup-loads.txt')
        p = self.traced(exe, [], log)
        try:
            box = robot.robot(folder, 'press', 0, timeout_ms=60000, after_ms=500)
            self.assertTrue(box.found, 'no message box')
            self.assertIn('Bad CRC!', box.text)
            self.assertEqual(p.wait(60), 0)
        finally:
            if p.poll() is None:
                p.kill()
        return log

    def agent_role(self):
        """An X_ agent checking over HTTP against nginx: the notice, the
        download, the result box."""
        import test_agent, servers
        srv = wineenv.temp_dir('plantsrv')
        with servers.Nginx(srv) as web:
            inst = test_agent.Install(url=web.url('upd'))
            inst.write_settings()
            self.plant(inst.inst)
            log = os.path.join(self.dir, 'agent-loads.txt')
            p = self.traced(inst.exe, ['/TEST=2'], log)
            try:
                for _ in range(2):
                    box = robot.robot(inst.root, 'press', 0, timeout_ms=60000, after_ms=500)
                    self.assertTrue(box.found, inst.log())
                self.assertTrue(test_agent.wait_until(lambda: not os.path.exists(inst.x_exe), 60), 'X_ copy still there')
                p.wait(60)
            finally:
                if p.poll() is None:
                    p.kill()
                if os.path.exists(inst.x_exe):
                    test_agent.kill_copy(inst.x_exe)
        self.assertIn('GetOkToPerformAU = 0 - Error downloading .INFO file', inst.log())
        return log

    def test_no_planted_library_in_either_role(self):
        # A plain program takes each planted name that the system does not
        # keep for itself: the setting plants for real.
        self.plant(self.dir)
        out = os.path.join(self.dir, 'probe.txt')
        wineenv.run(os.path.join(self.dir, 'plant_probe.exe'), ['plain', winpath(out)] + list(self.PLANTED),
                    env=self.planted_env())
        with open(out, 'rb') as f:
            plain = [l.strip().lower() for l in f.read().decode('latin-1').splitlines()]
        self.assertEqual(len(plain), len(self.PLANTED))
        self.assertEqual(self.PLANTED & self.BEFORE_ENTRY, set())
        planted_by_plain = {n for n, l in zip(self.PLANTED, plain) if l == winpath(os.path.join(self.dir, n)).lower()}
        self.assertIn('msimg32.dll', planted_by_plain)
        os.remove(self.marker)
        logs = [self.setup_role(), self.agent_role()]
        loads = {'setup': self.loaded_paths(logs[0]), 'agent': self.loaded_paths(logs[1])}
        marker = ''
        if os.path.exists(self.marker):
            with open(self.marker, 'rb') as f:
                marker = f.read().decode('latin-1')
        taken = [l.rsplit('\\', 1)[-1].lower() for l in marker.splitlines() if l]
        rows = ['%-14s %-14s %-8s %-8s %s' % ('library', 'plain program', 'setup', 'agent', 'stub')]
        for name in sorted(self.PLANTED):
            roles = [('yes' if any(p.endswith('\\' + name) for p in loads[r]) else 'no') for r in ('setup', 'agent')]
            verdict = 'system'
            if name in taken:
                verdict = 'PLANTED COPY' + (' (Wine user32, before the entry)' if name in self.WINE_USER32 else '')
            rows.append('%-14s %-14s %-8s %-8s %s' % (name, 'yes' if name in planted_by_plain else 'no',
                                                     roles[0], roles[1], verdict))
        for name in sorted(self.BEFORE_ENTRY):
            rows.append('%-14s %-14s %-8s %-8s %s' % (name, '-', '-', '-', 'not planted: bound before the entry'))
        print('\n' + '\n'.join(rows))
        self.assertEqual(set(taken) - self.WINE_USER32, set(), marker)
        # What Wine's user32 tries is let go at once; the theme in use is the system's.
        for log in logs:
            with open(log, 'rb') as f:
                text = f.read().decode('latin-1').replace('\\\\', '\\').lower()
            for path in set(re.findall(r'loaded l"([^"]+\.dll)" at [0-9a-f]+: native', text)):
                self.assertIn('unloaded module l"%s"' % path, text)
        for role, paths in loads.items():
            with self.subTest(role=role):
                names = {p.rsplit('\\', 1)[-1] for p in paths if p.endswith('.dll')}
                # Every library comes from the system folder, and the table above holds them all.
                self.assertEqual({p for p in paths if p.endswith('.dll') and not p.startswith('c:\\windows\\')
                                  and p.rsplit('\\', 1)[-1] not in self.WINE_USER32}, set())
                self.assertEqual(names - self.PLANTED - self.ALWAYS_KNOWN - self.IMPORTS - self.BEFORE_ENTRY, set())


@wineenv.version_dependent
class FolderTest(unittest.TestCase):
    USER_FOLDERS = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
    COMMON_FOLDERS = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'

    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.folders = probe('dirprobe', 'all')
        cls.winenv = wine_environment()

    def linux(self, winp):
        """Linux path of a C: path in the prefix."""
        self.assertTrue(winp[:3].upper() == 'C:\\', winp)
        return os.path.join(wineenv.PREFIX, 'drive_c', *winp[3:].split('\\'))

    def expect(self, name, value):
        self.assertEqual(self.folders[name].lower(), value.lower(), name)
        self.assertEqual(self.folders[name + '+'].lower(), (value + '\\').lower(), name)

    def test_plain_system_folders(self):
        self.expect('WinDir', self.winenv['WINDIR'])
        self.expect('SysDir', self.winenv['WINDIR'] + '\\system32')
        self.expect('TempDir', self.winenv['TEMP'])

    def test_sys16_is_system32_without_32(self):
        self.assertTrue(os.path.isdir(self.linux(self.winenv['WINDIR'] + '\\system')))
        self.expect('Sys16Dir', self.winenv['WINDIR'] + '\\system')

    def test_user_and_common_folders_from_the_shell(self):
        user = self.winenv['USERPROFILE']
        common = self.winenv['PROGRAMDATA']
        self.expect('UserAppDataDir', self.winenv['APPDATA'])
        self.expect('UserLocalAppDataDir', self.winenv['LOCALAPPDATA'])
        self.expect('AllUsersAppDataDir', common)
        self.expect('MyDocumentsDir', reg_query(self.USER_FOLDERS, 'Personal'))
        self.expect('UserDir', user)
        self.expect('DocumentsAndSettingsDir', user.rsplit('\\', 1)[0])
        # The common data folder sits right under the drive root: its parent is
        # the drive alone.
        self.assertEqual(common.count('\\'), 1)
        self.expect('AllUsersDir', common[:2])
        self.expect('AllUsersDocumentsDir', reg_query(self.COMMON_FOLDERS, 'Common Documents'))

    def test_start_menu_and_desktop_folders(self):
        pairs = [('UserStartMenuDir', self.USER_FOLDERS, 'Start Menu'),
                 ('UserStartProgramMenuDir', self.USER_FOLDERS, 'Programs'),
                 ('UserDesktopDir', self.USER_FOLDERS, 'Desktop'),
                 ('AllUsersStartMenuDir', self.COMMON_FOLDERS, 'Common Start Menu'),
                 ('AllUsersStartProgramMenuDir', self.COMMON_FOLDERS, 'Common Programs'),
                 ('AllUsersDesktopDir', self.COMMON_FOLDERS, 'Common Desktop')]
        for name, key, value in pairs:
            with self.subTest(name=name):
                self.expect(name, reg_query(key, value))

    def test_registry_folders_as_stored(self):
        cv = r'HKLM\Software\Microsoft\Windows\CurrentVersion'
        self.assertEqual(self.folders['StartMenuDir'], reg_query(self.USER_FOLDERS, 'Start Menu'))
        self.assertEqual(self.folders['ProgramFilesDir'], reg_query(cv, 'ProgramFilesDir'))
        self.assertEqual(self.folders['CommonFilesDir'], reg_query(cv, 'CommonFilesDir'))
        self.assertEqual(self.folders['FontDir'].lower(), reg_query(self.USER_FOLDERS, 'Fonts').lower())
        with RegValues((cv, 'CommonFilesDir', 'REG_SZ', 'Q:\\Shared\\')):
            self.assertEqual(probe('dirprobe', 'all')['CommonFilesDir'], 'Q:\\Shared\\')
        # A fonts folder that does not exist falls back to the one under Windows.
        with RegValues((self.USER_FOLDERS, 'Fonts', 'REG_SZ', 'Q:\\NoFonts')):
            self.assertEqual(probe('dirprobe', 'all')['FontDir'].lower(), self.winenv['WINDIR'].lower() + '\\fonts')

    def test_shell_functions_and_run_time_folders(self):
        self.assertEqual(self.folders['ShellAppData'], self.winenv['APPDATA'])
        self.assertEqual(self.folders['SpecialDesktop'].lower(), reg_query(self.USER_FOLDERS, 'Desktop').lower())
        self.assertEqual((self.folders['ShellBogus'], self.folders['SpecialBogus']), ('', ''))
        self.assertEqual((self.folders['RunTimeDir1'], self.folders['RunTimeDir8']), ('', ''))

    def test_without_shfolder_the_profile_fallbacks_are_taken(self):
        env = {'WINEDLLOVERRIDES': 'mscoree,mshtml=;shfolder='}
        out = probe('dirprobe', 'all', env=env)
        win = self.winenv['WINDIR']
        self.assertFalse(os.path.exists(self.linux(win + '\\Application Data')))
        expected = {'UserAppDataDir': win + '\\Application Data', 'UserLocalAppDataDir': win + '\\Application Data',
                    'AllUsersAppDataDir': win + '\\Application Data', 'MyDocumentsDir': win + '\\My Documents',
                    'UserDir': win, 'AllUsersDir': win, 'AllUsersDocumentsDir': win + '\\Documents',
                    'ShellAppData': ''}
        self.assertEqual({k: out[k].lower() for k in expected}, {k: v.lower() for k, v in expected.items()})
        # The special-folder getters do not depend on that library.
        self.assertEqual(out['UserDesktopDir'].lower(), reg_query(self.USER_FOLDERS, 'Desktop').lower())

    def test_origin_folder(self):
        d = wineenv.temp_dir('origin')
        exe = os.path.join(d, 'my.setup.exe')
        shutil.copy(helper('dirprobe'), exe)
        code, text = run_out(exe, ['origin'])
        self.assertEqual(code, 0)
        out = parse_kv(text)
        self.assertEqual(out['ExePath'], winpath(exe))
        self.assertEqual(out['ExeName'], 'my.setup')
        self.assertEqual((out['ExeDir'], out['ExeDir+']), (winpath(d), winpath(d) + '\\'))
        self.assertEqual(out['OriginExe'], winpath(exe))
        self.assertEqual((out['OriginDir'], out['OriginDir+'], out['OriginDirAgain']),
                         (winpath(d), winpath(d) + '\\', winpath(d)))
        code, text = run_out(exe, ['origin', '/OriginExe=D:\\Set up\\first.exe'])
        out = parse_kv(text)
        self.assertEqual((out['OriginExe'], out['OriginDir'], out['OriginDir+']),
                         ('D:\\Set up\\first.exe', 'D:\\Set up', 'D:\\Set up\\'))
        self.assertEqual(out['ExeDir'], winpath(d))
