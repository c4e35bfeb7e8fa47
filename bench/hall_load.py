#!/usr/bin/env python3
"""The hall of fame's server under load, on loopback: prints a table of what it takes and how
fast it answers, beside the goals. A benchmark, not a test: it asserts nothing but that the
parts ran.

    bench/hall_load.py [--build build] [--seconds 10] [--connections 64] [--runs 1000000]
                       [--engines sqlite,postgresql] [--parts submit,top,million]

--engines and --parts keep one store or one part of the measures (each load is a few seconds
of the whole machine: measure one at a time).

- It records a few whole games of about ten levels with the scripted player
  (build/tools/zendrak_replay_player --speed i --skill 95 --seed K --games 1), and wrk
  (bench/hall_load.lua) POSTs them to /api/runs, each with a name of its own so that every
  submission is a new run, at --connections connections for --seconds, against
  build/src/hall/zendrak-hall serve --rate 0 on a fresh SQLite file, then on a PostgreSQL
  server of its own (initdb in a temporary folder, run as nobody when root) where
  /usr/lib/postgresql/*/bin has one.
- Then GET /api/runs?limit=20, the table's top, at the same connections.
- Then a store of --runs runs, filled through SQL, and GET /api/runs/ID for runs all down the
  table (the place is counted in the store at each request), and the top's reads again; on
  PostgreSQL the places both right after the load and after a VACUUM (as autovacuum leaves a
  table in service).
- The server's peak resident memory (VmHWM) in each, and where the submissions' time goes: the
  server's own histograms of playing a replay and of storing it (/metrics), and the cores it used.

Everything it starts (servers, PostgreSQL, wrk) is on 127.0.0.1, bounded in time, and stopped
at the end; its files are in a temporary folder, removed at the end."""

import argparse
import glob
import http.client
import json
import os
import pwd
import re
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
LUA = os.path.join(HERE, "hall_load.lua")

# What the hall should reach on the development machine.
GOALS = {
    "submit": 5000,        # verified submissions a second at 64 connections, SQLite
    "submit_p99_ms": 50,
    "postgresql": 1.5,     # at most this many times slower than SQLite
    "top": 30000,          # GET /api/runs?limit=20 a second
    "place_ms": 5,         # GET /api/runs/ID with 1,000,000 runs
    "memory_mb": 100,      # the server's peak resident memory under load
}


class Failure(Exception):
    pass


