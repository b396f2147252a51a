"""The demo on emulated adapters of each firmware family (tests/slcan/
slcan_emulator.py), its simulated ZARNAPI.dll driving emulated adapter A on
COM7 (slcan = COM7) while python-can's own slcan client sends on emulated
adapter B of the same bus and control units answer on it. "ZarnAPI Demo.exe"
(bin/adapter) runs under Wine, walked by demo_commands.exe; what it and its
library write on standard error is read back.

- listening only on a stock CANable 1.x fails the Open, saying so and naming
  the adapters that can; nothing but C and V is written to it;
- listening only on a USBtin opens the channel with L (never O) and the
  demo's Send CAN Frame is refused, not written;
- bus_bitrate = 800000 on a CANable 1.x fails the Open with its rates;
- an Arduino board deaf for 1.8 s after the port opens (its reset) opens;
- a CANable 2.x whose V answer is 93 characters long opens;
- frames with 8-digit stamps (a CANable 2 VL2K firmware's microseconds)
  show in the observed rows, and a bus off is said once.

Usage: slcan_families_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER (WINEPREFIX set)
"""
import contextlib
import os
import sys
import tempfile
import threading
import time
import unittest

import can

from driven_demo import Driver

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "slcan"))
from slcan_emulator import ControlUnits, EmulatedBus  # noqa: E402

# The 93-character answer to V of a CANable 2.x built from a fork.
LONG_VERSION = ("v2.0-17-gabcdef0-dirty github.com:some-long-user-name/"
                "canable2-fw-with-a-much-longer-name.git")
LISTENERS = ("these can: CANable 2 VL2K firmware (L), CANable 2 canable2kai firmware (L), "
             "CANable 2.5 firmware (M1 then O), WeAct USB2CANFD firmware (M1 then O), "
             "USBtin (L), LAWICEL CANUSB (L), Arduino sketch CanHacker (L then O)")


def said(text, port="COM7"):
    return f"ZARNAPI simulator: slcan {port}: {text}"


class Scene:
    """Adapter A (the demo's, on COM7) of `profile`, python-can's node on
    adapter B sending 10A, 200 and 300 every 20 ms, units answering, and the
    demo with `config` in its ZARNAPI.ini."""

    def __init__(self, bus, profile, config, **options):
        self.bus = bus
        self.a = bus.add_adapter(profile, link=os.path.join(os.environ["WINEPREFIX"],
                                                            "dosdevices", "com7"), **options)
        self.b = bus.add_adapter("canable1")
        self.units = ControlUnits(bus)
        with open(os.path.join(PROGRAM_FOLDER, "adapter", "ZARNAPI.ini"), "w") as ini:
            ini.write("slcan = COM7\nvirtual_nodes = 0\n" + "".join(line + "\n" for line in config))
        self.peer = can.Bus(interface="slcan", channel=self.b.port, bitrate=500000)
        self.stop = threading.Event()
        self.node = threading.Thread(target=self._node, daemon=True)
        self.node.start()
        self.errors = tempfile.TemporaryFile("w+")
        self.demo = Driver(WINE_RUN, DRIVER, stderr=self.errors)

    def _node(self):
        n = 0
        while not self.stop.is_set():
            n = (n + 1) & 0xFF
            for arbitration_id in (0x10A, 0x200, 0x300):
                data = [0xDE, 0xAD, 0xBE, 0xEF] if arbitration_id == 0x300 else [n]
                try:
                    self.peer.send(can.Message(arbitration_id=arbitration_id, data=data,
                                               is_extended_id=False))
                except can.CanError:
                    pass
            time.sleep(0.02)

    def said(self):
        """The lines the demo and its library wrote on standard error so far."""
        self.errors.seek(0)
        return self.errors.read().splitlines()

    def close(self):
        try:
            self.demo.end()
        finally:
            self.stop.set()
            self.node.join()
            self.peer.shutdown()  # before the emulated bus goes
            self.errors.close()


@contextlib.contextmanager
def scene(profile, config, **options):
    with EmulatedBus(bitrate=500000) as bus:
        s = Scene(bus, profile, config, **options)
        try:
            yield s
        finally:
            s.close()
        # Whatever the case: never a bare CR, never Z.
        assert s.a.bare_crs == 0 and s.a.z_commands == 0, s.a.counters()


