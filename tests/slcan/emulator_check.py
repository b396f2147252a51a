"""The slcan adapter emulator (slcan_emulator.py) checked against python-can's
own slcan client (Debian's python3-can 4.1 with python3-serial, run by
/usr/bin/python3) and against each family's firmware as its source reads, so
that the tests that talk to the emulator talk to something that behaves as
the real adapters do: each profile's answers to a raw client, command by
command; the status flags of a bus off and an error passive as each family
reports them; 4- and 8-digit time stamps and their wraps; frames between two
python-can clients on every profile; which families listen only and which
do not (a stock CANable's M1 and an Arduino sketch's L still acknowledge);
the rates that differ (S7, S9); the Arduino board deaf while it resets;
python-can's version and serial-number queries; the control units' answers,
an unplugged adapter and its return, and the frame rate carried to one
reader (printed, not asserted).

python-can waits 2 s after opening a port (for a board that resets to
start); the emulator's other adapters need no such wait, so the clients here
wait 0.2 s, and 2 s on the Arduino profile.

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
    ControlUnits,
    EmulatedBus,
    Frame,
    TrafficGenerator,
    parse_line,
    stamp_text,
)

PATIENCE_S = float(os.environ.get("ZARN_PATIENCE_SECONDS") or 30)
OPEN_WAIT_S = 0.2
BOARD_WAIT_S = 2.0  # python-can's own wait, for a board that resets on open
PROFILES = ("canable1", "canable2", "canable2-vl2k", "usbtin", "lawicel", "arduino-latonita")
FENCE = {
    "canable1": b"8ca5d39 https://github.com/normaldotcom/canable-fw.git\r",
    "canable2": b"b158aa7 github.com/normaldotcom/canable2-fw.git\r",
    "canable2-vl2k": b"VL2K4\r",
    "usbtin": b"V0100\r",
    "lawicel": b"V1013\r",
    "arduino-latonita": b"V1013\r",
}


def open_wait(adapter):
    return BOARD_WAIT_S if adapter.profile == "arduino-latonita" else OPEN_WAIT_S


def python_can(adapter, bitrate=500000, wait=None):
    wait = open_wait(adapter) if wait is None else wait
    return can.Bus(interface="slcan", channel=adapter.port, bitrate=bitrate, sleep_after_open=wait)


def opened(adapter, opens_before):
    """python-can writes C, S6, O, O and returns without waiting for answers;
    what the test does next may reach the emulator first through another
    port, so the test waits until the adapter has read both O and is open."""
    assert wait_until(
        lambda: adapter.is_open and adapter.commands["O"] >= opens_before + 2
    ), f"{adapter.name} not opened"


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
    """The adapter's port opened as plain serial port: exact bytes both ways.
    On the Arduino profile the open resets the board: the client waits for
    the sketch's own CR."""

    def __init__(self, adapter):
        self.adapter = adapter
        resets = adapter.resets
        self.port = serial.Serial(adapter.port, 115200, timeout=0.05)
        if adapter.profile == "arduino-latonita":
            # The open resets the board once the emulator has seen it; a CR
            # that came before (the board's start when it was plugged in) is
            # not the one after the reset.
            deadline = time.monotonic() + PATIENCE_S
            while adapter.resets == resets and time.monotonic() < deadline:
                time.sleep(0.01)
            self.port.reset_input_buffer()
            assert self.read_until(CR) == CR, "no CR from the sketch after its reset"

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

    def ask(self, commands):
        """The answers to `commands`: written one at a time with V after
        them, read up to V's answer, which has to come, whatever the commands
        answer or not."""
        fence = FENCE[self.adapter.profile]
        answer = b""
        for command in commands:
            self.write(command)
            if self.adapter.profile == "arduino-latonita":
                # The sketch takes what came while it was writing as one
                # line: a host waits for each answer before the next command.
                answer += self.read_until((CR, BEL), 0.5)  # its answer, if any
        self.write(b"V")
        answer += self.read_until(fence)
        assert answer.endswith(fence), f"no answer to V after {commands}: {answer!r}"
        return answer[: -len(fence)]

    def frame_line(self):
        return self.read_until(CR)


