"""The auto-update agent with the real stub.exe under Wine: the plain agent and
its X_ copy, the control switches, the listener notices, the check cycle with
its seven results against nginx and real files, and test mode."""
import os, shutil, time, unittest
import wineenv as W
import robot as R
import servers

AGENT = 'Prod.exe'
TOKEN = 'TOK-31'
TEST_KEY = r'HKCU\Software\Morvane\Zendra\AutoUpdate'


def write_ini(path, sections):
    """sections: {section: {key: value}} written as an ini file with CR LF."""
    lines = []
    for sec, keys in sections.items():
        lines.append('[%s]' % sec)
        lines += ['%s=%s' % (k, v) for k, v in keys.items()]
        lines.append('')
    with open(path, 'w', newline='\r\n') as f:
        f.write('\n'.join(lines))


def read_ini_value(path, section, key):
    cur = None
    with open(path, encoding='latin-1') as f:
        for line in f:
            line = line.strip()
            if line.startswith('['):
                cur = line[1:-1]
            elif cur == section and line.partition('=')[0] == key:
                return line.partition('=')[2]
    return None


def date_text(t):
    months = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC']
    lt = time.localtime(t)
    return '%02d-%s-%04d' % (lt.tm_mday, months[lt.tm_mon - 1], lt.tm_year)


def text_of(path):
    if not os.path.exists(path):
        return ''
    with open(path, encoding='latin-1') as f:
        return f.read()


def wait_until(pred, timeout=60, step=0.1):
    t0 = time.monotonic()
    while time.monotonic() - t0 < timeout:
        v = pred()
        if v:
            return v
        time.sleep(step)
    return pred()


class Install:
    """An installed agent: inst/Prod.exe (an agent setup) with its settings file,
    and srv/, the update folder that nginx (or a path) serves."""

    def __init__(self, url=None, token=TOKEN):
        self.root = W.temp_dir('agent')
        self.inst = os.path.join(self.root, 'inst')
        self.srv = os.path.join(self.root, 'srv')
        os.makedirs(self.inst)
        os.makedirs(self.srv)
        self.exe = os.path.join(self.inst, AGENT)
        self.x_exe = os.path.join(self.inst, 'X_' + AGENT)
        self.log_path = os.path.join(self.inst, 'X_Prod.log')
        self.settings = os.path.join(self.inst, 'Prod.original')
        self.info = os.path.join(self.inst, 'Prod.info')
        readme = os.path.join(self.root, 'readme.txt')
        with open(readme, 'w') as f:
            f.write('hello\r\n')
        W.stubpack('build', '--stub', W.STUB, '-o', self.exe, '--is-agent', '--run-log', '--agent-exe', AGENT,
                   '--agent-url', url or W.winpath(self.srv), '--info-file', 'Prod.info', '--agent-token', token,
                   readme)

    def write_settings(self, **original):
        keys = {'VersionOriginal': 3, 'ProbeSecondsInterval': -1, 'ReAskSecondsInterval': 0, 'Stamp': 1,
                'ProgramName': 'Prodigy'}
        keys.update(original)
        write_ini(self.settings, {
            'OriginalSetup': keys,
            'AutoUpdate': {'s2': 'No connection for PROG_NAME', 's21': 'Nothing new for PROG_NAME.',
                           's22': 'Check PROG_NAME.', 's23': 'Server.', 's24': 'Now?'},
        })

    def write_offer(self, folder=None, update_name='Upd.exe', update_size=5000, size_delta=0, **newsetup):
        """The information file in srv/ (or folder) offering srv/Upd.exe."""
        folder = folder or self.srv
        with open(os.path.join(folder, update_name), 'wb') as f:
            f.write(servers.body(update_size))
        keys = {'DownloadURL_UPDATE': W.winpath(folder), 'NameOfUpdateFile': update_name,
                'SizeOfUpdateFile': update_size + size_delta, 'VersionNew': 4, 'Stamp': 2}
        keys.update(newsetup)
        write_ini(os.path.join(folder, 'Prod.info'), {'NewSetup': keys})

    def run_plain(self, *args, timeout=90):
        return W.run(self.exe, list(args), timeout=timeout)

    def log(self):
        if not os.path.exists(self.log_path):
            return ''
        with open(self.log_path, 'rb') as f:
            return f.read().decode('latin-1')

    def count(self, text):
        return self.log().count(text)

    def results(self):
        """Every "GetOkToPerformAU = N - text" of the run log, in order."""
        out = []
        for line in self.log().split('\r\n'):
            i = line.find('GetOkToPerformAU = ')
            if i >= 0:
                out.append(line[i + len('GetOkToPerformAU = '):])
        return out

    def wait_result(self, before, timeout=60):
        ok = wait_until(lambda: len(self.results()) > before, timeout)
        self.assertion = ok
        return self.results()[before] if ok else None

    def x_window_up(self):
        return 'WinMain' in self.log()

    def stop_x(self):
        """Ends a running X_ copy through /STOP=0 and waits until its file is gone
        and its process has ended (Wine lets the deletion batch remove the file
        while the copy is still closing, and its window would make the next
        test's agent believe a copy runs)."""
        if os.path.exists(self.x_exe):
            self.run_plain('/STOP=0')
        return wait_until(lambda: not os.path.exists(self.x_exe) and not copy_pids(self.x_exe), 60)


