"""A real PostgreSQL server of the test's own: initdb in a temporary folder, run as an
unprivileged user (nobody when the test runs as root), listening on a free loopback port.

    with Postgres() as pg:
        store = pg.url   # postgresql://hall@127.0.0.1:PORT/hall

Exits 77 (skipped) when PostgreSQL's programs are not installed."""

import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from hall import SKIP, free_port

BIN = sorted(glob.glob("/usr/lib/postgresql/*/bin"))


def programs():
    for folder in reversed(BIN):
        if os.path.exists(os.path.join(folder, "initdb")):
            return folder
    print("PostgreSQL is not installed (apt-get install postgresql-15): test skipped")
    sys.exit(SKIP)


class Postgres:
    def __init__(self):
        self.bin = programs()
        self.folder = tempfile.mkdtemp(prefix="zendrak-pg-")
        os.chmod(self.folder, 0o755)
        self.data = os.path.join(self.folder, "data")
        self.user = None
        if os.geteuid() == 0:
            self.user = pwd.getpwnam("nobody")
            os.chown(self.folder, self.user.pw_uid, self.user.pw_gid)
        self.port = free_port()
        self.url = f"postgresql://hall@127.0.0.1:{self.port}/hall"

    def _run(self, program, *args, check=True, input=None):
        command = [os.path.join(self.bin, program), *args]
        kwargs = {}
        if self.user is not None:
            kwargs = {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}
        return subprocess.run(command, capture_output=True, text=True, check=check, timeout=120,
                              cwd=self.folder, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"},
                              input=input, **kwargs)

    def sql(self, script, database="hall"):
        """Runs the SQL script with psql, stopping at its first error; psql's output."""
        return self._run("psql", "-h", "127.0.0.1", "-p", str(self.port), "-U", "hall", "-d",
                         database, "-v", "ON_ERROR_STOP=1", "-q", "-X", "-A", "-t", "-f", "-",
                         input=script).stdout

    def __enter__(self):
        self._run("initdb", "-D", self.data, "-U", "hall", "--auth=trust", "-E", "UTF8",
                  "--no-sync")
        with open(os.path.join(self.data, "postgresql.conf"), "a") as f:
            f.write(f"listen_addresses = '127.0.0.1'\nport = {self.port}\n"
                    f"unix_socket_directories = '{self.folder}'\nfsync = on\n"
                    "max_connections = 300\n")
        self.start()
        self._run("createdb", "-h", "127.0.0.1", "-p", str(self.port), "-U", "hall", "hall")
        return self

    def start(self):
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w",
                  "-t", "60", "start")

    def stop(self, mode="fast"):
        self._run("pg_ctl", "-D", self.data, "-m", mode, "-w", "-t", "60", "stop", check=False)

    def __exit__(self, *exc):
        self.stop("immediate")
        shutil.rmtree(self.folder, ignore_errors=True)
        return False
