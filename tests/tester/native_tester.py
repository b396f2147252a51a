"""scapy as a diagnostic tester against the simulated library run natively:
served_simulator (the library's interface and socketcand server on POSIX
sockets) with tester_checks.py's configuration, the cases of tester_checks.

Usage: native_tester.py SERVED_SIMULATOR
"""
import os
import subprocess
import sys
import tempfile
import unittest

from tester_checks import PATIENCE_S, TesterChecks, config_text, free_loopback_port


class NativeLibrary(TesterChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.port = free_loopback_port()
        ini = os.path.join(cls.folder.name, "ZARNAPI.ini")
        with open(ini, "w") as f:
            f.write(config_text(cls.port))
        cls.process = subprocess.Popen([SERVED, ini], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        line = cls.process.stdout.readline().strip()
        if line != "online":
            cls.process.kill()
            raise AssertionError(f"served_simulator: {line or 'ended'}")
        cls.start_tester()

    @classmethod
    def tearDownClass(cls):
        cls.stop_tester()
        cls.process.stdin.close()
        cls.process.wait(timeout=PATIENCE_S)
        cls.folder.cleanup()


if __name__ == "__main__":
    SERVED = sys.argv.pop(1)
    unittest.main(verbosity=2)
