r"""Emulated slcan (LAWICEL) serial CAN adapters on one emulated bus, for the
tests of a library that drives such an adapter on a COM port.

Each adapter is a pseudo-terminal: the test's client (python-can, or a Windows
program under Wine through a `dosdevices/comN` link) opens the terminal's
slave side as the adapter's serial port; this module holds the master side
and answers as the adapter's firmware would. Frames an open adapter sends go
onto an `EmulatedBus` shared with other adapters and with nodes (control units
answering a request, a traffic generator) that stand for the rest of the bus.

    bus = EmulatedBus(bitrate=500000)
    a = bus.add_adapter("lawicel", link=prefix + "/dosdevices/com9")
    b = bus.add_adapter("canable", timestamps=True)
    ControlUnits(bus)                     # answer the fault-code request on 101
    ...  open a.port (the link) and b.port (/dev/pts/N) as serial ports ...
    a.unplug(); a.replug()                # the client's port fails, then a new open works
    bus.close()

The bus
-------
The bus runs at one rate (`EmulatedBus(bitrate=...)`, default 500 kbit/s),
the rate of its nodes. An adapter set to that rate and open hears every frame
on the bus but its own, in the order they were carried; an adapter at another
rate hears nothing. A frame an adapter sends is carried when its rate is the
bus's and someone acknowledges it: a node, or another adapter open at the
bus's rate in normal mode (listen-only adapters do not acknowledge, as on a
real bus). Otherwise it is refused (counted in `frames_refused`, answered
as the firmware answers a failed send) and nobody hears it. `needs_ack=False`
carries a frame an adapter at the right rate sends even with nobody else on
the bus.

Firmware profiles
-----------------
Every command ends with CR (0x0D); no answer comes without one. Examples as
`command -> answer`, with `\r` for CR and `\a` for BEL (0x07).

`lawicel`, the fuller firmwares (LAWICEL CANUSB and those modelled on it):
every command is answered, CR for done and BEL for refused.

    C      -> \r when open (closes), \a when closed
    S0..S8 -> \r when closed: 10, 20, 50, 100, 125, 250, 500, 800 kbit/s, 1 Mbit/s;
              \a when open or for another digit (S9: \a)
    s031C  -> \r when closed: SJA1000 BTR0/BTR1 at 16 MHz (this one 125 kbit/s)
    O      -> \r when closed with a rate set (opens); \a when open already
              (python-can sends O twice: the second gets \a, the adapter stays open)
    L      -> as O, opening listen-only: it hears the bus, acknowledges nothing, sends nothing
    t1232AABB, T123456781AA, r1230, R123456780
           -> z\r (t, r) or Z\r (T, R) when the frame was carried;
              \a when closed, listen-only, malformed or not carried (no acknowledgement)
    F      -> F00\r when open (the status flags, two hex digits; a data overrun
              stays set until read); \a when closed
    V      -> V1013\r              N -> NA123\r
    Z0, Z1 -> \r when closed (time stamps off/on; such adapters keep it in
              EEPROM, so it stays through an unplug); \a when open
    M, m   -> \r when closed with 8 hex digits (acceptance code and mask, ignored)
    (bare CR) -> \a, or, with repeat_on_cr, the last command once more
    anything else -> \a

`canable`, CANable's stock slcan firmware: commands that work are answered
with nothing; V gets the firmware's own text; BEL for what it rejects. It
decodes a command's characters after the first without checking them, so a
bare CR runs the last command again with what is left in its buffer: a frame
goes on the bus twice (repeat_on_cr is on by default).

    C, O   -> (nothing); O while open is ignored, so python-can's second O is harmless
    S0..S8 -> (nothing): 10, 20, 50, 100, 125, 250, 500, 750 kbit/s, 1 Mbit/s
              (S7 is 750 here, 800 on lawicel); S9 -> \a
    M1, M0 -> (nothing): silent (listen-only) or normal from the next O
    A0, A1 -> (nothing): automatic retransmission, ignored here
    V      -> 2e1f1b5 github.com/normaldotcom/canable-fw.git\r (v as well)
    t..., T..., r..., R... -> (nothing) whether carried, refused or sent while
              closed; \a when malformed (the firmware itself only checks the
              length digit and sends whatever it decoded; here any malformed
              frame command gets \a)
    (bare CR) -> the last command again
    F, L, N, Z1, s..., anything else -> \a
    O without an S first opens at no rate the bus has: nothing is heard or carried.

`silent`: a port that reads everything and answers nothing (not an slcan
adapter, or a dead one): an open has to fail on it.

Received frames are written as the firmwares write them, upper-case hex:
`t1232AABB\r`, `T123456781AA\r`, `r1230\r`, `R123456780\r`; with time
stamps on (`timestamps=True`, or Z1 on lawicel) four more hex digits, the
adapter's milliseconds since it was plugged in, wrapping at 60,000:
`t1232AABB03E8\r` (1000 ms). A reader tells a stamp by the line's length.

Counters for the tests (per adapter): `commands` (a Counter by first
character, as sent by the client), `bare_crs`, `repeats` (bare CRs that ran
the last command again), `z_commands`, `frames_sent` (carried onto the bus),
`frames_refused`, `frames_received` (written to the client), `frames_dropped`
(the client did not read and the adapter's buffer, `out_limit` bytes, was
full: the overrun flag 0x08 is set), `history` (the last 1000 command lines).
The bus counts `frames_carried` and keeps `history`: (time, source, frame) of
the last 100,000 frames, times on `time.monotonic()`.

Running it by hand
------------------
    /usr/bin/python3 tests/slcan/slcan_emulator.py \
        lawicel:link=$WINEPREFIX/dosdevices/com9 canable:stamps --units --traffic 100

starts two adapters and prints their ports; a Windows program under that
Wine prefix opens the first as COM9, python-can the second as
`can.Bus(interface="slcan", channel="/dev/pts/N", bitrate=500000)`. Each
adapter is `PROFILE[:OPTION,...]`, options `stamps`, `repeat-cr`,
`no-repeat-cr`, `link=PATH`. Then commands on standard input, one a line:
`unplug N`, `replug N` (N counts adapters from 1), `status N HH` (the F
flags), `send 123#AABB` (a frame from a node; 8 identifier digits make it
extended), `counters`, `quit`. Ctrl-C ends it; links it made are removed.
"""
import argparse
import collections
import heapq
import itertools
import os
import selectors
import signal
import sys
import threading
import time
import traceback
import tty
from dataclasses import dataclass