def log(message):
    print(message, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def record_games(player, folder, wanted=8, tries=40):
    """Whole games of 9 to 11 levels, each split around the name typed: [(head, tail, reads)]."""
    games = []
    for seed in range(1, tries + 1):
        if len(games) == wanted:
            break
        path = os.path.join(folder, f"game{seed}.zr")
        said = subprocess.run([player, "--speed", "i", "--name", "Bench", "--skill", "95",
                               "--seed", str(seed), "--games", "1", path], check=True,
                              capture_output=True, text=True, timeout=60)
        with open(path) as f:
            text = f.read()
        levels = [int(n) for n in re.findall(r"^# level (\d+)$", text, re.M)]
        if not levels or not 9 <= max(levels) <= 11:
            continue
        # The line of the notice's key, the speed letter, the name and Enter.
        m = re.search(r"^(32 \d+) ((?:\d+ )+)13$", text, re.M)
        if not m or bytes(int(k) for k in m.group(2).split()) != b"Bench":
            raise Failure(f"{path}: no name line 32 SPEED Bench 13")
        reads = re.search(r"reads (\d+)", said.stdout + said.stderr)
        games.append((text[:m.end(1)], text[m.end():], int(reads.group(1)) if reads else 0,
                      len(text)))
    if not games:
        raise Failure(f"none of {tries} games played 9 to 11 levels")
    return games


def lua_games(games, path):
    """The games as a Lua file for hall_load.lua."""
    def long_string(s):
        level = 0
        while f"]{'=' * level}]" in s:
            level += 1
        return f"[{'=' * level}[\n{s}]{'=' * level}]"  # Lua drops the first line end
    with open(path, "w") as f:
        f.write("return {\n")
        for head, tail, _, _ in games:
            f.write(f"  {{head = {long_string(head)},\n   tail = {long_string(tail)}}},\n")
        f.write("}\n")


class Server:
    """zendrak-hall serve on 127.0.0.1, a free port, the given store, no rate limit; its log
    in a file."""

    def __init__(self, binary, store, folder, name):
        self.log_path = os.path.join(folder, f"{name}.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [binary, "serve", "--listen", "127.0.0.1:0", "--store", store, "--rate", "0"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.monotonic() + 20
        self.port = None
        while self.port is None:
            with open(self.log_path) as f:
                m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", f.readline())
            if m:
                self.port = int(m.group(1))
            elif self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                with open(self.log_path) as f:
                    raise Failure(f"the server did not start: {f.read()[:500]}")
            else:
                time.sleep(0.05)
        self.url = f"http://127.0.0.1:{self.port}"
        self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)

    def get(self, path):
        try:
            self.connection.request("GET", path)
            answer = self.connection.getresponse()
        except (http.client.RemoteDisconnected, ConnectionError):
            # The server closes a connection left idle: once more on a new one.
            self.connection.close()
            self.connection.request("GET", path)
            answer = self.connection.getresponse()
        body = answer.read()
        if answer.status != 200:
            raise Failure(f"GET {path}: {answer.status} {body[:200]!r}")
        return body

    def total(self):
        return json.loads(self.get("/api/runs?limit=0"))["total"]

    def status(self, key):
        with open(f"/proc/{self.process.pid}/status") as f:
            m = re.search(rf"^{key}:\s+(\d+) kB$", f.read(), re.M)
        return int(m.group(1)) * 1024

    def cpu_seconds(self, task=""):
        """The CPU time of the process, or of one of its threads."""
        path = f"/proc/{self.process.pid}/" + (f"task/{task}/" if task else "") + "stat"
        try:
            with open(path) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:  # a thread that ended
            return 0.0
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def thread_seconds(self):
        tasks = os.listdir(f"/proc/{self.process.pid}/task")
        return {task: self.cpu_seconds(task) for task in tasks}

    def metrics(self):
        """The sums and counts of the server's histograms: {name: (sum, count)}."""
        text = self.get("/metrics").decode()
        found = {}
        for name in ["zendrak_hall_verify_seconds", "zendrak_hall_store_seconds"]:
            s = re.search(rf"^{name}_sum (\S+)$", text, re.M)
            c = re.search(rf"^{name}_count (\S+)$", text, re.M)
            if s and c:
                found[name] = (float(s.group(1)), int(float(c.group(1))))
        return found

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.connection = None
        self.log.close()


class Postgres:
    """A PostgreSQL server of the benchmark's own: initdb in a temporary folder, as nobody when
    root, on a free loopback port; durable commits as in production (fsync, synchronous
    commit)."""

    def __init__(self, folder):
        found = [b for b in sorted(glob.glob("/usr/lib/postgresql/*/bin"))
                 if os.path.exists(os.path.join(b, "initdb"))]
        if not found:
            raise FileNotFoundError("PostgreSQL not installed (apt-get install postgresql-15)")
        self.bin = found[-1]
        self.folder = os.path.join(folder, "pg")
        os.mkdir(self.folder, 0o755)
        self.data = os.path.join(self.folder, "data")
        self.user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
        if self.user:
            os.chown(self.folder, self.user.pw_uid, self.user.pw_gid)
        self.port = free_port()
        self.started = False

    def run(self, program, *args, timeout=120, input=None):
        kwargs = {}
        if self.user:
            kwargs = {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}
        return subprocess.run([os.path.join(self.bin, program), *args], capture_output=True,
                              text=True, check=True, timeout=timeout, cwd=self.folder,
                              env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, input=input, **kwargs)

    def start(self):
        self.run("initdb", "-D", self.data, "-U", "hall", "--auth=trust", "-E", "UTF8",
                 "--no-sync")
        with open(os.path.join(self.data, "postgresql.conf"), "a") as f:
            f.write(f"listen_addresses = '127.0.0.1'\nport = {self.port}\n"
                    f"unix_socket_directories = '{self.folder}'\nmax_connections = 300\n")
        self.run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w", "-t",
                 "60", "start")
        self.started = True

    def database(self, name):
        self.run("createdb", "-h", "127.0.0.1", "-p", str(self.port), "-U", "hall", name)
        return f"postgresql://hall@127.0.0.1:{self.port}/{name}"

    def sql(self, database, text, timeout=600):
        return self.run("psql", "-h", "127.0.0.1", "-p", str(self.port), "-U", "hall", "-d",
                        database, "-v", "ON_ERROR_STOP=1", "-q", "-t", "-A", "-c", text,
                        timeout=timeout).stdout

    def stop(self):
        if self.started:
            subprocess.run([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-m", "fast",
                            "-w", "-t", "60", "stop"], capture_output=True, timeout=90,
                           **({"user": self.user.pw_uid, "group": self.user.pw_gid,
                               "extra_groups": []} if self.user else {}))
            self.started = False


