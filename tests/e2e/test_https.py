"""https for every fetch of the real stub.exe under Wine, from loopback TLS
servers whose test authority only this Wine prefix trusts: the agent's
information file, update setup (its engine runs) and inform file (its notice
shows); a web setup's setup file is fetched over https in test_websetup.py.
A certificate of the trusted authority for another host name, and one of an
authority nobody trusts, fail each fetch of both roles with a box that names
the URL and the reason; nothing runs and nothing of the server's stays behind."""
import os, re, shutil, unittest

import robot as R
import servers
import test_agent as A
import test_autoinform as AI
import test_websetup as WS
import wineenv as W
from test_update import read_engine_report

SETUP = 'ProductSetup.exe'
INFORM = 'Prod.inform'
NOTICE = 'Prodigy 4 came over https.'
# What the user is told, by the server's certificate. Wine reports an untrusted
# authority as a certificate it could not verify; Windows names the authority.
REFUSALS = {
    'wrong host': {'Certificate refused: it was issued for another host name'},
    'untrusted authority': {'Certificate refused: it could not be verified',
                            'Certificate refused: its authority is not trusted on this computer'},
}

_www = _servers = None


def setUpModule():
    """One folder served by three https servers: one with a certificate for
    "localhost" of the authority the prefix trusts, one of that authority for
    another name, and one of an authority the prefix does not know."""
    global _www, _servers
    A.prepare_prefix()
    _www = W.temp_dir('httpswww')
    trusted = servers.TestAuthority(_www)
    code, _ = W.run(W.helper('trustroot'), [W.winpath(trusted.der)])
    assert code == 0, 'the test authority was not trusted'
    stranger = os.path.join(_www, 'stranger')
    os.makedirs(stranger)
    identities = {'trusted': trusted, 'wrong host': trusted.issue('wronghost.invalid'),
                  'untrusted authority': servers.TestAuthority(stranger)}
    _servers = {}
    for name, identity in identities.items():
        _servers[name] = servers.FaultServer(tls=identity, root=_www).start()
    W.stubpack('build', '--stub', W.STUB, '-o', os.path.join(_www, SETUP), '--agent-token', A.TOKEN,
               '--as', 'Engine.exe', '--main', 'Engine.exe', W.helper('fakeengine'))
    AI.inform_file(os.path.join(_www, INFORM), NOTICE)


def tearDownModule():
    for s in (_servers or {}).values():
        s.stop()
    shutil.rmtree(_www, ignore_errors=True)


def folder_url(server):
    """The https folder the files are fetched from: https://localhost:PORT/file."""
    return _servers[server].url('file')


def size_of(name):
    return os.path.getsize(os.path.join(_www, name))


