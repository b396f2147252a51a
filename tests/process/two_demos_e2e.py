"""Two demos on one bus, under Wine: demo A (bin/sockcand) with the simulated
library serving its virtual bus over socketcand, demo B (bin/joined) with the
simulated library joined to that bus as a socketcand client
(socketcand_remote). B's observed rows show A's virtual nodes with their
data; B's "Send CAN Frame" reaches a python-can client on A's bus; B's
periodic request is answered by a python-can script on A's bus acting as a
control unit, and B's trace shows request and answers as one buffered
sequence. Both demos are walked by demo_commands.exe (DemoCommands.cpp).

Usage: two_demos_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER
"""
import os
import sys
import threading
import time
import unittest

import can

from driven_demo import PATIENCE_S, Driver, free_loopback_port, write_config

UNIT_ANSWERS = [[0x81, 0x03, 0x01, 0x00, 0x2F], [0x81, 0x00, 0x00, 0x00, 0xFF]]


class TwoDemosOnOneBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.port = free_loopback_port()
        write_config(PROGRAM_FOLDER + "/sockcand", cls.port, "bus_bitrate = 500000", "seed = 5")
        with open(os.path.join(PROGRAM_FOLDER, "joined", "ZARNAPI.ini"), "w") as ini:
            ini.write(f"socketcand_remote = 127.0.0.1:{cls.port}\n"
                      "socketcand_remote_bus = zarn0\n"
                      "bus_bitrate = 500000\n"
                      "virtual_nodes = 0\n"
                      "units = 1\n"
                      "unit1_id = 541\n")
        cls.a = Driver(WINE_RUN, DRIVER)
        cls.a.do("start sockcand")
        cls.a.do("walk 10A 200 300")
        # B's Open joins A's bus, which A serves from its own Open.
        cls.b = Driver(WINE_RUN, DRIVER)
        cls.b.do("start joined")

    @classmethod
    def tearDownClass(cls):
        for demo in (cls.b, cls.a):
            demo.do("close")
            demo.end()

    def bus(self):
        bus = can.interface.Bus(
            interface="socketcand", host="127.0.0.1", port=self.port, channel="zarn0"
        )
        self.addCleanup(bus.shutdown)
        return bus

    def test_1_b_shows_as_virtual_nodes_and_its_frame_reaches_a(self):
        self.b.do("walk 10A 200 300")
        listener = self.bus()
        self.b.do("send")
        deadline = time.monotonic() + PATIENCE_S
        sent = None
        while sent is None and time.monotonic() < deadline:
            message = listener.recv(timeout=0.2)
            # B sends until the client gets one: the client's first frames
            # come only 100 ms after its handshake.
            if message is None:
                self.b.do("send")
            elif message.arbitration_id == 0x123:
                sent = message
        self.assertIsNotNone(sent, "B's frame 123 did not reach A's bus")
        self.assertEqual(bytes(sent.data), bytes([0xAA, 0x55, 0xAA, 0x55]))

    def test_2_bs_periodic_request_is_answered_on_as_bus(self):
        unit = self.bus()
        stop = threading.Event()

        def answer_requests():
            while not stop.is_set():
                message = unit.recv(timeout=0.2)
                if message is not None and message.arbitration_id == 0x101:
                    for data in UNIT_ANSWERS:
                        unit.send(can.Message(arbitration_id=0x541, is_extended_id=False,
                                              data=data))

        answering = threading.Thread(target=answer_requests)
        answering.start()
        try:
            self.b.do("periodic")
            self.b.do("trace 101:Tx 541:Rx 541:Rx")
            self.b.do("periodic")
        finally:
            stop.set()
            answering.join()


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