T123 = b"t1232AABB"
HEARD_T123 = Frame(0x123, b"\xAA\xBB")

# Each profile's answers, in order, on one adapter of a 500 kbit/s bus with
# one other node: (commands, what comes back, a check of the adapter after
# them or None). Then its counters.
ANSWERS = {
    "canable1": (
        [
            ((b"C",), b"", None),
            ((b"v", b"N", b"F", b"L", b"Z1", b"E", b"s031C", b"A0"), b"", lambda a: not a.is_open),
            ((b"S9",), b"", lambda a: a.bitrate == 125000),  # no S9: the rate stays
            ((b"S7",), b"", lambda a: a.bitrate == 750000),
            ((b"S8", b"O", b"S6"), b"", lambda a: a.is_open and a.bitrate == 1000000),
            ((b"C", b"S6", T123), b"", lambda a: a.frames_sent == 0),  # closed: dropped
            ((b"O", b"O", T123), b"", lambda a: a.frames_sent == 1),
            ((T123, b""), b"", lambda a: a.frames_sent == 3 and a.repeats == 1),  # sent again
            ((b"t1239",), b"", lambda a: a.frames_sent == 3),  # length 9: dropped
            ((b"x" * 30 + T123,), b"", lambda a: a.frames_sent == 4),  # the head wrapped away
            ((b"C", b"M1", b"O"), b"", lambda a: a.firmware.silent_stored and not a.listen_only),
            ((T123,), b"", lambda a: a.frames_sent == 5),  # "silent" still sends
            ((b"C", b"\nO"), b"", lambda a: not a.is_open),  # an LF spoils the next command
            ((b"L",), b"", lambda a: not a.is_open),
        ],
        {"frames_sent": 5, "frames_refused": 0, "bare_crs": 1, "z_commands": 1},
    ),
    "canable2": (
        [
            ((b"E",), b"CANable Error Register: 0", None),  # no CR
            ((b"v", b"N", b"F", b"L", b"Z1"), b"", None),
            ((b"S7",), b"", lambda a: a.bitrate == 1428571),  # a prescaler of 7
            ((b"S9",), b"", lambda a: a.bitrate == 83333),
            ((b"SA",), b"", lambda a: a.bitrate == 83333),
            ((b"m1",), b"", lambda a: not a.firmware.silent_stored),  # upper case only
            ((b"M1", b"S6", b"O"), b"", lambda a: a.firmware.silent_stored and not a.listen_only),
            ((T123, b""), b"", lambda a: a.frames_sent == 2 and a.repeats == 1),
            ((b"X1232AABB",), b"", lambda a: a.frames_sent == 3),  # read as a data frame
            ((b"d1231AA",), b"", lambda a: a.frames_refused == 1),  # CAN FD: not carried here
        ],
        {"frames_sent": 3, "frames_refused": 1, "bare_crs": 1, "z_commands": 1},
    ),
    "canable2-vl2k": (
        [
            ((b"C", b"N", b"F", b"f", b"Z"), BEL * 5, None),  # closed, no serial, stamps off
            ((b"",), CR, None),
            ((b"I", b"i"), b'I30A0\ri: protocol="ISO-CANFD", clock_mhz=160, '
                            b'controller="STM32G431CB"\r', None),
            ((b"v",), b'v: hardware="CANable2.0", software="v1.3.1", '
                      b'url="github.com/Nakakiyo092/canable2-fw.git"\r', None),
            ((b"V1", b"\nV", b"S", b"Sx"), BEL * 4, None),  # only hex digits after the letter
            ((b"S6",), CR, lambda a: a.bitrate == 500000),
            ((b"S9",), BEL, lambda a: a.bitrate == 125000),  # refused, and 125 kbit/s now
            ((b"s02580B0A",), CR, lambda a: a.bitrate == 800000),
            ((b"S7", b"S6", b"O", b"O"), CR * 3 + BEL, lambda a: a.is_open),
            ((b"S5", b"Z1", b"F"), BEL * 2 + b"F00\r", lambda a: a.bitrate == 500000),
            ((T123, b"T123456781AA", b"r1230", b"R123456780", b"X1232AABB"),
             b"z\rZ\rz\rZ\rz\r", lambda a: a.frames_sent == 5),
            ((b"t12", b"t8001AA", b"t1239", b"t1232AABBCC", b"t1232AAB"), BEL * 5, None),
            ((b"f",), b"f: node_sts=ER_ACTV, last_err_code=NONE, err_cnt_tx_rx=[0x00, 0x00], "
                      b"est_bus_load_percent=00\r", None),
            ((b"C", b"L", b"L", T123), CR * 2 + BEL * 2, lambda a: a.listen_only),
            ((b"C", b"C"), CR + BEL, None),
            ((b"N1234", b"N"), b"\rN1234\r", lambda a: a.stored_settings == 1),
            ((b"Z2", b"z2003", b"Z3"), CR * 2 + BEL, lambda a: a.timestamps == 2),
        ],
        {"frames_sent": 5, "frames_refused": 0, "bare_crs": 1, "z_commands": 4},
    ),
    "usbtin": (
        [
            ((b"C", b""), BEL * 2, None),
            ((b"v", b"N"), b"v0108\rN0A2F\r", None),
            ((b"F",), b"F00\r", None),  # in any state
            ((b"S9", b"S6"), BEL + CR, lambda a: a.bitrate == 500000),
            ((b"s019A03",), CR, lambda a: a.bitrate == 500000),  # CNF1..3 at 24 MHz
            ((b"L", b"L", T123), CR + BEL * 2, lambda a: a.listen_only),  # cannot send
            ((b"C", b"O", b"O", b"S5"), CR * 2 + BEL * 2, lambda a: a.is_open),
            ((T123, b"T123456781AA", b"r1230", b"R123456780"), b"z\rZ\rz\rZ\r", None),
            ((b"t1232AABBCC",), b"z\r", lambda a: a.frames_sent == 5),  # extra digits ignored
            ((b"t12", b"t1232AA"), BEL * 2, None),
            ((b"Z", b"Z1", b"Z0", b"f2", b"G2D", b"W2D00"), BEL + CR * 3 + b"00\r" + CR, None),
            ((b"t1232A\nABB",), b"z\r", lambda a: a.frames_sent == 6),  # LF ignored
        ],
        {"frames_sent": 6, "frames_refused": 0, "bare_crs": 1, "z_commands": 3},
    ),
    "lawicel": (
        [
            ((b"C",), BEL, None),  # closed already
            ((b"N", b"v"), b"NA123\r" + BEL, None),
            ((b"F",), BEL, None),  # only when open
            ((b"O",), BEL, None),  # no rate yet
            ((b"S9",), BEL, None),
            ((b"s031C",), CR, lambda a: a.bitrate == 125000),
            ((b"S7",), CR, lambda a: a.bitrate == 800000),
            ((b"S6", b"O", b"O", b"S5"), CR * 2 + BEL * 2, lambda a: a.bitrate == 500000),
            ((b"F",), b"F00\r", None),
            ((T123, b"T123456781AA", b"r1230", b"R123456780"), b"z\rZ\rz\rZ\r", None),
            ((b"t12", b"t1239", b"t8001AA", b"t1232AA", b"t1231XX"), BEL * 5, None),
            ((T123, b""), b"z\r" + BEL, None),  # a bare CR is refused
            ((b"L",), BEL, None),
            ((b"C",), CR, None),
            ((T123,), BEL, None),  # closed
            ((b"L",), CR, lambda a: a.listen_only),
            ((T123,), BEL, None),  # listen-only
            ((b"C", b"X", b"Z0"), CR + BEL + CR, lambda a: a.stored_settings == 1),
        ],
        {"frames_sent": 5, "frames_refused": 0, "bare_crs": 1, "z_commands": 1},
    ),
    "arduino-latonita": (
        [
            ((b"S6",), BEL, lambda a: a.is_open and a.bitrate == 125000),  # open from power-up
            ((b"C", b"C", b"S6"), CR + BEL + CR, lambda a: a.bitrate == 500000),
            ((b"SA",), CR, lambda a: a.bitrate == 10000),  # another digit: 10 kbit/s
            ((b"S7",), CR, lambda a: a.bitrate == 500000),  # S7 is 500 here
            ((b"S9",), CR, lambda a: a.bitrate == 83333),
            ((b"S6", b"N", b"v", b""), CR + b"NA123\rV1013\r" + BEL, None),
            ((T123,), BEL, None),  # closed
            ((b"T123456781AA",), CR, lambda a: a.frames_sent == 0),  # closed: CR, not sent
            ((b"L", b"L", T123), CR + BEL + CR, lambda a: a.frames_sent == 1),  # L sends
            ((b"O", b"F"), CR + b"F00\r", None),
            ((b"C", b"X1", b"O", T123, b"T123456781AA", b"R123456780"), CR * 3 + b"z\rZ\rz\r",
             lambda a: a.frames_sent == 4),
            ((T123 + b"C" * 19,), b"", lambda a: a.frames_sent == 4),  # 29 with CR: dropped
            ((b"U1", b"Q1", b"W0"), CR * 2 + BEL, None),
        ],
        {"frames_sent": 4, "frames_refused": 0, "bare_crs": 1, "z_commands": 0},
    ),
}


