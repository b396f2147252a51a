"""A diagnostic tester that no one here wrote against the simulated library's
control units: scapy's ISO-TP, UDS and OBD-II layers (Debian's
python3-scapy) over python-can's socketcand client (python3-can), and a
second python-can client that hears the bus with its stamps. The checks are
a mixin: a test class starts the library (natively, or beside the demo under
Wine), sets `port` and calls start_tester().

The library runs with TESTER_CONFIG: the default units (unit 1 with codes
0301 and 0420, unit 2 with C073, unit 3 without), and unit 3 answering
"response pending" first. The cases run in the order of their names: the
clear comes after the reads of the codes it clears.
"""
import logging
import os
import socket
import threading
import time

from scapy.config import conf

conf.contribs["CANSocket"] = {"use-python-can": True}
conf.contribs["ISOTP"] = {"use-can-isotp-kernel-module": False}

import can  # noqa: E402
from scapy.layers.can import CAN  # noqa: E402
from scapy.contrib.cansocket_python_can import PythonCANSocket  # noqa: E402
from scapy.contrib.isotp import ISOTPSocket  # noqa: E402
from scapy.contrib.automotive.uds import (  # noqa: E402
    UDS, UDS_CDTCI, UDS_DSC, UDS_RDBI, UDS_RDTCI, UDS_SA, UDS_TP)
from scapy.contrib.automotive.obd.obd import OBD  # noqa: E402
from scapy.contrib.automotive.obd.services import OBD_S03, OBD_S09  # noqa: E402

# An ISO-TP socket closed with "response pending" messages unread says so.
logging.getLogger("scapy.contrib.isotp").setLevel(logging.ERROR)

PATIENCE_S = float(os.environ.get("ZARN_PATIENCE_SECONDS", "30"))

PENDING_MS = 2500
TESTER_CONFIG = [
    "bus_bitrate = 500000",
    "virtual_nodes = on",
    f"unit3_response_pending_ms = {PENDING_MS}",
]
VIN = b"ZARNAPI0SIM000001"
FUNCTIONAL = 0x7DF


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def config_text(port):
    """The library's configuration, its socketcand server on `port`."""
    return "\n".join(TESTER_CONFIG + [f"socketcand = 127.0.0.1:{port}"]) + "\n"


class BusListener:
    """A python-can socketcand client of its own that keeps every frame it
    hears with its stamp (the frame's end on the bus, Unix time)."""

    def __init__(self, port):
        self.bus = can.interface.Bus(
            interface="socketcand", host="127.0.0.1", port=port, channel="zarn0")
        self.frames = []
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self._listen, daemon=True)
        self.thread.start()

    def _listen(self):
        while self.running:
            message = self.bus.recv(timeout=0.1)
            if message is not None:
                with self.lock:
                    self.frames.append(message)

    def mark(self):
        with self.lock:
            return len(self.frames)

    def since(self, mark, identifier=None):
        """Frames heard since the mark, of one identifier or all."""
        with self.lock:
            frames = self.frames[mark:]
        return [m for m in frames if identifier is None or m.arbitration_id == identifier]

    def await_frames(self, mark, identifier, count, seconds=PATIENCE_S):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            frames = self.since(mark, identifier)
            if len(frames) >= count:
                return frames
            time.sleep(0.05)
        return self.since(mark, identifier)

    def close(self):
        self.running = False
        self.thread.join()
        self.bus.shutdown()


