"""python-can's own tools (Debian's python3-can, /usr/bin/python3) as peers of
"ZarnAPI Demo.exe" running under Wine with the simulated library, walked by
demo_commands.exe: can.logger records the simulated bus over socketcand to
ASC and BLF, can.player plays a candump log onto it, and can.logconvert turns
the demo's /log into ASC and BLF. Every file is read back with python-can's
own readers, and every time in it is to be Unix time near the PC's clock.

python-can 4.1's socketcand client marks every frame it receives extended:
what it recorded is compared by identifier and data only.

Usage: python_can_tools_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER
"""
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest
from datetime import datetime

import can

from driven_demo import PATIENCE_S, Driver, free_loopback_port, write_config

SENT = (0x123, bytes([0xAA, 0x55, 0xAA, 0x55]))  # the demo's transmit frame
# What can.player plays: a frame for each observed row, 300 last.
PLAYED = [
    "(1700000000.000000) zarn0 10A#0102",
    "(1700000000.010000) zarn0 200#03040506",
    "(1700000000.020000) zarn0 300#11223344",
    "(1700000000.030000) zarn0 300#DEADBEEF",
]


def tool(*arguments):
    """A python-can tool's command line, under this same interpreter."""
    return [sys.executable, "-u", "-m", *arguments]


def read_back(path):
    """Every message of an ASC, BLF or candump file, with absolute times."""
    if path.endswith(".asc"):
        reader = can.ASCReader(path, relative_timestamp=False)
    elif path.endswith(".blf"):
        reader = can.BLFReader(path)
    else:
        reader = can.CanutilsLogReader(path)
    return list(reader)


def report(what, path, messages):
    """One line for the record: the command, its file, frames, first time."""
    first = datetime.fromtimestamp(messages[0].timestamp).isoformat() if messages else "-"
    print(f"\n{what}: {os.path.basename(path)}, {len(messages)} frames, first at {first}",
          file=sys.stderr)


def unread_bytes_of_clients(port):
    """Bytes waiting in the receive queues of the loopback connections to port."""
    waiting = 0
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            remote_port = int(fields[2].split(":")[1], 16)
            if remote_port == port and fields[3] == "01":  # established
                waiting += int(fields[4].split(":")[1], 16)
    return waiting