class TheDemoOnEachFamily(unittest.TestCase):
    def assertSaid(self, s, line):
        self.assertIn(line, s.said(), "\n".join(s.said()))

    def test_listening_only_on_a_stock_canable_fails_the_open(self):
        with scene("canable1", ["slcan_listen_only = 1"]) as s:
            s.demo.do("start adapter")
            s.demo.do("open-fails")
            self.assertSaid(s, said("CANable 1.x firmware (8ca5d39): answers only V; cannot "
                                    "listen only; no status flags"))
            self.assertSaid(s, said("listening only was asked (slcan_listen_only = 1), but this "
                                    "adapter cannot listen only (it would acknowledge the bus's "
                                    "frames); " + LISTENERS))
            self.assertEqual(set(s.a.commands), {"C", "V"}, s.a.counters())

    def test_listening_only_on_a_usbtin_opens_with_L_and_refuses_the_demos_frame(self):
        with scene("usbtin", ["slcan_listen_only = 1"]) as s:
            s.demo.do("start adapter")
            s.demo.do("walk 10A 200 300")
            s.demo.do("send")
            s.demo.do("observed 300 DEADBEEF")  # still hearing the bus afterwards
            deadline = time.monotonic() + 1.0
            while time.monotonic() < deadline:
                message = s.peer.recv(timeout=0.1)
                self.assertFalse(message is not None and message.arbitration_id == 0x123,
                                 "the demo's frame reached the bus")
            self.assertSaid(s, said("USBtin (V0100 v0108): answers each command; listens only "
                                    "with L; status flags as states, bus off in bit 7"))
            self.assertSaid(s, said("listening only (slcan_listen_only = 1): the library's "
                                    "frames are not sent, and counted"))
            self.assertEqual(s.a.commands["L"], 1, s.a.counters())
            self.assertEqual(s.a.commands["O"], 0, s.a.counters())
            self.assertEqual(s.a.commands["t"] + s.a.commands["T"], 0, s.a.counters())
            s.demo.do("close")

    def test_800_kbits_on_a_canable_1_fails_the_open_with_its_rates(self):
        with scene("canable1", ["bus_bitrate = 800000"]) as s:
            s.demo.do("start adapter")
            s.demo.do("open-fails")
            self.assertSaid(s, said("the adapter has no rate of 800 kbit/s (its rates: 10000, "
                                    "20000, 50000, 100000, 125000, 250000, 500000, 750000 or "
                                    "1000000 bit/s)"))
            self.assertEqual(s.a.commands["S"], 0, s.a.counters())

    def test_a_board_deaf_for_1_8_s_after_the_port_opens_opens(self):
        with scene("arduino-latonita", []) as s:
            s.demo.do("start adapter")
            s.demo.do("walk 10A 200 300")
            self.assertSaid(s, said("Arduino sketch arduino-canbus-monitor (V1013): answers each "
                                    "command; cannot listen only; status flags as states, bus "
                                    "off in bit 5"))
            self.assertGreaterEqual(s.a.resets, 1, s.a.counters())
            self.assertGreater(s.a.bytes_lost_in_reset, 0, "V asked while the board was deaf")
            s.demo.do("close")

    def test_a_canable_2_with_a_93_character_version_opens(self):
        with scene("canable2", [], version=LONG_VERSION) as s:
            s.demo.do("start adapter")
            s.demo.do("walk 10A 200 300")
            s.demo.do("observed 300 DEADBEEF")
            self.assertSaid(s, said("CANable 2.x firmware (v2.0-17-gabcdef0-dirty): answers only "
                                    "V; cannot listen only; no status flags"))
            s.demo.do("close")

    def test_frames_with_8_digit_stamps_show_and_a_bus_off_is_said_once(self):
        with scene("canable2-vl2k", [], timestamps=2) as s:
            s.demo.do("start adapter")
            s.demo.do("walk 10A 200 300")
            s.demo.do("observed 300 DEADBEEF")
            s.demo.do("later")
            self.assertGreater(s.a.frames_received, 0)
            s.a.set_bus_state("bus-off")
            time.sleep(3.5)  # three status reads at least
            bus_off = [line for line in s.said() if "bus off" in line]
            self.assertEqual(bus_off, [said("bus state: bus off (f: node_sts=BUS_OFF)")],
                             "\n".join(s.said()))
            self.assertEqual(
                [line for line in s.said() if "bus status" in line],
                [said("bus status: error passive, error warning, bus error (FA4)")])
            s.demo.do("close")


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
