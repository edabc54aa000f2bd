"""Unattended setups (stubpack --no-pauses): the header bit, and whole runs that
reach the engine exactly as an ordinary setup does (command line, files and
dates, completion atom, exit code, clean-up) and still wait for a dialog the
engine leaves open."""
import os, re, unittest
import wineenv as W
import setupfile as S
from test_setup import SetupCase, pack, product, read_report

NO_PAUSES = 0x20


class UnattendedSetupTest(SetupCase):
    def normalised(self, rep, exe):
        """The engine's command line with what differs per run (folder, token, stub path) named."""
        cmd = rep['cmdline'].replace(rep['folder'], '<folder>').replace(W.winpath(exe), '<stub>')
        return re.sub(r'/TH_ID=_\d+', '/TH_ID=_<token>', cmd)

    def test_reaches_the_engine_with_the_same_command_line(self):
        files = product(os.path.join(self.dir, 'p'))
        plain = pack(os.path.join(self.dir, 'setup.exe'), files, '--activity-bar', main='Engine.exe*/silent')
        quiet = pack(os.path.join(self.dir, 'quiet.exe'), files, '--activity-bar', '--no-pauses',
                     main='Engine.exe*/silent')
        headers = {}
        for name, exe in (('plain', plain), ('unattended', quiet)):
            with open(exe, 'rb') as f:
                headers[name] = S.read_header(f.read())
        self.assertEqual(headers['plain']['Flags'] & NO_PAUSES, 0)
        self.assertEqual(headers['unattended']['Flags'], headers['plain']['Flags'] | NO_PAUSES)
        self.assertRegex(W.stubpack('list', quiet).stdout, r'Flags:\s+0x28 activity-bar no-pauses')

        seen = {}
        for name, exe in (('plain', plain), ('unattended', quiet)):
            with self.subTest(name):
                self.assertEqual(self.run_setup(exe, ['/lang=de'], FAKE_ENGINE_EXIT=7), 7)
                rep = read_report(self.report)
                self.assertEqual(rep['atom'], '1', 'the completion atom was not there for the engine')
                self.assert_product_seen(rep, files)
                self.assert_folder_gone(rep)
                seen[name] = self.normalised(rep, exe)
        self.assertRegex(seen['plain'], r'^<folder>\\Engine\.exe /lang=de /silent /TH_ID=_<token> /OriginExe="<stub>"$')
        self.assertEqual(seen['unattended'], seen['plain'])

    def test_lingering_dialog_still_keeps_the_stub_waiting(self):
        files = product(os.path.join(self.dir, 'p'))
        exe = pack(os.path.join(self.dir, 'quiet.exe'), files, '--no-pauses')
        mark = os.path.join(self.dir, 'closing')
        p = W.spawn(exe, env=self.env(FAKE_ENGINE_LINGER=3000, FAKE_ENGINE_LINGER_MARK=W.winpath(mark),
                                      FAKE_ENGINE_EXIT=4))
        try:
            self.assertEqual(p.wait(60), 4)
        finally:
            if p.poll() is None:
                p.kill()
        # The holder writes the mark just before its window closes: a stub that
        # ended on the engine's end alone would be gone seconds before it.
        self.assertTrue(os.path.exists(mark), 'the stub ended while the dialog was still open')
        self.assert_folder_gone(read_report(self.report))


if __name__ == '__main__':
    unittest.main()