def copy_pids(x_exe):
    """Ids of the Wine processes running that X_ copy (its path is unique to
    the test)."""
    marker = W.winpath(x_exe).lower()
    return [pid for pid, argv in W.process_args() if marker in ' '.join(argv).lower()]


def kill_copy(x_exe):
    """Last resort after a failed test: ends the Wine process of that X_ copy by
    its id, so the next test finds no window of its class."""
    for pid in copy_pids(x_exe):
        try:
            os.kill(pid, 9)
        except OSError:
            pass


def prepare_prefix():
    """Wine up, crashes end at once instead of waiting behind a dialog, no test mode."""
    W.start()
    W.reg('add', r'HKCU\Software\Wine\WineDbg', '/v', 'ShowCrashDialog', '/t', 'REG_DWORD', '/d', '0', '/f')
    W.reg('delete', TEST_KEY, '/f')


class AgentTestBase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prepare_prefix()

    def setUp(self):
        self.installs = []

    def tearDown(self):
        for inst in self.installs:
            self.end_copy(inst)

    @staticmethod
    def end_copy(inst):
        """Ends the installation's X_ copy: a copy left running would own the
        class ".AutoUpdate.X_Prod" and stand in for the next test's copy."""
        if os.path.exists(inst.x_exe) and not inst.stop_x():
            kill_copy(inst.x_exe)
            R.robot(inst.root, 'wmclose', timeout_ms=500, after_ms=500)

    def install(self, **kw):
        inst = Install(**kw)
        self.installs.append(inst)
        return inst

    def install_served(self, web, root):
        """An installation whose update folder is root/upd as nginx serves it:
        the information URL and the folder the offers are written to agree."""
        inst = self.install(url=web.url('upd'))
        os.rmdir(inst.srv)
        inst.srv = os.path.join(root, 'upd')
        os.makedirs(inst.srv)
        return inst

    def manual_check_error(self, inst, env=None):
        """A manual check (/TEST=2) answered Yes at its check notice, whose
        result is an error box: (the notice, the error box's text below its
        heading), once the X_ copy has ended."""
        W.run(inst.exe, ['/TEST=2'], env=env, timeout=90)
        notice = R.robot(inst.root, 'press', 0, timeout_ms=60000)
        self.assertTrue(notice.found, inst.log())
        result = R.robot(inst.root, 'press', 0, timeout_ms=60000)
        self.assertTrue(result.found, inst.log())
        head, _, error = result.text.partition('\r\n\r\n')
        self.assertEqual(head, 'ERROR')
        self.assertTrue(wait_until(lambda: not os.path.exists(inst.x_exe), 60), 'X_ copy still there')
        return notice, error

    def start_x(self, inst, *args):
        """Starts the plain agent without switches; returns once its X_ copy
        runs its window (the run log says "WinMain" for the copy)."""
        before = inst.count(' X ')
        rc, _ = inst.run_plain(*args)
        self.assertEqual(rc, 0)
        self.assertTrue(wait_until(lambda: os.path.exists(inst.x_exe) and inst.count('WinMain') >= 1, 60),
                        inst.log())
        return before

    # True where a test's offers point at random bytes: an "OK" then goes on to
    # an update whose token test fails, and check() answers its error box.
    offers_fail_the_token = False

    def check(self, inst):
        """Asks the running X_ copy for a check now (/TEST=1) and returns the
        result line it writes."""
        before = len(inst.results())
        rc, _ = inst.run_plain('/TEST=1')
        self.assertEqual(rc, 0)
        self.assertTrue(wait_until(lambda: len(inst.results()) > before, 60), inst.log())
        result = inst.results()[before]
        if result == '6 - OK' and self.offers_fail_the_token:
            # The offer goes on to the update, whose setup here is random bytes:
            # its token test fails and the error box waits for an answer.
            ended = inst.count('PerformAutoUpdate() - END')
            box = R.robot(inst.root, 'press', 0, timeout_ms=60000, after_ms=500)
            self.assertTrue(box.found, inst.log())
            self.assertIn('Bad Secret Token!', box.text)
            self.assertTrue(wait_until(lambda: inst.count('PerformAutoUpdate() - END') > ended, 60), inst.log())
        return result


