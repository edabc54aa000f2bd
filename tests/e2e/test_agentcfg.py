"""The agent's settings files on disk under Wine: file names beside the
executable, every key read through the profile functions with its type and
default, the overrides over the information file, the writers and their
readable time twins, the clock, and a file changed by another program."""
import datetime, os, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv
from wineenv import winpath
from test_winbase import probe


def agent_time(dt):
    return round((dt - datetime.datetime(1899, 12, 30)).total_seconds())


class AgentSettingsFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.dir = wineenv.temp_dir('agentcfg')

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), 'wb') as f:
            f.write(text.replace('\n', '\r\n').encode('latin-1'))
        return winpath(self.path(name))

    def read(self, name):
        with open(self.path(name), 'rb') as f:
            return f.read().decode('latin-1')

    def test_files_beside_the_executable(self):
        folder = winpath(wineenv.WIN32) + '\\'
        out = probe('agentcfgprobe', 'files', '|http://127.0.0.1/u|upd/Ridi.beta.info|Ridi.exe||0|')
        self.assertEqual(out['folder'].lower(), folder.lower())
        self.assertEqual(out['info'].lower(), (folder + 'Ridi.beta.info').lower())
        self.assertEqual(out['settings'].lower(), (folder + 'Ridi.original').lower())
        self.assertEqual(out['settingsReader'], out['settings'])
        self.assertEqual(out['infoReader'], out['info'])

    def test_no_payload_reads_defaults_and_writes_nothing(self):
        out = probe('agentcfgprobe', 'nopayload')
        self.assertEqual((out['settings'], out['info'], out['write']), ('', '', '0'))
        self.assertEqual((out['FontName'], out['VersionOriginal'], out['SizeOfUpdateFile']), ('Tahoma', '0', '0'))

    def test_missing_file_reads_as_defaults(self):
        out = probe('agentcfgprobe', 'settings', winpath(self.path('none.original')))
        expect = {
            'ProbeSecondsInterval': '0', 'ProbeSecondsLast': '0', 'ReAskSecondsInterval': '0',
            'ReAskSecondsLast': '0', 'VersionOriginal': '0', 'Stamp': '0', 'ProgramName': '',
            'TargetDir': '', 'BtnText': '|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|', 'Error': 'Error',
            'Confirm': 'Confirm', 'Attention': 'Attention', 'CharSet': '0', 'FontName': 'Tahoma',
            'FontSize': '8', 's2': '', 's3': 'File Download Aborted!', 's4': 'File not Found!',
            's5': 'Unable to Download File!', 's21': '', 's31': 'Downloading INFO File...', 's35': 'Download',
        }
        for key, value in expect.items():
            self.assertEqual(out[key], value, key)
        self.assertFalse(os.path.exists(self.path('none.original')))

    def test_settings_file_values(self):
        f = self.write('Prod.original', '[OriginalSetup]\n'
                       'ProbeSecondsInterval=-1\nProbeSecondsLast=3974717323\nReAskSecondsInterval=86400\n'
                       'VersionOriginal=abc\nStamp=  7  \nProgramName=Zed <B>Pro</B>\n'
                       '[Directories]\nTargetDir=C:\\Program Files\\Zed\nSharedDir=\n'
                       '[UnInstall]\nStartUpLink=C:\\Links\\Zed.lnk\n'
                       '[MsgBox]\nBtnText=|&Ja|&Nein|\nError=Fehler\nFontName=\nFontSize=x\nCharSet=204\n'
                       '[AutoUpdate]\ns2=No connection to PROG_NAME.\ns3=\ns31=Lade INFO...\n')
        out = probe('agentcfgprobe', 'settings', f)
        expect = {
            'ProbeSecondsInterval': '-1', 'ProbeSecondsLast': '3974717323', 'ReAskSecondsInterval': '86400',
            'ReAskSecondsLast': '0', 'VersionOriginal': '0', 'Stamp': '7', 'ProgramName': 'Zed <B>Pro</B>',
            'TargetDir': 'C:\\Program Files\\Zed', 'SharedDir': '', 'StartUpLink': 'C:\\Links\\Zed.lnk',
            'BtnText': '|&Ja|&Nein|', 'Error': 'Fehler', 'Confirm': 'Confirm', 'FontName': 'Tahoma',
            'FontSize': '8', 'CharSet': '204', 's2': 'No connection to PROG_NAME.',
            's3': 'File Download Aborted!', 's31': 'Lade INFO...',
        }
        for key, value in expect.items():
            self.assertEqual(out[key], value, key)

    def test_information_file_and_overrides(self):
        f = self.write('Prod.info', '[NewSetup]\nDownloadURL_UPDATE=http://127.0.0.1:8080/upd\n'
                       'NameOfUpdateFile=Prod_5.exe\nSizeOfUpdateFile=123456\n'
                       'RequestConfirmationBeforeDownload=1\nRequestConfirmationBeforeInstall=TRUE\n'
                       'BackgroundUpdate=yes\nRestartProcess=1\nInformFinish=0\n'
                       'RequestConfirmationBeforeInstallForce=1\nShutDownMethod=Using WM_CLOSE\n'
                       'RunningProcess=<TargetDir>\\Zed.exe\nVersionNew=5\nStamp=11\nValidVersions=3,4\n'
                       'RemoveStartUpShortcut=1\n'
                       '[General]\nAutoInform=1\n'
                       '[AutoInform]\nNameOfInformFile=Inform.txt\nAutoInformW=500\n')
        cases = [
            ('|255|255|255|255|255|255|255|255|', {
                'RequestConfirmationBeforeDownload': '1', 'RequestConfirmationBeforeInstall': '0',
                'BackgroundUpdate': '0', 'RestartProcess': '1', 'InformFinish': '0',
                'RequestConfirmationBeforeDownloadForce': '0', 'RequestConfirmationBeforeInstallForce': '1'}),
            # Override 2 at 0 and 7 turns the file's "1" off; 1 turns a "0" or "TRUE" on.
            ('|255|0|1|1|1|7|0|0|', {
                'RequestConfirmationBeforeDownload': '0', 'RequestConfirmationBeforeInstall': '1',
                'BackgroundUpdate': '1', 'RestartProcess': '0', 'InformFinish': '1',
                'RequestConfirmationBeforeDownloadForce': '0', 'RequestConfirmationBeforeInstallForce': '0'}),
            ('|1|7|', {'RequestConfirmationBeforeDownload': '0', 'RequestConfirmationBeforeInstall': '0',
                       'RestartProcess': '1'}),
        ]
        for text, flags in cases:
            with self.subTest(overrides=text):
                out = probe('agentcfgprobe', 'info', f, text)
                for key, value in flags.items():
                    self.assertEqual(out[key], value, key)
        out = probe('agentcfgprobe', 'info', f, '')
        self.assertEqual(out['overrides'], '|255|255|255|255|255|255|255|255|')
        expect = {
            'DownloadURL_UPDATE': 'http://127.0.0.1:8080/upd', 'NameOfUpdateFile': 'Prod_5.exe',
            'SizeOfUpdateFile': '123456', 'ShutDownMethod': 'Using WM_CLOSE',
            'RunningProcess': '<TargetDir>\\Zed.exe', 'VersionNew': '5', 'Stamp': '11', 'ValidVersions': '3,4',
            'RemoveStartUpShortcut': '1', 'RemoveCheckForNewUpdateShortcut': '0', 'AutoInform': '1',
            'NameOfInformFile': 'Inform.txt', 'SizeOfInformFile': '0', 'AutoInformW': '500', 'AutoInformH': '360',
            'ProgramName': '', 'DownloadURL_INFORM': '',
        }
        for key, value in expect.items():
            self.assertEqual(out[key], value, key)

    def test_writers_and_time_twins(self):
        f = self.write('W.original', '[OriginalSetup]\nVersionOriginal=3\nProgramName=Zed\n')
        t = agent_time(datetime.datetime(2026, 12, 8, 1, 2, 3))
        for what, value in (('probelast', t), ('reasklast', t + 86400), ('probeint', -1), ('reaskint', 600),
                            ('version', 4), ('stamp', -2)):
            self.assertEqual(probe('agentcfgprobe', 'write', f, what, str(value))['ok'], '1', what)
        text = self.read('W.original')
        lines = [l for l in text.split('\r\n') if l]
        self.assertIn('ProbeSecondsLast=%d' % t, lines)
        self.assertIn('__ProbeSecondsLast=08-DEC-2026 01:02:03', lines)
        self.assertIn('__ReAskSecondsLast=09-DEC-2026 01:02:03', lines)
        self.assertLess(lines.index('ProbeSecondsLast=%d' % t), lines.index('__ProbeSecondsLast=08-DEC-2026 01:02:03'))
        out = probe('agentcfgprobe', 'settings', f)
        self.assertEqual((out['ProbeSecondsLast'], out['ReAskSecondsLast']), (str(t), str(t + 86400)))
        self.assertEqual((out['ProbeSecondsInterval'], out['ReAskSecondsInterval']), ('-1', '600'))
        self.assertEqual((out['VersionOriginal'], out['Stamp'], out['ProgramName']), ('4', '-2', 'Zed'))

    def test_write_into_a_missing_folder_fails_quietly(self):
        f = winpath(self.path('no-such-folder')) + '\\X.original'
        self.assertEqual(probe('agentcfgprobe', 'write', f, 'probelast', '5')['ok'], '0')

    def test_clock(self):
        before = agent_time(datetime.datetime.now())
        out = probe('agentcfgprobe', 'now')
        after = agent_time(datetime.datetime.now())
        now = int(out['now'])
        self.assertTrue(before - 2 <= now <= after + 2, (before, now, after))
        self.assertRegex(out['text'], r'^\d\d-[A-Z]{3}-\d{4} \d\d:\d\d:\d\d$')

    def test_change_by_another_program_is_seen_at_the_next_read(self):
        f = self.write('R.original', '[OriginalSetup]\nVersionOriginal=3\n')
        self.write('R.new', '[OriginalSetup]\nVersionOriginal=4\n')
        out = probe('agentcfgprobe', 'reread', f, winpath(self.path('R.new')))
        self.assertEqual((out['before'], out['replaced'], out['after']), ('3', '1', '4'))


if __name__ == '__main__':
    unittest.main()
