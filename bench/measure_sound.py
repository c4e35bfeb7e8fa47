#!/usr/bin/env python3
"""Prints what sound costs and how it behaves in the running game.

  measure_sound.py <zendrak binary> [cpu] [start] [pulse] [bench] [play] [floor] [--runs N]
                   [--busy N]

cpu    the processor time of the zendrak process over 10 s at a prompt (the speed screen,
       nothing sounding) and over 10 s of sound (wrong keys on the speed screen, each a 55 Hz
       buzz of 5 ticks), with ALSA's file device behind the default device, as in
       test_sound_alsa.py; and the opening sweep as the player meets it.
start  exec to the first frame on the terminal (the first bytes after the terminal's set-up
       modes) and peak RSS (VmHWM after the opening sweep), without a sound server and with
       one (the private PulseAudio server of test_sound_pulse.py); median, least and most of N
       runs.
pulse  through the private PulseAudio server, recording its null sink's monitor: the opening
       sweep's length and its longest silence over N runs, a key to its first sample at the
       monitor (the buzz of a wrong key on the speed screen; median of 20), and Esc to the end
       of the program with the server stopped (SIGSTOP) during play, and in the middle of the
       opening sweep (the audio thread then held by the server: the worst case).
bench  bench/bench_sound of the same build folder streaming to ALSA's null device and, through
       the private PulseAudio server, to the default device: the audio thread's wake-ups a
       second while background tones stream, and the processor time.
play   the whole process's processor time (its threads' schedstat) and the audio thread's
       wake-ups a second in play (speed I, a shot every 0.3 s, C after a lost gun), 10 s a
       round over N rounds (at most 5): without a sound server (the sound off), on ALSA's null
       device, and through the private PulseAudio server; and each one's ratio to the sound
       off.
floor  bench/pcm_floor of the same build folder: what the device costs on its own, with no
       speaker and no audio thread, on ALSA's null device and through the private PulseAudio
       server: open and idle, the sound of play written in the fewest calls (a burst of tones
       1.3 times a second, each a stream of its own), and silence kept streaming; and, where
       pcm_floor was built with libpulse, the same through PulseAudio's own client library
       (bursts on one stream corked between them, on one stream left to run dry, on a stream
       each), beside the plugin's figures.
--busy N runs N busy loops meanwhile (the pulse figures under load).

With no figure named, prints them all. The game runs on a terminal of the script's own (a pty),
so that the moment a key is sent and the moment the program ends are known exactly.
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
import test_sound_alsa as sound  # noqa: E402
import test_sound_pulse as pulse  # noqa: E402

RATE = 48000
TICK = 1 / 18.2


class PtyGame:
    """The binary on a pty of 80 x 25; output drained by a thread, with arrival times."""

    def __init__(self, binary, env):
        master, slave = pty.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.master = master
        stamp_r, stamp_w = os.pipe()

        def child():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            os.write(stamp_w, struct.pack("d", time.monotonic()))  # just before exec

        self.process = subprocess.Popen(
            [binary], stdin=slave, stdout=slave, stderr=slave, preexec_fn=child,
            env=dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                     **env), pass_fds=(stamp_w,))
        os.close(slave)
        os.close(stamp_w)
        self.exec_time = struct.unpack("d", os.read(stamp_r, 8))[0]
        os.close(stamp_r)
        self.lock = threading.Lock()
        self.output = bytearray()
        self.first_frame = None
        self.last_output = None
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.5)
                if not ready:
                    if self.process.poll() is not None:
                        return
                    continue
                block = os.read(self.master, 65536)
            except OSError:
                return
            if not block:
                return
            now = time.monotonic()
            with self.lock:
                self.output += block
                self.last_output = now
                if self.first_frame is None and frame_began(self.output):
                    self.first_frame = now

    def send(self, data):
        sent = time.monotonic()
        os.write(self.master, data)
        return sent

    def wait_frame(self, timeout=5):
        end = time.monotonic() + timeout
        while self.first_frame is None and time.monotonic() < end:
            time.sleep(0.005)
        return self.first_frame

    def peak_rss_kb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        # The reader ends once the pty's other side is gone; the descriptor is closed after it,
        # or its number, given to the next game's pty, would be read by this reader.
        self.thread.join(5)
        os.close(self.master)


def frame_began(output):
    """Whether output holds more than the terminal's set-up modes (CSI ? n h / l)."""
    at = 0
    while output.startswith(b"\x1b[?", at):
        end = at + 3
        while end < len(output) and output[end:end + 1].isdigit():
            end += 1
        if end >= len(output):
            return False
        if output[end:end + 1] not in (b"h", b"l"):
            return True
        at = end + 1
    return at < len(output)


