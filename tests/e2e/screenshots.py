#!/usr/bin/env python3
"""Screenshots of the program's windows under Xvfb, saved as PNGs in
build/screenshots/ (`make screenshots`).

Each case is one function `shot_NAME(outdir, workdir)` that shows a window,
saves its picture and closes it; `main` runs every function whose name starts
with "shot_" (or only those named on the command line), so adding a screenshot
is adding one function.
"""
import os, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv
from robot import BoxRun, InformRun, robot

OUT = os.path.join(wineenv.BUILD, 'screenshots')
BUTTONS = '|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|'
MARGIN = 8


def capture(report, path):
    """Saves the screen area of the window in `report` (plus a small margin)."""
    l, t, r, b = report.rect
    l, t = max(0, l - MARGIN), max(0, t - MARGIN)
    w, h = r + MARGIN - l, b + MARGIN - t
    subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (w, h, l, t), '+repage', path],
                   check=True, env=dict(os.environ), timeout=60)
    print('saved', os.path.relpath(path, wineenv.ROOT))


def shoot(outdir, name, run, env=None):
    """Saves the window that `run` (a BoxRun or InformRun) shows as NAME.png, then closes it."""
    with run:
        report = run.robot('none', env=env)
        if not report.found:
            raise RuntimeError('no window for ' + name)
        capture(report, os.path.join(outdir, name + '.png'))
        run.robot('wmclose')
        run.finish()


def shoot_box(outdir, workdir, name, kind, env=None, **opts):
    """Shows one message box through boxgui and saves it."""
    shoot(outdir, name, BoxRun(workdir, kind, env=env, **opts), env)


def shot_msgbox_error(outdir, workdir):
    shoot_box(outdir, workdir, 'msgbox_error', 'error', owner=0,
              text='The file <B>setup.dat</B> could not be read.<P>Please check the disk and try again.')


def shot_msgbox_attention(outdir, workdir):
    shoot_box(outdir, workdir, 'msgbox_attention', 'attention', owner=1,
              text='Setup needs 120 MB of free space on drive C:.')


def shot_msgbox_yesno(outdir, workdir):
    shoot_box(outdir, workdir, 'msgbox_yesno', 'yesno', owner=0, timeout=60000,
              text='A new version is available.<P>Do you want to install it now?')


def shot_msgbox_okcancel(outdir, workdir):
    shoot_box(outdir, workdir, 'msgbox_okcancel', 'okcancel', owner=1,
              text='Setup will close the running program.<P><T>Click <B>OK</B> to go on.')


def shot_msgbox_abort_retry_ignore(outdir, workdir):
    shoot_box(outdir, workdir, 'msgbox_abort_retry_ignore', 'raw', owner=2, flags=0x232, buttons=BUTTONS,
              caption='Disk', text='Insert disk <B>2</B> and press Retry.')


def shot_msgbox_long_text(outdir, workdir):
    words = ' '.join('word%d' % i for i in range(160))
    shoot_box(outdir, workdir, 'msgbox_long_text', 'attention', owner=0,
              text='<B>A long message:</B><P>' + words)


def shot_msgbox_hebrew(outdir, workdir):
    path = os.path.join(workdir, 'hebrew.txt')
    with open(path, 'wb') as f:
        f.write('שלום עולם. זוהי הודעה מימין לשמאל.'.encode('cp1255'))
    shoot_box(outdir, workdir, 'msgbox_hebrew', 'raw', env={'LC_ALL': 'he_IL.UTF-8'}, owner=1, flags=0x21,
              buttons=BUTTONS, charset=177,
              caption='Hebrew', textfile=wineenv.winpath(path), font='Tahoma,8,177')


def shot_msgbox_plain_edit(outdir, workdir):
    env = {'WINEDLLOVERRIDES': wineenv.base_env()['WINEDLLOVERRIDES'] + ';riched32=d'}
    shoot_box(outdir, workdir, 'msgbox_plain_edit', 'okcancel', env=env, owner=0,
              text='Shown without the rich text control.<P>Second line.')


NOTICE = ('Version 5.2 of the product is available.\r\n\r\n'
          'What is new:\r\n'
          '  - Faster start-up and smaller downloads.\r\n'
          '  - Reports can be saved as PDF | CSV | HTML.\r\n'
          '  - <B>Mark-up</B> in this text is shown as it stands.\r\n\r\n'
          'Click Download to open the download page in your browser.')


def shoot_notice(outdir, workdir, name, env=None, **opts):
    """Shows one notice box through informgui and saves it."""
    shoot(outdir, name, InformRun(workdir, env=env, **opts), env)


def shot_notice_with_button(outdir, workdir):
    shoot_notice(outdir, workdir, 'notice_with_button', text=NOTICE, link='http://127.0.0.1:9/download',
                 width=360, height=360)


def shot_notice_wide_with_button(outdir, workdir):
    shoot_notice(outdir, workdir, 'notice_wide_with_button', text=NOTICE, link='http://127.0.0.1:9/download',
                 width=620, height=280, face='Arial', points=10)