class TesterAccess:
    """The tester's ways onto the bus; the test class using them sets `port`
    and calls start_tester() once the library serves its bus, stop_tester()
    before it ends."""

    port = None

    @classmethod
    def can_socket(cls, rx_id=None):
        """A CAN socket of scapy's; with rx_id, it takes only that identifier."""
        filters = None if rx_id is None else [{"can_id": rx_id, "can_mask": 0x7FF}]
        return PythonCANSocket(interface="socketcand", channel="zarn0", host="127.0.0.1",
                               port=cls.port, can_filters=filters)

    @classmethod
    def start_tester(cls):
        cls.can = cls.can_socket()  # for functional requests
        cls.listener = BusListener(cls.port)
        time.sleep(0.5)  # the server holds a new client's first frames back

    @classmethod
    def stop_tester(cls):
        cls.listener.close()
        cls.can.close()

    def unit(self, number, basecls=UDS, stmin=0):
        """The tester's ISO-TP socket to unit 1, 2 or 3 (7E0/7E8, ...), on a
        CAN socket of its own: scapy's ISO-TP sockets sharing one would take
        each other's frames."""
        can_socket = self.can_socket(0x7E8 + number - 1)
        self.addCleanup(can_socket.close)
        s = ISOTPSocket(can_socket, tx_id=0x7E0 + number - 1, rx_id=0x7E8 + number - 1,
                        padding=True, stmin=stmin, basecls=basecls)
        self.addCleanup(s.close)
        return s

    @staticmethod
    def receive(s, seconds=PATIENCE_S):
        """The next message on an ISO-TP socket, or None."""
        got = s.sniff(count=1, timeout=seconds)
        return got[0] if got else None

    def ask(self, number, request, timeout=PATIENCE_S, **options):
        answer = self.unit(number, **options).sr1(request, timeout=timeout, verbose=False)
        self.assertIsNotNone(answer, f"unit {number}: no answer to {bytes(request).hex()}")
        return bytes(answer)

    def functional(self, payload):
        """A single frame on the functional identifier, padded."""
        data = bytes([len(payload)]) + payload
        self.can.send(CAN(identifier=FUNCTIONAL, data=data + b"\xCC" * (8 - len(data))))


