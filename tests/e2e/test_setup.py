"""Whole setup runs with the real stub.exe, stubpack-built setups and the fake
installer engine under Wine: command lines, extracted files, exit codes, clean-up,
damaged and hostile payloads, disk sets, CD-span relaunch, signing, agent copy."""
import os, random, re, shutil, struct, subprocess, time, unittest
import wineenv as W
import setupfile as S

try:
    import robot as R
except ImportError:  # the UI robot is not built in every checkout
    R = None

ENGINE = W.helper('fakeengine')
ATOM_PREFIX = 'UivfLettiqOrjzNmbtcCjPnhvdf'


def dos_time(t):
    lt = time.localtime(t)
    return ((lt.tm_year - 1980) << 25 | lt.tm_mon << 21 | lt.tm_mday << 16 | lt.tm_hour << 11 |
            lt.tm_min << 5 | lt.tm_sec // 2)


def linux_path(win):
    """Path of a Wine path on this machine (C: is the prefix's drive_c, Z: the root)."""
    drive, rest = win[:2].upper(), win[2:].replace('\\', '/')
    if drive == 'Z:':
        return rest
    if drive == 'C:':
        return os.path.join(W.PREFIX, 'drive_c', rest.lstrip('/'))
    raise ValueError(win)


def vm_hwm_kib(name, folder):
    """Largest VmHWM among the processes whose command line names the given exe
    in the given folder (by its unique last part, which shows in the Linux path
    and in the Z: path alike: another checkout's run must not count)."""
    tag = os.path.basename(folder)
    peaks = [W.process_memory_kib(pid)[0] for pid, argv in W.process_args()
             if name in ' '.join(argv) and tag in ' '.join(argv)]
    return max(peaks, default=0)


def read_report(path):
    """The fake engine's report: cmdline, exe, folder, atom and {name: (size, hash, dos)}."""
    out = {'files': {}}
    with open(path, 'rb') as f:
        for line in f.read().decode('latin-1').splitlines():
            k, _, v = line.partition('=')
            if k == 'file':
                name, size, h, dos = v.split('|')
                out['files'][name] = (int(size), int(h, 16), int(dos))
            else:
                out[k] = v
    return out


def product(folder, extra=()):
    """A small product: the engine, text, noise, an empty file, a name with a blank.
    Returns {stored name: source path}; modification times are even seconds in the past."""
    os.makedirs(folder, exist_ok=True)
    files = {'Engine.exe': ENGINE}
    # The noise is the same on every run, so that a sample of damaged copies is too.
    noise = random.Random(70000).randbytes(70000)
    contents = {'readme.txt': b'Read me first.\r\n' * 300, 'noise.bin': noise, 'empty.dat': b'',
                'my notes.txt': b'notes with a blank in the name\r\n'}
    contents.update(dict(extra))
    stamp = 1600000000  # 2020-09-13, even seconds
    for i, (name, data) in enumerate(sorted(contents.items())):
        p = os.path.join(folder, name)
        with open(p, 'wb') as f:
            f.write(data)
        os.utime(p, (stamp + 3600 * i, stamp + 3600 * i))
        files[name] = p
    return files


def pack(out, files, *opts, main='Engine.exe'):
    args = ['build', '--stub', W.STUB, '-o', out, '--main', main]
    for name, src in files.items():
        args += ['--as', name, src]
    W.stubpack(*(args[:5] + list(opts) + args[5:]))
    return out


class SetupCase(unittest.TestCase):
    """Runs setups and checks what the engine saw."""

    def setUp(self):
        self.dir = W.temp_dir('setup')
        self.report = os.path.join(self.dir, 'engine.txt')
        self.copy = os.path.join(self.dir, 'engine-saw')

    def env(self, **kw):
        e = {'FAKE_ENGINE_OUT': W.winpath(self.report), 'FAKE_ENGINE_ATOM': '1',
             'FAKE_ENGINE_COPY': W.winpath(self.copy)}
        e.update({k: str(v) for k, v in kw.items()})
        return e

    def run_setup(self, exe, args=(), timeout=120, **env):
        for p in (self.report,):
            if os.path.exists(p):
                os.remove(p)
        shutil.rmtree(self.copy, ignore_errors=True)
        rc, _ = W.run(exe, list(args), env=self.env(**env), timeout=timeout)
        return rc

    def engine_ran(self):
        return os.path.exists(self.report)

    def assert_product_seen(self, rep, files, extra_names=()):
        """The engine's folder holds exactly the packed files, byte for byte, with their dates."""
        self.assertEqual(set(rep['files']), set(files) | set(extra_names))
        for name, src in files.items():
            size, _, dos = rep['files'][name]
            self.assertEqual(size, os.path.getsize(src), name)
            self.assertEqual(dos, dos_time(os.path.getmtime(src)), name)
            with open(src, 'rb') as a, open(os.path.join(self.copy, name), 'rb') as b:
                self.assertTrue(a.read() == b.read(), name + ' differs')

    def assert_folder_gone(self, rep):
        folder = linux_path(rep['folder'])
        self.assertRegex(os.path.basename(folder), r'^SETUP_\d+$')
        self.assertFalse(os.path.exists(folder), folder + ' stayed')


class EngineContractTest(SetupCase):
    def test_engine_command_lines(self):
        files = product(os.path.join(self.dir, 'p'))
        plain = pack(os.path.join(self.dir, 'setup.exe'), files)
        silent = pack(os.path.join(self.dir, 'silent.exe'), files, main='Engine.exe*/silent')
        cases = [
            ('plain', plain, [], r'Engine\.exe /TH_ID=_(\d+) /OriginExe="{stub}"'),
            ('record parameters after the stub\'s', silent, ['/hide', '/lang=de'],
             r'Engine\.exe /hide /lang=de /silent /TH_ID=_(\d+) /OriginExe="{stub}"'),
            ('origin already given', plain, ['/OriginExe=D:\\orig.exe'],
             r'Engine\.exe /OriginExe=D:\\orig\.exe /TH_ID=_(\d+)'),
            ('span switches removed', plain, ['/a', '/SpanCdLvl=3', '/SpanDiskFName1=' + W.winpath(plain)],
             r'Engine\.exe /a /TH_ID=_(\d+) /OriginExe="{stub}"'),
        ]
        for what, exe, args, pattern in cases:
            with self.subTest(what):
                rc = self.run_setup(exe, args)
                self.assertEqual(rc, 0)
                rep = read_report(self.report)
                folder = rep['folder']
                want = re.escape(folder + '\\') + pattern.format(stub=re.escape(W.winpath(exe)))
                self.assertRegex(rep['cmdline'], '^' + want + '$')
                self.assertEqual(rep['atom'], '1', 'the completion atom was not there for the engine')
                self.assert_product_seen(rep, files)
                self.assert_folder_gone(rep)

    def test_trace_lines_of_a_run(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        with W.DebugViewer(self.dir) as viewer:
            self.assertEqual(self.run_setup(exe), 0)
            time.sleep(0.5)
            viewer.close()
            lines = viewer.text().split('\r\n')
        self.assertIn('FileInfo.FilesCount=%d' % len(files), lines)
        self.assertIn('FileLen=%d' % os.path.getsize(exe), lines)
        self.assertIn('========= ForegroundOp=TRUE ==========', lines)
        self.assertTrue([l for l in lines if re.fullmatch(r'UnCompressTime: \d+ MS', l)], lines)
        started = [l for l in lines if ' ==== WinExec(Engine.exe) >>' in l]
        self.assertEqual(len(started), 1, lines)
        self.assertRegex(started[0], r'^\d+ ==== WinExec\(Engine\.exe\) >>.*\\Engine\.exe /TH_ID=_\d+ /OriginExe=".*"<<$')

    def test_engine_exit_code_becomes_the_stubs(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        # 259 reads like STILL_ACTIVE: the stub must still see the engine end. A Unix
        # parent sees only 8 bits of an exit code, so a Windows parent reads it whole.
        result = os.path.join(self.dir, 'exit.txt')
        for code in (0, 7, 259, 1602, 3010):
            with self.subTest(code=code):
                if os.path.exists(result):
                    os.remove(result)
                self.run_setup(W.helper('runexit'), [W.winpath(result), W.winpath(exe)], FAKE_ENGINE_EXIT=code)
                with open(result) as f:
                    self.assertEqual(f.read().strip(), 'exit=%d' % code)
                self.assert_folder_gone(read_report(self.report))

    def test_working_folder_with_blanks_stays_unquoted(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        temp = os.path.join(self.dir, 'temp with blanks')
        os.makedirs(temp)
        saved = {}
        for name in ('TEMP', 'TMP'):
            q = W.reg('query', r'HKCU\Environment', '/v', name)
            saved[name] = q.stdout.decode('latin-1')
            W.reg('add', r'HKCU\Environment', '/v', name, '/t', 'REG_SZ', '/d', W.winpath(temp), '/f')
        try:
            subprocess.run([W.WINESERVER, '-w'], env=W.base_env(), timeout=60)
            with W.DebugViewer(self.dir) as viewer:
                self.assertEqual(self.run_setup(exe), 0)
                time.sleep(0.5)
                viewer.close()
                trace = viewer.text()
        finally:
            for name, text in saved.items():
                m = re.search(r'%s\s+(REG_\w+)\s+(.*)' % name, text)
                if m:
                    W.reg('add', r'HKCU\Environment', '/v', name, '/t', m.group(1), '/d', m.group(2).strip(), '/f')
            subprocess.run([W.WINESERVER, '-w'], env=W.base_env(), timeout=60)
        rep = read_report(self.report)
        self.assertTrue(rep['folder'].startswith(W.winpath(temp) + '\\SETUP_'), rep['folder'])
        # The stub writes the program path unquoted; Wine hands the engine a quoted argument 0.
        started = re.search(r' ==== WinExec\(Engine\.exe\) >>(.*)<<', trace)
        self.assertIsNotNone(started, trace)
        self.assertTrue(started.group(1).startswith(rep['folder'] + '\\Engine.exe /TH_ID=_'), started.group(1))
        self.assertEqual(rep['cmdline'].replace('"' + rep['exe'] + '"', rep['exe'], 1), started.group(1))
        self.assert_product_seen(rep, files)
        self.assertEqual(os.listdir(temp), [])

    def test_no_completion_leaves_exit_code_and_cleans_up(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        self.assertEqual(self.run_setup(exe, FAKE_ENGINE_ATOM=0, FAKE_ENGINE_EXIT=3), 3)
        rep = read_report(self.report)
        self.assert_folder_gone(rep)

    def test_shortcuts_removed_only_after_a_completed_run(self):
        files = product(os.path.join(self.dir, 'p'))
        cases = [  # (engine completes, RemoveStartUpShortcut, RemoveCheckForNewUpdateShortcut, what stays)
            (True, '1', '0', {'check.lnk'}),
            (True, '1', '1', set()),
            (False, '1', '1', {'startup.lnk', 'check.lnk'}),
            (True, '0', 'yes', {'startup.lnk', 'check.lnk'}),
        ]
        for done, rs, rc_, stays in cases:
            with self.subTest(done=done, rs=rs, rc=rc_):
                folder = os.path.join(self.dir, 'prod-%s-%s-%s' % (done, rs, rc_))
                os.makedirs(folder)
                exe = pack(os.path.join(folder, 'setup.exe'), files, '--info-file', 'Prod.beta.info')
                links = {n: os.path.join(folder, n) for n in ('startup.lnk', 'check.lnk')}
                for path in links.values():
                    open(path, 'w').close()
                with open(os.path.join(folder, 'Prod.original'), 'w') as f:
                    f.write('[UnInstall]\r\nStartUpLink=%s\r\nCheckforNewUpdateLink=%s\r\n' %
                            (W.winpath(links['startup.lnk']), W.winpath(links['check.lnk'])))
                with open(os.path.join(folder, 'Prod.beta.info'), 'w') as f:
                    f.write('[NewSetup]\r\nRemoveStartUpShortcut=%s\r\nRemoveCheckForNewUpdateShortcut=%s\r\n' %
                            (rs, rc_))
                self.assertEqual(self.run_setup(exe, FAKE_ENGINE_ATOM=1 if done else 0), 0)
                self.assertEqual({n for n, p in links.items() if os.path.exists(p)}, stays)

    def test_span_level_two_without_the_flag_still_removes_itself(self):
        files = product(os.path.join(self.dir, 'p'))
        folder = os.path.join(self.dir, 'copy folder')
        os.makedirs(folder)
        exe = pack(os.path.join(folder, 'setup.exe'), files)
        self.assertEqual(self.run_setup(exe, ['/SpanCdLvl=2']), 0)
        rep = read_report(self.report)
        self.assertNotIn('/SpanCdLvl=', rep['cmdline'])
        t0 = time.monotonic()
        while time.monotonic() - t0 < 30 and os.path.exists(folder):
            time.sleep(0.2)
        self.assertFalse(os.path.exists(folder), os.listdir(folder) if os.path.exists(folder) else '')

    def test_lingering_dialog_keeps_the_stub_waiting(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        mark = os.path.join(self.dir, 'closing')
        p = W.spawn(exe, env=self.env(FAKE_ENGINE_LINGER=5000, FAKE_ENGINE_LINGER_MARK=W.winpath(mark),
                                      FAKE_ENGINE_EXIT=4))
        try:
            self.assertTrue(W.wait_for_file(self.report, 60), 'engine did not start')
            self.assertTrue(W.wait_for_file(mark, 60), 'the dialog holder never closed its window')
            # The engine ended about five seconds ago; the stub still waits for the dialog.
            self.assertIsNone(p.poll(), 'the stub ended while the dialog was still open')
            self.assertEqual(p.wait(60), 4)
        finally:
            if p.poll() is None:
                p.kill()
        self.assert_folder_gone(read_report(self.report))

    def test_second_start_of_a_running_setup_ends_at_once(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        first = W.spawn(exe, env=self.env(FAKE_ENGINE_SLEEP=8000, FAKE_ENGINE_EXIT=9))
        try:
            self.assertTrue(W.wait_for_file(self.report, 60), 'first engine did not start')
            second_report = os.path.join(self.dir, 'second.txt')
            rc, _ = W.run(exe, env={'FAKE_ENGINE_OUT': W.winpath(second_report), 'FAKE_ENGINE_EXIT': '5'})
            self.assertEqual(rc, 0)
            self.assertFalse(os.path.exists(second_report), 'the second start ran an engine')
            self.assertIsNone(first.poll(), 'the first setup ended early')
            self.assertEqual(first.wait(60), 9)
        finally:
            if first.poll() is None:
                first.kill()


class PayloadTest(SetupCase):
    def test_larger_files_come_out_identical(self):
        big = b''.join((os.urandom(1 << 20) if i % 2 else (b'text-like line %d\r\n' % i) * 60000)[:1 << 20]
                       for i in range(5))
        files = product(os.path.join(self.dir, 'p'), extra=[('big.bin', big)])
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        self.assertEqual(self.run_setup(exe), 0)
        rep = read_report(self.report)
        self.assert_product_seen(rep, files)
        self.assert_folder_gone(rep)

    def test_gigabyte_file_extracts_in_bounded_memory(self):
        src = os.path.join(self.dir, 'p', 'huge.bin')
        os.makedirs(os.path.dirname(src))
        size = 1 << 30
        with open(src, 'wb') as f:
            f.truncate(size)  # zeros, read back quickly from a sparse file
        exe = pack(os.path.join(self.dir, 'gigsetup.exe'), {'Engine.exe': ENGINE, 'huge.bin': src})
        p = W.spawn(exe, env=self.env(FAKE_ENGINE_COPY=''))
        peak = 0
        try:
            while p.poll() is None:
                peak = max(peak, vm_hwm_kib('gigsetup.exe', self.dir))
                time.sleep(0.1)
        finally:
            if p.poll() is None:
                p.kill()
        self.assertEqual(p.returncode, 0)
        rep = read_report(self.report)
        got_size, got_hash, _ = rep['files']['huge.bin']
        self.assertEqual(got_size, size)
        # FNV-1a over zero bytes only multiplies by the prime.
        self.assertEqual(got_hash, 1469598103934665603 * pow(1099511628211, size, 1 << 64) % (1 << 64))
        self.assertGreater(peak, 0, 'the stub process was not seen')
        self.assertLess(peak, 200 * 1024, 'the stub held %d KiB at its peak' % peak)
        self.assert_folder_gone(rep)

    def test_checksum_1234_accepts_a_changed_payload(self):
        files = product(os.path.join(self.dir, 'p'), extra=[('stored.bin', os.urandom(5000))])
        exe = pack(os.path.join(self.dir, 'setup.exe'), files, '--no-checksum')
        data = bytearray(open(exe, 'rb').read())
        pos = bytes(data).find(open(files['stored.bin'], 'rb').read()[:64])
        self.assertGreater(pos, 0, 'the incompressible file should be stored as it is')
        data[pos + 100] ^= 0xFF
        open(exe, 'wb').write(bytes(data))
        self.assertEqual(self.run_setup(exe), 0)
        rep = read_report(self.report)
        with open(os.path.join(self.copy, 'stored.bin'), 'rb') as f:
            got = f.read()
        want = bytearray(open(files['stored.bin'], 'rb').read())
        want[100] ^= 0xFF
        self.assertTrue(got == bytes(want))

    def test_signed_setup_runs(self):
        if not (shutil.which('openssl') and shutil.which('osslsigncode')):
            self.skipTest('openssl or osslsigncode missing')
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'plain.exe'), files)
        key, cert = os.path.join(self.dir, 'key.pem'), os.path.join(self.dir, 'cert.pem')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                        '-days', '1', '-subj', '/CN=Throwaway Setup Signer'], check=True, capture_output=True)
        signed = os.path.join(self.dir, 'signed.exe')
        subprocess.run(['osslsigncode', 'sign', '-certs', cert, '-key', key, '-in', exe, '-out', signed],
                       check=True, capture_output=True)
        self.assertGreater(os.path.getsize(signed), os.path.getsize(exe))
        self.assertEqual(self.run_setup(signed), 0)
        rep = read_report(self.report)
        self.assert_product_seen(rep, files)
        self.assert_folder_gone(rep)

    def test_agent_copy_is_a_working_agent_image(self):
        files = product(os.path.join(self.dir, 'p'))
        agent = 'Tool.AutoUpdate.exe'
        exe = pack(os.path.join(self.dir, 'setup.exe'), files, '--make-agent', '--agent-exe', 'sub\\' + agent)
        with W.DebugViewer(self.dir) as viewer:
            self.assertEqual(self.run_setup(exe), 0)
            time.sleep(0.5)
            viewer.close()
            self.trace = viewer.text()
        rep = read_report(self.report)
        self.assert_product_seen(rep, files, extra_names=[agent])
        agent_line = re.compile(r'\d+ New AU-Agent: ' + re.escape(rep['folder'] + '\\' + agent))
        self.assertTrue([l for l in self.trace.split('\r\n') if agent_line.fullmatch(l)], self.trace)
        setup = open(exe, 'rb').read()
        copy = open(os.path.join(self.copy, agent), 'rb').read()
        end = S.text_blocks_end(setup)
        self.assertEqual(len(copy), end + S.HEADER_LEN)
        want_image = bytearray(setup[:end])
        want_image[0xFC:0x100] = b'\0\0\0\0'
        self.assertTrue(copy[:end] == bytes(want_image))
        self.assertEqual(S.payload_end(copy) & 0xFFFFFFFF, 0)
        h, orig = S.read_header(copy), S.read_header(setup)
        self.assertEqual(h['offset'], end)  # found at the copy's end
        self.assertEqual(h['IsAgent'], 1)
        self.assertEqual(h['HeaderLen'], 74)
        for k in ('DataOffset', 'FilesCount', 'Checksum', 'Flags', 'MakeAgent', 'StringBlocks', 'SpaceNeeded0'):
            self.assertEqual(h[k], orig[k], k)
        self.assertEqual(rep['files'][agent][2], dos_time(os.path.getmtime(exe)))


class DiskSetTest(SetupCase):
    def disk_product(self):
        return product(os.path.join(self.dir, 'p'), extra=[('spans.bin', os.urandom(700000)),
                                                           ('after.txt', b'after the span\r\n' * 100)])

    def test_multi_disk_set_in_one_folder_runs_without_prompts(self):
        files = self.disk_product()
        exe = pack(os.path.join(self.dir, 'setup.exe'), files, '--disk-size', '600000')
        disks = sorted(n for n in os.listdir(self.dir) if n.startswith('setup.exe.'))
        self.assertTrue(disks and disks[0] == 'setup.exe.002', disks)
        self.assertLessEqual(max(os.path.getsize(os.path.join(self.dir, n)) for n in disks + ['setup.exe']), 600000)
        self.assertEqual(self.run_setup(exe, timeout=120), 0)
        rep = read_report(self.report)
        self.assert_product_seen(rep, files)
        self.assert_folder_gone(rep)

    def test_cd_span_relaunches_from_the_temporary_folder(self):
        files = self.disk_product()
        exe = pack(os.path.join(self.dir, 'cdsetup.exe'), files, '--disk-size', '600000', '--cd-span')
        self.assertTrue(os.path.exists(exe + '.001'))
        self.assertTrue(os.path.exists(exe + '.002'))
        rc = self.run_setup(exe)
        self.assertEqual(rc, 0)
        self.assertTrue(W.wait_for_file(self.report, 120), 'the relaunched copy ran no engine')
        time.sleep(1)
        rep = read_report(self.report)
        folder = rep['folder']
        self.assertRegex(rep['cmdline'], '^' + re.escape(folder + '\\Engine.exe /OriginExe="' + W.winpath(exe) + '"')
                         + r' /TH_ID=_\d+$')
        copy = os.path.join(linux_path(folder), 'Y_cdsetup.exe')
        self.assert_product_seen(rep, files, extra_names=['Y_cdsetup.exe'])
        t0 = time.monotonic()
        while time.monotonic() - t0 < 60 and os.path.exists(linux_path(folder)):
            time.sleep(0.5)
        self.assertFalse(os.path.exists(copy), 'the copy stayed')
        self.assert_folder_gone(rep)


@unittest.skipIf(R is None, 'the UI robot is not available')
class DialogTest(SetupCase):
    """Cases that answer the stub's message boxes through the UI robot."""

    def tearDown(self):
        # A box left open by a failed case must not answer the next case's questions.
        R.robot(self.dir, 'wmclose', timeout_ms=300, after_ms=1000)

    def start(self, exe, args=(), **env):
        if os.path.exists(self.report):
            os.remove(self.report)
        return W.spawn(exe, list(args), env=self.env(**env))

    def finish(self, p, timeout=60):
        try:
            return p.wait(timeout)
        finally:
            if p.poll() is None:
                p.kill()

    def assert_bad_crc(self, p):
        box = R.robot(self.dir, 'press', 0)
        self.assertTrue(box.found, 'no message box')
        self.assertIn('Bad CRC!', box.text)
        self.assertEqual(self.finish(p), 0)
        self.assertFalse(self.engine_ran(), 'the engine ran on a damaged payload')

    def test_corrupted_payload_shows_bad_crc_and_runs_nothing(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files)
        data = bytearray(open(exe, 'rb').read())
        data[S.text_blocks_end(data) + 40] ^= 0x55
        open(exe, 'wb').write(bytes(data))
        self.assert_bad_crc(self.start(exe))

    def test_checksummed_but_damaged_payloads_are_refused(self):
        """Damage that a builder wrote (and so the checksum covers) is still refused."""
        files = product(os.path.join(self.dir, 'p'))
        base = open(pack(os.path.join(self.dir, 'base.exe'), files), 'rb').read()
        image = S.stub_image(base)
        texts = [S.text_block('|'), S.text_block('|http://|.ini|.exe|x|0|')]
        engine = open(ENGINE, 'rb').read()
        good = S.record('|Engine.exe*|0|', engine)
        temp = W.wine_temp()
        outside = [os.path.join(temp, 'escaped.txt'), os.path.join(temp, 'a'), os.path.join(self.dir, 'escaped.txt'),
                   os.path.join(W.PREFIX, 'drive_c', 'escaped.txt')]
        for path in outside:  # left by an earlier, faulty build
            shutil.rmtree(path, ignore_errors=True) if os.path.isdir(path) else (
                os.remove(path) if os.path.exists(path) else None)
        cases = [
            ('parent folder', S.record('|..\\escaped.txt|0|', b'x')),
            ('slash', S.record('|a/escaped.txt|0|', b'x')),
            ('drive', S.record('|C:escaped.txt|0|', b'x')),
            ('stream', S.record('|escaped.txt:stream|0|', b'x')),
            ('device', S.record('|CON|0|', b'x')),
            ('truncated stream', struct.pack('<i', 30) + zlib_prefix(b'|t.txt|0|\0' + os.urandom(2000), 30)),
            ('bomb', S.record('|bomb.bin|0|', b'\0' * (8 << 20))),
        ]
        for what, rec in cases:
            with self.subTest(what):
                exe = os.path.join(self.dir, 'hostile.exe')
                # Total size deliberately just the engine's: the bomb inflates far beyond it.
                open(exe, 'wb').write(S.build(image, texts + [good, rec], 2, len(engine) + 10))
                self.assert_bad_crc(self.start(exe))
                for path in outside:
                    self.assertFalse(os.path.exists(path), path)
                work = os.path.join(temp, 'SETUP_%d' % (dos_time(os.path.getmtime(exe)) & 0xFFFF))
                self.assertFalse(os.path.exists(work), 'the working folder stayed')

    def test_sample_of_damaged_setups_is_refused_or_extracts_identically(self):
        """30 damaged copies of one setup (cuts in every part, checked header fields, random byte flips):
        each shows "Bad CRC!" and runs nothing, or runs the engine on identical files."""
        files = product(os.path.join(self.dir, 'p'))
        data = open(pack(os.path.join(self.dir, 'base.exe'), files), 'rb').read()
        hdr = S.read_header(data)
        blocks = []  # (start, end) of every block after the image
        pos = hdr['DataOffset']
        while pos + 4 <= hdr['offset']:
            n, = struct.unpack_from('<i', data, pos)
            blocks.append((pos, pos + 4 + abs(n)))
            pos = blocks[-1][1]
        texts, records = blocks[:2], blocks[2:]
        rng = random.Random(12)
        # A cut inside the image leaves nothing the system can start (the native
        # matrix covers those); the DOS part and its payload-end field get byte flips here.
        cuts = [('text block', texts[0][0] + 2), ('text block', texts[1][0] + 6),
                ('record header', records[0][0] + 2), ('record data', (records[1][0] + records[1][1]) // 2),
                ('header', len(data) - 30), ('header', len(data) - 2), ('record data', records[-1][1] - 3)]
        cases = [('cut in %s at %d' % (what, at), data[:at]) for what, at in cuts]
        for at, x in [(0xFC, 0x01), (0xFD, 0x40), (0xF9, 0x10), (0x60, 0x20)]:
            flipped = bytearray(data)
            flipped[at] ^= x
            cases.append(('image byte %d changed' % at, bytes(flipped)))
        # The header record kept at the new end, the payload-end field pointing at it.
        for what, at in [('text block', texts[0][1]), ('record data', records[0][1]), ('record header', records[1][0] + 3),
                         ('record data', records[2][0] + 40)]:
            mended = bytearray(data[:at] + data[hdr['offset']:])
            struct.pack_into('<I', mended, 0xFC, len(mended))
            cases.append(('cut in %s at %d, header kept' % (what, at), bytes(mended)))
        # Header fields that the reader checks: damage there is refused. The role
        # and flag bytes lie outside the sum by design (signing and the agent copy
        # change them), so random flips stay off the header record.
        for field, at in [('Magic', 12), ('Checksum', 16), ('FilesCount', 8), ('DataOffset', 4)]:
            flipped = bytearray(data)
            flipped[hdr['offset'] + at] ^= 0x04
            cases.append(('header %s changed' % field, bytes(flipped)))
        # Random flips land in the summed payload: a flip in the image's headers can
        # leave a file the system will not start at all, which says nothing of the reader.
        image_end = texts[0][0]
        while len(cases) < 30:
            at = rng.randrange(image_end, hdr['offset'])
            flipped = bytearray(data)
            flipped[at] ^= rng.randrange(1, 256)
            cases.append(('byte %d changed' % at, bytes(flipped)))
        counts = {'refused': 0, 'identical': 0}
        for what, content in cases:
            with self.subTest(what):
                exe = os.path.join(self.dir, 'setup.exe')
                open(exe, 'wb').write(content)
                shutil.rmtree(self.copy, ignore_errors=True)
                p = self.start(exe)
                box = R.robot(self.dir, 'press', 0, timeout_ms=15000, after_ms=500)
                if box.found:
                    self.assertIn('Bad CRC!', box.text)
                    self.assertEqual(self.finish(p), 0)
                    self.assertFalse(self.engine_ran(), 'the engine ran on a damaged payload')
                    counts['refused'] += 1
                else:
                    self.finish(p)
                    self.assertTrue(self.engine_ran(), 'neither refused nor run')
                    self.assert_product_seen(read_report(self.report), files)
                    counts['identical'] += 1
        print('\ndamaged sample under Wine: %(refused)d refused, %(identical)d identical' % counts)
        self.assertEqual(counts['refused'] + counts['identical'], 30)

    def test_only_the_first_failed_write_is_reported(self):
        files = product(os.path.join(self.dir, 'p'))
        base = open(pack(os.path.join(self.dir, 'base.exe'), files), 'rb').read()
        engine = open(ENGINE, 'rb').read()
        # Names Windows refuses to create: each write fails, inside the working folder.
        blocks = [S.text_block('|'), S.text_block('|http://|.ini|.exe|x|0|'), S.record('|bad?1.txt|0|', b'12345'),
                  S.record('|bad?2.txt|0|', b'123'), S.record('|Engine.exe*|0|', engine)]
        exe = os.path.join(self.dir, 'unsaved.exe')
        open(exe, 'wb').write(S.build(S.stub_image(base), blocks, 3, len(engine) + 8))
        p = self.start(exe)
        box = R.robot(self.dir, 'press', 0)
        self.assertTrue(box.found, 'no message box')
        self.assertIn('bad?1.txt', box.text)
        self.assertIn('Unable to save Extracted File!', box.text)
        self.assertIn('Data Size: \t5 Bytes', box.text)
        self.assertFalse(R.robot(self.dir, 'none', timeout_ms=4000).found, 'a second save error was shown')
        self.assertEqual(self.finish(p), 0)
        self.assertTrue(self.engine_ran(), 'extraction should go on after a failed write')

    @W.version_dependent  # the temp drive choice
    def test_no_to_the_temporary_space_question_extracts_nothing(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'setup.exe'), files, '--ask-temp')
        p = self.start(exe)
        box = R.robot(self.dir, 'none')
        self.assertTrue(box.found, 'no question')
        self.assertIn('Zendra will extract files to your Temp Drive (C:)', box.text)
        self.assertRegex(box.text, r'Estimated space required on your Temp drive is:\s+\d+\.\d+ MB')
        work = os.path.join(W.wine_temp(), 'SETUP_%d' % (dos_time(os.path.getmtime(exe)) & 0xFFFF))
        self.assertTrue(os.path.isdir(work), work)
        self.assertEqual(os.listdir(work), [], 'files extracted before the answer')
        no = [i for i, b in enumerate(box.buttons) if 'No' in b.caption]
        R.robot(self.dir, 'press', no[0])
        self.assertEqual(self.finish(p), 0)
        self.assertFalse(self.engine_ran())

    def test_force_prompt_asks_for_every_disk(self):
        files = product(os.path.join(self.dir, 'p'), extra=[('spans.bin', os.urandom(1300000))])
        exe = pack(os.path.join(self.dir, 'setup.exe'), files, '--disk-size', '600000')
        self.assertTrue(os.path.exists(exe + '.003'))
        key = r'HKCU\Software\Morvane\Zendra\SpanDisk'
        W.reg('add', key, '/v', 'ForcePrompt', '/t', 'REG_SZ', '/d', '1', '/f')
        try:
            # OK on every prompt: the set runs through.
            p = self.start(exe)
            for disk in range(2, 100):
                box = R.robot(self.dir, 'press', 0, timeout_ms=8000)
                if not box.found:
                    break
                self.assertIn('DISK #%d' % disk, box.text)
            self.assertEqual(disk - 1, len([n for n in os.listdir(self.dir) if n.startswith('setup.exe.')]) + 1)
            self.assertEqual(self.finish(p), 0)
            self.assert_product_seen(read_report(self.report), files)
            # Cancel on the prompt for disk 3: no engine.
            p = self.start(exe)
            box = R.robot(self.dir, 'press', 0)
            self.assertIn('DISK #2', box.text)
            box = R.robot(self.dir, 'press', 1)
            self.assertIn('DISK #3', box.text)
            self.assertEqual(self.finish(p), 0)
            self.assertFalse(self.engine_ran())
        finally:
            W.reg('delete', key, '/v', 'ForcePrompt', '/f')


def zlib_prefix(raw, n):
    import zlib
    return zlib.compress(raw, 9)[:n]


if __name__ == '__main__':
    unittest.main()
