"""Drives the box test programs (boxgui.exe, informgui.exe) and the UI robot (robot.exe).

`BoxRun` starts one box through boxgui, `InformRun` one notice box through informgui; `robot()` reads what a window shows and
acts on it; `Report` gives the robot's key=value report typed access.
"""
import os, subprocess

import wineenv


def _unescape(s):
    """Undo the robot's C escapes (\\r \\n \\t \\\\ \\xHH) into a latin-1 str."""
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            if n == 'x':
                out.append(chr(int(s[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append({'r': '\r', 'n': '\n', 't': '\t', '\\': '\\'}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def _rect(v):
    return tuple(int(x) for x in v.split(','))


class Button:
    def __init__(self, value):
        caption, rect, code, default = value.split('|')
        self.caption = _unescape(caption)
        self.rect = _rect(rect)
        self.code = int(code)
        self.default = default == '1'


class Report:
    """What the robot saw; `raw` holds every line as text."""

    def __init__(self, text):
        self.raw = {}
        for line in text.splitlines():
            if '=' in line:
                k, v = line.split('=', 1)
                self.raw[k] = v
        self.found = self.raw.get('found') == '1'

    @property
    def title(self):
        return _unescape(self.raw.get('title', ''))

    @property
    def rect(self):
        return _rect(self.raw['rect'])

    @property
    def width(self):
        l, t, r, b = self.rect
        return r - l

    @property
    def height(self):
        l, t, r, b = self.rect
        return b - t

    @property
    def client(self):
        return tuple(int(x) for x in self.raw['client'].split(','))

    def in_client(self, rect):
        """A screen rectangle (left, top, right, bottom) as client x, y, w, h."""
        ox, oy = (int(x) for x in self.raw['client_origin'].split(','))
        l, t, r, b = rect
        return (l - ox, t - oy, r - l, b - t)

    @property
    def text(self):
        return _unescape(self.raw.get('text', ''))

    @property
    def text_class(self):
        return self.raw.get('text_class', '')

    @property
    def text_rect(self):
        return _rect(self.raw['text_rect'])

    @property
    def text_style(self):
        return int(self.raw.get('text_style', '0'), 16)

    @property
    def text_exstyle(self):
        return int(self.raw.get('text_exstyle', '0'), 16)

    def last_line_bottom(self):
        """Client y below the last line of a RichEdit with several lines."""
        top, height = (int(x) for x in self.raw['last_line'].split(','))
        return top + height

    @property
    def text_client_height(self):
        return int(self.raw['text_client'].split(',')[1])

    @property
    def bold(self):
        """Bold ranges as (start, end) pairs, end exclusive."""
        v = self.raw.get('bold', '')
        return [tuple(int(x) for x in part.split('-')) for part in v.split(',') if part]

    def bold_texts(self):
        t = self.text
        return [t[a:b] for a, b in self.bold]

    @property
    def buttons(self):
        return [Button(self.raw['button%d' % i]) for i in range(int(self.raw.get('buttons', '0')))]

    @property
    def focus(self):
        return int(self.raw.get('focus', '-1'))

    @property
    def close_greyed(self):
        return int(self.raw.get('close_greyed', '-1'))

    @property
    def gone_after(self):
        return self.raw.get('after') == 'gone'


def robot(workdir, action='none', arg=None, cls='ZMsgBox', timeout_ms=20000, after_ms=3000, env=None):
    """Run the robot once; returns its Report (found=False when no window came).

    `env` adds environment variables (e.g. LC_ALL, which sets Wine's ANSI code
    page and so the bytes of the texts the robot reads)."""
    path = os.path.join(workdir, 'robot-report.txt')
    if os.path.exists(path):
        os.remove(path)
    args = [wineenv.winpath(path), '--class', cls, '--timeout', str(timeout_ms), '--after', str(after_ms), action]
    if arg is not None:
        args.append(str(arg))
    wineenv.run(wineenv.helper('robot'), args, timeout=(timeout_ms + after_ms) / 1000 + 60, env=env)
    if not os.path.exists(path):
        return Report('')
    with open(path, 'rb') as f:
        return Report(f.read().decode('latin-1'))


class _ShownBox:
    """A test program that shows one box; `opts` become its key=value arguments
    after the result file and `lead`. Leaving the `with` block never leaves a
    box behind for the next test."""

    count = 0

    def __init__(self, program, workdir, lead, cls, env, opts):
        self.workdir = workdir
        self.cls = cls
        _ShownBox.count += 1
        self.result_path = os.path.join(workdir, '%s-result-%d.txt' % (program, _ShownBox.count))
        args = [wineenv.winpath(self.result_path)] + list(lead) + ['%s=%s' % kv for kv in opts.items()]
        self.proc = wineenv.spawn(wineenv.helper(program), args, env=env)

    def robot(self, action='none', arg=None, **kw):
        kw.setdefault('cls', self.cls)
        return robot(self.workdir, action, arg, **kw)

    def finish(self, timeout=30):
        """Wait for the program to end; returns (exit code, {key: value} of its result file)."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise
        values = {}
        if os.path.exists(self.result_path):
            with open(self.result_path, 'rb') as f:
                for line in f.read().decode('latin-1').splitlines():
                    if '=' in line:
                        k, v = line.strip().split('=', 1)
                        values[k] = v
        return code, values

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *a):
        if self.proc.poll() is None:
            robot(self.workdir, 'wmclose', cls=self.cls, timeout_ms=500, after_ms=2000)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.kill()


class BoxRun(_ShownBox):
    """One message box shown by boxgui: `kind` is error/attention/yesno/okcancel/raw,
    `opts` become key=value arguments (text, caption, buttons, charset, flags,
    timeout, owner, font, quitwait, textfile)."""

    def __init__(self, workdir, kind, env=None, **opts):
        super().__init__('boxgui', workdir, [kind], 'ZMsgBox', env, opts)


INFORM_CLASS = 'ZRichEditBox'


class InformRun(_ShownBox):
    """One notice box shown by informgui: `opts` become key=value arguments
    (title, button, text, textfile, link, width, height, rtl, face, points,
    charset, owner, second)."""

    def __init__(self, workdir, env=None, **opts):
        super().__init__('informgui', workdir, [], INFORM_CLASS, env, opts)

    def finish(self, timeout=60):
        """Wait for informgui to end; returns {key: value} of its result file."""
        return super().finish(timeout)[1]
