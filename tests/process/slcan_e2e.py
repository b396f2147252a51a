"""The demo on a real bus from Windows alone, emulated: the simulated
ZARNAPI.dll drives an slcan adapter on a COM port (slcan = COM7), emulated
adapter A of one emulated bus (tests/slcan/slcan_emulator.py, a
pseudo-terminal behind the Wine prefix's dosdevices/com7), while python-can's
own slcan client (Debian's python3-can with python3-serial) is on emulated
adapter B of that bus, and control units answer the periodic request on it.
"ZarnAPI Demo.exe" (bin/adapter) runs polling under Wine, walked by
demo_commands.exe (DemoCommands.cpp).

The demo's Send CAN Frame reaches python-can with its data; python-can's
frame shows in the demo's observed row; the periodic request reaches the bus
every 2 s and the units' answers show as one buffered sequence; adapter A
unplugged (the emulator closes its end) and back: the rows go on. The
library never writes a bare CR nor Z. A port that does not exist and a
silent adapter fail the Open (sim_open_probe.exe) with the reason said.
The adapter's link thread at the library's edges: FreeLibrary while online
returns at once and leaves the library loaded with the channel open, until a
later load's Close closes it and the last FreeLibrary unloads it; a process
that ends online without a call ends with exit code 0.

Usage: slcan_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER OPEN_PROBE_EXE (WINEPREFIX set)
"""
import os
import subprocess
import sys
import threading
import time
import unittest

import can

from driven_demo import PATIENCE_S, Driver

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "slcan"))
from slcan_emulator import ControlUnits, EmulatedBus  # noqa: E402


def write_config(lines):
    with open(os.path.join(PROGRAM_FOLDER, "adapter", "ZARNAPI.ini"), "w") as ini:
        for line in lines:
            ini.write(line + "\n")


def dosdevice(name):
    return os.path.join(os.environ["WINEPREFIX"], "dosdevices", name)


