"""The socketcand server of the simulated ZARNAPI.dll against a real peer:
python-can's socketcand client (Debian's python3-can, /usr/bin/python3) and
raw sockets, while "ZarnAPI Demo.exe" runs polling under Wine, walked by
demo_commands.exe (one command a line, see DemoCommands.cpp).

python-can 4.1 marks every received frame extended and sends identifiers
unpadded; the checks look only at identifiers and data.

Usage: socketcand_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER
"""
import socket
import sys
import threading
import time
import unittest

import can

from driven_demo import PATIENCE_S, Driver, free_loopback_port, write_config


def receive_until(bus, condition, seconds=PATIENCE_S):
    """Frames received until condition(frames) holds or the time is up."""
    frames = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not condition(frames):
        message = bus.recv(timeout=0.2)
        if message is not None:
            frames.append(message)
    return frames


def ids(frames):
    return {m.arbitration_id for m in frames}


def raw_client(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE_S)
    return s


def raw_handshake(s):
    assert s.recv(256) == b"< hi >"
    s.sendall(b"< open zarn0 >")
    assert s.recv(256) == b"< ok >"
    s.sendall(b"< rawmode >")
    assert s.recv(256) == b"< ok >"


def read_until_closed(s, seconds=PATIENCE_S):
    """True when the server closes the connection within `seconds`."""
    deadline = time.monotonic() + seconds
    s.settimeout(0.5)
    while time.monotonic() < deadline:
        try:
            if s.recv(65536) == b"":
                return True
        except socket.timeout:
            pass
        except ConnectionResetError:
            return True
    return False