class CopiesAndSwitchesTest(AgentTestBase):
    def test_manual_check_through_copy_with_notice_result_and_countdown(self):
        inst = self.install()
        inst.write_settings(VersionOriginal=4)
        inst.write_offer(VersionNew=4)  # nothing newer: the manual check says so
        listener_out = os.path.join(inst.root, 'notes.txt')
        lis = W.spawn(W.helper('listener'), [W.winpath(listener_out), '150'])
        try:
            self.assertTrue(wait_until(lambda: 'msg=' in text_of(listener_out)))
            kv = dict(l.split('=', 1) for l in text_of(listener_out).splitlines() if '=' in l)
            rc, _ = inst.run_plain('/WM_MSG=%s:%s' % (kv['hwnd'], kv['msg']), '/TEST=2')
            self.assertEqual(rc, 0)
            self.assertTrue(os.path.exists(inst.x_exe))
            # The check notice, answered Yes.
            notice = R.robot(inst.root, 'press', 0, timeout_ms=60000)
            self.assertTrue(notice.found, inst.log())
            # A drive-path information folder leaves out s23.
            self.assertEqual(notice.text, 'Check Prodigy.Now?')
            self.assertEqual(notice.buttons[0].caption, '&Yes')
            # The result: nothing to do, told by s21.
            result = R.robot(inst.root, 'press', 0, timeout_ms=60000)
            self.assertTrue(result.found, inst.log())
            self.assertEqual(result.text, 'Nothing new for PROG_NAME.')
            self.assertTrue(wait_until(lambda: not os.path.exists(inst.x_exe), 60), 'X_ copy still there')
            self.assertTrue(wait_until(lambda: '43,0' in text_of(listener_out), 30))
        finally:
            open(listener_out + '.stop', 'w').close()
            lis.wait(30)
        lines = text_of(listener_out).splitlines()
        notes = [l[5:] for l in lines if l.startswith('note=')]
        self.assertEqual(len(notes), 5, notes)
        self.assertEqual(notes[0].split(',')[0], '50')
        self.assertEqual(notes[1:], ['51,1125', '40,1', '40,2', '43,0'])
        cls50 = [l for l in lines if l.startswith('class50=')]
        self.assertEqual(cls50, ['class50=.AutoUpdate.X_Prod'])
        log = inst.log()
        self.assertIn('GetOkToPerformAU = 3 - New version is not higher then old version', log)
        for line in ('CreateAndRun_X_Exe() --- Start', 'Create X_ File ', 'WinExec: ' + W.winpath(inst.x_exe),
                     'PostProcessMessage(wm_LocalMsg) to: ' + W.winpath(inst.x_exe),
                     'PostProcessMessage(wm_AgentMsg) to: ' + W.winpath(inst.x_exe) + ' - AU_PerformUpdateCycle (2)',
                     'HandleParamOK() --- End'):
            self.assertIn(line, log)
        # The information file was fetched into the agent folder; the probe time is recorded.
        self.assertTrue(os.path.exists(inst.info))
        self.assertIsNotNone(read_ini_value(inst.settings, 'OriginalSetup', '__ProbeSecondsLast'))

    def test_manual_check_reports_the_download_error(self):
        root = W.temp_dir('agentsrv')
        with servers.Nginx(root) as web:
            inst = self.install(url=web.url('upd'))
            inst.write_settings()
            notice, error = self.manual_check_error(inst)
            # The information URL is no drive path: s23 is part of the notice.
            self.assertEqual(notice.text, 'Check Prodigy.Server.Now?')
            self.assertIn(web.url('upd') + '/Prod.info', error)
        self.assertIn('GetOkToPerformAU = 0 - Error downloading .INFO file', inst.log())

    def test_manual_check_without_internet_says_s2(self):
        inst = self.install(url='http://127.0.0.1:9/upd')
        inst.write_settings()
        # WinINet switched off: the connection test fails, no request is made.
        _, text = self.manual_check_error(inst, env={'WINEDLLOVERRIDES': 'mscoree,mshtml=;wininet='})
        self.assertTrue(text.startswith('No connection for PROG_NAME'), text)
        self.assertIn('GetOkToPerformAU = 0 - Error downloading .INFO file', inst.log())

    def test_stop_switch_second_copy_and_restart_switches(self):
        inst = self.install()
        inst.write_settings()
        self.start_x(inst, '/DELAY=30', '/TRANSIENT=|1|0|255|255|255|255|255|255|')
        log = inst.log()
        # /DELAY= wins over /TRANSIENT=: the copy gets only /SleepX=.
        self.assertIn('WinExec: ' + W.winpath(inst.x_exe) + ' /SleepX=30', log)
        self.assertNotIn('/TRANSIENTx=', log)
        # A second start of the X_ copy's own file finds its window and does nothing.
        rc, _ = W.run(inst.x_exe, timeout=60)
        self.assertEqual(rc, 0)
        self.assertTrue(os.path.exists(inst.x_exe))
        self.assertEqual(inst.count('WinMain'), 1)
        # A plain start while the copy runs makes no second copy.
        inst.run_plain()
        self.assertEqual(inst.count('Create X_ File '), 1)
        # /_ZZ=99 copies and starts anyway (a restart does so while the old copy
        # ends); the started copy finds the running one's window and does nothing.
        inst.run_plain('/_ZZ=99')
        self.assertEqual(inst.count('Create X_ File '), 2)
        self.assertEqual(inst.count('WinExec: '), 2)
        self.assertTrue(wait_until(lambda: inst.count('DoRunStubWin() --- End') >= 5, 30), inst.log())
        self.assertEqual(inst.count('WinMain'), 1)
        # /STOP=0: the copy quits on its next tick and deletes its file.
        rc, _ = inst.run_plain('/STOP=0')
        self.assertIn('PostProcessMessage(wm_ShutDown) to: ' + W.winpath(inst.x_exe), inst.log())
        self.assertTrue(wait_until(lambda: not os.path.exists(inst.x_exe), 30), inst.log())

    def test_transient_overrides_reach_the_copy(self):
        inst = self.install()
        inst.write_settings()
        self.start_x(inst, '/TRANSIENT=|255|1|255|255|255|255|255|0|')
        log = inst.log()
        self.assertIn('WinExec: ' + W.winpath(inst.x_exe) + ' /TRANSIENTx=|255|1|255|255|255|255|255|0|', log)
        self.assertIn('TransientOverrides=|255|1|255|255|255|255|255|0|', log)
        self.assertTrue(inst.stop_x())

    def test_wait_switch_delays_the_copy(self):
        inst = self.install()
        inst.write_settings()
        t0 = time.monotonic()
        rc, _ = inst.run_plain('/WAIT=3')
        self.assertGreaterEqual(time.monotonic() - t0, 3.0)
        self.assertIn('Wait 3 SEC', inst.log())
        self.assertTrue(inst.stop_x())

    def test_sleepx_puts_off_the_first_look(self):
        # Interval 0: the first look checks once. Without /SleepX= the first
        # look comes on the fourth tick; /DELAY=6 becomes /SleepX=6: the seventh.
        inst = self.install()
        inst.write_settings(ProbeSecondsInterval=0, VersionOriginal=4)
        inst.write_offer(VersionNew=4)
        for delay, ticks in (('', 4), ('6', 7)):
            with self.subTest(delay=delay), W.DebugViewer(inst.root) as viewer:
                before = len(inst.results())
                inst.run_plain(*(['/DELAY=' + delay] if delay else []))
                self.assertTrue(wait_until(lambda: len(inst.results()) > before, 60), inst.log())
                self.assertTrue(inst.stop_x())
                viewer.close()
                text = viewer.text()
            first = text.find(' ShotTimeStatus=')
            self.assertGreater(first, 0, text)
            counts = [l for l in text[:first].split('\r\n') if l.startswith(' AutoUpdateTimerCount=')]
            self.assertEqual(len(counts), ticks, counts)
            self.assertEqual(counts[-1], ' AutoUpdateTimerCount=1')
            # Interval 0 checks once per run: no second check however long the copy runs.
            self.assertEqual(text.count(' ShotTimeStatus=2'), 1)