def figures(values, unit, digits=1):
    return (f"median {statistics.median(values):.{digits}f} {unit}, least {min(values):.{digits}f}"
            f", most {max(values):.{digits}f} (n={len(values)})")


def no_server_env(root):
    """No sound server to reach: an empty runtime folder, a HOME without .asoundrc."""
    os.makedirs(os.path.join(root, "run"), mode=0o700, exist_ok=True)
    os.makedirs(os.path.join(root, "home"), exist_ok=True)
    return {"XDG_RUNTIME_DIR": os.path.join(root, "run"), "HOME": os.path.join(root, "home")}


def measure_start(binary, runs):
    def series(env, what):
        firsts, peaks = [], []
        for _ in range(runs):
            game = PtyGame(binary, env)
            try:
                frame = game.wait_frame()
                time.sleep(2.0)  # past the opening sweep: the device opened or given up
                firsts.append((frame - game.exec_time) * 1000)
                peaks.append(game.peak_rss_kb() / 1024)
            finally:
                game.close()
        print(f"{what}: exec to first frame {figures(firsts, 'ms', 2)}; "
              f"peak RSS {figures(peaks, 'MB', 2)}")

    root = tempfile.mkdtemp(prefix="zendrak-start-")
    try:
        series(no_server_env(root), "no sound server")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if pulse.missing():
        print(f"with a sound server: not measured ({pulse.missing()})")
        return
    with pulse.PulseServer() as server:
        series(server.env(), "PulseAudio server")


def measure_pulse(binary, runs):
    with pulse.PulseServer() as server, pulse.Recorder(server) as rec:
        lengths, gaps = [], []
        for _ in range(runs):
            after = len(rec.frames())
            game = PtyGame(binary, server.env())
            try:
                found = rec.wait_for_sounds(1, after=after, gap=0.05)
                begin, end = found[0]
                samples = rec.frames()
                lengths.append((end - begin) / RATE)
                gaps.append(pulse.longest_silence(samples, begin, end) / RATE * 1000)
            finally:
                game.close()
        print(f"opening sweep through PulseAudio: length "
              f"{figures([x * 1000 for x in lengths], 'ms', 2)} "
              f"(522 tones of 0.05 tick: {522 * 0.05 * TICK * 1000:.2f} ms); "
              f"longest silence inside {figures(gaps, 'ms', 2)}")

        game = PtyGame(binary, server.env())
        try:
            rec.wait_for_sounds(1, after=len(rec.frames()), gap=0.05)
            game.send(b"x")
            time.sleep(0.3)
            delays = []
            for _ in range(20):
                after = len(rec.frames())
                sent = game.send(b"J")
                found = rec.wait_for_sounds(1, after=after, gap=0.05)
                heard = rec.time_of(found[0][0])
                delays.append((heard - sent) * 1000)
                time.sleep(0.2)
            print(f"key to its first sample at the monitor: {figures(delays, 'ms')}")
        finally:
            game.close()

    def esc_with_server_stopped(in_sweep):
        with pulse.PulseServer() as server:
            game = PtyGame(binary, server.env())
            try:
                game.wait_frame()
                if in_sweep:
                    time.sleep(0.5)
                    server.stop()
                    time.sleep(1.2)
                    game.send(b"x")
                    time.sleep(0.3)
                else:
                    time.sleep(1.6)
                    for key in (b"x", b"c", b"Stall\r", b" ", b" "):
                        game.send(key)
                        time.sleep(0.3)
                    server.stop()
                    time.sleep(0.5)
                    if game.last_output is None or time.monotonic() - game.last_output > 0.2:
                        print("  (the game stopped drawing while the server was stopped)")
                sent = game.send(b"\x1b")
                game.process.wait(10)
                return (time.monotonic() - sent) * 1000
            finally:
                server.resume()
                game.close()

    for in_sweep, where in ((False, "in play"), (True, "in the sweep, Esc on the speed screen")):
        esc = [esc_with_server_stopped(in_sweep) for _ in range(5)]
        print(f"Esc to the end of the program, server stopped {where}: {figures(esc, 'ms')}"
              " (the Esc key's own 50 ms included)")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_cpu(binary, span=10.0):
    scratch = tempfile.mkdtemp(prefix="zendrak-measure-")
    wav = os.path.join(scratch, "played.wav")
    home = sound.file_device_home(wav)
    try:
        with harness.Game(binary, env={"HOME": home}) as game:
            print(f"opening notice {game.wait_for('Any key', timeout=15):.3f} s after start")
            sound.wait_for_sound(wav, 1)
            first = sound.sounds(sound.read_wav(wav))[0]
            print(f"opening sweep in the file: {(first[1] - first[0]) / sound.RATE:.4f} s")
            pid = game.game_pid()
            game.send("x")
            game.wait_for("Enter the speed of your computer")
            time.sleep(0.5)  # let the stream stop after the last sound
            before = cpu_seconds(pid)
            time.sleep(span)
            print(f"processor time over {span:.0f} s at the speed screen: "
                  f"{(cpu_seconds(pid) - before) * 1000:.0f} ms")
            buzzes = int(span / (5 / 18.2)) + 4
            frames_before = len(sound.read_wav(wav))
            game.send(*["J"] * buzzes)
            before = cpu_seconds(pid)
            time.sleep(span)
            spent = cpu_seconds(pid) - before
            heard = (len(sound.read_wav(wav)) - frames_before) / sound.RATE
            print(f"processor time over {span:.0f} s of sound ({buzzes} buzzes queued, "
                  f"{heard:.1f} s of frames written meanwhile): {spent * 1000:.0f} ms")
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)


