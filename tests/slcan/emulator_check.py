"""The slcan adapter emulator (slcan_emulator.py) checked against python-can's
own slcan client (Debian's python3-can 4.1 with python3-serial, run by
/usr/bin/python3), so that the tests that talk to the emulator talk to
something that behaves as a real adapter does: each firmware's answers to
a raw client, frames between two python-can clients (every profile, with
and without time stamps), listen-only and another rate carrying nothing, the
control units' answers, an unplugged adapter and its return, and the frame
rate carried to one reader (printed, not asserted).

python-can waits 2 s after opening a port (for a real adapter to start);
the emulator needs no such wait, so the clients here wait 0.2 s.

Usage: emulator_check.py   (CTest: slcan_emulator_python_can)
"""
import os
import sys
import tempfile
import time
import unittest

import can
import serial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from slcan_emulator import (  # noqa: E402
    BEL,
    CR,
    STATUS_ERROR_PASSIVE,
    CanableFirmware,
    ControlUnits,
    EmulatedBus,
    Frame,
    LawicelFirmware,
    TrafficGenerator,
    parse_line,
    stamp_text,
)

PATIENCE_S = float(os.environ.get("ZARN_PATIENCE_SECONDS") or 30)
OPEN_WAIT_S = 0.2
FENCE = {"lawicel": LawicelFirmware.version, "canable": CanableFirmware.version}


def python_can(port, bitrate=500000):
    return can.Bus(interface="slcan", channel=port, bitrate=bitrate, sleep_after_open=OPEN_WAIT_S)


def opened(adapter):
    """python-can writes C, S6, O, O and returns without waiting for answers;
    what the test does next may reach the emulator first through another
    port, so the test waits until the adapter is open."""
    assert wait_until(lambda: adapter.is_open), f"{adapter.name} not opened"


def shut(client):
    """python-can's shutdown; after an unplug its closing C cannot be written."""
    try:
        client.shutdown()
    except can.CanError:
        client.serialPortOrig.close()


def receive(client, count, seconds=PATIENCE_S):
    """Up to `count` frames, or what came before the time was up."""
    frames = []
    deadline = time.monotonic() + seconds
    while len(frames) < count and time.monotonic() < deadline:
        message = client.recv(timeout=0.1)
        if message is not None:
            frames.append(message)
    return frames


def as_frame(message):
    data = b"" if message.is_remote_frame else bytes(message.data)
    return Frame(
        message.arbitration_id, data, message.is_extended_id, message.is_remote_frame, message.dlc
    )


def as_message(frame):
    return can.Message(
        arbitration_id=frame.id,
        data=frame.data,
        is_extended_id=frame.extended,
        is_remote_frame=frame.remote,
        dlc=frame.length,
    )


def wait_until(condition, seconds=PATIENCE_S):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.01)
    return condition()


class RawClient:
    """The adapter's port opened as plain serial port: exact bytes both ways."""

    def __init__(self, port):
        self.port = serial.Serial(port, 115200, timeout=0.05)

    def close(self):
        self.port.close()

    def write(self, *commands):
        self.port.write(b"".join(command + CR for command in commands))

    def read_until(self, ending, seconds=PATIENCE_S):
        data = b""
        deadline = time.monotonic() + seconds
        while not data.endswith(ending) and time.monotonic() < deadline:
            data += self.port.read(max(1, self.port.in_waiting))
        return data

    def ask(self, commands, profile):
        """The answers to `commands`: written with V after them, read up to
        V's answer, which has to come, whatever the commands answer or not."""
        self.write(*commands, b"V")
        answer = self.read_until(FENCE[profile])
        assert answer.endswith(FENCE[profile]), f"no answer to V after {commands}: {answer!r}"
        return answer[: -len(FENCE[profile])]

    def frame_line(self):
        return self.read_until(CR)