class TesterChecks(TesterAccess):
    """The cases, in the order of their names."""

    def test_1_extended_session(self):
        self.assertEqual(self.ask(1, UDS() / UDS_DSC(diagnosticSessionType=3)),
                         bytes.fromhex("5003003201F4"))
        self.assertEqual(self.ask(2, UDS() / UDS_DSC(diagnosticSessionType=1)),
                         bytes.fromhex("5001003201F4"))
        # No programming session here.
        self.assertEqual(self.ask(1, UDS() / UDS_DSC(diagnosticSessionType=2)),
                         bytes.fromhex("7F1012"))

    def test_2_identification_with_stmin_10ms(self):
        mark = self.listener.mark()
        answer = self.ask(1, UDS() / UDS_RDBI(identifiers=[0xF190, 0xF18C, 0xF195]), stmin=10)
        self.assertEqual(answer, b"\x62\xF1\x90" + VIN + b"\xF1\x8CZSN0000001\xF1\x9501.04.02")
        # The tester asked for 10 ms between consecutive frames: their stamps
        # on the bus are at least that far apart.
        self.assertIn(bytes.fromhex("30000A"), [bytes(m.data[:3]) for m in
                                                self.listener.since(mark, 0x7E0)])
        consecutive = [m for m in self.listener.await_frames(mark, 0x7E8, 7)
                       if m.data[0] >> 4 == 2]
        self.assertEqual(len(consecutive), 6)  # 42 bytes: 6 in the first frame, 36 after
        gaps = [b.timestamp - a.timestamp for a, b in zip(consecutive, consecutive[1:])]
        self.assertGreaterEqual(min(gaps), 0.010, f"gaps {gaps}")

    def test_3_fault_codes(self):
        self.assertEqual(self.ask(1, UDS() / UDS_RDTCI(reportType=2, DTCStatusMask=0xFF)),
                         bytes.fromhex("59022F0301002F0420002F"))
        self.assertEqual(self.ask(2, UDS() / UDS_RDTCI(reportType=1, DTCStatusMask=0xFF)),
                         bytes.fromhex("59012F010001"))
        self.assertEqual(self.ask(2, UDS() / UDS_RDTCI(reportType=10)),
                         bytes.fromhex("590A2FC073002F"))

    def test_4_tester_present_with_and_without_suppress_bit(self):
        self.assertEqual(self.ask(2, UDS() / UDS_TP(subFunction=0)), bytes.fromhex("7E00"))
        mark = self.listener.mark()
        silent = self.unit(2).sr1(UDS() / UDS_TP(subFunction=0x80), timeout=1.0, verbose=False)
        self.assertIsNone(silent)
        self.assertEqual(len(self.listener.await_frames(mark, 0x7E1, 1)), 1)  # it went out
        self.assertEqual(self.listener.since(mark, 0x7E9), [], "an answer to 3E 80")

    def test_5_unknown_service(self):
        self.assertEqual(self.ask(2, UDS() / UDS_SA(securityAccessType=1)),
                         bytes.fromhex("7F2711"))
        # Functionally, nobody says so.
        mark = self.listener.mark()
        self.functional(bytes.fromhex("2701"))
        time.sleep(1.0)
        for answer_id in (0x7E8, 0x7E9, 0x7EA):
            self.assertEqual(self.listener.since(mark, answer_id), [])

    def test_6_functional_request_answered_by_all_three(self):
        sockets = [self.unit(n) for n in (1, 2, 3)]
        self.functional(bytes.fromhex("1001"))
        for number, s in enumerate(sockets, start=1):
            answer = self.receive(s)
            pending = 0
            while answer is not None and bytes(answer) == bytes.fromhex("7F1078"):
                pending += 1
                answer = self.receive(s)
            self.assertIsNotNone(answer, f"unit {number} did not answer")
            self.assertEqual(bytes(answer), bytes.fromhex("5001003201F4"), f"unit {number}")
            # Unit 3 says "response pending" first, at once and 2 s later.
            self.assertEqual(pending, 2 if number == 3 else 0, f"unit {number}")

    def test_7_obd_stored_codes_and_vin_asked_functionally(self):
        engine = self.unit(1, basecls=OBD)
        others = [self.unit(n, basecls=OBD) for n in (2, 3)]
        self.functional(bytes(OBD() / OBD_S03()))
        answer = self.receive(engine)
        self.assertIsNotNone(answer)
        self.assertEqual(answer.count, 2)
        self.assertEqual(bytes(answer), bytes.fromhex("430203010420"))
        # The VIN in several frames: the flow control goes to 7E0.
        mark = self.listener.mark()
        self.functional(bytes(OBD() / OBD_S09(iid=[2])))
        answer = self.receive(engine)
        self.assertIsNotNone(answer)
        self.assertEqual(bytes(answer), b"\x49\x02\x01" + VIN)
        self.assertEqual(answer.data_records[0].vehicle_identification_numbers[0], VIN)
        self.assertEqual(len(self.listener.since(mark, 0x7E0)), 1)  # the flow control
        for s in others:  # units without OBD-II stay silent to it
            self.assertIsNone(self.receive(s, 0.5))

    def test_8_clear_then_no_codes(self):
        self.assertEqual(self.ask(1, UDS() / UDS_CDTCI(groupOfDTCHighByte=0xFF,
                                                      groupOfDTCMiddleByte=0xFF,
                                                      groupOfDTCLowByte=0xFF)),
                         bytes.fromhex("54"))
        self.assertEqual(self.ask(1, UDS() / UDS_RDTCI(reportType=2, DTCStatusMask=0xFF)),
                         bytes.fromhex("59022F"))
        self.assertEqual(self.ask(1, UDS() / UDS_RDTCI(reportType=10)),
                         bytes.fromhex("590A2F03010000042000 00".replace(" ", "")))
        engine = self.unit(1, basecls=OBD)
        self.functional(bytes(OBD() / OBD_S03()))
        answer = self.receive(engine)
        self.assertIsNotNone(answer)
        self.assertEqual(bytes(answer), bytes.fromhex("4300"))
        # Unit 2 keeps its code.
        self.assertEqual(self.ask(2, UDS() / UDS_RDTCI(reportType=2, DTCStatusMask=0xFF)),
                         bytes.fromhex("59022FC073002F"))

    def test_9_response_pending(self):
        mark = self.listener.mark()
        self.assertEqual(self.ask(3, UDS() / UDS_RDBI(identifiers=[0xF18C])),
                         b"\x62\xF1\x8CZSN0000003")
        request = self.listener.await_frames(mark, 0x7E2, 1)[0]
        frames = self.listener.await_frames(mark, 0x7EA, 4)
        self.assertEqual([bytes(m.data[:4]) for m in frames[:2]],
                         [bytes.fromhex("037F2278")] * 2)
        self.assertEqual(bytes(frames[2].data[:3]), bytes.fromhex("100D62"))
        # "Pending" at once and 2 s later, the answer 2.5 s after the request,
        # by the frames' stamps on the bus (each frame's end).
        frame_s = 270e-6  # an 8-byte frame at 500 kbit/s
        self.assertAlmostEqual(frames[0].timestamp - request.timestamp, frame_s, delta=0.002)
        self.assertAlmostEqual(frames[1].timestamp - request.timestamp, 2.0 + frame_s,
                               delta=0.002)
        self.assertAlmostEqual(frames[2].timestamp - request.timestamp,
                               PENDING_MS / 1000 + frame_s, delta=0.002)