class TheDemoOnAnSlcanAdapter(unittest.TestCase):
    def test_frames_both_ways_the_periodic_request_and_an_unplug(self):
        with EmulatedBus(bitrate=500000) as bus:
            a = bus.add_adapter("lawicel", link=dosdevice("com7"))
            b = bus.add_adapter("canable1")
            units = ControlUnits(bus)
            write_config(["slcan = COM7", "bus_bitrate = 500000", "virtual_nodes = 0"])
            peer = can.Bus(interface="slcan", channel=b.port, bitrate=500000)
            # python-can's node: 10A, 200 and 300 every 20 ms.
            stop = threading.Event()

            def node():
                n = 0
                while not stop.is_set():
                    n = (n + 1) & 0xFF
                    for arbitration_id in (0x10A, 0x200, 0x300):
                        data = [0xDE, 0xAD, 0xBE, 0xEF] if arbitration_id == 0x300 else [n]
                        try:
                            peer.send(can.Message(arbitration_id=arbitration_id, data=data,
                                                  is_extended_id=False))
                        except can.CanError:
                            pass
                    time.sleep(0.02)

            demo = Driver(WINE_RUN, DRIVER)
            try:
                demo.do("start adapter")
                threading.Thread(target=node, daemon=True).start()
                demo.do("walk 10A 200 300")
                demo.do("observed 300 DEADBEEF")

                # The demo's frame reaches python-can with its data.
                demo.do("send")
                deadline = time.monotonic() + PATIENCE_S
                sent = None
                while sent is None and time.monotonic() < deadline:
                    message = peer.recv(timeout=0.2)
                    if message is not None and message.arbitration_id == 0x123:
                        sent = message
                self.assertIsNotNone(sent, "no frame 123 after Send CAN Frame")
                self.assertEqual(bytes(sent.data), bytes([0xAA, 0x55, 0xAA, 0x55]))

                # The periodic request every 2 s, its answers one sequence.
                before = units.requests
                demo.do("periodic")
                demo.do("trace 101:Tx 541:Rx 541:Rx 541:Rx 542:Rx 542:Rx 543:Rx")
                time.sleep(4.5)
                self.assertGreaterEqual(units.requests - before, 2, "the request every 2 s")
                demo.do("periodic")

                # Unplugged and back: the rows go on.
                a.unplug()
                time.sleep(1.5)
                a.replug()
                demo.do("later")
                demo.do("close")
            finally:
                demo.end()
                stop.set()
                time.sleep(0.1)
                peer.shutdown()  # before the emulated bus goes
            self.assertEqual(a.bare_crs, 0, "the library wrote a bare CR")
            self.assertEqual(a.z_commands, 0, "the library wrote Z")

    def test_a_port_that_does_not_exist_and_a_silent_adapter(self):
        with EmulatedBus(bitrate=500000) as bus:
            bus.add_adapter("silent", link=dosdevice("com8"))
            if os.path.lexists(dosdevice("com6")):
                os.remove(dosdevice("com6"))
            for port, reason in (("COM6", "the port does not exist"),
                                 ("COM8", "no answer to V (is an slcan adapter on this port?)")):
                config = os.path.join(PROGRAM_FOLDER, "adapter", "open_probe.ini")
                with open(config, "w") as ini:
                    ini.write(f"slcan = {port}\nvirtual_nodes = 0\n")
                started = time.monotonic()
                run = subprocess.run(
                    [WINE_RUN, OPEN_PROBE],
                    env=dict(os.environ, ZARNAPI_SIM_CONFIG=config),
                    capture_output=True, text=True, timeout=PATIENCE_S)
                self.assertIn("Open: 16", run.stdout, run.stderr)
                self.assertIn(f"ZARNAPI simulator: slcan {port}: {reason}", run.stderr)
                print(f"{port}: Open failed after {time.monotonic() - started:.1f} s (process included)")

    def test_unloaded_while_online_and_ended_without_a_call(self):
        with EmulatedBus(bitrate=500000, needs_ack=False) as bus:
            a = bus.add_adapter("lawicel", link=dosdevice("com9"))
            config = os.path.join(PROGRAM_FOLDER, "adapter", "open_probe.ini")
            with open(config, "w") as ini:
                ini.write("slcan = COM9\nvirtual_nodes = 0\n")
            env = dict(os.environ, ZARNAPI_SIM_CONFIG=config)

            probe = subprocess.Popen([WINE_RUN, OPEN_PROBE, "unload"], env=env, text=True,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            try:
                self.assertEqual(probe.stdout.readline().strip(), "Open: 0")
                freed = probe.stdout.readline().strip()
                self.assertRegex(freed, r"^Free: \d+ ms, still loaded: yes$")
                self.assertLess(int(freed.split()[1]), 1000, freed)
                self.assertTrue(a.is_open, "the channel stays open while the library is loaded")
                probe.stdin.write("go\n")
                probe.stdin.flush()
                out, err = probe.communicate(timeout=PATIENCE_S)
            finally:
                if probe.poll() is None:
                    probe.kill()
            self.assertEqual(probe.returncode, 0, err)
            self.assertIn("Close: 0\nunloaded: yes", out, err)
            self.assertFalse(a.is_open, "Close from the later load closed the channel")

            run = subprocess.run([WINE_RUN, OPEN_PROBE, "exit"], env=env, capture_output=True,
                                 text=True, timeout=PATIENCE_S)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("ending", run.stdout, run.stderr)

    def test_writes_that_went_out_are_not_taken_for_failures(self):
        # The port's writes are judged by their completion: Wine reports 0
        # bytes written for a plain write whose bytes all went out.
        with EmulatedBus(bitrate=500000, needs_ack=False) as bus:
            a = bus.add_adapter("lawicel", link=dosdevice("com9"))
            config = os.path.join(PROGRAM_FOLDER, "adapter", "open_probe.ini")
            with open(config, "w") as ini:
                ini.write("slcan = COM9\nvirtual_nodes = 0\n")
            run = subprocess.run(
                [WINE_RUN, OPEN_PROBE, "online", "3"],
                env=dict(os.environ, ZARNAPI_SIM_CONFIG=config),
                capture_output=True, text=True, timeout=PATIENCE_S)
            self.assertIn("Open: 0", run.stdout, run.stderr)
            self.assertNotIn("the adapter is gone", run.stderr)
            self.assertIn("ZARNAPI simulator: slcan COM9: left, ", run.stderr)
            # C, V, the rate, O, the status polls and C again: each went out once.
            self.assertEqual(a.commands["O"], 1, run.stderr)
            self.assertGreaterEqual(a.commands["F"], 2, run.stderr)


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER, OPEN_PROBE = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