def measure_bench(binary):
    bench = os.path.join(os.path.dirname(binary), "bench", "bench_sound")
    if not os.path.exists(bench):
        print(f"bench: no {bench} (cmake --build build --target bench_sound)")
        return
    subprocess.run([bench, "10", "null"], check=True)
    if pulse.missing():
        print(f"bench through PulseAudio: not measured ({pulse.missing()})")
        return
    with pulse.PulseServer() as server:
        subprocess.run([bench, "10", "default"], env=dict(os.environ, **server.env()), check=True)


def measure_floor(binary, span=10):
    floor = os.path.join(os.path.dirname(binary), "bench", "pcm_floor")
    if not os.path.exists(floor):
        print(f"floor: no {floor} (cmake --build build --target pcm_floor)")
        return

    def run(device, mode, env=None):
        """pcm_floor's line, passed on; its process CPU (% of a core), None when not run."""
        done = subprocess.run([floor, device, mode, str(span)], env=env, capture_output=True,
                              text=True)
        print(done.stdout.strip() or done.stderr.strip())
        if done.returncode != 0 or "process CPU " not in done.stdout:
            return None
        return float(done.stdout.split("process CPU ", 1)[1].split()[0])

    modes = ("idle", "bursts", "silence")
    for mode in modes:
        run("null", mode)
    if pulse.missing():
        print(f"floor through PulseAudio: not measured ({pulse.missing()})")
        return
    with pulse.PulseServer() as server:
        env = dict(os.environ, **server.env())
        plugin = {mode: run("default", mode, env) for mode in modes}
        native = {mode: run("libpulse", mode, env)
                  for mode in ("idle", "bursts", "dry", "fresh", "silence")}
    if native["idle"] is None:
        return  # pcm_floor said why: built without libpulse
    for what, ours, theirs in (
            ("the bursts of play, a stream a burst", native["fresh"], plugin["bursts"]),
            ("the bursts of play, one stream corked between them", native["bursts"],
             plugin["bursts"]),
            ("the bursts of play, one stream run dry", native["dry"], plugin["bursts"]),
            ("silence kept streaming", native["silence"], plugin["silence"])):
        if ours is not None and theirs is not None:
            print(f"{what}: libpulse {ours:.3f} %, ALSA's pulse plugin {theirs:.3f} % of a core")