CR = b"\r"
BEL = b"\a"

# The status flags of the F answer, one bit each (LAWICEL's list).
STATUS_RX_FIFO_FULL = 0x01
STATUS_TX_FIFO_FULL = 0x02
STATUS_ERROR_WARNING = 0x04
STATUS_DATA_OVERRUN = 0x08
STATUS_ERROR_PASSIVE = 0x20
STATUS_ARBITRATION_LOST = 0x40
STATUS_BUS_ERROR = 0x80

STAMP_WRAP_MS = 60000  # adapter time stamps count 0..59999 ms

_HEX_DIGITS = frozenset(b"0123456789ABCDEFabcdef")


def _hex(text):
    """The value of hex digits, None for anything else: b"1aF" -> 0x1AF,
    b"" / b" 12" / b"1_2" -> None (int() alone would take both of the last two)."""
    if not text or not all(c in _HEX_DIGITS for c in text):
        return None
    return int(text, 16)


def stamp_text(ms):
    """An adapter's time stamp as it ends a frame line: 1000 -> "03E8",
    59999 -> "EA5F", 60000 -> "0000"."""
    return "%04X" % (ms % STAMP_WRAP_MS)


@dataclass(frozen=True)
class Frame:
    """A classic CAN frame. A remote frame has a length (DLC) and no data."""

    id: int
    data: bytes = b""
    extended: bool = False
    remote: bool = False
    length: int = None  # taken from data for a data frame

    def __post_init__(self):
        object.__setattr__(self, "data", bytes(self.data))
        if self.length is None:
            object.__setattr__(self, "length", 0 if self.remote else len(self.data))
        if not 0 <= self.id <= (0x1FFFFFFF if self.extended else 0x7FF):
            raise ValueError(f"identifier {self.id:X} out of range")
        if not 0 <= self.length <= 8 or (self.data and self.remote):
            raise ValueError("length above 8, or data in a remote frame")
        if not self.remote and len(self.data) != self.length:
            raise ValueError("data length differs from the length")

    def line(self, stamp_ms=None):
        r"""The slcan line: Frame(0x123, b"\xAA\xBB").line() -> b"t1232AABB\r",
        .line(1000) -> b"t1232AABB03E8\r"; extended b"T123456781AA\r",
        remote b"r1230\r"."""
        kind = ("R" if self.remote else "T") if self.extended else ("r" if self.remote else "t")
        text = kind + ("%08X" if self.extended else "%03X") % self.id + str(self.length)
        if not self.remote:
            text += self.data.hex().upper()
        if stamp_ms is not None:
            text += stamp_text(stamp_ms)
        return (text + "\r").encode("ascii")


