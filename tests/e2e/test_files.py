"""The Win32 file helpers under Wine: self-deletion through the batch file,
chunked writes with progress and dates, partial reads, tree deletion."""
import os, shutil, stat, subprocess, time, unittest
import wineenv as W

HELPER = W.helper('filehelpers')


def call(*args, timeout=60):
    """Runs the helper; returns its key=value lines as a dict of lists."""
    p = subprocess.run(W.command(HELPER, args), env=W.base_env(), capture_output=True,
                       timeout=timeout)
    out = {}
    for line in p.stdout.decode('latin-1').splitlines():
        k, _, v = line.strip().partition('=')
        out.setdefault(k, []).append(v)
    return out


def dos_stamp(year, month, day, hour, minute, second):
    return ((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second // 2)


class SelfDeleteTest(unittest.TestCase):
    def test_exe_and_optionally_its_folder_disappear_after_the_process_ends(self):
        for remove_folder in (0, 1):
            with self.subTest(remove_folder=remove_folder):
                folder = os.path.join(W.temp_dir('selfdel'), 'with blank', 'Y sub')
                os.makedirs(folder)
                exe = os.path.join(folder, 'Y_copy of helper.exe')
                shutil.copy(HELPER, exe)
                rc, _ = W.run(exe, ['selfdelete', str(remove_folder)])
                self.assertEqual(rc, 0)
                self.assertTrue(W.wait_for_file_gone(exe), 'the executable stayed')
                if remove_folder:
                    self.assertTrue(W.wait_for_file_gone(folder), 'the folder stayed')
                else:
                    time.sleep(1)
                    self.assertTrue(os.path.isdir(folder))
                batch = os.path.join(W.wine_temp(), '_DEL_ME_.BAT')
                self.assertTrue(W.wait_for_file_gone(batch), 'the batch file stayed')


class WriteTextFileTest(unittest.TestCase):
    def setUp(self):
        self.dir = W.temp_dir('files')

    def test_progress_calls_follow_the_chunk_rule(self):
        cases = [(5000, [0, 1024, 2048, 3072, 4096, 5000]), (500, [0, 500]),
                 (20000, [0] + [2000 * i for i in range(1, 11)])]
        for length, dones in cases:
            with self.subTest(length=length):
                path = os.path.join(self.dir, 'w%d.txt' % length)
                out = call('write', W.winpath(path), length, 1, 0, 0)
                self.assertEqual(out['result'], ['1'])
                calls = [tuple(int(x) for x in c.split(',')) for c in out['progress']]
                self.assertEqual([c[3] for c in calls], dones)
                self.assertTrue(all(c[0] == 0 and c[1] == 0 and c[2] == length and c[4] == 1 for c in calls), calls)
                self.assertEqual(os.path.getsize(path), length)

    def test_append_and_date(self):
        path = os.path.join(self.dir, 'dated.txt')
        stamp = dos_stamp(2021, 6, 15, 13, 45, 30)
        self.assertEqual(call('write', W.winpath(path), 3000000, 0, 0, stamp)['result'], ['1'])
        self.assertEqual(call('write', W.winpath(path), 10, 0, 1, 0)['result'], ['1'])
        with open(path, 'rb') as f:
            data = f.read()
        self.assertEqual(len(data), 3000010)
        self.assertEqual(data[3000000:], b'abcdefghij')
        # Appending without a date left the mtime the write set; rewrite with the date to check it.
        self.assertEqual(call('write', W.winpath(path), 4, 0, 0, stamp)['result'], ['1'])
        want = time.mktime((2021, 6, 15, 13, 45, 30, 0, 0, -1))
        self.assertAlmostEqual(os.stat(path).st_mtime, want, delta=2)
        self.assertEqual(os.path.getsize(path), 4)

    def test_empty_text_into_a_missing_folder_is_true_but_writes_nothing(self):
        path = os.path.join(self.dir, 'no such folder', 'x.txt')
        self.assertEqual(call('write', W.winpath(path), 0, 0, 0, 0)['result'], ['1'])
        self.assertEqual(call('write', W.winpath(path), 10, 0, 0, 0)['result'], ['0'])
        self.assertFalse(os.path.exists(path))


class ReadAndDeleteTest(unittest.TestCase):
    def setUp(self):
        self.dir = W.temp_dir('files')
        self.file = os.path.join(self.dir, 'part.txt')
        with open(self.file, 'wb') as f:
            f.write(b'0123456789')

    def test_read_file_part(self):
        cases = [(0, 0, '0123456789'), (4, 2, '2345'), (100, 7, '789'), (0, 10, ''), (0, -1, ''), (3, 11, '')]
        for max_len, offset, want in cases:
            with self.subTest(max_len=max_len, offset=offset):
                out = call('readpart', W.winpath(self.file), max_len, offset)
                self.assertEqual(out['text'], [want])
        self.assertEqual(call('readpart', W.winpath(self.file + '.none'), 0, 0)['len'], ['0'])

    def test_delete_tree_clears_read_only_files_when_asked(self):
        root = os.path.join(self.dir, 'tree')
        for sub in ('a', os.path.join('a', 'b'), 'c'):
            os.makedirs(os.path.join(root, sub))
            ro = os.path.join(root, sub, 'ro.txt')
            with open(ro, 'w') as f:
                f.write('x')
            subprocess.run(W.command('cmd', ['/c', 'attrib', '+r', W.winpath(ro)]), env=W.base_env(),
                           capture_output=True, timeout=60)
        out = call('deltree', W.winpath(root), 1)
        self.assertEqual(out['result'], ['1'])
        self.assertEqual(out['subfolders'], ['2'])  # a and c; b is removed inside a without a callback
        self.assertFalse(os.path.exists(root))
        self.assertEqual(call('deltree', W.winpath(root), 1)['result'], ['0'])

    def test_sizes_free_space_eject_and_folders(self):
        self.assertEqual(call('size', W.winpath(self.file))['size'], ['10'])
        self.assertEqual(call('size', W.winpath(self.file + '.none'))['size'], ['0'])
        free = int(call('free', 'C:\\no such folder\\deeper')['free'][0])
        self.assertGreater(free, 0)
        self.assertEqual(call('free', '')['free'], ['0'])
        self.assertEqual(call('eject', 'C:\\windows')['result'], ['0'])
        deep = os.path.join(self.dir, 'm 1', 'm2', 'm3')
        self.assertEqual(call('mkdirs', W.winpath(deep)), {'result': ['1'], 'exists': ['1']})
        self.assertTrue(os.path.isdir(deep))


if __name__ == '__main__':
    unittest.main()