class AgentMessagesTest(AgentTestBase):
    def send(self, inst, *requests):
        out = os.path.join(inst.root, 'send.txt')
        W.run(W.helper('agentsend'), ['.AutoUpdate.X_Prod', W.winpath(out)] + list(requests), timeout=90)
        kv = dict(l.split('=', 1) for l in text_of(out).splitlines() if '=' in l)
        self.assertEqual(kv.get('found'), '1')
        return [int(kv[r]) for r in requests]

    def test_every_agent_code(self):
        inst = self.install()
        inst.write_settings(VersionOriginal=3, ReAskSecondsInterval=600, ProbeSecondsLast=123, ReAskSecondsLast=456)
        with W.DebugViewer(inst.root) as viewer:
            self.start_x(inst)
            # The information file in the agent folder answers code 5.
            write_ini(inst.info, {'NewSetup': {'VersionNew': 4}})
            self.assertEqual(self.send(inst, '4:0', '5:0', '6:1234', '7:0', '8:0', '9:0', '10:0', '11:0'),
                             [3, 4, 0, 0, -1, 600, 123, 456])
            # Writes, read back through the queries and from the file.
            self.assertEqual(self.send(inst, '12:-1', '13:-5', '14:1000', '15:86400', '8:0', '9:0', '10:0', '11:0'),
                             [0, 0, 0, 0, -1, -5, 1000, 86400])
            self.assertEqual(read_ini_value(inst.settings, 'OriginalSetup', 'ReAskSecondsInterval'), '-5')
            self.assertEqual(read_ini_value(inst.settings, 'OriginalSetup', '__ProbeSecondsLast'),
                             '30-DEC-1899 00:16:40')
            self.assertEqual(read_ini_value(inst.settings, 'OriginalSetup', '__ReAskSecondsLast'),
                             '31-DEC-1899 00:00:00')
            # Overrides keep the low byte of the value.
            self.assertEqual(self.send(inst, '20:257', '21:0', '22:7', '23:1', '24:255', '25:513'), [0] * 6)
            # Information file only: a download, no decision.
            downloads = inst.count('Download START: ')
            self.send(inst, '32:0')
            self.assertTrue(wait_until(lambda: inst.count('Download END: ') > downloads, 30), inst.log())
            self.assertEqual(inst.results(), [])
            # Code 30 with 0: the copy quits on its next tick.
            self.send(inst, '30:0')
            self.assertTrue(wait_until(lambda: not os.path.exists(inst.x_exe), 30), inst.log())
            viewer.close()
            text = viewer.text()
        self.assertIn(' Overrides=|1|0|7|1|255|1|255|255|', text)
        self.assertIn('-------------- JustDownloadInfoFile ---------------', text)

    def test_ask_before_check_shows_the_notice(self):
        inst = self.install()
        inst.write_settings(VersionOriginal=4)
        inst.write_offer(VersionNew=4)
        self.start_x(inst)
        self.send(inst, '20:1')
        rc, _ = inst.run_plain('/TEST=1')
        # The notice comes before the check; No skips the check.
        notice = R.robot(inst.root, 'press', 1, timeout_ms=60000)
        self.assertTrue(notice.found)
        self.assertEqual(notice.buttons[1].caption, '&No')
        self.assertTrue(inst.stop_x())
        self.assertEqual(inst.results(), [])


