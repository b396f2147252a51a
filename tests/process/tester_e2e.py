"""A real diagnostic tester against the simulated library under Wine, beside
"ZarnAPI Demo.exe" (bin/tester), walked online by demo_commands.exe: the
cases of tests/tester/tester_checks.py (scapy's ISO-TP, UDS and OBD-II over
python-can's socketcand client, Debian's python3-scapy and python3-can, run
by /usr/bin/python3).

Then the demo's own view of a clear: with the periodic request on, the
Diagnostic Trace shows unit 1's fault frames (541 81 03 01 00 2F, 541 81 04
20 00 2F); after the tester's clear on unit 1, the next sequences have none,
while unit 2 keeps its code.

Usage: tester_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER
"""
import os
import sys
import unittest

from driven_demo import Driver, free_loopback_port, write_config

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tester"))
from tester_checks import TESTER_CONFIG, TesterAccess, TesterChecks  # noqa: E402
from scapy.contrib.automotive.uds import UDS, UDS_CDTCI  # noqa: E402


def start_demo(cls):
    """The demo in bin/tester, online and polling, its library serving."""
    cls.port = free_loopback_port()
    write_config(os.path.join(PROGRAM_FOLDER, "tester"), cls.port, *TESTER_CONFIG)
    cls.demo = Driver(WINE_RUN, DRIVER)
    cls.demo.do("start tester")
    cls.demo.do("walk")


def end_demo(cls):
    cls.demo.do("close")
    cls.demo.end()


class TesterBesideTheDemo(TesterChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_demo(cls)
        cls.start_tester()

    @classmethod
    def tearDownClass(cls):
        cls.stop_tester()
        end_demo(cls)


# The demo's trace rows of one periodic cycle: identifier, direction, data.
UNIT2_AND_3 = "542:Rx:81C073002F 542:Rx:81000000FF 543:Rx:81000000FF"
WITH_CODES = ("101:Tx:FEA98100000012 541:Rx:810301002F 541:Rx:810420002F "
              "541:Rx:81000000FF " + UNIT2_AND_3)
CLEARED = "101:Tx:FEA98100000012 541:Rx:81000000FF " + UNIT2_AND_3


class TheDemosTraceAfterAClear(TesterAccess, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_demo(cls)  # a library opened anew: every code stored again
        cls.start_tester()

    @classmethod
    def tearDownClass(cls):
        cls.stop_tester()
        end_demo(cls)

    def test_cleared_codes_leave_the_diagnostic_trace(self):
        self.demo.do("periodic")
        self.demo.do("trace " + WITH_CODES)
        self.assertEqual(self.ask(1, UDS() / UDS_CDTCI(groupOfDTCHighByte=0xFF,
                                                      groupOfDTCMiddleByte=0xFF,
                                                      groupOfDTCLowByte=0xFF)),
                         bytes.fromhex("54"))
        self.demo.do("trace " + CLEARED)
        self.demo.do("periodic")


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
