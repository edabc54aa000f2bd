#!/usr/bin/env python3
"""CPU time of an idle X_ agent: the plain agent starts its copy, which runs its
one-second timer for 60 s with nothing to check (probe interval -1). The copy's
CPU time comes from /proc of its Wine process (user + system); the Wine
server's share is not counted (several prefixes may share the machine)."""
import os, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import wineenv

IDLE_SECONDS = 60
TICK = os.sysconf('SC_CLK_TCK')


def find_pid(name):
    """The process whose program (first command-line item) ends with name."""
    for pid, argv in wineenv.process_args():
        if argv and argv[0].replace('\\', '/').rsplit('/', 1)[-1].lower() == name.lower():
            return pid
    return None


def cpu_seconds(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def main():
    wineenv.start()
    work = wineenv.temp_dir('bench-idle')
    readme = os.path.join(work, 'readme.txt')
    with open(readme, 'w') as f:
        f.write('x\r\n')
    exe = os.path.join(work, 'Idle.exe')
    wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', exe, '--is-agent', '--agent-exe', 'Idle.exe',
                     '--agent-url', wineenv.winpath(work), '--info-file', 'Idle.info', readme)
    with open(os.path.join(work, 'Idle.original'), 'w') as f:
        f.write('[OriginalSetup]\r\nVersionOriginal=1\r\nProbeSecondsInterval=-1\r\n')
    wineenv.run(exe)
    pid = None
    t0 = time.monotonic()
    while pid is None and time.monotonic() - t0 < 60:
        pid = find_pid('X_Idle.exe')
        time.sleep(0.2)
    if pid is None:
        print('the X_ copy did not start')
        return 1
    time.sleep(5)  # past start-up and the first looks
    a = cpu_seconds(pid)
    time.sleep(IDLE_SECONDS)
    b = cpu_seconds(pid)
    wineenv.run(exe, ['/STOP=0'])
    wineenv.wait_for_file_gone(os.path.join(work, 'X_Idle.exe'), 60)
    used = b - a
    print('idle X_ agent, %d s:   %.3f s CPU  (%.3f s a minute; goal under 0.1 s a minute: %s)'
          % (IDLE_SECONDS, used, used * 60 / IDLE_SECONDS, 'met' if used * 60 / IDLE_SECONDS < 0.1 else 'missed'))
    wineenv.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
