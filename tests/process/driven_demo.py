"""What the python tests of tests/process share: the demo under Wine walked by
demo_commands.exe (one command a line, see DemoCommands.cpp), a free loopback
port for the simulated library's socketcand server, and the one time limit of
every wait (the build's ZARN_PATIENCE_SECONDS, as CTest passes it).
"""
import os
import socket
import subprocess

PATIENCE_S = float(os.environ["ZARN_PATIENCE_SECONDS"])


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_config(folder, port, *lines):
    """The ZARNAPI.ini of the demo's folder: the socketcand server on `port`."""
    with open(os.path.join(folder, "ZARNAPI.ini"), "w") as ini:
        for line in lines:
            ini.write(line + "\n")
        ini.write(f"socketcand = 127.0.0.1:{port}\n")


class Driver:
    """demo_commands.exe under Wine: one command, one answer. `stderr` (a file)
    takes what the demo and its library write there."""

    def __init__(self, wine_run, exe, stderr=None):
        self.process = subprocess.Popen(
            [wine_run, exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr,
            text=True
        )

    def do(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError(f"demo: {command}: {answer or 'no answer'}")

    def end(self):
        self.process.stdin.close()
        self.process.wait(timeout=PATIENCE_S)
        self.process.stdout.close()