class RestartTest(AgentTestBase):
    def test_restart_starts_the_plain_agent_which_hands_on_the_overrides(self):
        inst = self.install()
        inst.write_settings()
        probe = os.path.join(inst.inst, 'agentprobe.exe')
        shutil.copy(W.helper('agentprobe'), probe)
        out = os.path.join(inst.root, 'probe.txt')
        # A running countdown: no restart.
        W.run(probe, [W.winpath(inst.exe), W.winpath(out), 'restart', 'countdown=5'], timeout=60)
        probe_log = os.path.join(inst.inst, 'X_agentprobe.log')
        self.assertIn('.. ReStartAutoUpdateExe() - End', text_of(probe_log))
        self.assertNotIn('.. WinExec - ', text_of(probe_log))
        W.run(probe, [W.winpath(inst.exe), W.winpath(out), 'restart', 'override=2:1', 'override=8:0'], timeout=60)
        expected = '|255|1|255|255|255|255|255|0|'
        self.assertIn('.. WinExec - ' + W.winpath(inst.inst) + '\\Prod.exe /_ZZ=99 /WAIT=10 /TRANSIENT=' + expected,
                      text_of(probe_log))
        self.assertIn('.. PostMessage(WM_DESTROY)', text_of(probe_log))
        # The new plain agent waits ten seconds, then makes its copy, which takes the overrides over.
        self.assertTrue(wait_until(lambda: 'TransientOverrides=' + expected in inst.log(), 60), inst.log())
        log = inst.log()
        self.assertIn('Wait 10 SEC', log)
        self.assertIn('WinExec: ' + W.winpath(inst.x_exe) + ' /TRANSIENTx=' + expected, log)
        self.assertTrue(inst.stop_x())