def sound_thread_wakeups(pid):
    """Voluntary context switches of the process's audio threads (each a wait: a wake-up)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                if f.read().strip() != "zendrak-sound":
                    continue
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
    return total


def task_cpu_seconds(pid):
    """CPU seconds of the process's threads by name, to the nanosecond (their schedstat): the
    clock ticks of /proc/PID/stat are too coarse for a game that takes a fraction of a
    percent."""
    by_name = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                by_name[name] = by_name.get(name, 0) + int(f.read().split()[0]) / 1e9
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
    return by_name


def measure_play(binary, rounds, span=10.0):
    def one(env):
        game = PtyGame(binary, env)
        try:
            game.wait_frame()
            time.sleep(1.8)  # the opening sweep
            for key in (b"x", b"i", b"Bench\r", b" "):
                game.send(key)
                time.sleep(0.4)
            pid = game.process.pid
            cpu0, wakes0, t0 = task_cpu_seconds(pid), sound_thread_wakeups(pid), time.monotonic()
            shots = 0
            while time.monotonic() - t0 < span:
                game.send(b" ")
                shots += 1
                if shots % 4 == 0:
                    game.send(b"c")  # a lost gun waits for C
                time.sleep(0.3)
            spent = time.monotonic() - t0
            cpu1 = task_cpu_seconds(pid)
            threads = {name: (cpu1[name] - cpu0.get(name, 0)) / spent * 100 for name in cpu1}
            return (sum(threads.values()), (sound_thread_wakeups(pid) - wakes0) / spent,
                    threads)
        finally:
            game.close()

    root = tempfile.mkdtemp(prefix="zendrak-play-")
    null_home = os.path.join(root, "null-home")
    os.makedirs(null_home)
    with open(os.path.join(null_home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    setups = [("sound off (no sound server)", lambda: no_server_env(root)),
              ("ALSA null device", lambda: {"HOME": null_home})]
    results = {name: [] for name, _ in setups}
    server = None
    try:
        if pulse.missing():
            print(f"play through PulseAudio: not measured ({pulse.missing()})")
        else:
            server = pulse.PulseServer()
            setups.append(("PulseAudio", server.env))
            results["PulseAudio"] = []
        for _ in range(min(rounds, 5)):
            for name, env in setups:
                results[name].append(one(env()))
    finally:
        if server is not None:
            server.close()
        shutil.rmtree(root, ignore_errors=True)
    off = statistics.median(cpu for cpu, _, _ in results[setups[0][0]])
    for name, _ in setups:
        cpus = [cpu for cpu, _, _ in results[name]]
        wakes = [w for _, w, _ in results[name]]
        names = sorted({thread for _, _, threads in results[name] for thread in threads})
        split = ", ".join(
            f"{thread} {statistics.median(t.get(thread, 0) for _, _, t in results[name]):.3f} %"
            for thread in names)
        print(f"in play, {name}: process CPU {figures(cpus, '%', 2)}, "
              f"{statistics.median(cpus) / off:.2f} x the sound off (by thread, medians: {split});"
              f" audio thread wake-ups a second {figures(wakes, '', 1)}")


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    binary = os.path.abspath(args.pop(0))
    runs, busy, what = 20, 0, []
    while args:
        arg = args.pop(0)
        if arg == "--runs":
            runs = int(args.pop(0))
        elif arg == "--busy":
            busy = int(args.pop(0))
        else:
            what.append(arg)
    what = what or ["cpu", "start", "pulse", "bench", "play", "floor"]
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(busy)]
    try:
        if busy:
            print(f"with {busy} busy loops running")
        if "cpu" in what:
            measure_cpu(binary)
        if "start" in what:
            measure_start(binary, runs)
        if "pulse" in what:
            if pulse.missing():
                print(f"pulse: not measured ({pulse.missing()})")
            else:
                measure_pulse(binary, runs)
        if "bench" in what:
            measure_bench(binary)
        if "play" in what:
            measure_play(binary, runs)
        if "floor" in what:
            measure_floor(binary)
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