def wrk(url, seconds, connections, threads, replays=None):
    env = dict(os.environ)
    env.pop("ZENDRAK_BENCH_REPLAYS", None)
    if replays:
        env["ZENDRAK_BENCH_REPLAYS"] = replays
    result = subprocess.run(["wrk", "-t", str(threads), "-c", str(connections), "-d",
                             f"{seconds}s", "--timeout", "5s", "--latency", "-s", LUA, url],
                            capture_output=True, text=True, env=env, timeout=seconds + 60)
    lines = [line for line in result.stdout.split("\n") if line.startswith("{")]
    if result.returncode != 0 or not lines:
        raise Failure(f"wrk: status {result.returncode}\n{result.stdout}{result.stderr}")
    figures = json.loads(lines[-1])
    figures["rate"] = (figures["requests"] - figures["bad_status"]) / (figures["duration_us"] / 1e6)
    return figures


def submissions(server, games_lua, args):
    """wrk's submissions, and what they cost the server."""
    before_runs, before_cpu = server.total(), server.cpu_seconds()
    before, threads = server.metrics(), server.thread_seconds()
    load = os.getloadavg()[0]
    figures = wrk(server.url + "/", args.seconds, args.connections, args.wrk_threads, games_lua)
    seconds = figures["duration_us"] / 1e6
    figures["cores"] = (server.cpu_seconds() - before_cpu) / seconds
    # The store's one writer, if it bounds the rate, is a thread busy all the time.
    figures["busiest"] = max(t - threads.get(task, 0.0)
                             for task, t in server.thread_seconds().items()) / seconds
    figures["stored"] = server.total() - before_runs
    figures["load"] = load
    after = server.metrics()
    for name, short in [("zendrak_hall_verify_seconds", "verify_ms"),
                        ("zendrak_hall_store_seconds", "store_ms")]:
        if name in after:
            s0, c0 = before.get(name, (0.0, 0))
            s1, c1 = after[name]
            figures[short] = (s1 - s0) / max(1, c1 - c0) * 1000
    figures["rss"] = server.status("VmHWM")
    return figures


# A thousand stand-in replays, then runs of them with the scores of real games (multiples of 50
# from -40,000 to 0, so that many share one), received a microsecond apart.
FILL_REPLAYS = ("{prefix}INSERT INTO replays (id, text, received_us)"
                " SELECT {hex}, 'zendrak replay 1', i FROM {series}")
FILL = ("{prefix}INSERT INTO runs (replay, game, name, score, level, speed, keys, paced_ns,"
        " timed, received_us) SELECT (SELECT MIN(key) FROM replays) + i % 1000, 1 + i / 1000,"
        " 'Filler', -50 * ({random} % 800), 1 + {random} % 20, 'I', 5000, 30000000000, 0,"
        " 1000000 + i FROM {series}")
# The store keeps the runs at each score beside the runs (schema 2).
RECOUNT = ["DELETE FROM score_counts",
           "INSERT INTO score_counts (score, runs) SELECT score, COUNT(*) FROM runs GROUP BY score"]
# The runs to time: the first place, the last, and some between.
RUN_ID = ("SELECT p.id || CASE WHEN u.game = 1 THEN '' ELSE '-' || u.game END"
          " FROM runs u JOIN replays p ON p.key = u.replay")
SAMPLE = [RUN_ID + " ORDER BY u.score DESC, u.received_us, u.replay, u.game LIMIT 1",
          RUN_ID + " ORDER BY u.score, u.received_us DESC, u.replay DESC, u.game DESC LIMIT 1",
          RUN_ID + " ORDER BY random() LIMIT 48"]


def fill_sqlite(path, runs):
    db = sqlite3.connect(path)
    with db:
        series = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
        db.execute(FILL_REPLAYS.format(prefix=series.format(999), hex="printf('%064x', i)",
                                       series="n"))
        db.execute(FILL.format(prefix=series.format(runs - 1), random="abs(random())",
                               series="n"))
        if db.execute("SELECT 1 FROM sqlite_master WHERE name = 'score_counts'").fetchone():
            for query in RECOUNT:
                db.execute(query)
    ids = [row[0] for query in SAMPLE for row in db.execute(query)]
    db.close()
    return ids


def fill_postgres(pg, database, runs):
    pg.sql(database, FILL_REPLAYS.format(prefix="", hex="lpad(to_hex(i), 64, '0')",
                                         series="generate_series(0, 999) AS i"))
    pg.sql(database, FILL.format(prefix="", random="floor(random() * 1e9)::bigint",
                                 series=f"generate_series(0, {runs - 1}) AS i"))
    if pg.sql(database, "SELECT to_regclass('score_counts') IS NOT NULL").strip() == "t":
        pg.sql(database, "; ".join(RECOUNT))
    pg.sql(database, "ANALYZE runs")
    return [line for query in SAMPLE for line in pg.sql(database, query).split()]


