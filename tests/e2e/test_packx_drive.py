"""The payload reader's drive queries under Wine: cluster size, the space a
packed setup needs there, and reading a setup through a Windows path."""
import os, shutil, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv

PROBE = wineenv.helper('packx_drive')
VERSION_DEPENDENT = True  # drive queries go through the version's system libraries


@unittest.skipUnless(os.path.exists(PROBE) and os.path.exists(wineenv.STUB), 'Win32 build is missing')
class PackxDrive(unittest.TestCase):
    def test_cluster_size_and_space_required(self):
        wineenv.start()
        d = wineenv.temp_dir('packx')
        try:
            data = os.path.join(d, 'data.bin')
            with open(data, 'wb') as f:
                f.write(b'z' * 10000)
            setup = os.path.join(d, 'setup.exe')
            wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', setup, '--agent-exe', 'Prod.AutoUpdate.exe',
                             '--agent-token', 'Tok3n', data)
            report = os.path.join(d, 'report.txt')
            code, _ = wineenv.run(PROBE, [wineenv.winpath(setup), wineenv.winpath(report), 'Tok3n'])
            text = open(report).read() if os.path.exists(report) else '(no report)'
            self.assertEqual(code, 0, text)
            self.assertIn('ok   SpaceRequired', text)
        finally:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == '__main__':
    unittest.main()
