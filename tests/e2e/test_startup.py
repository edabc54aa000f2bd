"""Start-up, path choice, run log, debug channel and the main window's
private messages, with the real stub.exe under Wine."""
import os, shutil, time, unittest
import wineenv as W


def make_setup(folder, name, *opts, files=None):
    """Pack a setup into folder/name with stubpack; returns its path."""
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, name)
    payload = files
    if payload is None:
        payload = [os.path.join(folder, 'readme.txt')]
        with open(payload[0], 'w') as f:
            f.write('hello\r\n')
    W.stubpack('build', '--stub', W.STUB, '-o', out, *opts, *payload)
    return out


def no_schedule(folder):
    """An agent settings file (named after the default information file ".ini")
    without automatic checks: the agent checks only when asked."""
    with open(os.path.join(folder, '.original'), 'w') as f:
        f.write('[OriginalSetup]\r\nProbeSecondsInterval=-1\r\n')


def read_kv(path):
    out = {}
    with open(path, encoding='latin-1') as f:
        for line in f:
            k, _, v = line.rstrip('\n').partition('=')
            out.setdefault(k, []).append(v)
    return out


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.dir = W.temp_dir('startup')

    def test_bare_stub_reports_start_and_end_in_small_chunks(self):
        exe = os.path.join(self.dir, 'bare.exe')
        shutil.copy(W.STUB, exe)
        with W.DebugViewer(self.dir) as viewer:
            rc, _ = W.run(exe, ['/some', 'args'])
            time.sleep(0.5)
            viewer.close()
            text, chunks = viewer.text(), viewer.chunks()
        self.assertEqual(rc, 0)
        lines = text.split('\r\n')
        start = [l for l in lines if ' ==== STUB START ====> ' in l]
        end = [l for l in lines if ' ==== STUB END ====> ' in l]
        self.assertEqual(len(start), 1, text)
        self.assertEqual(len(end), 1, text)
        pid, _, rest = start[0].partition(' ==== STUB START ====> ')
        self.assertTrue(pid.isdigit(), start[0])
        self.assertTrue(rest.endswith('/some args<'), rest)
        self.assertTrue(end[0].startswith(pid + ' '))
        self.assertIn(pid + ' ==== ThisIs_AutoUpdateProg=FALSE', lines)
        self.assertTrue(chunks and max(chunks) <= 128, chunks)
        self.assertEqual(sum(chunks), len(text.encode('latin-1')))

    def test_long_command_line_arrives_in_128_byte_chunks(self):
        exe = os.path.join(self.dir, 'bare.exe')
        shutil.copy(W.STUB, exe)
        arg = 'x' * 300
        with W.DebugViewer(self.dir) as viewer:
            W.run(exe, [arg])
            time.sleep(0.5)
            viewer.close()
            chunks = viewer.chunks()
        self.assertIn(128, chunks)
        self.assertTrue(max(chunks) <= 128, chunks)

    def test_agent_run_log_written_only_when_asked(self):
        agent = 'Tool.AutoUpdate.exe'
        exe = make_setup(self.dir, agent, '--is-agent', '--run-log', '--agent-exe', agent)
        rc, _ = W.run(exe)
        self.assertEqual(rc, 0)
        # The plain agent started its X_ copy, which writes the same log: end it.
        x_exe = os.path.join(self.dir, 'X_' + agent)
        W.run(exe, ['/STOP=0'])
        self.assertTrue(W.wait_for_file_gone(x_exe, 60))
        log = os.path.join(self.dir, 'X_Tool.AutoUpdate.log')
        self.assertTrue(os.path.exists(log))
        with open(log, 'rb') as f:
            # Only the first run of the plain agent: up to its own EXIT line, the copy's lines (" X ") left out.
            text = f.read().decode('latin-1')
            text = text[:text.find('\r\n', text.find('=== EXIT === '))]
            lines = [l for l in text.split('\r\n') if l[23:26] != ' X ']
        msgs = [l[23:] if len(l) > 23 else '' for l in lines]  # stamp(17) blank tid(5)... indent(3)
        joined = '\n'.join(lines)
        self.assertIn('=== START === ' + W.winpath(exe), joined)
        self.assertIn('CommandLine=', joined)
        version = [l for l in lines if 'Agent Version=' in l]
        self.assertEqual(len(version), 1)
        self.assertRegex(version[0], r'Agent Version=\d+\.\d+\.\d+\.\d+$')
        order = ['DoRunStubWin() --- Start', 'X_ExeIsRunning=FALSE', 'ThisIs_Plain_AutoUpdate_Exe=TRUE',
                 'ThisIs_X_AutoUpdate_Exe=FALSE', 'DoRunStubWin() --- End', '=== EXIT === ']
        pos = [joined.find(o) for o in order]
        self.assertTrue(all(p >= 0 for p in pos) and pos == sorted(pos), pos)
        # Two empty separator lines precede START: stamp, blank, 5-wide thread id, indent only.
        first = lines[0]
        self.assertRegex(first, r'^\S+ \S+ [ \d]{5}   $')

        # Same agent without the run-log flag: no file at all.
        other = W.temp_dir('startup')
        exe2 = make_setup(other, agent, '--is-agent', '--agent-exe', agent)
        W.run(exe2)
        W.run(exe2, ['/STOP=0'])
        self.assertTrue(W.wait_for_file_gone(os.path.join(other, 'X_' + agent), 60))
        self.assertFalse(os.path.exists(os.path.join(other, 'X_Tool.AutoUpdate.log')))

    def test_main_window_messages_and_two_step_close(self):
        # An agent-role file whose name is neither agent name runs the window.
        exe = make_setup(self.dir, 'Prod.exe', '--is-agent', '--agent-exe', 'Tool.AutoUpdate.exe')
        no_schedule(self.dir)
        proc = W.spawn(exe)
        report = os.path.join(self.dir, 'msgs.txt')
        try:
            probe = W.spawn(W.helper('agentmsg'), ['.AutoUpdate.Prod', W.winpath(report), '8000'])
            deadline = time.time() + 90
            while time.time() < deadline:
                if os.path.exists(report) and 'agentmsg31=' in open(report, encoding='latin-1').read():
                    break
                time.sleep(0.1)
            # A second start finds the first one's window and ends at once with 0.
            rc2, _ = W.run(exe, timeout=60)
            self.assertEqual(rc2, 0)
            self.assertIsNone(proc.poll(), 'the first instance must still run')
            probe.wait(120)
            self.assertEqual(proc.wait(60), 0)
        finally:
            for p in (proc, probe):
                if p.poll() is None:
                    p.kill()
        kv = read_kv(report)
        self.assertEqual(kv['found'], ['1'])
        self.assertEqual(kv['visible'], ['0'])
        x, y, w, h = map(int, kv['rect'][0].split(','))
        self.assertEqual((w, h), (492, 110))
        self.assertEqual(kv['title'], ['Zendra Installation Suite'])
        notes = kv['note']
        self.assertEqual(notes[0].split(',')[0], '50')
        self.assertEqual(kv['listener_hwnd_ok'], ['1'])
        self.assertEqual(notes[1], '51,1125')
        self.assertEqual(kv['agentmsg6'], ['0'])
        self.assertEqual(kv['after_first_close'], ['1'])
        self.assertEqual(kv['after_second_close'], ['0'])
        self.assertIn('43,0', notes[2:])
        children = [c.split(',') for c in kv['child']]
        # Visibility from the WS_VISIBLE style: the hidden parent makes every child invisible.
        geo = [(c[0].lower(), int(c[1]), int(c[2]), int(c[3]), int(c[4]), '1' if int(c[6], 16) & 0x10000000 else '0')
               for c in children]
        self.assertEqual(geo, [('static', 70, 20, 340, 18, '1'),
                               ('msctls_progress32', 70, 38, 392, 13, '1'),
                               ('msctls_progress32', 416, 20, 46, 13, '0')])

    def test_right_to_left_layout_for_hebrew_and_arabic(self):
        lang = os.path.join(self.dir, 'lang.ini')
        with open(lang, 'w') as f:
            f.write('[ARABIC]\nCharset=178\ns0=Setup RTL\n')
        exe = make_setup(self.dir, 'Rtl.exe', '--is-agent', '--agent-exe', 'Tool.AutoUpdate.exe', '--lang', lang)
        no_schedule(self.dir)
        report = os.path.join(self.dir, 'rtl.txt')
        proc = W.spawn(exe)
        try:
            W.run(W.helper('agentmsg'), ['.AutoUpdate.Rtl', W.winpath(report)], timeout=120)
            proc.wait(60)
        finally:
            if proc.poll() is None:
                proc.kill()
        kv = read_kv(report)
        self.assertEqual(kv['title'], ['Setup RTL'])
        xs = [(c.split(',')[0].lower(), int(c.split(',')[1])) for c in kv['child']]
        self.assertEqual(xs, [('static', 122), ('msctls_progress32', 70), ('msctls_progress32', 70)])

    def test_progress_display_and_status_line(self):
        report = os.path.join(self.dir, 'progress.txt')
        rc, _ = W.run(W.helper('progressprobe'), [W.winpath(report)], timeout=60)
        self.assertEqual(rc, 0)
        kv = {k: v[0] for k, v in read_kv(report).items()}
        self.assertEqual(kv['range'], '0,%d' % (70000 & 0xFFFF))  # the 16-bit maximum
        # The progress bar counts files; the activity bar cycles 0..5.
        steps = [kv['step%d' % i] for i in range(1, 8)]
        self.assertEqual(steps, ['1,1', '2,2', '3,3', '4,4', '5,5', '6,0', '7,1'])
        self.assertEqual(kv['after_kind2'], '1')
        self.assertEqual(kv['rtl_style'], '50000002,00002000')
        self.assertEqual(kv['ltr_style'], '50000000,00000000')
        self.assertEqual(kv['text'], 'Plain')
        self.assertEqual((kv['activity_visible'], kv['activity_shown']), ('0', '1'))
        self.assertEqual(kv['ended'], '1')

    def test_broken_bounds_check_ends_with_its_own_code_and_says_so(self):
        result = os.path.join(self.dir, 'fatal.txt')
        with W.DebugViewer(self.dir) as viewer:
            rc, _ = W.run(W.helper('runexit'), [W.winpath(result), W.winpath(W.helper('fatalprobe')), '10'])
            time.sleep(0.5)
            viewer.close()
            text = viewer.text()
        self.assertEqual(rc, 0)
        with open(result) as f:
            self.assertEqual(f.read().strip(), 'exit=%d' % 0xDEAD57B1)  # no engine passes out this code
        self.assertIn(' ==== STUB FATAL: broken invariant, exit code 0xDEAD57B1', text)
        # An index inside the text is no failure at all.
        W.run(W.helper('runexit'), [W.winpath(result), W.winpath(W.helper('fatalprobe')), '1'])
        with open(result) as f:
            self.assertEqual(f.read().strip(), 'exit=%d' % ord('b'))

    def test_status_font_outlives_its_control(self):
        # After a setup run the loop ends on a quit message while the window
        # still stands: its status line must not be left with a freed font.
        report = os.path.join(self.dir, 'quit.txt')
        rc, _ = W.run(W.helper('progressprobe'), [W.winpath(report), 'quit'], timeout=60)
        self.assertEqual(rc, 0)
        kv = {k: v[0] for k, v in read_kv(report).items()}
        self.assertEqual(kv['status_font_live'], '1')
        self.assertEqual(kv['ended'], '1')


if __name__ == '__main__':
    unittest.main()