class SocketcandWithTheDemo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.port = free_loopback_port()
        write_config(PROGRAM_FOLDER + "/sockcand", cls.port, "bus_bitrate = 500000", "seed = 3")
        cls.demo = Driver(WINE_RUN, DRIVER)
        cls.demo.do("start sockcand")
        cls.demo.do("walk 10A 200 300")

    @classmethod
    def tearDownClass(cls):
        cls.demo.do("close")
        cls.demo.end()

    def bus(self):
        bus = can.interface.Bus(
            interface="socketcand", host="127.0.0.1", port=self.port, channel="zarn0"
        )
        self.addCleanup(bus.shutdown)
        return bus

    def test_1_the_demos_transmit_frame_reaches_the_client(self):
        bus = self.bus()
        receive_until(bus, lambda f: 0x10A in ids(f))
        self.demo.do("send")
        frames = receive_until(bus, lambda f: 0x123 in ids(f))
        sent = [m for m in frames if m.arbitration_id == 0x123]
        self.assertTrue(sent, "no frame 123 after Send CAN Frame")
        self.assertEqual(bytes(sent[0].data), bytes([0xAA, 0x55, 0xAA, 0x55]))
        # Its time on the wire is the PC's clock, as a real server sends it.
        self.assertAlmostEqual(sent[0].timestamp, time.time(), delta=2.0)

    def test_2_a_client_frame_shows_in_the_observed_row(self):
        bus = self.bus()
        # 300 is observed and sent by a virtual node every 100 ms; sent often,
        # ours is the latest 300 at most of the demo's fetches.
        frame = can.Message(arbitration_id=0x300, is_extended_id=False,
                            data=[0xDE, 0xAD, 0xBE, 0xEF])
        done = threading.Event()

        def keep_sending():
            deadline = time.monotonic() + PATIENCE_S
            while not done.is_set() and time.monotonic() < deadline:
                bus.send(frame)
                time.sleep(0.005)

        sender = threading.Thread(target=keep_sending)
        sender.start()
        try:
            self.demo.do("observed 300 DEADBEEF")
        finally:
            done.set()
            sender.join()

    def test_3_two_clients_hear_the_nodes_not_their_own_frames(self):
        a, b = self.bus(), self.bus()
        nodes = {0x10A, 0x200, 0x300}
        for bus in (a, b):
            got = ids(receive_until(bus, lambda f: nodes <= ids(f)))
            self.assertTrue(nodes <= got, f"virtual nodes' frames missing: {got}")
        own = can.Message(arbitration_id=0x7AB, is_extended_id=False, data=[0x11, 0x22])
        for _ in range(5):
            b.send(own)
            time.sleep(0.02)
        at_a = receive_until(a, lambda f: 0x7AB in ids(f))
        self.assertIn(0x7AB, ids(at_a), "the other client did not get the frame")
        # b goes on hearing the bus for a second, without its own frame.
        at_b = receive_until(b, lambda f: False, seconds=1.0)
        self.assertTrue(nodes <= ids(at_b))
        self.assertNotIn(0x7AB, ids(at_b), "a client got back its own frame")

    def test_4_a_garbage_client_is_closed_and_harms_nobody(self):
        good = self.bus()
        bad = raw_client(self.port)
        self.addCleanup(bad.close)
        raw_handshake(bad)
        bad.sendall(b"< send 123 1 00 >\x00\xff\x80 garbage")
        self.assertTrue(read_until_closed(bad), "the garbage client was not closed")
        got = ids(receive_until(good, lambda f: {0x10A, 0x200} <= ids(f)))
        self.assertTrue({0x10A, 0x200} <= got, "the good client stopped receiving")
        self.demo.do("later")

    def test_5_replies_and_limits(self):
        s = raw_client(self.port)
        self.addCleanup(s.close)
        self.assertEqual(s.recv(256), b"< hi >")
        cases = [
            (b"< echo >", b"< echo >"),
            (b"< rawmode >", b"< error bus not open >"),
            (b"< open zarn0 >", b"< ok >"),
            (b"< listen >", b"< error unknown command >"),
            (b"< send 123 9 1 2 3 4 5 6 7 8 9 >", b"< error length above 8 >"),
            (b"< send 123 2 AA >", b"< error byte count differs from length >"),
            (b"< send 12G 1 00 >", b"< error bad identifier >"),
        ]
        for command, reply in cases:
            with self.subTest(command=command):
                s.sendall(command)
                self.assertEqual(s.recv(256), reply)
        # Eight at once; the ninth is told and closed.
        others = [raw_client(self.port) for _ in range(7)]
        for o in others:
            self.addCleanup(o.close)
            self.assertEqual(o.recv(256), b"< hi >")
        ninth = raw_client(self.port)
        self.addCleanup(ninth.close)
        self.assertEqual(ninth.recv(256), b"< error too many clients >")
        self.assertTrue(read_until_closed(ninth))
        for o in [s] + others:
            o.close()
        # Room again once the server has seen them go.
        greeted = False
        for _ in range(50):
            with raw_client(self.port) as probe:
                greeted = probe.recv(256) == b"< hi >"
            if greeted:
                break
            time.sleep(0.1)
        self.assertTrue(greeted, "no room after the clients left")

    def test_7_the_bus_goes_on_while_the_demo_does_not_poll(self):
        # The interface keeps its bus going whether or not the demo calls it:
        # with the demo online and its timer off, a client hears the virtual
        # nodes as their frames end, and another client's frame.
        listener = self.bus()
        sender = self.bus()
        self.demo.do("timer")  # polling off
        self.addCleanup(self.demo.do, "timer")
        receive_until(listener, lambda f: False, seconds=0.2)  # what came before
        sender.send(can.Message(arbitration_id=0x2AB, data=[1, 2, 3], is_extended_id=False))
        frames = []
        arrivals = []
        deadline = time.monotonic() + 2.0
        while time.monotonic() < deadline:
            message = listener.recv(timeout=0.2)
            if message is not None:
                frames.append(message)
                if message.arbitration_id == 0x10A:
                    arrivals.append(time.monotonic())
        # 10A every 10 ms: close to 200 in 2 s, each as it ends, not in the
        # 100 ms bursts of a poll (nor none at all).
        self.assertGreater(len(arrivals), 150)
        gaps = [b - a for a, b in zip(arrivals, arrivals[1:])]
        self.assertLess(max(gaps), 0.08, "10A came in bursts")
        self.assertIn(0x2AB, ids(frames), "the other client's frame while nobody polls")

    def test_6_another_bus_name_is_refused(self):
        s = raw_client(self.port)
        self.addCleanup(s.close)
        self.assertEqual(s.recv(256), b"< hi >")
        s.sendall(b"< open can0 >")
        self.assertEqual(s.recv(256), b"< error could not open bus >")
        self.assertTrue(read_until_closed(s))


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