# Firmware answers, in order on one adapter of a bus with one other node:
# (commands written together, what comes back). Then the counters.
T123 = b"t1232AABB"
ANSWERS = [
    (
        "lawicel",
        {},
        [
            ((b"C",), BEL),  # closed already
            ((b"N",), b"NA123\r"),
            ((b"F",), BEL),  # only when open
            ((b"O",), BEL),  # no rate yet
            ((b"S9",), BEL),
            ((b"s031C",), CR),  # 125 kbit/s ...
            ((b"S6",), CR),  # ... then 500
            ((b"O",), CR),
            ((b"O",), BEL),  # python-can's second O: refused, still open
            ((b"S5",), BEL),  # not while open
            ((b"F",), b"F00\r"),
            ((T123,), b"z\r"),
            ((b"T123456781AA", b"r1230", b"R123456780"), b"Z\rz\rZ\r"),
            ((b"t12", b"t1239", b"t8001AA", b"t1232AA", b"t1231XX"), BEL * 5),
            ((T123, b""), b"z\r" + BEL),  # a bare CR is refused
            ((b"L",), BEL),
            ((b"C",), CR),
            ((T123,), BEL),  # closed
            ((b"L",), CR),
            ((T123,), BEL),  # listen-only
            ((b"C", b"X", b"Z0"), CR + BEL + CR),
        ],
        {"frames_sent": 5, "frames_refused": 0, "bare_crs": 1, "repeats": 0, "z_commands": 1},
    ),
    (
        "lawicel",
        {"repeat_on_cr": True},
        [((b"S6", b"O"), CR * 2), ((T123, b""), b"z\rz\r")],
        {"frames_sent": 2, "bare_crs": 1, "repeats": 1, "z_commands": 0},
    ),
    (
        "canable",
        {},
        [
            ((b"C",), b""),
            ((b"v",), CanableFirmware.version),
            ((b"F",), BEL),
            ((b"N",), BEL),
            ((b"L",), BEL),
            ((b"Z1",), BEL),
            ((b"s031C",), BEL),
            ((b"S9",), BEL),
            ((T123,), b""),  # closed: dropped without a word
            ((b"S6", b"O", b"O"), b""),
            ((b"F",), BEL),
            ((T123, b""), b""),  # the bare CR sends the frame again
            ((b"T123456781AA", b"r1230", b"R123456780"), b""),
            ((b"t12", b"t1239"), BEL * 2),
            ((b"C", b"M1", b"O"), b""),  # silent
            ((T123,), b""),  # not sent
            ((b"C", b"M0", b"A0", b"O"), b""),
        ],
        {"frames_sent": 5, "frames_refused": 0, "bare_crs": 1, "repeats": 1, "z_commands": 1},
    ),
]