class SlcanEmulator(unittest.TestCase):
    def bus(self, **options):
        bus = EmulatedBus(**options)
        self.addCleanup(bus.close)
        return bus

    def python_can(self, adapter, bitrate=500000, wait=None):
        opens_before = adapter.commands["O"]
        client = python_can(adapter, bitrate, wait)
        self.addCleanup(shut, client)
        opened(adapter, opens_before)
        return client

    def raw(self, adapter):
        client = RawClient(adapter)
        self.addCleanup(client.close)
        return client

    def test_01_lines_and_stamps(self):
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
        self.assertEqual(parse_line(b"t1232AABB0001E240"), (Frame(0x123, b"\xAA\xBB"), 123456))
        self.assertEqual(Frame(0x123, remote=True, length=2).text(remote_digits=True), "r12320000")
        bad_lines = (b"t12", b"t123", b"t1239", b"t1232AA", b"t12 1AA", b"t1231AAB", b"x1230")
        for bad in bad_lines + (b"T1230", b"t1231AA0001E24"):
            with self.subTest(bad=bad):
                self.assertIsNone(parse_line(bad))
        self.assertIsNone(parse_line(b"t1231AA03E8", stamps=False))

    def test_02_each_firmware_answers_as_its_source(self):
        for profile, (rows, counters) in ANSWERS.items():
            with self.subTest(profile=profile):
                bus = self.bus()
                heard = []
                bus.add_node(heard.append)
                adapter = bus.add_adapter(profile)
                client = self.raw(adapter)
                for commands, answer, check in rows:
                    self.assertEqual(client.ask(commands), answer, commands)
                    if check is not None:
                        self.assertTrue(check(adapter), commands)
                for name, value in counters.items():
                    self.assertEqual(getattr(adapter, name), value, name)
                self.assertEqual(len(heard), counters["frames_sent"])
                self.assertEqual(heard[0], HEARD_T123)

    def test_03_versions_that_do_not_fit(self):
        """CANable 1.x's transmit buffer drops a V text over 63 characters;
        CANable 2.x's queue sends any length."""
        bus = self.bus()
        long_text = "v1.0-93-g8ca5d39-dirty https://github.com/someone/canable-fw-fork.git"
        cases = (("canable1", long_text[:63], True), ("canable1", long_text[:64], False),
                 ("canable2", long_text + "x" * 23, True))
        for profile, text, answered in cases:
            with self.subTest(profile=profile, length=len(text)):
                adapter = bus.add_adapter(profile, version=text)
                client = self.raw(adapter)
                client.write(b"V", b"C", b"S6", b"O")
                expected = (text + "\r").encode() if answered else b""
                self.assertTrue(wait_until(lambda: adapter.is_open))
                self.assertEqual(client.read_until(b"never", seconds=0.3), expected)

    def test_04_bus_off_and_error_passive_as_each_family_reports_them(self):
        """(profile, [(state to go to or None, commands, answers)]): the
        events of LAWICEL and VL2K read once, USBtin's and the Arduino
        sketch's states for as long as they last."""
        cases = {
            "lawicel": [
                ("bus-off", (b"F", b"F"), b"FA4\rF00\r"),
                ("active", (b"F",), b"F24\r"),
                ("warning", (b"F",), b"F84\r"),
                ("passive", (b"F", b"F"), b"FA0\rF00\r"),
            ],
            "canable2-vl2k": [
                ("bus-off", (b"F", b"F", T123), b"FA4\rF00\r" + BEL),
                (None, (b"f",), b"f: node_sts=BUS_OFF, last_err_code=_ACK, "
                                b"err_cnt_tx_rx=[0xF8, 0x00], est_bus_load_percent=00\r"),
                ("active", (b"F", T123), b"F00\r" + BEL),  # no recovery by itself
                (None, (b"C", b"O", T123), b"\r\rz\r"),
                ("passive", (b"F", b"O", b"F"), b"FA4\r" + BEL + b"F00\r"),  # O clears them
            ],
            "usbtin": [
                ("bus-off", (b"F", b"F"), b"FA4\rFA4\r"),
                ("passive", (b"F",), b"F24\r"),
                ("active", (b"F",), b"F00\r"),
                (None, (b"f1",), CR),
                ("warning", (), b"F04\r"),  # f1: written by itself
                ("active", (b"f0",), b"F00\r\r"),
            ],
            "arduino-latonita": [
                ("bus-off", (b"F", b"F"), b"F30\rF30\r"),
                ("passive", (b"F",), b"F10\r"),
                ("warning", (b"F",), b"F00\r"),  # masked away
                ("active", (b"F",), b"F00\r"),
            ],
        }
        for profile, steps in cases.items():
            with self.subTest(profile=profile):
                bus = self.bus()
                bus.add_node(lambda frame: None)
                adapter = bus.add_adapter(profile)
                client = self.raw(adapter)
                client.ask((b"C", b"S6", b"O"))
                self.assertTrue(adapter.is_open)
                for state, commands, answers in steps:
                    if state:
                        adapter.set_bus_state(state)
                    self.assertEqual(client.ask(commands), answers, (state, commands))
        # A CANable 1.x's controller recovers by itself; it never reports.
        bus = self.bus()
        bus.add_node(lambda frame: None)
        adapter = bus.add_adapter("canable1")
        client = self.raw(adapter)
        client.ask((b"S6", b"O"))
        adapter.set_bus_state("bus-off")
        self.assertEqual(client.ask((T123, b"F")), b"")
        adapter.set_bus_state("active")
        self.assertEqual(client.ask((T123,)), b"")
        self.assertEqual(adapter.frames_sent, 1)

    def test_05_an_overrun_for_a_client_that_does_not_read(self):
        """The pty takes about 18 KB the client has not read, the adapter 64
        bytes more, then frames are lost (the Arduino sketch loses them
        sooner: it writes about 800 a second): shown by F as each family does."""
        for profile, flags in (("lawicel", (b"F08\r", b"F00\r")),
                               ("canable2-vl2k", (b"F01\r", b"F00\r")),
                               ("usbtin", (b"F08\r", b"F08\r")),
                               ("arduino-latonita", (b"F80\r", b"F80\r"))):
            with self.subTest(profile=profile):
                bus = self.bus()
                adapter = bus.add_adapter(profile, out_limit=64)
                client = self.raw(adapter)
                client.ask((b"C", b"S6", b"O"))
                flood = TrafficGenerator(bus, 100000, count=1500).start()
                self.assertTrue(flood.done.wait(PATIENCE_S))
                self.assertGreater(adapter.frames_dropped, 0)
                time.sleep(0.1)  # the Arduino sketch still writing its last frames
                self.assertTrue(client.ask((b"F",)).endswith(b"\r" + flags[0]))
                self.assertEqual(client.ask((b"F",)), flags[1])

    def test_06_time_stamps_and_their_wraps(self):
        """(profile, timestamps, digits, the clock's wrap in ms, units a ms):
        each stamp is the adapter's clock at the frame's time on the bus. The
        clock starts 0.8 s before its wrap: a second frame 1.1 s after the
        first has wrapped."""
        cases = (
            ("lawicel", 1, 4, 60_000, 1),
            ("canable2-vl2k", 1, 4, 60_000, 1),
            ("canable2-vl2k", 2, 8, 3_600_000, 1000),  # microseconds
            ("arduino-latonita", 1, 4, 60_000, 1),
            ("arduino-latonita", 2, 8, 1 << 32, 1),  # millis()
        )
        for profile, mode, digits, wrap_ms, unit in cases:
            with self.subTest(profile=profile, mode=mode):
                bus = self.bus()
                start_ms = wrap_ms - 800
                adapter = bus.add_adapter(profile, timestamps=mode, clock_start_ms=start_ms,
                                          deaf_s=0.2 if profile == "arduino-latonita" else None)
                client = self.raw(adapter)
                client.ask((b"C", b"S6", b"O"))
                stamps = []
                for delay in (0.0, 1.1):
                    time.sleep(delay)
                    bus.send(HEARD_T123)
                    line = client.frame_line()
                    self.assertEqual(len(line), len(T123) + digits + 1, line)
                    frame, stamp = parse_line(line[:-1])
                    self.assertEqual(frame, HEARD_T123)
                    when = bus.history[-1][0]
                    seconds = when - adapter._powered_at
                    expected = (start_ms * unit + int(seconds * 1000 * unit)) % (wrap_ms * unit)
                    self.assertEqual(stamp, expected)
                    stamps.append(stamp)
                self.assertLess(stamps[1], stamps[0], "no wrap")
        # USBtin: milliseconds since O, 0..60000; stamps on in any state.
        bus = self.bus()
        adapter = bus.add_adapter("usbtin")
        client = self.raw(adapter)
        asked_at = time.monotonic()
        self.assertEqual(client.ask((b"S6", b"Z1", b"O")), CR * 3)
        bus.send(HEARD_T123)
        frame, stamp = parse_line(client.frame_line()[:-1])
        self.assertLessEqual(stamp, int((time.monotonic() - asked_at) * 1000))
        # VL2K with transmit reports: CR, then the frame sent with its stamp.
        bus.add_node(lambda frame: None)
        adapter = bus.add_adapter("canable2-vl2k")
        client = self.raw(adapter)
        self.assertEqual(client.ask((b"z1003", b"S6", b"O")), CR * 3)
        answer = client.ask((T123,))
        self.assertTrue(answer.startswith(b"\rz" + T123) and len(answer) == 2 + len(T123) + 5,
                        answer)

    def test_07_python_can_on_two_adapters(self):
        frames = [
            Frame(0x123, b"\x01\x02\x03"),
            Frame(0x1ABCDEF0, bytes(range(8)), extended=True),
            Frame(0x7FF, b""),
            Frame(0x321, remote=True, length=4),
            Frame(0x18FEF100, remote=True, extended=True, length=8),
        ]
        # (profile, time stamps) of the two adapters
        pairs = [((p, 0), (p, 0)) for p in PROFILES] + [
            (("lawicel", 1), ("canable2-vl2k", 2)),
            (("usbtin", 1), ("arduino-latonita", 2)),
            (("canable1", 0), ("canable2-vl2k", 1)),
        ]
        for pair in pairs:
            with self.subTest(pair=pair):
                bus = self.bus()
                adapters = [bus.add_adapter(p, timestamps=stamps) for p, stamps in pair]
                a, b = (self.python_can(adapter) for adapter in adapters)
                # The Arduino sketch writes about 800 frames a second and holds
                # two more: to it, one frame at a time.
                one_by_one = "arduino-latonita" in dict(pair)
                for (sender, receiver), source in zip(((a, b), (b, a)), adapters):
                    got = []
                    for frame in frames:
                        sender.send(as_message(frame))
                        if one_by_one:
                            got += receive(receiver, 1)
                    got += receive(receiver, len(frames) - len(got))
                    self.assertEqual([as_frame(m) for m in got],
                                     [self.heard_as(adapters, source, f) for f in frames])
                for adapter in adapters:
                    # python-can: C, S6, O, O; no bare CR, no Z.
                    self.assertEqual(adapter.commands["O"], 2)
                    self.assertEqual(adapter.commands["S"], 1)
                    self.assertTrue(adapter.is_open)
                    self.assertEqual(adapter.bare_crs, 0)
                    self.assertEqual(adapter.z_commands, 0)
                    self.assertEqual(adapter.frames_sent, len(frames))
                    self.assertEqual(adapter.frames_refused, 0)

    @staticmethod
    def heard_as(adapters, source, frame):
        """The Arduino sketch writes a remote frame as a data frame of its
        length (its data is whatever the controller's buffer held)."""
        receiver = adapters[1] if source is adapters[0] else adapters[0]
        if receiver.profile == "arduino-latonita" and frame.remote:
            return Frame(frame.id, bytes(frame.length), frame.extended)
        return frame

    def test_08_who_listens_only(self):
        """A frame sent by python-can with only the adapter under test on the
        bus is carried exactly when that adapter acknowledges it."""
        cases = (
            ("lawicel", (b"S6", b"L"), True),
            ("canable2-vl2k", (b"S6", b"L"), True),
            ("usbtin", (b"S6", b"L"), True),
            ("canable1", (b"S6", b"M1", b"O"), False),  # M1 is lost at O
            ("canable2", (b"S6", b"M1", b"O"), False),
            ("arduino-latonita", (b"C", b"S6", b"L"), False),  # L opens as O does
        )
        for profile, commands, listens_only in cases:
            with self.subTest(profile=profile):
                bus = self.bus()
                listener = bus.add_adapter(profile)
                raw = self.raw(listener)
                raw.ask(commands)
                self.assertTrue(listener.is_open)
                sender = bus.add_adapter("lawicel")
                client = self.python_can(sender)
                first = Frame(0x100, b"\x01")
                client.send(as_message(first))
                self.assertTrue(wait_until(lambda: sender.frames_sent + sender.frames_refused))
                self.assertEqual(sender.frames_refused == 1, listens_only)
                if not listens_only:
                    self.assertEqual(raw.frame_line(), b"t1001" + b"01\r")
                    raw.write(b"t2001AA")
                    self.assertTrue(wait_until(lambda: listener.frames_sent == 1))
        # A stock CANable has no L: nothing opens.
        bus = self.bus()
        adapter = bus.add_adapter("canable1")
        self.assertEqual(self.raw(adapter).ask((b"S6", b"L")), b"")
        self.assertFalse(adapter.is_open)

    def test_09_rates_that_differ(self):
        """python-can's 750000 is S7: 750 kbit/s on CANable 1.x, a prescaler
        of 7 on CANable 2.x (no bus has that rate); its 83300 is S9:
        83.3 kbit/s on CANable 2.x, nothing on CANable 1.x."""
        cases = (
            (750000, "canable1", 750000, 750000, True),
            (750000, "canable2", 750000, 1428571, False),
            (83333, "canable2", 83300, 83333, True),
            (83333, "canable1", 83300, 125000, False),
            (800000, "lawicel", 750000, 800000, True),  # python-can's S7 is 800 kbit/s here
        )
        for bus_rate, profile, asked, rate, hears in cases:
            with self.subTest(profile=profile, asked=asked):
                bus = self.bus(bitrate=bus_rate)
                bus.add_node(lambda frame: None)
                adapter = bus.add_adapter(profile)
                client = self.python_can(adapter, bitrate=asked)
                self.assertEqual(adapter.bitrate, rate)
                bus.send(Frame(0x321, b"\x21"))
                got = receive(client, 1, seconds=PATIENCE_S if hears else 0.5)
                self.assertEqual(len(got), 1 if hears else 0)

    def test_10_a_board_deaf_while_it_resets(self):
        """python-can's 2 s wait gets the Arduino board set up; 0.2 s loses
        C, S6, O, O to the bootloader, and the sketch stays at its own 125 kbit/s."""
        bus = self.bus()
        bus.add_node(lambda frame: None)
        adapter = bus.add_adapter("arduino-latonita")
        client = python_can(adapter, wait=0.2)
        self.addCleanup(shut, client)
        self.assertTrue(wait_until(lambda: adapter.bytes_lost_in_reset > 0))
        time.sleep(2.0)
        self.assertEqual((adapter.resets, adapter.bitrate, adapter.is_open), (1, 125000, True))
        self.assertEqual(adapter.bytes_lost_in_reset, len(b"C\rS6\rO\rO\r"))
        bus.send(HEARD_T123)
        self.assertEqual(receive(client, 1, seconds=0.5), [])
        shut(client)
        client = self.python_can(adapter)  # opened again: reset again, then 2 s
        self.assertEqual(adapter.resets, 2)
        bus.send(HEARD_T123)
        self.assertEqual([as_frame(m) for m in receive(client, 1)], [HEARD_T123])

    def test_11_python_can_asks_version_and_serial_number(self):
        """python-can 4.1 takes only `Vhhss`/`Nxxxx` answers, the digits read
        as decimal; VL2K's `VL2K4` makes it raise."""
        cases = (
            ("usbtin", (1, 0), "0A2F"),
            ("lawicel", (10, 13), "A123"),
            ("arduino-latonita", (10, 13), "A123"),
            ("canable1", (None, None), None),
            ("canable2-vl2k", ValueError, None),
        )
        for profile, version, serial_number in cases:
            with self.subTest(profile=profile):
                bus = self.bus()
                adapter = bus.add_adapter(profile)
                client = self.python_can(adapter)
                if version is ValueError:
                    with self.assertRaises(ValueError):
                        client.get_version(1.0)
                    continue
                self.assertEqual(client.get_version(1.0), version)
                self.assertEqual(client.get_serial_number(1.0), serial_number)

    def test_12_control_units_answer_the_request(self):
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

    def test_13_unplugged_and_back(self):
        bus = self.bus()
        heard = []
        bus.add_node(heard.append)
        with tempfile.TemporaryDirectory() as folder:
            link = os.path.join(folder, "com9")
            adapter = bus.add_adapter("lawicel", link=link)
            self.assertEqual(os.readlink(link), adapter.path)
            client = python_can(adapter)
            opened(adapter, 0)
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
                python_can(adapter)

            adapter.replug()
            self.assertEqual(os.readlink(link), adapter.path)
            self.assertFalse(adapter.is_open)  # as after power-up
            client = python_can(adapter)  # through the link
            self.addCleanup(shut, client)
            opened(adapter, 2)
            bus.send(Frame(0x124, b"\x02"))
            self.assertEqual([as_frame(m) for m in receive(client, 1)], [Frame(0x124, b"\x02")])
            client.send(can.Message(arbitration_id=0x201, data=[3], is_extended_id=False))
            self.assertTrue(wait_until(lambda: len(heard) == 1))
            self.assertEqual(heard, [Frame(0x201, b"\x03")])

    def test_14_a_silent_port_answers_nothing(self):
        bus = self.bus()
        adapter = bus.add_adapter("silent")
        client = serial.Serial(adapter.port, 115200, timeout=0.05)
        self.addCleanup(client.close)
        client.write(b"C\rV\rS6\rO\r")
        self.assertTrue(wait_until(lambda: len(adapter.history) == 4))
        time.sleep(0.3)
        self.assertEqual(client.read(100), b"")
        self.assertFalse(adapter.is_open)

    def test_15_profiles_and_options_refused(self):
        bus = self.bus()
        for profile, options in (("nonesuch", {}), ("canable1", {"timestamps": True}),
                                 ("usbtin", {"timestamps": 2}), ("usbtin", {"repeat_on_cr": True})):
            with self.subTest(profile=profile, options=options):
                with self.assertRaises(ValueError):
                    bus.add_adapter(profile, **options)
        self.assertEqual(bus.add_adapter("canable").profile, "canable1")  # the older name

    def test_16_frame_rate(self):
        """4,000 frames/s (a full 500 kbit/s bus is 3,704) reach a plain reader
        complete and in order. Printed: the rates carried to it and to
        python-can, at 4,000 frames/s and as fast as each goes."""
        rate, count, flood = 4000, 8000, 100000
        bus = self.bus()
        adapter = bus.add_adapter("lawicel")
        reader = self.raw(adapter)
        reader.ask((b"S6", b"O"))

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
