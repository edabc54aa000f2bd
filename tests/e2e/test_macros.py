"""Macro expansion under Wine: every group of macros against the prefix's
own folders, names and clock, and the full-path rule against GetFullPathNameA."""
import calendar, datetime, os, re, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv
from wineenv import helper, winpath
import test_winbase
from test_winbase import RegValues, parse_kv, reg_query, run_out, wine_environment

USER_FOLDERS = test_winbase.FolderTest.USER_FOLDERS
COMMON_FOLDERS = test_winbase.FolderTest.COMMON_FOLDERS
CURRENT_VERSION = r'HKLM\Software\Microsoft\Windows\CurrentVersion'
NT_KEY = r'HKLM\Software\Microsoft\Windows NT\CurrentVersion'
VERSION_DEPENDENT = True  # folders and names differ by Windows version and prefix kind


class MacroTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.dir = wineenv.temp_dir('macros')
        cls.env = wine_environment()

    def probe(self, mode, lines, cwd=None):
        listing = os.path.join(self.dir, 'lines.txt')
        with open(listing, 'wb') as f:
            f.write('\r\n'.join(lines).encode('latin-1'))
        code, text = run_out(helper('macroprobe'), [mode, winpath(listing)], cwd=cwd)
        self.assertEqual(code, 0)
        return parse_kv(text)

    def expand(self, texts, install=('', '', ''), cwd=None):
        out = self.probe('expand', list(install) + list(texts), cwd=cwd)
        return [out[str(i + 1)] for i in range(len(texts))]

    def check(self, cases, install=('', '', ''), fold_case=True):
        got = self.expand([t for t, _ in cases], install)
        for (text, expected), value in zip(cases, got):
            with self.subTest(text=text):
                if fold_case:
                    self.assertEqual(value.lower(), expected.lower())
                else:
                    self.assertEqual(value, expected)

    def test_folder_macros_are_the_prefix_folders(self):
        e = self.env
        win, user, common = e['WINDIR'], e['USERPROFILE'], e['PROGRAMDATA']
        probe_dir = winpath(wineenv.WIN32)
        self.check([
            ('<WinDir>', win),
            ('<windir>System32', win + '\\System32'),
            ('<WinDir>\\notepad.exe', win + '\\notepad.exe'),
            ('"<WinDir>"', '"' + win + '"'),
            ('<Windows Directory> x', win + ' x'),
            ('<WinSysDir>', win + '\\system32'),
            ('<WinSys32Dir>', win + '\\system32'),
            ('<System Directory>', win + '\\system32'),
            ('<WinSys16Dir>', win + '\\system'),
            ('<System16 Directory>', win + '\\system'),
            ('<TempDir>', e['TEMP']),
            ('<UserAppDataDir>', e['APPDATA']),
            ('<UserLocalAppDataDir>', e['LOCALAPPDATA']),
            ('<AllUsersAppDataDir>', common),
            ('<UserDir>', user),
            ('<DocumentsAndSettingsDir>', user.rsplit('\\', 1)[0]),
            ('<AllUsersDir>', common[:2]),
            ('<MyDocumentsDir>', reg_query(USER_FOLDERS, 'Personal')),
            ('<UserDesktopDir>', reg_query(USER_FOLDERS, 'Desktop')),
            ('<UserStartMenuDir>', reg_query(USER_FOLDERS, 'Start Menu')),
            ('<UserStartProgramMenuDir>', reg_query(USER_FOLDERS, 'Programs')),
            ('<AllUsersDocumentsDir>', reg_query(COMMON_FOLDERS, 'Common Documents')),
            ('<AllUsersDesktopDir>', reg_query(COMMON_FOLDERS, 'Common Desktop')),
            ('<AllUsersStartMenuDir>', reg_query(COMMON_FOLDERS, 'Common Start Menu')),
            ('<AllUsersStartProgramMenuDir>', reg_query(COMMON_FOLDERS, 'Common Programs')),
            ('<StartMenuDir>', reg_query(USER_FOLDERS, 'Start Menu')),
            ('<FontDir>', reg_query(USER_FOLDERS, 'Fonts')),
            ('<ProgramFilesDir>', reg_query(CURRENT_VERSION, 'ProgramFilesDir')),
            ('<CommonFilesDir>', reg_query(CURRENT_VERSION, 'CommonFilesDir')),
            ('<SrcDir>', probe_dir),
            ('<ServiceDir>', probe_dir),
            ('<OriginDir>macroprobe.exe', probe_dir + '\\macroprobe.exe'),
            ('<WinDrive>|<WinDisk>|<WinSysDrive>|<WinSysDisk>', '%s|%s|%s|%s' % (win[:3], win[:2], win[:3], win[:2])),
            ('<OriginDrive>|<OriginDisk>', 'Z:\\|Z:'),
            ('<RunTimeDir_1>\\file', '\\\\file'),
            ('<UnInstallExePath><AbsoluteDir>C:\\x', 'C:\\x'),
        ])

    def test_installation_folders(self):
        install = ('C:\\Prod', 'C:\\Shared', 'D:\\Aux')
        self.check([
            ('<InstallDir>\\Product.exe', 'C:\\Prod\\Product.exe'),
            ('"<InstallDir>"', '"C:\\Prod"'),
            ('<Application Folder>\\<InstallDir>x', 'C:\\Prod\\x'),
            ('<InstallCommonDir>x', 'C:\\Shared\\x'),
            ('<InstallAuxDir>', 'D:\\Aux'),
            # An old folder name drops the installation folder macros.
            ('<InstallCommonDir>|<Common Folder>', '|C:\\Shared'),
            ('<InstallAuxDir>x|<Auxiliary Folder>', 'x|D:\\Aux'),
            ('<InstallDrive>|<InstallDisk>', 'C:\\|C:'),
        ], install=install, fold_case=False)
        # Until they are set, they are empty.
        self.check([('<InstallDir>Product.exe', '\\Product.exe')], fold_case=False)

    def test_names(self):
        computer = reg_query(r'HKLM\System\CurrentControlSet\Control\ComputerName\ComputerName', 'ComputerName')
        with RegValues((NT_KEY, 'RegisteredOwner', 'REG_SZ', '  Ada Owner '),
                       (NT_KEY, 'RegisteredOrganization', 'REG_SZ', ' Org NT '), view=64):
            logon, owner, org, comp, domain, rest = self.expand([
                '<LoggedUserName>', '<UserName>', '<CompanyName>', '<ComputerName>', '<CurrentDomainName>',
                '<LastExecutableExitCode>/<ReqFreeDiskSpaceMB>/<EnteredUserName><ProgramVersion>/<Nope>'])
        self.assertEqual(logon, self.env['USERNAME'])
        self.assertEqual((owner, org, comp), ('Ada Owner', 'Org NT', computer))
        self.assertEqual(domain.upper(), computer.upper())  # a local account's domain is the machine
        self.assertEqual(rest, '0/0//<Nope>')

    def test_date_macros_follow_the_clock_and_locale(self):
        key = r'HKCU\Control Panel\International'
        before = datetime.datetime.now()
        with RegValues((key, 'sDate', 'REG_SZ', '.'), (key, 'sShortDate', 'REG_SZ', 'dd.MM.yyyy')):
            got = self.expand(['<Date=6>', '<Date=4>', '<Date=1>', '<Date=0>', '<Date=#>', '<Date=7>', '<Date=9>',
                               'log<Date=3>.txt'])
        after = datetime.datetime.now()
        days = {before.date() + datetime.timedelta(n) for n in range((after.date() - before.date()).days + 1)}
        fmt = lambda pattern: {d.strftime(pattern) for d in days}
        self.assertIn(got[0], fmt('%Y-%m-%d'))
        self.assertIn(got[1], fmt('%d-%m-%Y'))
        self.assertIn(got[2], fmt('%d-%m-%y'))
        self.assertIn(int(got[3]), {(d - datetime.date(2000, 1, 1)).days for d in days})
        self.assertIn(got[4], {'%02d.%s.%04d' % (d.day, calendar.month_name[d.month], d.year) for d in days})
        m = re.match(r'^(\d{4}-\d\d-\d\d) (\d\d)\D(\d\d)\D(\d\d)$', got[5])
        self.assertTrue(m, got[5])
        stamp = datetime.datetime.strptime('%s %s:%s:%s' % m.groups(), '%Y-%m-%d %H:%M:%S')
        self.assertTrue(before.replace(microsecond=0) <= stamp <= after, (before, stamp, after))
        self.assertEqual(got[6], '<Date=9>')
        self.assertIn(got[7], {'log%s.txt' % d for d in fmt('%y-%m-%d')})

    def test_dot_segments_resolve_against_the_current_folder(self):
        cwd = wineenv.temp_dir('macrocwd')
        parent = winpath(os.path.dirname(cwd))
        out = self.probe('expand', ['C:\\Prod', '', '', '..\\x', '<WinDir>\\..\\x', '|..\\a|b|c\\..|',
                                    '<InstallDir>\\..\\Other\\p.exe'], cwd=cwd)
        self.assertEqual(out['cwd'], winpath(cwd))
        self.assertEqual([out[str(i)] for i in range(1, 5)],
                         [parent + '\\x', 'C:\\x', '|%s\\a|b|%s|' % (parent, winpath(cwd)), 'C:\\Other\\p.exe'])

    def test_full_path_rule_matches_the_system(self):
        # The rule that stands in for GetFullPathNameA where there is none.
        paths = ['..\\x', '.\\a\\.\\b', 'a/b/../c', 'a\\\\b\\..', 'a\\..\\', 'C:\\a\\..\\..\\b', 'C:\\a\\.',
                 '\\x\\..\\y', 'D:x\\..\\y', 'x\\..\\y. .', '\\\\srv\\share\\a\\..\\..\\b',
                 '..\\' * 30 + 'x', 'C:\\a\\b\\..\\', 'C:/a//b/./../c']
        cwd = wineenv.temp_dir('fullpath')
        out = self.probe('fullpath', paths, cwd=cwd)
        for i, p in enumerate(paths, 1):
            with self.subTest(path=p):
                self.assertEqual(out['%d.rule' % i], out['%d.sys' % i])


if __name__ == '__main__':
    unittest.main()