def shot_notice_without_button(outdir, workdir):
    shoot_notice(outdir, workdir, 'notice_without_button', text=NOTICE, width=360, height=360)


def _hebrew_notice(outdir, workdir, name, rtl):
    path = os.path.join(workdir, 'hebrew-notice.txt')
    with open(path, 'wb') as f:
        f.write('גרסה חדשה זמינה.\r\nלחצו על הורדה כדי לפתוח את דף ההורדה.'.encode('cp1255'))
    button = os.path.join(workdir, 'hebrew-button.txt')
    with open(button, 'wb') as f:
        f.write('הורדה'.encode('cp1255'))
    shoot_notice(outdir, workdir, name, env={'LC_ALL': 'he_IL.UTF-8'}, textfile=wineenv.winpath(path),
                 link='http://127.0.0.1:9/download', charset=177, face='Tahoma', rtl=rtl, width=400, height=240,
                 buttonfile=wineenv.winpath(button))


def shot_notice_hebrew(outdir, workdir):
    _hebrew_notice(outdir, workdir, 'notice_hebrew', 0)  # as the agent shows it: right-to-left off


def shot_notice_hebrew_rtl(outdir, workdir):
    _hebrew_notice(outdir, workdir, 'notice_hebrew_rtl', 1)


def _main_window_setup(workdir, name, *opts):
    """A setup whose extraction lasts a few seconds: 48 MiB, half random."""
    folder = os.path.join(workdir, name)
    os.makedirs(folder, exist_ok=True)
    data = os.path.join(folder, 'data.pak')
    text = b'row of the product database, one after another\r\n' * 22000
    with open(data, 'wb') as f:
        for i in range(48):
            f.write(os.urandom(1 << 20) if i % 2 else text[:1 << 20])
    small = os.path.join(folder, 'readme.txt')
    with open(small, 'w') as f:
        f.write('readme\n')
    setup = os.path.join(folder, 'Setup.exe')
    wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', setup, '--main', 'Engine.exe', '--activity-bar',
                     *opts, small, '--as', 'Engine.exe', wineenv.helper('fakeengine'), data, '--as', 'notes.txt', small)
    return setup


def shoot_main_window(outdir, workdir, name, *opts, env=None):
    """Runs a setup and saves its progress window while the big file is written."""
    setup = _main_window_setup(workdir, name, *opts)
    temp = wineenv.wine_temp()
    proc = wineenv.spawn(setup, env=env)
    full = os.path.join(workdir, name + '-screen.png')
    try:
        deadline = time.time() + 120
        while time.time() < deadline and proc.poll() is None:
            busy = [d for d in os.listdir(temp) if d.startswith('SETUP_') and
                    os.path.exists(os.path.join(temp, d, 'data.pak'))] if os.path.isdir(temp) else []
            if busy:
                # Taken at once, while the progress bar stands part-way; the
                # window's place is asked afterwards (it does not move).
                subprocess.run(['import', '-window', 'root', full], check=True, env=dict(os.environ), timeout=60)
                break
            time.sleep(0.05)
        report = robot(workdir, 'none', cls=wineenv.winpath(setup), timeout_ms=5000, after_ms=0, env=env)
        if not report.found or not os.path.exists(full):
            raise RuntimeError('no main window for ' + name)
        l, t, r, b = report.rect
        l, t = max(0, l - MARGIN), max(0, t - MARGIN)
        out = os.path.join(outdir, name + '.png')
        subprocess.run(['convert', full, '-crop', '%dx%d+%d+%d' % (r + MARGIN - l, b + MARGIN - t, l, t), '+repage',
                        out], check=True, timeout=60)
        print('saved', os.path.relpath(out, wineenv.ROOT))
        proc.wait(180)
    finally:
        if proc.poll() is None:
            proc.kill()


def shot_main_window_progress(outdir, workdir):
    shoot_main_window(outdir, workdir, 'main_window_progress')


def shot_main_window_hebrew(outdir, workdir):
    lang = os.path.join(workdir, 'hebrew.ini')
    with open(lang, 'wb') as f:
        f.write('[HEBREW]\nCharset=177\ns0=התקנה\ns1=מחלץ קבצים...\n'.encode('cp1255'))
    shoot_main_window(outdir, workdir, 'main_window_hebrew', '--lang', lang, env={'LC_ALL': 'he_IL.UTF-8'})


def main():
    wanted = sys.argv[1:]
    wineenv.start()
    os.makedirs(OUT, exist_ok=True)
    workdir = wineenv.temp_dir('shots')
    failed = 0
    shots = [(n, f) for n, f in sorted(globals().items()) if n.startswith('shot_') and callable(f)]
    for name, fn in shots:
        if wanted and name[5:] not in wanted and name not in wanted:
            continue
        try:
            fn(OUT, workdir)
        except Exception as e:  # one broken case must not hide the others
            failed += 1
            print('FAILED', name, e)
    wineenv.stop()
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