def places(server, ids, rounds=3):
    """GET /api/runs/ID for each id, rounds times: the times in ms, and the places seen."""
    times, seen = [], []
    for _ in range(rounds):
        for run_id in ids:
            start = time.perf_counter()
            body = server.get(f"/api/runs/{run_id}")
            times.append((time.perf_counter() - start) * 1000)
            seen.append(json.loads(body)["place"])
    return times, seen


def store_of_runs(binary, folder, runs, sqlite, pg, seconds, connections, wrk_threads):
    """Place times and the top's reads with runs stored: {engine: (times, places, top, rss)}."""
    results = {}
    if sqlite:
        path = os.path.join(folder, "million.sqlite")
        Server(binary, "sqlite:" + path, folder, "million-schema").stop()
        log(f"filling SQLite with {runs:,} runs")
        ids = fill_sqlite(path, runs)
        results["SQLite"] = read_runs(binary, "sqlite:" + path, folder, "million", ids, seconds,
                                      connections, wrk_threads)
    if pg:
        url = pg.database("million")
        Server(binary, url, folder, "million-pg-schema").stop()
        log(f"filling PostgreSQL with {runs:,} runs")
        ids = fill_postgres(pg, "million", runs)
        # Right after the load, before autovacuum has been through the table: counting the
        # runs at a score visits each one's row; then as autovacuum leaves it.
        server = Server(binary, url, folder, "million-pg-loaded")
        try:
            times, seen = places(server, ids)
            results["PostgreSQL, before its vacuum"] = times, seen, None, server.status("VmHWM")
        finally:
            server.stop()
        pg.sql("million", "VACUUM runs")
        results["PostgreSQL"] = read_runs(binary, url, folder, "million-pg", ids, seconds,
                                          connections, wrk_threads)
    return results


def read_runs(binary, store, folder, name, ids, seconds, connections, wrk_threads):
    server = Server(binary, store, folder, name)
    try:
        times, seen = places(server, ids)
        top = wrk(server.url + "/api/runs?limit=20", seconds, connections, wrk_threads)
        return times, seen, top, server.status("VmHWM")
    finally:
        server.stop()