class AgentHttpsTest(A.AgentTestBase):
    def setUp(self):
        super().setUp()
        self.stamp = 10

    def agent(self, info_server):
        inst = self.install(url=folder_url(info_server))
        self.report = os.path.join(inst.root, 'engine.txt')
        self.settings(inst)
        return inst

    def settings(self, inst):
        A.write_ini(inst.settings, {
            'OriginalSetup': {'VersionOriginal': 3, 'ProbeSecondsInterval': -1, 'ReAskSecondsInterval': 0,
                              'Stamp': 1, 'ProgramName': 'Prodigy'},
            'Directories': {'TargetDir': W.winpath(inst.inst)},
            'AutoUpdate': {'s2': 'No connection for PROG_NAME', 's21': 'Nothing new for PROG_NAME.',
                           's22': 'Check PROG_NAME.', 's23': 'Server.', 's24': 'Now?', 's34': 'Prodigy 4'},
        })

    def offer(self, kind, file_server='trusted'):
        """The served information file: for INFO nothing newer, for UPDATE the
        update setup, for INFORM the inform file, each in file_server's folder."""
        self.stamp += 1
        new = {'DownloadURL_UPDATE': folder_url(file_server), 'NameOfUpdateFile': SETUP,
               'SizeOfUpdateFile': size_of(SETUP), 'VersionNew': 3 if kind == 'INFO' else 4, 'Stamp': self.stamp,
               'ProgramName': 'Prodigy', 'RunningProcess': '', 'ShutDownMethod': "Don't Shut Down",
               'RestartProcess': 0}
        sections = {'General': {'AutoInform': 1 if kind == 'INFORM' else 0}, 'NewSetup': new}
        if kind == 'INFORM':
            sections['AutoInform'] = {'NameOfInformFile': INFORM, 'SizeOfInformFile': size_of(INFORM),
                                      'DownloadURL_INFORM': 'https://127.0.0.1:9/page', 'AutoInformW': 420,
                                      'AutoInformH': 300}
        A.write_ini(os.path.join(_www, 'Prod.info'), sections)
        return {'INFO': 'Prod.info', 'UPDATE': SETUP, 'INFORM': INFORM}[kind]

    def leftovers(self, inst, name):
        """Files of `name` (or its download temporaries) in the agent folder."""
        return [n for n in os.listdir(inst.inst) if re.match(re.escape(name) + r'(\.\d+)?$', n, re.I)]

    def test_every_fetch_kind_over_https(self):
        inst = self.agent('trusted')
        rc, _ = W.run(inst.exe, [], env={'FAKE_ENGINE_OUT': W.winpath(self.report), 'FAKE_ENGINE_ATOM': '1'},
                      timeout=90)
        self.assertEqual(rc, 0)
        self.assertTrue(A.wait_until(lambda: os.path.exists(inst.x_exe) and inst.count('WinMain') >= 1, 60),
                        inst.log())
        server = _servers['trusted']
        # The update runs last: after it the agent starts itself again.
        for kind, result in (('INFO', '3 - New version is not higher then old version'), ('INFORM', '6 - OK'),
                             ('UPDATE', '6 - OK')):
            with self.subTest(kind):
                self.settings(inst)
                name = self.offer(kind)
                before = len(server.requests())
                self.assertEqual(self.check(inst), result)
                if kind == 'INFORM':
                    notice = R.robot(inst.root, cls=R.INFORM_CLASS, timeout_ms=60000, after_ms=0)
                    self.assertTrue(notice.found, inst.log())
                    self.assertEqual(notice.text, NOTICE)
                    self.assertTrue(R.robot(inst.root, 'close', cls=R.INFORM_CLASS).gone_after)
                    self.assertTrue(A.wait_until(lambda: 'PerformAutoInform() - END TRUE' in inst.log(), 60),
                                    inst.log())
                if kind == 'UPDATE':
                    self.assertTrue(A.wait_until(lambda: 'PerformAutoUpdate() - END' in inst.log(), 120), inst.log())
                    self.assertIn('PerformAutoUpdate() - END    Result=TRUE', inst.log())
                    engine = read_engine_report(self.report)
                    self.assertIn(' /AutoUpdateProg', engine['cmdline'])
                    self.assertEqual(self.leftovers(inst, SETUP), [], 'the run update setup stayed')
                    # The restart: a fresh X_ copy, which tearDown stops.
                    self.assertTrue(A.wait_until(lambda: inst.count('WinMain') >= 2 and os.path.exists(inst.x_exe),
                                                 90), inst.log())
                fetched = [p for _, p in server.requests()[before:]]
                self.assertIn('/file/Prod.info', fetched)
                self.assertIn('/file/' + name, fetched)
                self.assertIn('Download END:   %s/%s' % (folder_url('trusted'), name), inst.log())
        with open(inst.info, 'rb') as got, open(os.path.join(_www, 'Prod.info'), 'rb') as sent:
            self.assertEqual(got.read(), sent.read())
        self.assertNotIn('Download ERROR', inst.log())

    def test_refused_certificates_fail_every_fetch_kind(self):
        """A manual check (/TEST=2) answers with its error box. The information
        file comes from the refusing server, or it comes from the trusted one
        and offers a file on the refusing server: the size query of the check
        is then refused, so nothing is downloaded."""
        for server in REFUSALS:
            for kind in ('INFO', 'UPDATE', 'INFORM'):
                with self.subTest(server=server, kind=kind):
                    inst = self.agent(server if kind == 'INFO' else 'trusted')
                    try:
                        self.refused(server, kind, inst)
                    finally:
                        self.end_copy(inst)

    def refused(self, server, kind, inst):
        """One case of the table above, on its own installation."""
        name = self.offer(kind, file_server=server)
        refusing = _servers[server]
        seen = refusing.connections()
        _, text = self.manual_check_error(inst, env={'FAKE_ENGINE_OUT': W.winpath(self.report)})
        url = '%s/%s' % (folder_url(server), name)
        self.assertTrue(text.startswith(url + ' --- '), text)
        self.assertIn(text[len(url + ' --- '):].rstrip('\r\n'), REFUSALS[server])
        log = inst.log()
        if kind == 'INFO':
            self.assertIn('GetOkToPerformAU = 0 - Error downloading .INFO file', log)
            self.assertIn('Download ERROR: ' + text.rstrip('\r\n'), log)
            # The information file is replaced by an empty one: no stale offer stays.
            self.assertEqual(os.path.getsize(inst.info), 0)
        else:
            self.assertIn('GetOkToPerformAU = 5 - Download file size error', log)
            self.assertIn('  HttpError=' + text.rstrip('\r\n'), log)
            self.assertIn('  URL=' + url, log)
        self.assertEqual(self.leftovers(inst, name), [] if kind != 'INFO' else ['Prod.info'])
        self.assertNotIn('PerformAutoUpdate() - START', log)
        self.assertNotIn('PerformAutoInform() - START', log)
        self.assertFalse(os.path.exists(self.report), 'the engine ran')
        self.assertFalse(R.robot(inst.root, cls=R.INFORM_CLASS, timeout_ms=500, after_ms=0).found)
        # The server was reached, but no request went over the refused connection.
        self.assertGreater(refusing.connections(), seen)
        self.assertEqual(refusing.requests(), [])


class WebSetupHttpsTest(WS.WebCase):
    def tearDown(self):
        # A box left open by a failed case must not answer the next case's question.
        R.robot(self.dir, 'wmclose', timeout_ms=300, after_ms=1000)

    def test_refused_certificates_fail_the_download(self):
        for server, reasons in REFUSALS.items():
            with self.subTest(server):
                exe = self.web_stub(folder_url(server))
                p = self.spawn(exe)
                box = R.robot(self.dir, 'press', 0, timeout_ms=60000)
                self.assertTrue(box.found, 'no error box')
                url = '%s/%s' % (folder_url(server), WS.SETUP)
                line = [l for l in box.text.split('\r\n') if l.startswith(url + ' --- ')]
                self.assertEqual(len(line), 1, box.text)
                self.assertIn(line[0][len(url + ' --- '):], reasons)
                self.assertEqual(self.finish(p), 0)
                self.assertFalse(self.engine_ran(), 'the engine ran')
                self.assert_cleaned_up(exe)
                self.assertEqual(_servers[server].requests(), [])


if __name__ == '__main__':
    unittest.main()