def parse_line(text, stamps=True):
    r"""A frame line or frame command without its CR -> (Frame, stamp or None),
    or None when malformed: b"t1232AABB" -> (Frame(0x123, b"\xAA\xBB"), None),
    b"t1232AABB03E8" -> (..., 1000), b"t12" -> None. A stamp is told by the
    line's length; stamps=False refuses one (a command carries none)."""
    text = bytes(text)
    kind = text[:1]
    if kind not in (b"t", b"T", b"r", b"R"):
        return None
    extended, remote = kind in (b"T", b"R"), kind in (b"r", b"R")
    digits = 8 if extended else 3
    ident = _hex(text[1 : 1 + digits])
    length = text[1 + digits : 2 + digits]
    if ident is None or len(length) != 1 or not b"0" <= length <= b"8":
        return None
    length = int(length)
    rest = text[2 + digits :]
    data_chars = 0 if remote else 2 * length
    stamp = None
    if stamps and len(rest) == data_chars + 4:
        stamp = _hex(rest[data_chars:])
        if stamp is None:
            return None
        rest = rest[:data_chars]
    if len(rest) != data_chars or (rest and _hex(rest) is None):
        return None
    try:
        frame = Frame(ident, bytes.fromhex(rest.decode()), extended, remote, length)
    except ValueError:
        return None
    return frame, stamp


# --- Firmwares: each turns one command line (no CR) into its answer bytes. ---

LAWICEL_RATES = (10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000)
CANABLE_RATES = (10000, 20000, 50000, 100000, 125000, 250000, 500000, 750000, 1000000)


def _sja1000_rate(btr0, btr1):
    """The bit rate of SJA1000 timing registers at 16 MHz: 0x03, 0x1C -> 125000."""
    prescaler = 2 * ((btr0 & 0x3F) + 1)
    quanta = 3 + (btr1 & 0x0F) + ((btr1 >> 4) & 0x07)
    return round(16_000_000 / (prescaler * quanta))