class SlcanEmulator(unittest.TestCase):
    def bus(self, **options):
        bus = EmulatedBus(**options)
        self.addCleanup(bus.close)
        return bus

    def python_can(self, adapter, bitrate=500000):
        client = python_can(adapter.port, bitrate)
        self.addCleanup(shut, client)
        opened(adapter)
        return client

    def raw(self, port):
        client = RawClient(port)
        self.addCleanup(client.close)
        return client

    def test_1_lines_and_stamps(self):
        stamps = ((0, "0000"), (1000, "03E8"), (59999, "EA5F"), (60000, "0000"), (60001, "0001"))
        for ms, text in stamps:
            self.assertEqual(stamp_text(ms), text)
        cases = [
            (Frame(0x123, b"\xAA\xBB"), None, b"t1232AABB\r"),
            (Frame(0x123, b"\xAA\xBB"), 1000, b"t1232AABB03E8\r"),
            (Frame(0x12345678, b"\xAA", extended=True), None, b"T123456781AA\r"),
            (Frame(0x7FF, b""), 61000, b"t7FF003E8\r"),
            (Frame(0x123, remote=True, length=2), None, b"r1232\r"),
            (Frame(0x12345678, extended=True, remote=True, length=0), 5, b"R1234567800005\r"),
        ]
        for frame, stamp, line in cases:
            with self.subTest(line=line):
                self.assertEqual(frame.line(stamp), line)
                wrapped = None if stamp is None else stamp % 60000
                self.assertEqual(parse_line(line[:-1]), (frame, wrapped))
        bad_lines = (b"t12", b"t123", b"t1239", b"t1232AA", b"t12 1AA", b"t1231AAB", b"x1230")
        for bad in bad_lines + (b"T1230",):
            with self.subTest(bad=bad):
                self.assertIsNone(parse_line(bad))
        self.assertIsNone(parse_line(b"t1231AA03E8", stamps=False))

    def test_2_firmware_answers(self):
        for profile, options, rows, counters in ANSWERS:
            with self.subTest(profile=profile, **options):
                bus = self.bus()
                heard = []
                bus.add_node(heard.append)
                adapter = bus.add_adapter(profile, **options)
                client = self.raw(adapter.port)
                for commands, answer in rows:
                    self.assertEqual(client.ask(commands, profile), answer, commands)
                for name, value in counters.items():
                    self.assertEqual(getattr(adapter, name), value, name)
                self.assertEqual(len(heard), counters["frames_sent"])
                self.assertEqual(heard[0], Frame(0x123, b"\xAA\xBB"))
                if profile == "lawicel" and not options:
                    client.write(b"S6", b"O")
                    adapter.set_status(STATUS_ERROR_PASSIVE)
                    self.assertEqual(client.ask((b"F",), profile), CR * 2 + b"F20\r")
                    # A client that does not read: the pty takes 18 KB, the
                    # adapter 64 bytes more, then frames are lost, shown once by F.
                    adapter.out_limit = 64
                    flood = TrafficGenerator(bus, 100000, count=1500).start()
                    self.assertTrue(flood.done.wait(PATIENCE_S))
                    self.assertGreater(adapter.frames_dropped, 0)
                    self.assertTrue(client.ask((b"F",), profile).endswith(b"\rF28\r"))
                    self.assertEqual(client.ask((b"F",), profile), b"F20\r")

    def test_3_time_stamps(self):
        bus = self.bus()
        lawicel = bus.add_adapter("lawicel")
        canable = bus.add_adapter("canable", timestamps=True)
        a, b = self.raw(lawicel.port), self.raw(canable.port)
        self.assertEqual(a.ask((b"Z1", b"S6", b"O"), "lawicel"), CR * 3)
        self.assertEqual(b.ask((b"S6", b"O"), "canable"), b"")
        frame = Frame(0x123, b"\x01\x02")
        bus.send(frame)
        for client in (a, b):
            line = client.frame_line()
            parsed = parse_line(line[:-1])
            self.assertEqual(parsed[0], frame, line)
            self.assertIsNotNone(parsed[1], f"no time stamp in {line!r}")
        self.assertEqual(a.ask((b"C", b"Z0", b"O"), "lawicel"), CR * 3)
        bus.send(frame)
        self.assertEqual(a.frame_line(), b"t12320102\r")

    def test_4_python_can_on_two_adapters(self):
        frames = [
            Frame(0x123, b"\x01\x02\x03"),
            Frame(0x1ABCDEF0, bytes(range(8)), extended=True),
            Frame(0x7FF, b""),
            Frame(0x321, remote=True, length=4),
            Frame(0x18FEF100, remote=True, extended=True, length=8),
        ]
        for profiles, stamps in (
            (("lawicel", "lawicel"), False),
            (("canable", "canable"), False),
            (("lawicel", "canable"), True),
        ):
            with self.subTest(profiles=profiles, stamps=stamps):
                bus = self.bus()
                adapters = [bus.add_adapter(p, timestamps=stamps) for p in profiles]
                a, b = (self.python_can(adapter) for adapter in adapters)
                for sender, receiver in ((a, b), (b, a)):
                    for frame in frames:
                        sender.send(as_message(frame))
                    got = [as_frame(m) for m in receive(receiver, len(frames))]
                    self.assertEqual(got, frames)
                for adapter in adapters:
                    # python-can: C, S6, O, O; no bare CR, no Z.
                    self.assertEqual(adapter.commands["O"], 2)
                    self.assertEqual(adapter.commands["S"], 1)
                    self.assertTrue(adapter.is_open)
                    self.assertEqual(adapter.bare_crs, 0)
                    self.assertEqual(adapter.z_commands, 0)
                    self.assertEqual(adapter.frames_sent, len(frames))
                    self.assertEqual(adapter.frames_refused, 0)

    def test_5_listen_only_and_another_rate_carry_nothing(self):
        bus = self.bus()
        adapter_a, adapter_b, listener, other_rate = (
            bus.add_adapter("lawicel") for _ in range(4)
        )
        a, b = self.python_can(adapter_a), self.python_can(adapter_b)
        slow = self.python_can(other_rate, bitrate=250000)
        raw = self.raw(listener.port)
        self.assertEqual(raw.ask((b"S6", b"L"), "lawicel"), CR * 2)

        first = Frame(0x100, b"\x01")
        a.send(as_message(first))
        self.assertEqual([as_frame(m) for m in receive(b, 1)], [first])
        self.assertEqual(raw.frame_line(), first.line())  # listen-only hears

        self.assertEqual(raw.ask((b"t2001AA",), "lawicel"), BEL)  # and cannot send
        slow.send(as_message(Frame(0x300, b"\x03")))
        self.assertTrue(wait_until(lambda: other_rate.frames_refused == 1))
        last = Frame(0x400, b"\x04")
        a.send(as_message(last))
        self.assertEqual([as_frame(m) for m in receive(b, 1)], [last])
        self.assertEqual(other_rate.frames_received, 0)
        self.assertEqual(adapter_a.frames_received, 0)

        # With only a listen-only adapter to hear it, nobody acknowledges.
        shut(b)
        self.assertTrue(wait_until(lambda: not adapter_b.is_open))
        a.send(as_message(Frame(0x500, b"\x05")))
        self.assertTrue(wait_until(lambda: adapter_a.frames_refused == 1))
        self.assertEqual(listener.frames_received, 2)
        self.assertEqual(bus.frames_carried, 2)

    def test_6_control_units_answer_the_request(self):
        bus = self.bus()
        units = ControlUnits(bus)
        adapter = bus.add_adapter("lawicel", timestamps=True)
        client = self.python_can(adapter)
        request = Frame(0x101, bytes.fromhex("FEA9810000 0012"))
        client.send(as_message(request))
        expected = [
            Frame(0x541, bytes.fromhex("810301002F")),
            Frame(0x541, bytes.fromhex("810420002F")),
            Frame(0x541, bytes.fromhex("81000000FF")),
            Frame(0x542, bytes.fromhex("81C073002F")),
            Frame(0x542, bytes.fromhex("81000000FF")),
            Frame(0x543, bytes.fromhex("81000000FF")),
        ]
        self.assertEqual([as_frame(m) for m in receive(client, len(expected))], expected)
        self.assertEqual(units.requests, 1)
        sent_at = bus.history[0][0]
        for when, source, frame in list(bus.history)[1:]:
            self.assertEqual(source, "units")
            self.assertAlmostEqual(when - sent_at, (frame.id - 0x540) * 0.001, places=9)

    def test_7_unplugged_and_back(self):
        bus = self.bus()
        heard = []
        bus.add_node(heard.append)
        with tempfile.TemporaryDirectory() as folder:
            link = os.path.join(folder, "com9")
            adapter = bus.add_adapter("lawicel", link=link)
            self.assertEqual(os.readlink(link), adapter.path)
            client = python_can(link)
            opened(adapter)
            bus.send(Frame(0x123, b"\x01"))
            self.assertEqual(len(receive(client, 1)), 1)

            adapter.unplug()
            self.assertFalse(os.path.lexists(link))
            with self.assertRaises(can.CanOperationError):
                client.recv(timeout=1.0)
            with self.assertRaises(can.CanOperationError):
                client.send(can.Message(arbitration_id=0x200, data=[2], is_extended_id=False))
            shut(client)
            with self.assertRaises(can.CanInitializationError):
                python_can(link)

            adapter.replug()
            self.assertEqual(os.readlink(link), adapter.path)
            self.assertFalse(adapter.is_open)  # as after power-up
            client = self.python_can(adapter)  # through the link
            bus.send(Frame(0x124, b"\x02"))
            self.assertEqual([as_frame(m) for m in receive(client, 1)], [Frame(0x124, b"\x02")])
            client.send(can.Message(arbitration_id=0x201, data=[3], is_extended_id=False))
            self.assertTrue(wait_until(lambda: len(heard) == 1))
            self.assertEqual(heard, [Frame(0x201, b"\x03")])
            self.assertEqual(adapter.commands["O"], 4)  # counters go on through a replug

    def test_8_a_silent_port_answers_nothing(self):
        bus = self.bus()
        adapter = bus.add_adapter("silent")
        client = self.raw(adapter.port)
        client.write(b"C", b"V", b"S6", b"O")
        self.assertTrue(wait_until(lambda: len(adapter.history) == 4))
        self.assertEqual(client.read_until(b"never", seconds=0.3), b"")
        self.assertFalse(adapter.is_open)

    def test_9_frame_rate(self):
        """4,000 frames/s (a full 500 kbit/s bus is 3,704) reach a plain reader
        complete and in order. Printed: the rates carried to it and to
        python-can, at 4,000 frames/s and as fast as each goes."""
        rate, count, flood = 4000, 8000, 100000
        bus = self.bus()
        adapter = bus.add_adapter("lawicel")
        reader = self.raw(adapter.port)
        reader.ask((b"S6", b"O"), "lawicel")

        def plain(frames_per_s, count):
            generator = TrafficGenerator(bus, frames_per_s, count=count).start()
            chunks, lines = [], 0
            while lines < count and time.monotonic() < generator.started_at + PATIENCE_S:
                chunks.append(reader.port.read(max(1, reader.port.in_waiting)))
                lines += chunks[-1].count(CR)
            return b"".join(chunks), time.monotonic() - generator.started_at

        data, took = plain(rate, count)
        lines = data.split(CR)[:-1]
        numbers = [TrafficGenerator.sequence(parse_line(line)[0].data) for line in lines]
        self.assertEqual(numbers, list(range(count)))
        self.assertEqual(adapter.frames_dropped, 0)
        print(f"\n  plain reader: {count} frames at {rate}/s in {took:.2f} s, none lost "
              f"({count / took:.0f} frames/s, {len(data) / took / 1000:.0f} KB/s)")
        data, took = plain(flood, 5 * count)
        print(f"  plain reader, as fast as the emulator goes: {data.count(CR) / took:.0f} frames/s")
        reader.write(b"C")

        adapter = bus.add_adapter("lawicel")
        client = self.python_can(adapter)
        for frames_per_s, frames in ((rate, count), (flood, 2 * count)):
            started = time.monotonic()
            TrafficGenerator(bus, frames_per_s, count=frames).start()
            got = receive(client, frames)
            took = time.monotonic() - started
            print(f"  python-can: {len(got)} of {frames} frames sent at {frames_per_s}/s "
                  f"in {took:.2f} s ({len(got) / took:.0f} frames/s)")
        print(f"  the adapter dropped {adapter.frames_dropped} frames for python-can")

if __name__ == "__main__":
    unittest.main(verbosity=2)