class Logger:
    """python3 -m can.logger on the simulated bus, writing one file."""

    def __init__(self, port, path):
        self.process = subprocess.Popen(
            tool("can.logger", "-i", "socketcand", "-c", "zarn0", "--host=127.0.0.1",
                 f"--port={port}", "-f", path),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        )
        self.output = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.output.append(line)

    def connected(self):
        """True once it says it is connected (its handshake is done)."""
        deadline = time.monotonic() + PATIENCE_S
        while time.monotonic() < deadline and self.process.poll() is None:
            if any(line.startswith("Connected to") for line in self.output):
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        """Ctrl-C, as a user ends it: it closes its file and ends."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=PATIENCE_S)
        self.reader.join(timeout=PATIENCE_S)
        self.process.stdout.close()
        return "".join(self.output)


class PythonCanToolsWithTheDemo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.join(PROGRAM_FOLDER, "canpeers")
        cls.out = os.path.join(cls.folder, "out")
        shutil.rmtree(cls.out, ignore_errors=True)
        os.makedirs(cls.out)
        cls.log = os.path.join(cls.folder, "demo.log")
        if os.path.exists(cls.log):
            os.remove(cls.log)  # the demo appends
        cls.port = free_loopback_port()
        # No virtual nodes: the bus carries the demo's and the tools' frames only.
        write_config(cls.folder, cls.port, "virtual_nodes = off")
        cls.started_at = time.time()
        cls.demo = Driver(WINE_RUN, DRIVER)
        cls.demo_open = True
        cls.demo.do("start canpeers /log demo.log")
        cls.demo.do("walk")

    @classmethod
    def tearDownClass(cls):
        if cls.demo_open:
            cls.demo.do("close")
        cls.demo.end()

    def close_demo(self):
        """Ends the demo, which writes the rest of its log."""
        type(self).demo_open = False
        self.demo.do("close")

    def assert_unix_times(self, messages, what):
        """Every time lies between the demo's start and now: Unix time."""
        earliest, latest = self.started_at - 5, time.time() + 5
        for m in messages:
            self.assertTrue(
                earliest <= m.timestamp <= latest,
                f"{what}: time {m.timestamp:.6f} ({datetime.fromtimestamp(m.timestamp)}) is "
                f"not Unix time near now ({datetime.fromtimestamp(earliest)})",
            )

    def test_1_logger_records_the_bus_to_asc_and_blf(self):
        paths = [os.path.join(self.out, "bus." + kind) for kind in ("asc", "blf")]
        loggers = [Logger(self.port, path) for path in paths]
        for logger in loggers:
            self.addCleanup(logger.process.kill)
            if not logger.connected():
                self.fail("can.logger did not connect:\n" + logger.stop())
        watcher = can.interface.Bus(
            interface="socketcand", host="127.0.0.1", port=self.port, channel="zarn0"
        )
        self.addCleanup(watcher.shutdown)

        self.demo.do("send")
        sent_at = time.time()
        heard = False
        deadline = time.monotonic() + PATIENCE_S
        while not heard and time.monotonic() < deadline:
            message = watcher.recv(timeout=0.2)
            heard = message is not None and message.arbitration_id == SENT[0]
        self.assertTrue(heard, "frame 123 did not reach a client")
        # The server gave it to every client at once: once their sockets hold
        # nothing unread, the loggers have it.
        deadline = time.monotonic() + PATIENCE_S
        while unread_bytes_of_clients(self.port) != 0 and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.5)
        for logger, path in zip(loggers, paths):
            output = logger.stop()
            with self.subTest(file=os.path.basename(path)):
                messages = read_back(path)
                report("can.logger -f", path, messages)
                ours = [m for m in messages if (m.arbitration_id, bytes(m.data)) == SENT]
                self.assertTrue(ours, f"no 123 AA 55 AA 55 in {path}; can.logger said:\n{output}")
                self.assertAlmostEqual(ours[0].timestamp, sent_at, delta=2.0)

    def test_2_player_plays_a_candump_log_onto_the_bus(self):
        played = os.path.join(self.out, "play.log")
        with open(played, "w") as log:
            log.write("\n".join(PLAYED) + "\n")
        run = subprocess.run(
            tool("can.player", "-i", "socketcand", "-c", "zarn0", "--host=127.0.0.1",
                 f"--port={self.port}", played),
            capture_output=True, text=True, timeout=PATIENCE_S,
        )
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        # Each observed row shows the last frame played on its identifier.
        self.demo.do("observed 10A 0102")
        self.demo.do("observed 200 03040506")
        self.demo.do("observed 300 DEADBEEF")

    def test_3_logconvert_turns_the_demos_log_into_asc_and_blf(self):
        self.close_demo()
        source = read_back(self.log)
        report("the demo's /log", self.log, source)
        frames = [(m.arbitration_id, m.is_extended_id, bytes(m.data)) for m in source]
        self.assertIn((SENT[0], False, SENT[1]), frames, "the frame sent is not in the log")
        for kind in ("asc", "blf"):
            converted = os.path.join(self.out, "demo." + kind)
            with self.subTest(file=os.path.basename(converted)):
                run = subprocess.run(tool("can.logconvert", self.log, converted),
                                     capture_output=True, text=True, timeout=PATIENCE_S)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                messages = read_back(converted)
                report("can.logconvert", converted, messages)
                self.assertEqual(
                    [(m.arbitration_id, m.is_extended_id, bytes(m.data)) for m in messages], frames
                )
                self.assert_unix_times(messages, converted)
                # Both formats keep the start to the millisecond.
                for got, logged in zip(messages, source):
                    self.assertAlmostEqual(got.timestamp, logged.timestamp, delta=0.002)


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