class LawicelFirmware:
    name = "lawicel"
    rates = LAWICEL_RATES
    repeat_on_cr = False
    version = b"V1013\r"
    serial_number = b"NA123\r"

    def answer(self, adapter, line):
        kind, args = line[:1], line[1:]
        if kind in (b"t", b"T", b"r", b"R"):
            parsed = parse_line(line, stamps=False)
            if not adapter.is_open or adapter.listen_only or parsed is None:
                return BEL
            if not adapter._transmit(parsed[0]):
                return BEL
            return b"z\r" if kind in (b"t", b"r") else b"Z\r"
        closed = not adapter.is_open
        if kind == b"S":
            if closed and len(args) == 1 and b"0" <= args <= b"8":
                adapter.bitrate = self.rates[int(args)]
                return CR
            return BEL
        if kind == b"s":
            if closed and len(args) == 4 and _hex(args) is not None:
                adapter.bitrate = _sja1000_rate(_hex(args[:2]), _hex(args[2:]))
                return CR
            return BEL
        if kind in (b"O", b"L"):
            if closed and not args and adapter.bitrate is not None:
                adapter._go_on_bus(listen_only=kind == b"L")
                return CR
            return BEL
        if kind == b"C":
            if not closed and not args:
                adapter._go_off_bus()
                return CR
            return BEL
        if kind == b"F":
            if closed:
                return BEL
            return b"F%02X\r" % adapter._read_status()
        if kind == b"V":
            return self.version
        if kind == b"N":
            return self.serial_number
        if kind == b"Z":
            if closed and args in (b"0", b"1"):
                adapter.timestamps = args == b"1"
                return CR
            return BEL
        if kind in (b"M", b"m"):
            return CR if closed and len(args) == 8 and _hex(args) is not None else BEL
        return BEL


class CanableFirmware:
    name = "canable"
    rates = CANABLE_RATES
    repeat_on_cr = True
    version = b"2e1f1b5 github.com/normaldotcom/canable-fw.git\r"

    def answer(self, adapter, line):
        kind, args = line[:1], line[1:]
        if kind in (b"t", b"T", b"r", b"R"):
            parsed = parse_line(line, stamps=False)
            if parsed is None:
                return BEL
            if adapter.is_open and not adapter.listen_only:
                adapter._transmit(parsed[0])
            return b""
        if kind == b"O":
            if not adapter.is_open:
                adapter._go_on_bus(listen_only=adapter._silent_mode)
            return b""
        if kind == b"C":
            if adapter.is_open:
                adapter._go_off_bus()
            return b""
        if kind == b"S":
            if len(args) >= 1 and b"0" <= args[:1] <= b"8":
                if not adapter.is_open:
                    adapter.bitrate = self.rates[int(args[:1])]
                return b""
            return BEL
        if kind in (b"M", b"m"):
            adapter._silent_mode = args[:1] == b"1"
            return b""
        if kind in (b"A", b"a"):
            return b""
        if kind in (b"V", b"v"):
            return self.version
        return BEL


class SilentFirmware:
    name = "silent"
    rates = ()
    repeat_on_cr = False

    def answer(self, adapter, line):
        return b""


FIRMWARES = {f.name: f for f in (LawicelFirmware, CanableFirmware, SilentFirmware)}