def ms(us):
    return f"{us / 1000:.1f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--seconds", type=int, default=10, help="each load's time (1 to 120)")
    parser.add_argument("--connections", type=int, default=64)
    parser.add_argument("--wrk-threads", type=int, default=4)
    parser.add_argument("--runs", type=int, default=1000000, help="the store for the places")
    parser.add_argument("--engines", default="sqlite,postgresql",
                        help="the stores to measure, of sqlite,postgresql")
    parser.add_argument("--parts", default="submit,top,million",
                        help="what to measure, of submit,top,million")
    args = parser.parse_args()
    if not 1 <= args.seconds <= 120 or not 1 <= args.connections <= 1000 or \
            not 1 <= args.wrk_threads <= 26 or not 1 <= args.runs <= 10000000:
        parser.error("--seconds 1 to 120, --connections 1 to 1000, --wrk-threads 1 to 26, "
                     "--runs 1 to 10,000,000")
    engines = set(args.engines.split(","))
    parts = set(args.parts.split(","))
    if not engines or not engines <= {"sqlite", "postgresql"} or not parts or \
            not parts <= {"submit", "top", "million"}:
        parser.error("--engines of sqlite,postgresql; --parts of submit,top,million")
    binary = os.path.join(args.build, "src", "hall", "zendrak-hall")
    player = os.path.join(args.build, "tools", "zendrak_replay_player")
    for program in [binary, player]:
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is not built: cmake --build {args.build}")
    if shutil.which("wrk") is None:
        sys.exit("wrk is not installed: apt-get install wrk")

    folder = tempfile.mkdtemp(prefix="zendrak-hall-bench-")
    os.chmod(folder, 0o755)
    servers, pg = [], None
    rows = []
    try:
        games = record_games(player, folder)
        games_lua = os.path.join(folder, "games.lua")
        lua_games(games, games_lua)
        reads = statistics.mean(g[2] for g in games)
        size = statistics.mean(g[3] for g in games)
        log(f"{len(games)} games of 9 to 11 levels, {reads:.0f} reads and {size / 1000:.1f} kB "
            "on average")

        stores = []
        if "sqlite" in engines:
            stores.append(("SQLite", lambda: "sqlite:" + os.path.join(folder, "load.sqlite")))
        if "postgresql" in engines:
            try:
                pg = Postgres(folder)
                pg.start()
                stores.append(("PostgreSQL", lambda: pg.database("load")))
            except FileNotFoundError as e:
                log(f"PostgreSQL left out: {e}")
                pg = None
        loads = {}
        for engine, store in stores if parts & {"submit", "top"} else []:
            server = Server(binary, store(), folder, engine)
            servers.append(server)
            loads[engine] = {"load": os.getloadavg()[0]}
            if "submit" in parts:
                log(f"{engine}: {args.seconds} s of submissions at {args.connections} connections")
                loads[engine] = submissions(server, games_lua, args)
            if "top" in parts:
                log(f"{engine}: {args.seconds} s of GET /api/runs?limit=20")
                cpu = server.cpu_seconds()
                top = wrk(server.url + "/api/runs?limit=20", args.seconds, args.connections,
                          args.wrk_threads)
                top["cores"] = (server.cpu_seconds() - cpu) / (top["duration_us"] / 1e6)
                loads[engine]["top"] = top
            loads[engine]["rss"] = server.status("VmHWM")
            server.stop()
            servers.remove(server)
        million = {}
        if "million" in parts:
            million = store_of_runs(binary, folder, args.runs, "sqlite" in engines, pg,
                                    args.seconds, args.connections, args.wrk_threads)
    finally:
        for server in servers:
            server.stop()
        if pg:
            pg.stop()
        shutil.rmtree(folder, ignore_errors=True)

    sqlite_rate = loads.get("SQLite", {}).get("rate", 0)
    for engine, f in loads.items():
        goal = (f">= {GOALS['submit']:,}/s, p99 <= {GOALS['submit_p99_ms']} ms"
                if engine == "SQLite" else
                f">= {sqlite_rate / GOALS['postgresql']:,.0f}/s (SQLite's / 1.5)")
        if "rate" in f:
            rows.append((f"{engine}: verified submissions at {args.connections} connections",
                         f"{f['rate']:,.0f}/s, p50 {ms(f['p50_us'])}, p99 {ms(f['p99_us'])} "
                         f"({f['bad_status']} refused, {f['stored']:,} runs stored)", goal))
            rows.append((f"{engine}: where a submission's time goes",
                         f"play {f.get('verify_ms', 0):.1f} ms (with the wait for a core), store "
                         f"{f.get('store_ms', 0):.1f} ms; the server used {f['cores']:.1f} cores, "
                         f"its busiest thread {f['busiest']:.2f}",
                         ""))
        if "top" in f:
            t = f["top"]
            rows.append((f"{engine}: GET /api/runs?limit=20 at {args.connections} connections",
                         f"{t['rate']:,.0f}/s, p50 {ms(t['p50_us'])}, p99 {ms(t['p99_us'])}; "
                         f"the server used {t['cores']:.1f} cores", f">= {GOALS['top']:,}/s"))
        rows.append((f"{engine}: the server's peak memory (VmHWM)",
                     f"{f['rss'] / 2**20:.0f} MB", f"<= {GOALS['memory_mb']} MB"))
    for engine, (times, seen, top, rss) in million.items():
        rows.append((f"{engine}: GET /api/runs/ID, {args.runs:,} runs stored",
                     f"p50 {statistics.median(times):.1f} ms, max {max(times):.1f} ms "
                     f"(places {min(seen):,} to {max(seen):,}); {rss / 2**20:.0f} MB",
                     f"<= {GOALS['place_ms']} ms"))
        if top is None:
            continue
        rows.append((f"{engine}: GET /api/runs?limit=20, {args.runs:,} runs stored",
                     f"{top['rate']:,.0f}/s, p50 {ms(top['p50_us'])}, p99 {ms(top['p99_us'])}",
                     f">= {GOALS['top']:,}/s"))
    width = max(len(r[0]) for r in rows)
    first = next(iter(loads.values()), {"load": os.getloadavg()[0]})
    print(f"zendrak-hall on 127.0.0.1, {os.cpu_count()} cores, load before the submissions "
          f"{first['load']:.1f}; {args.seconds} s each, wrk -t {args.wrk_threads}")
    print(f"| {'What'.ljust(width)} | Figure | Goal |")
    print(f"|{'-' * (width + 2)}|---|---|")
    for what, figure, goal in rows:
        print(f"| {what.ljust(width)} | {figure} | {goal} |")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        sys.exit(f"hall_load: {e}")