class CheckResultsTest(AgentTestBase):
    """Every result code of the check, through real files and a real server."""

    offers_fail_the_token = True

    def test_codes_over_http(self):
        root = W.temp_dir('agentsrv')
        with servers.Nginx(root) as web:
            inst = self.install_served(web, root)
            inst.write_settings()
            self.start_x(inst)

            def offer(**kw):
                kw.setdefault('DownloadURL_UPDATE', web.url('upd'))
                inst.write_offer(**kw)

            cases = [
                ('no information file', lambda: None, {},
                 '0 - Error downloading .INFO file'),
                ('unusable settings', lambda: offer(), {'VersionOriginal': 0}, '1 - Error reading .ORIGINAL file'),
                ('offered before', lambda: offer(Stamp=1), {}, '2 - Too early for retesting'),
                ('not newer', lambda: offer(VersionNew=3), {}, '3 - New version is not higher then old version'),
                ('34 not in 3,4', lambda: offer(VersionNew=40, ValidVersions='3,4'), {'VersionOriginal': 34},
                 '4 - "Valid for version" mismatch'),
                ('4 in 3,4', lambda: offer(ValidVersions='3,4', size_delta=99), {'VersionOriginal': 3},
                 '6 - OK'),
                ('OK recorded the offer', lambda: offer(ValidVersions='3,4', size_delta=99), None,
                 '2 - Too early for retesting'),
                ('size off by 100', lambda: offer(size_delta=100), {}, '5 - Download file size error'),
                ('size off by -100', lambda: offer(size_delta=-100), {}, '5 - Download file size error'),
                ('size off by -99', lambda: offer(size_delta=-99), {}, '6 - OK'),
                ('no update file', lambda: (offer(), os.remove(os.path.join(inst.srv, 'Upd.exe'))), {},
                 '5 - Download file size error'),
            ]
            for name, prepare, original, expected in cases:
                with self.subTest(name):
                    if original is not None:
                        inst.write_settings(**original)
                    prepare()
                    self.assertEqual(self.check(inst), expected)
            log = inst.log()
            self.assertIn('  InfoSize=5100', log)
            self.assertIn('  HttpSize=5000', log)
            self.assertIn('  URL=' + web.url('upd') + '/Upd.exe', log)
            self.assertIn('PerformAutoUpdate() - START', log)
            self.assertIn(('GET', '/upd/Prod.info'), [(m, p) for m, p, s, b in web.requests()])
            self.assertTrue(inst.stop_x())

    def test_error_page_as_information_file_gives_code_0(self):
        with servers.FaultServer() as bad:
            inst = self.install(url=bad.url('html404/x').rsplit('/', 1)[0])
            inst.write_settings()
            self.start_x(inst)
            self.assertEqual(self.check(inst), '0 - Error downloading .INFO file')
            # The page is still stored as the information file.
            self.assertIn('404', text_of(inst.info))
            self.assertTrue(inst.stop_x())

    def test_codes_from_a_folder(self):
        inst = self.install()  # information URL is the srv folder as a path
        inst.write_settings()
        inst.write_offer(size_delta=50)
        self.start_x(inst)
        self.assertEqual(self.check(inst), '6 - OK')
        inst.write_offer(size_delta=100, Stamp=3)
        self.assertEqual(self.check(inst), '5 - Download file size error')
        self.assertIn('  URL=' + W.winpath(inst.srv) + '\\Upd.exe', inst.log())
        self.assertTrue(inst.stop_x())