class Adapter:
    """One emulated adapter on its own pseudo-terminal. Made by
    EmulatedBus.add_adapter; its attributes are read by the tests, its state
    changed only through the methods below (all safe from any thread)."""

    def __init__(self, bus, name, profile, timestamps, repeat_on_cr, link, out_limit):
        if profile not in FIRMWARES:
            raise ValueError(f"unknown profile {profile!r}, one of {', '.join(FIRMWARES)}")
        self.bus = bus
        self.name = name
        self.profile = profile
        self.firmware = FIRMWARES[profile]()
        self.timestamps = timestamps
        self.repeat_on_cr = self.firmware.repeat_on_cr if repeat_on_cr is None else repeat_on_cr
        self.link = os.path.abspath(link) if link else None
        self.out_limit = out_limit
        self.path = None  # the pseudo-terminal's slave, /dev/pts/N
        self.plugged = False
        self.status = 0
        # Counters for the tests.
        self.commands = collections.Counter()
        self.bare_crs = 0
        self.repeats = 0
        self.frames_sent = 0
        self.frames_refused = 0
        self.frames_received = 0
        self.frames_dropped = 0
        self.history = collections.deque(maxlen=1000)
        self._master = self._slave = None
        self._plug_in()

    # What the tests use.

    @property
    def port(self):
        """What a client opens: the link when there is one, else the pty."""
        return self.link or self.path

    @property
    def z_commands(self):
        return self.commands["Z"]

    def set_status(self, flags):
        """The flags the F command reports from now on (STATUS_* bits)."""
        with self.bus._lock:
            self.status = flags & 0xFF

    def unplug(self):
        """As pulling the adapter's plug: its pty is closed (the client's reads
        and writes fail) and its link removed; the adapter forgets its state."""
        with self.bus._lock:
            if not self.plugged:
                return
            self.bus._selector.unregister(self._master)
            os.close(self._master)
            os.close(self._slave)
            self._master = self._slave = None
            self.plugged = False
            if self.link and os.path.islink(self.link):
                os.unlink(self.link)

    def replug(self):
        """Plugged in again: a new pty (and the link pointed at it). Returns the port."""
        with self.bus._lock:
            if not self.plugged:
                self._plug_in()
                self.bus._wake()
            return self.port

    def counters(self):
        """A snapshot of the counters, for messages and the command line."""
        with self.bus._lock:
            return {
                "commands": dict(self.commands),
                "bare_crs": self.bare_crs,
                "repeats": self.repeats,
                "frames_sent": self.frames_sent,
                "frames_refused": self.frames_refused,
                "frames_received": self.frames_received,
                "frames_dropped": self.frames_dropped,
            }

    # The adapter's state, as its firmware sees it.

    def _plug_in(self):
        self._master, self._slave = os.openpty()
        # Raw, so that CR stays CR and nothing is echoed; the emulator keeps the
        # slave open so that the master never reads as hung up between clients.
        tty.setraw(self._slave)
        os.set_blocking(self._master, False)
        self.path = os.ttyname(self._slave)
        self.plugged = True
        self.is_open = False
        self.listen_only = False
        self.bitrate = None
        self._silent_mode = False
        self._overrun = False
        self._in = bytearray()
        self._out = bytearray()
        self._last = None
        self._events = selectors.EVENT_READ
        self._powered_at = time.monotonic()
        self.bus._selector.register(self._master, self._events, self)
        if self.link:
            spare = f"{self.link}.{os.getpid()}.new"
            if os.path.lexists(spare):
                os.unlink(spare)
            os.symlink(self.path, spare)
            os.replace(spare, self.link)  # atomic: the link is never missing nor half made

    def _go_on_bus(self, listen_only):
        self.is_open = True
        self.listen_only = listen_only

    def _go_off_bus(self):
        self.is_open = False
        self.listen_only = False

    def _read_status(self):
        flags = self.status | (STATUS_DATA_OVERRUN if self._overrun else 0)
        self._overrun = False
        return flags

    def _hears_bus(self):
        return self.plugged and self.is_open and self.bitrate == self.bus.bitrate

    def _transmit(self, frame):
        """A frame the client had the adapter send: True when carried."""
        if self.bitrate != self.bus.bitrate or not self.bus._acknowledged(self):
            self.frames_refused += 1
            return False
        self.frames_sent += 1
        self.bus._carry(frame, self.name, time.monotonic())
        return True

    # The pty, served by the bus's thread under the bus's lock.

    def _on_readable(self):
        try:
            data = os.read(self._master, 65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            return
        self._in += data
        while True:
            end = self._in.find(CR)
            if end < 0:
                break
            line = bytes(self._in[:end])
            del self._in[: end + 1]
            self._command(line)
        if len(self._in) > 1024:  # no firmware keeps that much of a line
            del self._in[:]
            self._out += BEL

    def _command(self, line):
        self.history.append(line)
        if line:
            self.commands[chr(line[0])] += 1
            self._last = line
        else:
            self.bare_crs += 1
            if self.repeat_on_cr and self._last is not None:
                self.repeats += 1
                line = self._last
        self._out += self.firmware.answer(self, line)

    def _deliver(self, frame, when):
        if not self._hears_bus():
            return
        stamp = int((when - self._powered_at) * 1000) if self.timestamps else None
        line = frame.line(stamp)
        if len(self._out) + len(line) > self.out_limit:
            self.frames_dropped += 1
            self._overrun = True
            return
        self._out += line
        self.frames_received += 1

    def _flush(self):
        """Writes what is pending and says whether the bus's thread is to wait
        until the pty can take more."""
        while self._out:
            try:
                written = os.write(self._master, self._out[:65536])
            except (BlockingIOError, InterruptedError):
                break
            except OSError:
                del self._out[:]
                break
            del self._out[:written]
        events = selectors.EVENT_READ | (selectors.EVENT_WRITE if self._out else 0)
        if events != self._events:
            self._events = events
            self.bus._selector.modify(self._master, events, self)

    def _close(self):
        if self.plugged:
            self.bus._selector.unregister(self._master)
            os.close(self._master)
            os.close(self._slave)
            self.plugged = False
        if self.link and os.path.islink(self.link):
            os.unlink(self.link)


class EmulatedBus:
    """The bus the adapters and nodes share, served by one thread of its own.
    Use as a context manager or call close()."""

    def __init__(self, bitrate=500000, needs_ack=True):
        self.bitrate = bitrate
        self.needs_ack = needs_ack
        self.adapters = []
        self.frames_carried = 0
        self.history = collections.deque(maxlen=100000)
        self.frame_time = None  # while nodes hear a frame: its time on the bus
        self._nodes = []
        self._lock = threading.RLock()
        self._selector = selectors.DefaultSelector()
        self._timers = []
        self._sequence = itertools.count()
        self._closed = False
        self._wake_read, self._wake_write = os.pipe()
        os.set_blocking(self._wake_read, False)
        os.set_blocking(self._wake_write, False)
        self._selector.register(self._wake_read, selectors.EVENT_READ, None)
        self._thread = threading.Thread(target=self._run, name="slcan bus", daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def add_adapter(
        self,
        profile="lawicel",
        *,
        timestamps=False,
        repeat_on_cr=None,
        link=None,
        name=None,
        out_limit=1 << 20,
    ):
        """A new adapter, plugged in (its port exists), closed, no rate set.
        profile: "lawicel", "canable" or "silent"; timestamps: stamp received
        frames; repeat_on_cr: a bare CR runs the last command again (None: the
        firmware's way, on for canable); link: a symbolic link kept pointing at
        the adapter's pty (e.g. a Wine prefix's dosdevices/com9); out_limit:
        bytes the adapter holds for a client that does not read."""
        with self._lock:
            adapter = Adapter(
                self,
                name or f"adapter{len(self.adapters) + 1}",
                profile,
                timestamps,
                repeat_on_cr,
                link,
                out_limit,
            )
            self.adapters.append(adapter)
        self._wake()
        return adapter

    def add_node(self, on_frame, name="node"):
        """A node: on_frame(frame) runs on the bus's thread for every frame
        carried but those sent with source=name. Nodes acknowledge frames."""
        with self._lock:
            self._nodes.append((name, on_frame))

    def send(self, frame, delay=0.0, source="node", at=None):
        """A node's frame onto the bus, `delay` seconds from now or at
        time.monotonic() `at`. Its time on the bus (the adapters' stamps, the
        history) is the time it was due."""
        due = time.monotonic() + delay if at is None else at
        self.call_at(due, lambda: self._carry(frame, source, due))

    def call_at(self, when, function):
        """function() on the bus's thread at time.monotonic() `when`."""
        with self._lock:
            heapq.heappush(self._timers, (when, next(self._sequence), function))
        self._wake()

    def call_later(self, delay, function):
        self.call_at(time.monotonic() + delay, function)

    def close(self):
        with self._lock:
            if self._closed:
                return
            self._closed = True
        self._wake()
        self._thread.join()
        with self._lock:
            for adapter in self.adapters:
                adapter._close()
        self._selector.close()
        os.close(self._wake_read)
        os.close(self._wake_write)

    # The bus's thread.

    def _wake(self):
        try:
            os.write(self._wake_write, b"!")
        except (BlockingIOError, OSError):
            pass  # already awake, or closing

    def _acknowledged(self, sender):
        if not self.needs_ack or self._nodes:
            return True
        return any(
            a is not sender and a._hears_bus() and not a.listen_only for a in self.adapters
        )

    def _carry(self, frame, source, when):
        self.frames_carried += 1
        self.history.append((when, source, frame))
        for adapter in self.adapters:
            if adapter.name != source:
                adapter._deliver(frame, when)
        self.frame_time = when
        for name, on_frame in self._nodes:
            if name != source:
                try:
                    on_frame(frame)
                except Exception:
                    traceback.print_exc()

    def _run(self):
        while True:
            with self._lock:
                if self._closed:
                    return
                timeout = None
                if self._timers:
                    timeout = max(0.0, self._timers[0][0] - time.monotonic())
            events = self._selector.select(timeout)
            with self._lock:
                if self._closed:
                    return
                for key, mask in events:
                    adapter = key.data
                    if adapter is None:
                        try:
                            os.read(self._wake_read, 4096)
                        except BlockingIOError:
                            pass
                    elif adapter.plugged and adapter._master == key.fd:
                        if mask & selectors.EVENT_READ:
                            adapter._on_readable()
                now = time.monotonic()
                while self._timers and self._timers[0][0] <= now:
                    _, _, function = heapq.heappop(self._timers)
                    try:
                        function()
                    except Exception:
                        traceback.print_exc()
                for adapter in self.adapters:
                    if adapter.plugged:
                        adapter._flush()


# --- Nodes ---

DEFAULT_UNITS = ((0x541, (0x0301, 0x0420)), (0x542, (0xC073,)), (0x543, ()))


class ControlUnits:
    """Control units that answer the functional fault-code request (on
    request_id, e.g. FE A9 81 00 00 00 12 on 101): unit n (from 1) answers
    n ms after it on its own identifier with one frame per stored fault code,
    service HH LL 00 2F, then a closing frame, service 00 00 00 FF, the
    service being the request's third byte (81):

        101 FE A9 81 00 00 00 12 -> 541 81 03 01 00 2F, 541 81 04 20 00 2F,
        541 81 00 00 00 FF (1 ms); 542 81 C0 73 00 2F, 542 81 00 00 00 FF (2 ms);
        543 81 00 00 00 FF (3 ms)
    """

    def __init__(self, bus, units=DEFAULT_UNITS, request_id=0x101, name="units"):
        self.bus = bus
        self.units = units
        self.request_id = request_id
        self.name = name
        self.requests = 0
        bus.add_node(self._on_frame, name)

    def _on_frame(self, frame):
        if frame.id != self.request_id or frame.extended or frame.remote or frame.length < 3:
            return
        self.requests += 1
        service = frame.data[2]
        for number, (unit_id, faults) in enumerate(self.units, 1):
            codes = [(code, 0x2F) for code in faults] + [(0, 0xFF)]
            for code, state in codes:
                answer = Frame(unit_id, bytes([service, code >> 8, code & 0xFF, 0, state]))
                self.bus.send(answer, source=self.name, at=self.bus.frame_time + number * 0.001)


class TrafficGenerator:
    """A node sending `rate` frames a second on frame_id, each carrying its
    sequence number in its first four bytes (most significant first; fewer
    bytes keep its low bytes), the other bytes 0x55; `count` frames, or until
    stop(). Frames due while the bus's thread was busy go out together, each
    stamped with the time it was due."""

    def __init__(
        self, bus, rate, frame_id=0x10A, length=8, extended=False, count=None, name="traffic"
    ):
        self.bus = bus
        self.rate = rate
        self.frame_id = frame_id
        self.length = length
        self.extended = extended
        self.count = count
        self.name = name
        self.sent = 0
        self.started_at = self.ended_at = None
        self.done = threading.Event()
        self._running = False

    @staticmethod
    def sequence(data):
        """The sequence number of a generated frame's data."""
        return int.from_bytes(bytes(data[:4]), "big")

    def start(self):
        with self.bus._lock:
            self._running = True
            self.started_at = self._due = time.monotonic()
        self.bus.call_at(self._due, self._tick)
        return self

    def stop(self):
        with self.bus._lock:
            self._finish()

    def _finish(self):
        if self._running:
            self._running = False
            self.ended_at = time.monotonic()
            self.done.set()

    def _frame(self, number):
        head = (number % (1 << 32)).to_bytes(4, "big")
        data = head[4 - min(self.length, 4) :] + b"\x55" * max(0, self.length - 4)
        return Frame(self.frame_id, data, self.extended)

    def _tick(self):
        now = time.monotonic()
        while self._running and self._due <= now:
            self.bus._carry(self._frame(self.sent), self.name, self._due)
            self.sent += 1
            self._due = self.started_at + self.sent / self.rate
            if self.count is not None and self.sent >= self.count:
                self._finish()
        if self._running:
            self.bus.call_at(self._due, self._tick)


# --- The command line ---


def _adapter_settings(text):
    profile, _, options = text.partition(":")
    settings = {"profile": profile}
    for option in filter(None, options.split(",")):
        if option == "stamps":
            settings["timestamps"] = True
        elif option == "repeat-cr":
            settings["repeat_on_cr"] = True
        elif option == "no-repeat-cr":
            settings["repeat_on_cr"] = False
        elif option.startswith("link="):
            settings["link"] = option[5:]
        else:
            raise argparse.ArgumentTypeError(f"unknown option {option!r}")
    if profile not in FIRMWARES:
        raise argparse.ArgumentTypeError(f"unknown profile {profile!r}")
    return settings


def _where(adapter):
    return adapter.path + (f" (link {adapter.link})" if adapter.link else "")


def _console_command(bus, line):
    """One command typed on standard input; returns False at quit."""
    words = line.split()
    if not words:
        return True
    verb, args = words[0], words[1:]
    try:
        if verb == "quit":
            return False
        if verb in ("unplug", "replug", "status", "counters") and args:
            adapter = bus.adapters[int(args[0]) - 1]
            if verb == "unplug":
                adapter.unplug()
            elif verb == "replug":
                adapter.replug()
                print(f"{adapter.name}: {_where(adapter)}", flush=True)
            elif verb == "status":
                adapter.set_status(int(args[1], 16))
            else:
                print(f"{adapter.name}: {adapter.counters()}", flush=True)
        elif verb == "counters":
            for adapter in bus.adapters:
                print(f"{adapter.name}: {adapter.counters()}", flush=True)
            print(f"bus: {bus.frames_carried} frames carried", flush=True)
        elif verb == "send" and len(args) == 1 and "#" in args[0]:
            ident, data = args[0].split("#", 1)
            bus.send(Frame(int(ident, 16), bytes.fromhex(data), extended=len(ident) == 8))
        else:
            print(f"? {line.strip()}", flush=True)
    except (IndexError, ValueError) as error:
        print(f"? {line.strip()}: {error}", flush=True)
    return True


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Emulated slcan adapters on one emulated CAN bus (see the module's text)."
    )
    parser.add_argument("adapters", nargs="+", type=_adapter_settings, metavar="PROFILE[:OPTIONS]")
    parser.add_argument("--bitrate", type=int, default=500000, help="the bus's rate (500000)")
    parser.add_argument("--units", action="store_true", help="control units answering on 101")
    parser.add_argument("--traffic", type=float, metavar="HZ", help="frames/s on 10A")
    options = parser.parse_args(argv)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with EmulatedBus(options.bitrate) as bus:
        for settings in options.adapters:
            adapter = bus.add_adapter(**settings)
            print(f"{adapter.name}: {adapter.profile} on {_where(adapter)}", flush=True)
        if options.units:
            ControlUnits(bus)
        if options.traffic:
            TrafficGenerator(bus, options.traffic).start()
        try:
            for line in sys.stdin:
                if not _console_command(bus, line):
                    return 0
            threading.Event().wait()  # standard input closed: run until a signal
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