class TestModeTest(AgentTestBase):
    offers_fail_the_token = True

    def tearDown(self):
        W.reg('delete', TEST_KEY, '/f')

    def test_today_uses_the_test_folder_and_yesterday_does_not(self):
        inst = self.install()
        inst.write_settings()
        inst.write_offer(VersionNew=3, Stamp=7)  # the real folder: nothing newer
        testdir = os.path.join(inst.root, 'testsrv')
        os.makedirs(testdir)
        inst.write_offer(folder=testdir, VersionNew=5)  # the test folder offers more
        W.reg('add', TEST_KEY, '/v', 'TestMode', '/t', 'REG_SZ', '/d', '1', '/f')
        W.reg('add', TEST_KEY, '/v', 'TestModeURL', '/t', 'REG_SZ', '/d', W.winpath(testdir), '/f')
        W.reg('add', TEST_KEY, '/v', 'TestModeDate', '/t', 'REG_SZ', '/d', date_text(time.time()), '/f')
        self.start_x(inst)
        self.assertEqual(self.check(inst), '6 - OK')
        self.assertIn('Download START: ' + W.winpath(testdir) + '\\Prod.info', inst.log())
        self.assertIn('TestMode=TRUE', inst.log())
        W.reg('add', TEST_KEY, '/v', 'TestModeDate', '/t', 'REG_SZ', '/d', date_text(time.time() - 86400), '/f')
        self.assertEqual(self.check(inst), '3 - New version is not higher then old version')
        self.assertIn('TestMode=FALSE', inst.log())
        self.assertTrue(inst.stop_x())


if __name__ == '__main__':
    unittest.main()
