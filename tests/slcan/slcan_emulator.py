r"""Emulated slcan serial CAN adapters on one emulated bus, for the tests of a
library that drives such an adapter on a COM port. Each profile behaves as one
family's firmware does, read from that firmware's own source.

Each adapter is a pseudo-terminal: the test's client (python-can, or a Windows
program under Wine through a `dosdevices/comN` link) opens the terminal's
slave side as the adapter's serial port; this module holds the master side
and answers as the adapter's firmware would. Frames an open adapter sends go
onto an `EmulatedBus` shared with other adapters and with nodes (control units
answering a request, a traffic generator) that stand for the rest of the bus.

    bus = EmulatedBus(bitrate=500000)
    a = bus.add_adapter("lawicel", link=prefix + "/dosdevices/com9")
    b = bus.add_adapter("canable2-vl2k", timestamps=2)   # 8-digit stamps
    ControlUnits(bus)                     # answer the fault-code request on 101
    ...  open a.port (the link) and b.port (/dev/pts/N) as serial ports ...
    b.set_bus_state("bus-off")            # the status flags as that firmware shows it
    a.unplug(); a.replug()                # the client's port fails, then a new open works
    bus.close()

The bus
-------
The bus runs at one rate (`EmulatedBus(bitrate=...)`, default 500 kbit/s),
the rate of its nodes. An adapter whose controller is on the bus at that rate
hears every frame on the bus but its own, in the order they were carried, and
writes it to its client while its channel is open; an adapter at another rate
hears nothing. A frame an adapter sends is carried when its rate is the bus's
and someone acknowledges it: a node, or another adapter's controller on the
bus at the bus's rate in a mode that acknowledges (listen-only ones do not, as
on a real bus). Otherwise it is refused (counted in `frames_refused`,
answered as the firmware answers a failed send) and nobody hears it.
`needs_ack=False` carries a frame an adapter at the right rate sends even with
nobody else on the bus. An adapter whose controller is bus off hears and sends
nothing.

Firmware profiles
-----------------
Examples as `command -> answer`, with `\r` for CR (0x0D), `\a` for BEL (0x07)
and "(nothing)" where the firmware sends no byte at all. A command is the
text up to CR. The status flags are the two hex digits of the answer to F.

`canable1`: CANable 1.x stock slcan firmware (normaldotcom/canable-fw
8ca5d39; `canable` is an older name of this profile). It answers only V, and
nothing else ever: no CR, no BEL. Its 30-byte command buffer is emulated byte
for byte: a command's characters after the first are turned into nibbles
without a check (junk gives wrong digits, no error), an LF stays in the buffer
(so after CR LF the next command starts with LF and is dropped), a line of 30
characters or more loses its head, and a bare CR runs the last command again
from what is left in the buffer (a frame goes on the bus twice).

    V      -> 8ca5d39 https://github.com/normaldotcom/canable-fw.git\r
              (the build's `git describe` and remote, version=...; a text over
              63 characters is never sent: its 64-byte transmit buffer drops it)
    v, N, F, L, Z1, E, s031C -> (nothing)
    C, O   -> (nothing); O opens only when closed, C closes only when open
    S0..S8 -> (nothing): 10, 20, 50, 100, 125, 250, 500, 750 kbit/s, 1 Mbit/s;
              ignored while open; S9, SA -> (nothing), the rate unchanged
              (125 kbit/s from power-up)
    M1, m1 -> (nothing): silent mode stored, but O always opens in normal
              mode: it acknowledges and sends (`silent_stored` shows it)
    t1232AABB, T123456781AA, r1230, R123456780 -> (nothing); sent when open,
              dropped when closed or with a length digit above 8
    (bare CR) -> the last command again (nothing right after power-up)
    Received: t1232AABB\r, r12320000\r (a remote frame carries 2 x length
    digits of nothing). No time stamps, no status.

`canable2`: CANable 2.x stock slcan firmware (normaldotcom/canable2-fw
b158aa7). As canable1 (155-byte buffer, no CR/BEL, a bare CR repeats), with:

    V      -> b158aa7 github.com/normaldotcom/canable2-fw.git\r (any length)
    S0..S9 -> (nothing): 10, 20, 50, 100, 125, 250, 500 kbit/s, S7 a prescaler
              of 7 (1,428,571 bit/s, which no bus has), 1 Mbit/s, S9 83,333 bit/s
    M1     -> (nothing), bus monitoring stored and lost at O; m1 -> (nothing)
    E      -> CANable Error Register: 0   (no CR)
    X1232AABB -> (nothing), sent as the data frame t1232AABB
    d, D, b, B (CAN FD) -> (nothing), not carried by the emulated bus
    A bus off lasts until C then O.

`canable2-vl2k`: the CANable 2 firmware "VL2K" (Nakakiyo092/canable2-fw
d885855), a fork that answers every command, CR for done and BEL for refused.
Every character after a command's first has to be a hex digit (else BEL).

    (bare CR) -> \r               V -> VL2K4\r
    v      -> v: hardware="CANable2.0", software="v1.3.1", url="github.com/Nakakiyo092/canable2-fw.git"\r
    I      -> I30A0\r             i -> i: protocol="ISO-CANFD", clock_mhz=160, controller="STM32G431CB"\r
    N      -> \a (no serial number stored; serial=... gives N0A2F\r)
    N1234  -> \r, and the serial number is written to flash (never send it;
              counted in `stored_settings`)
    C      -> \r when open, \a when closed; clears the status flags
    O      -> \r when closed (opens in normal mode), \a when open; clears the
              flags either way (python-can's second O gets \a, still open)
    L      -> \r when closed: opens in bus monitoring, truly listen-only
    =, +   -> \r when closed: opens in internal / external loopback
    S0..S8 -> \r when closed: 10, 20, 50, 100, 125, 250, 500, 800 kbit/s, 1 Mbit/s;
              \a when open; S9 -> \a, and the rate has become 125 kbit/s
    s02580B0A (prescaler, seg1, seg2, SJW in hex) -> \r when closed (160 MHz clock)
    F      -> F00\r when open, \a when closed; the flags are events and F
              clears them: bit 7 bus error (an error counter went up, or bus
              off began), bit 5 error passive changed, bit 2 warning changed,
              bit 3 a received frame lost, bit 0 the USB link's buffer full
              (frames lost for a client that does not read). No bit says bus
              off: a bus off shows once, FA4, then F00 while it lasts.
    f      -> f: node_sts=BUS_OFF, last_err_code=_ACK, err_cnt_tx_rx=[0xF8, 0x00], est_bus_load_percent=00\r
              when open (ER_ACTV / ER_PSSV / BUS_OFF; 92 characters; the
              emulator's transmit error count is 0, 96, 128, 248 by state), \a when closed
    Z      -> the stamp now, Z1234\r or Z0001E240\r; \a with stamps off
    Z0, Z1, Z2 -> \r when closed: stamps off, 4 hex digits of milliseconds
              (wrapping at 60,000), 8 hex digits of microseconds (wrapping at
              3,600,000,000); the report settings back to "received frames"
    z1001  -> \r when closed: stamp mode 1, report bits 01 (received frames;
              02 adds a line `zt1232AABB...\r` for each frame sent, and then a
              sent frame is answered \r instead of z\r)
    M, m, W2, -0, -1 -> \r when closed (filters, retransmission; ignored here)
    Q1, Q2 -> \r when open: opens by itself at power-up (flash; counted)
    t1232AABB, r1230 -> z\r;  T123456781AA, R123456780 -> Z\r
              \a when closed, listening only, bus off, or malformed (identifier
              out of range, length digit, a character too many or too few);
              an unacknowledged frame is still z\r (the controller retries it)
    X1232AABB -> sent as t1232AABB (z\r)
    anything else -> \a
    Received: t1232AABB\r, with Z1 t1232AABB1A2B\r, with Z2 t1232AABB0001E240\r;
    remote frames without data digits. A bus off lasts until C then O or L.

    Elmue's CANable 2.5 firmware (not emulated) gives L and F other meanings:
    there L sets the bus-load report interval (a bare L answers \r and does
    not open the channel) and F sets acceptance filters (a bare F answers \r,
    no status); it listens only with M1 then O, or OS.

`usbtin`: USBtin (Thomas Fischl's firmware 1.8, MCP2515 at 24 MHz). Every
command is answered, CR or BEL; an LF is ignored; a line keeps its first 99
characters.

    V -> V0100\r      v -> v0108\r      N -> N0A2F\r (its serial number, serial=...)
    (bare CR) -> \a
    S0..S8 -> \r when closed: 10, 20, 50, 100, 125, 250, 500, 800 kbit/s, 1 Mbit/s;
              \a when open; S9 -> \a. No rate from power-up: set one first.
    s011C05 (CNF1..3) -> \r when closed
    O      -> \r when closed (normal mode; the stamp clock starts at 0); \a when open
    L      -> \r when closed: the MCP2515's listen-only mode (no acknowledgement)
    l      -> \r when closed: loopback
    C      -> \r when open, \a when closed
    t1232AABB, r1230 -> z\r;  T123456781AA, R123456780 -> Z\r  (only when open
              normally; \a when closed, listening only, or when its three
              transmit buffers hold unacknowledged frames)
    F      -> F00\r in any state: states, not events: bit 2 warning, bit 5
              error passive, bit 7 bus off, bit 3 receive overrun (stays until
              f2). A bus off reads FA4 for as long as it lasts.
    f0, f1 -> \r: f1 writes F24\r by itself whenever the flags change
    f2     -> \r, the overrun cleared;  f3 -> \r when closed
    Z1 (any non-zero hex digit), Z0 -> \r in any state; Z -> \a
    M, m (8 hex digits) -> \r when closed;  G2D -> 00\r (registers not emulated);  W2D00 -> \r
    B10    -> \r, then the adapter leaves for its bootloader (unplugged)
    anything else -> \a
    Received: t1232AABB\r, with Z1 t1232AABB03E8\r (milliseconds since O,
    counting 0..60000).

`lawicel`: LAWICEL CANUSB (its manual; CAN232 alike). Every command is
answered, CR for done and BEL for refused.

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
    F      -> F00\r when open, \a when closed: the SJA1000's interrupt flags,
              events cleared by the read: bit 2 error warning (the error or
              bus state changed), bit 3 data overrun, bit 5 error passive
              (entered or left), bit 7 bus error. No bus-off bit: a bus off
              reads FA4 once, then F00.
    V      -> V1013\r              N -> NA123\r (serial=...)
    Z0, Z1 -> \r when closed (time stamps off/on; kept in EEPROM, so through
              an unplug; counted in `stored_settings`); \a when open
    M, m   -> \r when closed with 8 hex digits (acceptance code and mask, ignored)
    (bare CR) -> \a, or, with repeat_on_cr, the last command once more
    anything else (v too) -> \a
    Received: t1232AABB\r, with Z1 t1232AABB03E8\r (milliseconds, 0..59999).

`arduino-latonita`: an Arduino with an MCP2515 shield running latonita's
arduino-canbus-monitor (9c470dd; 16 MHz crystal, 115200 baud). Opening the
port resets the board (its DTR line): for 1.8 s the bootloader runs and what
the client writes is lost; then the sketch starts, opens the channel at
125 kbit/s by itself and writes one \r unasked. python-can waits 2 s after
opening for this. A command line of 28 characters or more (with its CR) is
dropped with no answer. The sketch writes received frames at 115200 baud
(about 800 lines a second) and its MCP2515 holds two more: frames beyond
that are lost (the overrun bit). Commands that reach it while it is busy
writing frames are read as one line with the commands before them: only the
first letter counts.

    V, v   -> V1013\r  (as LAWICEL's manual; a LAWICEL device does not answer v so)
    N      -> NA123\r
    (bare CR) -> \a
    S0..S9 -> \r when closed: 10, 20, 50, 100, 125, 250, 500, 500 (S7),
              1000, 83.3 kbit/s; another character: \r, 10 kbit/s; \a when open
              (it is open from power-up: send C first)
    O      -> \r: opens (normal mode) when closed, and \r when open already
    L      -> \r when closed: opens exactly as O (it acknowledges and sends); \a when open
    C      -> \r when open, \a when closed. Its controller stays on the bus
              (it still acknowledges frames); frames heard meanwhile are not
              written (after two, the overrun bit)
    t1232AABB, r1230, R123456780 -> \r (z\r with X1); \a when closed or not acknowledged
    T123456781AA -> \r (Z\r with X1); \a when not acknowledged; \r when closed,
              and nothing is sent
    F      -> F00\r in any state: the MCP2515's error register masked with F8:
              20 bus off, 10 transmit error passive, 08 receive error passive,
              80 receive overrun; warning bits masked away. A bus off is F30.
    Z0, Z1, Z2 -> \r when closed: stamps off, 4 hex digits of milliseconds
              (millis() % 60000), 8 hex digits of millis() (wrapping at 2^32)
    X0, X1 -> \r when closed (auto poll: z/Z answers);  Q1 -> \r when open
    P      -> \r, A -> A\r when open (frames are written as they come anyway)
    U1     -> \r (115200 baud, as now); U0, U2..U6 change the board's baud
              rate: the link is lost until the port is opened again
    s, W, M, m, anything else -> \a
    Received: t1232AABB\r; a remote frame is written as a data frame of its
    length: r1232 as t12320000\r (its data is whatever the controller's
    buffer held; zeros here).

`silent`: a port that reads everything and answers nothing (not an slcan
adapter, or a dead one): an open has to fail on it.

Options of add_adapter: `timestamps` (1 or True: 4-digit stamps on from
power-up where the family has them; 2: 8-digit ones: canable2-vl2k's
microseconds, arduino-latonita's millis()), `version` (the V text of a stock
CANable build), `serial` (the N answer's 4 characters), `clock_start_ms`
(the adapter's clock at power-up, to reach a stamp's wrap soon),
`repeat_on_cr` (lawicel only: a bare CR runs the last command again),
`deaf_s` (arduino-latonita's reset time), `link`, `out_limit`.

For the status tests: `set_bus_state("active" | "warning" | "passive" |
"bus-off")` puts the adapter's controller in that state and the firmware
reports it as it does (events or states, its own bits); a bus off makes the
controller deaf and mute until it recovers: by set_bus_state("active") where
the controller recovers by itself (bxCAN with automatic bus-off recovery, the
MCP2515, the SJA1000 here), only by C then O where it does not (canable2,
canable2-vl2k). `set_status(flags)` raises raw flag bits in the family's own
layout (events are reported once, states until set_status(0)).

Counters for the tests (per adapter): `commands` (a Counter by first
character, as sent by the client), `bare_crs`, `repeats` (bare CRs that ran
the last command again), `z_commands`, `stored_settings` (commands that made
the firmware write flash or EEPROM), `frames_sent` (carried onto the bus),
`frames_refused`, `frames_received` (written to the client), `frames_dropped`
(the client did not read and the adapter's buffer, `out_limit` bytes, was
full; on the Arduino sketch, its controller's two buffers were), `resets` (boards reset by the port's opening), `bytes_lost_in_reset`,
`history` (the last 1000 command lines). The bus counts `frames_carried` and
keeps `history`: (time, source, frame) of the last 100,000 frames, times on
`time.monotonic()`.

Running it by hand
------------------
    /usr/bin/python3 tests/slcan/slcan_emulator.py \
        lawicel:link=$WINEPREFIX/dosdevices/com9 canable1 --units --traffic 100

starts two adapters and prints their ports; a Windows program under that
Wine prefix opens the first as COM9, python-can the second as
`can.Bus(interface="slcan", channel="/dev/pts/N", bitrate=500000)`. Each
adapter is `PROFILE[:OPTION,...]`, options `stamps`, `stamps8`, `repeat-cr`,
`no-repeat-cr`, `serial=XXXX`, `link=PATH`. Then commands on standard input,
one a line: `unplug N`, `replug N` (N counts adapters from 1), `state N
bus-off` (or active, warning, passive), `status N HH` (raw flags), `send
123#AABB` (a frame from a node; 8 identifier digits make it extended),
`counters`, `quit`. Ctrl-C ends it; links it made are removed.
"""
import argparse
import collections
import ctypes
import heapq
import itertools
import os
import selectors
import signal
import struct
import sys
import termios
import threading
import time
import traceback
import tty
from dataclasses import dataclass

CR = b"\r"
BEL = b"\a"

# LAWICEL's names for the bits of the F answer (CANUSB, CAN232).
STATUS_RX_FIFO_FULL = 0x01
STATUS_TX_FIFO_FULL = 0x02
STATUS_ERROR_WARNING = 0x04
STATUS_DATA_OVERRUN = 0x08
STATUS_ERROR_PASSIVE = 0x20
STATUS_ARBITRATION_LOST = 0x40
STATUS_BUS_ERROR = 0x80

# The controller's error states, in the order errors lead through them.
BUS_STATES = ("active", "warning", "passive", "bus-off")

STAMP_WRAP_MS = 60000  # LAWICEL time stamps count 0..59999 ms

_HEX_DIGITS = frozenset(b"0123456789ABCDEFabcdef")


def _hex(text):
    """The value of hex digits, None for anything else: b"1aF" -> 0x1AF,
    b"" / b" 12" / b"1_2" -> None (int() alone would take both of the last two)."""
    if not text or not all(c in _HEX_DIGITS for c in text):
        return None
    return int(text, 16)


def stamp_text(ms):
    """A LAWICEL time stamp as it ends a frame line: 1000 -> "03E8",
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

    def text(self, remote_digits=False):
        """The slcan text without stamp nor CR: "t1232AABB", "T123456781AA",
        "r1230"; remote_digits=True gives a remote frame 2 x length zeros
        after its length, as the stock CANable firmwares write it: "r12320000"."""
        kind = ("R" if self.remote else "T") if self.extended else ("r" if self.remote else "t")
        text = kind + ("%08X" if self.extended else "%03X") % self.id + str(self.length)
        if not self.remote:
            text += self.data.hex().upper()
        elif remote_digits:
            text += "00" * self.length
        return text

    def line(self, stamp_ms=None):
        r"""The slcan line: Frame(0x123, b"\xAA\xBB").line() -> b"t1232AABB\r",
        .line(1000) -> b"t1232AABB03E8\r"; extended b"T123456781AA\r",
        remote b"r1230\r"."""
        text = self.text()
        if stamp_ms is not None:
            text += stamp_text(stamp_ms)
        return (text + "\r").encode("ascii")


def parse_line(text, stamps=True):
    r"""A frame line or frame command without its CR -> (Frame, stamp or None),
    or None when malformed: b"t1232AABB" -> (Frame(0x123, b"\xAA\xBB"), None),
    b"t1232AABB03E8" -> (..., 1000), b"t1232AABB0001E240" -> (..., 123456),
    b"t12" -> None. A stamp (4 or 8 hex digits) is told by the line's length;
    stamps=False refuses one (a command carries none)."""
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
    if stamps and len(rest) in (data_chars + 4, data_chars + 8):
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


def _level(state):
    return BUS_STATES.index(state)


def _crossed(old, new, state):
    """Whether going from state `old` to `new` passes the border of `state`
    (either way): _crossed("active", "bus-off", "passive") -> True."""
    border = _level(state)
    return (_level(old) < border) != (_level(new) < border)


# --- Firmwares: each reads the client's bytes and answers as its source does. ---


class Firmware:
    """What every firmware shares. One object per adapter: what it keeps in
    flash or EEPROM (kept through an unplug) lives in the object; power_up()
    sets what it keeps in RAM. The adapter's own state (open, on the bus,
    listening only, rate, bus state) is in the Adapter."""

    profile = None  # the name add_adapter takes
    family = None  # as a user would name it
    rates = {}  # S digit -> bit/s
    default_bitrate = None  # the rate from power-up
    stamp_modes = ()  # values of the timestamps option the family has
    resets_on_open = False  # a board that the port's DTR line resets
    deaf_s = 0.0
    recovers_from_bus_off = True
    stamps_in_eeprom = False  # the stamp setting survives a power cycle

    def __init__(self, adapter, options):
        self.adapter = adapter
        self.initial_stamp_mode = options.get("timestamps") or 0
        if self.initial_stamp_mode and self.initial_stamp_mode not in self.stamp_modes:
            raise ValueError(f"{self.profile} has no time stamps of mode {self.initial_stamp_mode}")
        self.stamp_mode = self.initial_stamp_mode
        self.flags = 0  # latched or raised status bits, in the family's layout

    def power_up(self):
        """The state at power-up; the adapter has been reset before."""
        self.adapter.bitrate = self.default_bitrate
        self.flags = 0
        if not self.stamps_in_eeprom:
            self.stamp_mode = self.initial_stamp_mode
        self._line = bytearray()

    def after_reset(self):
        """The end of a board's reset (its sketch starting)."""

    # Bytes from the client, line by line at CR.
    def feed(self, data):
        for byte in data:
            if byte == 0x0D:
                line = bytes(self._line)
                self._line.clear()
                self.adapter._answer(self.command(line))
            else:
                self._line.append(byte)

    def command(self, line):
        return b""

    def frame_line(self, frame, when):
        return frame.line()

    def heard_while_closed(self, frame):
        """A frame the controller took while the channel is closed."""

    def bus_state_changed(self, old, new):
        """The controller went from state `old` to `new`."""

    def raise_flags(self, bits):
        self.flags |= bits

    def frames_lost(self):
        """A frame was lost: the client did not read and the buffer was full."""

    def _ms(self, when):
        return self.adapter._clock_ms(when)


class LawicelFirmware(Firmware):
    profile = "lawicel"
    family = "LAWICEL CANUSB"
    rates = dict(zip(b"012345678", (10000, 20000, 50000, 100000, 125000, 250000, 500000,
                                    800000, 1000000)))
    stamp_modes = (1,)
    stamps_in_eeprom = True
    version = b"V1013\r"

    def __init__(self, adapter, options):
        super().__init__(adapter, options)
        self.serial_number = b"N" + (options.get("serial") or "A123").encode() + CR
        self.repeat_on_cr = bool(options.get("repeat_on_cr"))
        self._last = None

    def feed(self, data):
        super().feed(data)
        if len(self._line) > 1024:  # no firmware keeps that much of a line
            self._line.clear()
            self.adapter._answer(BEL)

    def command(self, line):
        if line:
            self._last = line
        elif self.repeat_on_cr and self._last is not None:
            self.adapter.repeats += 1
            line = self._last
        adapter = self.adapter
        kind, args = line[:1], line[1:]
        closed = not adapter.is_open
        if kind in (b"t", b"T", b"r", b"R"):
            parsed = parse_line(line, stamps=False)
            if closed or adapter.listen_only or adapter.bus_off or parsed is None:
                return BEL
            if not adapter._transmit(parsed[0]):
                return BEL
            return b"z\r" if kind in (b"t", b"r") else b"Z\r"
        if kind == b"S":
            if closed and len(args) == 1 and args[0] in self.rates:
                adapter.bitrate = self.rates[args[0]]
                return CR
            return BEL
        if kind == b"s":
            if closed and len(args) == 4 and _hex(args) is not None:
                adapter.bitrate = _sja1000_rate(_hex(args[:2]), _hex(args[2:]))
                return CR
            return BEL
        if kind in (b"O", b"L"):
            if closed and not args and adapter.bitrate is not None:
                adapter._open(listen_only=kind == b"L")
                return CR
            return BEL
        if kind == b"C":
            if not closed and not args:
                adapter._close_channel()
                return CR
            return BEL
        if kind == b"F":
            if closed:
                return BEL
            flags, self.flags = self.flags, 0
            return b"F%02X\r" % flags
        if kind == b"V":
            return self.version
        if kind == b"N":
            return self.serial_number
        if kind == b"Z":
            if closed and args in (b"0", b"1"):
                self.stamp_mode = 1 if args == b"1" else 0
                adapter.stored_settings += 1
                return CR
            return BEL
        if kind in (b"M", b"m"):
            return CR if closed and len(args) == 8 and _hex(args) is not None else BEL
        return BEL

    def frame_line(self, frame, when):
        return frame.line(self._ms(when) if self.stamp_mode else None)

    def bus_state_changed(self, old, new):
        # The SJA1000's interrupts: EI when the error or bus status bit
        # changes (warning border, bus off), EPI at the passive border,
        # BEI for the errors that led there.
        if _crossed(old, new, "warning") or _crossed(old, new, "bus-off"):
            self.flags |= STATUS_ERROR_WARNING
        if _crossed(old, new, "passive"):
            self.flags |= STATUS_ERROR_PASSIVE
        if _level(new) > _level(old):
            self.flags |= STATUS_BUS_ERROR

    def frames_lost(self):
        self.flags |= STATUS_DATA_OVERRUN


def _sja1000_rate(btr0, btr1):
    """The bit rate of SJA1000 timing registers at 16 MHz: 0x03, 0x1C -> 125000."""
    prescaler = 2 * ((btr0 & 0x3F) + 1)
    quanta = 3 + (btr1 & 0x0F) + ((btr1 >> 4) & 0x07)
    return round(16_000_000 / (prescaler * quanta))


class CanableStockFirmware(Firmware):
    """The stock CANable firmwares: a command buffer turned into nibbles in
    place, no answers but V."""

    mtu = 30
    default_bitrate = 125000
    version_limit = 63  # longer V texts are dropped by the transmit buffer
    mode_letters = b"Mm"
    retry_letters = b"Aa"
    recovers_from_bus_off = True  # bxCAN's automatic bus-off recovery

    def __init__(self, adapter, options):
        super().__init__(adapter, options)
        self.version = (options.get("version") or self.default_version).encode() + CR
        self.silent_stored = False

    def power_up(self):
        super().power_up()
        self._buf = bytearray(self.mtu)
        self._index = 0
        self.silent_stored = False

    def feed(self, data):
        for byte in data:
            if byte == 0x0D:
                if self._index == 0 and self._buf[0]:
                    self.adapter.repeats += 1
                self._parse(self._index)
                self._index = 0
            else:
                if self._index >= self.mtu:
                    self._index = 0  # the head of a long line is lost
                self._buf[self._index] = byte
                self._index += 1

    def _parse(self, length):
        buf = self._buf
        for i in range(1, length):  # no check: junk gives wrong nibbles
            c = buf[i]
            if c >= 0x61:
                c -= 0x61 - 10
            elif c >= 0x41:
                c -= 0x41 - 10
            else:
                c -= 0x30
            buf[i] = c & 0xFF
        letter = buf[0:1]
        adapter = self.adapter
        if letter == b"O":
            if not adapter.is_open:
                adapter._open(listen_only=False)  # the stored silent mode is not used
        elif letter == b"C":
            if adapter.is_open:
                adapter._close_channel()
        elif letter == b"S":
            if buf[1] in self.rates and not adapter.is_open:
                adapter.bitrate = self.rates[buf[1]]
        elif letter and letter in self.mode_letters:
            if not adapter.is_open:
                self.silent_stored = buf[1] == 1
        elif letter and letter in self.retry_letters:
            pass  # automatic retransmission: not emulated
        elif letter == b"V":
            if len(self.version) <= self.version_limit + 1:
                adapter._answer(self.version)
        elif letter in (b"t", b"T", b"r", b"R") or self._other_frame(letter):
            self._send_frame(letter)

    def _other_frame(self, letter):
        return False

    def _send_frame(self, letter):
        buf = self._buf
        extended = letter in (b"T", b"R")
        ident, position = 0, 1
        for _ in range(8 if extended else 3):
            ident = (ident * 16 + buf[position]) & 0xFFFFFFFF
            position += 1
        length = buf[position]
        position += 1
        if length > 8:
            return
        data = bytes(((buf[position + 2 * i] << 4) + buf[position + 2 * i + 1]) & 0xFF
                     for i in range(length))
        remote = letter in (b"r", b"R")
        ident &= 0x1FFFFFFF if extended else 0x7FF  # what the controller's register keeps
        frame = Frame(ident, b"" if remote else data, extended, remote, length)
        adapter = self.adapter
        if adapter.is_open and not adapter.bus_off:
            adapter._transmit(frame)

    def frame_line(self, frame, when):
        return (frame.text(remote_digits=True) + "\r").encode("ascii")


class Canable1Firmware(CanableStockFirmware):
    profile = "canable1"
    family = "CANable 1.x stock firmware"
    rates = dict(enumerate((10000, 20000, 50000, 100000, 125000, 250000, 500000, 750000,
                            1000000)))
    default_version = "8ca5d39 https://github.com/normaldotcom/canable-fw.git"


class Canable2Firmware(CanableStockFirmware):
    profile = "canable2"
    family = "CANable 2.x stock firmware"
    mtu = 155
    rates = dict(enumerate((10000, 20000, 50000, 100000, 125000, 250000, 500000,
                            1428571, 1000000, 83333)))
    default_version = "b158aa7 github.com/normaldotcom/canable2-fw.git"
    version_limit = 1 << 30  # a circular queue: any length goes out
    mode_letters = b"M"
    retry_letters = b"A"
    recovers_from_bus_off = False

    def _parse(self, length):
        super()._parse(length)
        if self._buf[0:1] == b"E":  # the firmware's own error bits, with no CR
            self.adapter._answer(b"CANable Error Register: 0")

    def _other_frame(self, letter):
        return letter in (b"X", b"d", b"D", b"b", b"B")

    def _send_frame(self, letter):
        if letter == b"X":  # no firmware update yet: read as a standard data frame
            self._buf[0] = ord("t")
            super()._send_frame(b"t")
            self._buf[0] = ord("X")
        elif letter in (b"d", b"D", b"b", b"B"):
            self.adapter.frames_refused += 1  # CAN FD: the emulated bus carries classic frames
        else:
            super()._send_frame(letter)


class Vl2kFirmware(Firmware):
    profile = "canable2-vl2k"
    family = "CANable 2 firmware VL2K"
    rates = dict(enumerate((10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000,
                            1000000)))
    default_bitrate = 125000
    stamp_modes = (1, 2)
    recovers_from_bus_off = False
    mtu = 165
    version = b"VL2K4\r"
    details = (b'v: hardware="CANable2.0", software="v1.3.1", '
               b'url="github.com/Nakakiyo092/canable2-fw.git"\r')
    info = b'i: protocol="ISO-CANFD", clock_mhz=160, controller="STM32G431CB"\r'
    # F bits
    USB_TX_FULL, WARNING, OVERRUN, PASSIVE, BUS_ERROR = 0x01, 0x04, 0x08, 0x20, 0x80

    def __init__(self, adapter, options):
        super().__init__(adapter, options)
        serial = options.get("serial")
        self.serial_number = None if serial is None else int(serial, 16)
        self.report = 1  # received frames
        self.autostart = 0  # Q: 1 normal, 2 listen-only, kept in flash

    def power_up(self):
        super().power_up()
        self._index = 0
        self._buf = bytearray(self.mtu)
        if self.autostart:
            self.adapter._open(listen_only=self.autostart == 2)

    def feed(self, data):
        for byte in data:
            if byte == 0x0D:
                line = bytes(self._buf[: self._index])
                self._index = 0
                self.adapter._answer(self.command(line))
            else:
                if self._index >= self.mtu:
                    self._index = 0
                self._buf[self._index] = byte
                self._index += 1

    def command(self, line):
        if not line:
            return CR
        if any(c not in _HEX_DIGITS for c in line[1:]):
            return BEL
        kind, digits = line[:1], [int(chr(c), 16) for c in line[1:]]
        adapter = self.adapter
        closed = not adapter.is_open
        if kind in (b"O", b"L", b"=", b"+"):
            if digits:
                return BEL
            self.flags = 0
            if not closed:
                return BEL
            if kind in (b"O", b"L"):
                adapter._open(listen_only=kind == b"L")
            else:
                loopback = "internal" if kind == b"=" else "external"
                adapter._open(listen_only=False, loopback=loopback)
            return CR
        if kind == b"C":
            if digits:
                return BEL
            done = not closed
            if done:
                adapter._close_channel()
            self.flags = 0
            return CR if done else BEL
        if kind == b"S":
            if len(digits) != 1 or not closed:
                return BEL
            adapter.bitrate = 125000  # the default goes in before the digit is checked
            if digits[0] not in self.rates:
                return BEL
            adapter.bitrate = self.rates[digits[0]]
            return CR
        if kind == b"s":
            if len(digits) != 8 or not closed:
                return BEL
            prescaler, seg1, seg2, sjw = (digits[i] * 16 + digits[i + 1] for i in range(0, 8, 2))
            if not (prescaler and seg1 and 0 < seg2 <= 128 and 0 < sjw <= 128):
                return BEL
            adapter.bitrate = round(160_000_000 / (prescaler * (1 + seg1 + seg2)))
            return CR
        if kind in (b"Y", b"y"):
            if not closed or len(digits) != (1 if kind == b"Y" else 8):
                return BEL
            return CR if kind == b"y" or digits[0] in (0, 1, 2, 4, 5, 8) else BEL
        if kind in (b"V", b"v", b"I", b"i"):
            if digits:
                return BEL
            return {b"V": self.version, b"v": self.details, b"I": b"I30A0\r", b"i": self.info}[kind]
        if kind == b"N":
            if not digits:
                return BEL if self.serial_number is None else b"N%04X\r" % self.serial_number
            if len(digits) == 4:
                self.serial_number = int(line[1:], 16)
                adapter.stored_settings += 1
                return CR
            return BEL
        if kind in (b"F", b"f"):
            if digits or closed:
                return BEL
            if kind == b"F":
                flags, self.flags = self.flags, 0
                return b"F%02X\r" % flags
            return self._details_line()
        if kind == b"Z" and not digits:
            now = time.monotonic()
            if self.stamp_mode == 1:
                return b"Z%04X\r" % (self._ms(now) % 60000)
            if self.stamp_mode == 2:
                return b"Z%08X\r" % self._us(now)
            return BEL
        if kind in (b"Z", b"z"):
            if not closed or len(digits) != (1 if kind == b"Z" else 4) or digits[0] > 2:
                return BEL
            self.stamp_mode = digits[0]
            self.report = 1 if kind == b"Z" else digits[2] * 16 + digits[3]
            return CR
        if kind in (b"M", b"m"):
            return CR if closed and len(digits) == 8 else BEL
        if kind == b"W":
            return CR if closed and digits == [2] else BEL
        if kind == b"-":
            return CR if closed and len(digits) == 1 and digits[0] < 2 else BEL
        if kind == b"Q":
            if closed or len(digits) != 1 or digits[0] > 2:
                return BEL
            self.autostart = digits[0]
            adapter.stored_settings += 1
            return CR
        if kind == b"?":
            return b"?00-00\r"
        if kind in (b"t", b"T", b"r", b"R", b"X", b"d", b"D", b"b", b"B"):
            return self._transmit(kind, digits)
        return BEL

    def _transmit(self, kind, digits):
        adapter = self.adapter
        extended = kind in (b"T", b"R", b"D", b"B")
        remote = kind in (b"r", b"R")
        fd = kind in (b"d", b"D", b"b", b"B")
        id_digits = 8 if extended else 3
        if len(digits) < id_digits + 1:
            return BEL
        ident = int("".join("%X" % d for d in digits[:id_digits]), 16)
        if ident > (0x1FFFFFFF if extended else 0x7FF):
            return BEL
        length_code = digits[id_digits]
        if not fd and not remote and length_code > 8:
            return BEL
        if remote and length_code > 8:
            return BEL  # a classic remote frame with a length code above 8: not emulated
        size = length_code if length_code <= 8 else (12, 16, 20, 24, 32, 48, 64)[length_code - 9]
        data_digits = digits[id_digits + 1 :]
        if len(data_digits) != (0 if remote else 2 * size):
            return BEL
        if not adapter.is_open or adapter.listen_only or adapter.bus_off:
            return BEL
        event = b""
        if fd:
            adapter.frames_refused += 1  # the emulated bus carries classic frames only
        else:
            data = bytes(data_digits[i] * 16 + data_digits[i + 1]
                         for i in range(0, len(data_digits), 2))
            frame = Frame(ident, data, extended, remote, length_code)
            if adapter._transmit(frame) and self.report & 0x02:
                event = (b"Z" if extended else b"z") + self._frame_text(frame, time.monotonic())
        if self.report & 0x02:
            return CR + event  # the event line comes when the frame has gone
        return b"Z\r" if extended else b"z\r"

    def _details_line(self):
        state = self.adapter.bus_state
        node = {"bus-off": "BUS_OFF", "passive": "ER_PSSV"}.get(state, "ER_ACTV")
        tec = {"active": 0, "warning": 96, "passive": 128, "bus-off": 248}[state]
        error = "NONE" if state == "active" else "_ACK"
        return (f"f: node_sts={node}, last_err_code={error}, err_cnt_tx_rx=[0x{tec:02X}, 0x00], "
                f"est_bus_load_percent=00\r").encode()

    def _us(self, when):
        return self.adapter._clock_us(when) % 3_600_000_000

    def _frame_text(self, frame, when):
        text = frame.text()
        if self.stamp_mode == 1:
            text += "%04X" % (int(self._ms(when)) % 60000)
        elif self.stamp_mode == 2:
            text += "%08X" % self._us(when)
        return (text + "\r").encode("ascii")

    def frame_line(self, frame, when):
        return self._frame_text(frame, when) if self.report & 0x01 else b""

    def bus_state_changed(self, old, new):
        # FDCAN's "warning / passive status changed" flags, and "bus error"
        # for every rise of an error counter and the start of a bus off.
        if _crossed(old, new, "warning"):
            self.flags |= self.WARNING
        if _crossed(old, new, "passive"):
            self.flags |= self.PASSIVE
        if _level(new) > _level(old):
            self.flags |= self.BUS_ERROR

    def frames_lost(self):
        self.flags |= self.USB_TX_FULL


class UsbtinFirmware(Firmware):
    profile = "usbtin"
    family = "USBtin"
    rates = dict(zip(b"012345678", (10000, 20000, 50000, 100000, 125000, 250000, 500000,
                                    800000, 1000000)))
    stamp_modes = (1,)
    line_limit = 99
    # F bits, from the MCP2515's error register
    WARNING, OVERRUN, PASSIVE, BUS_OFF = 0x04, 0x08, 0x20, 0x80

    def __init__(self, adapter, options):
        super().__init__(adapter, options)
        self.serial = (options.get("serial") or "0A2F").encode()
        self.reporting = False

    def power_up(self):
        super().power_up()
        self.reporting = False
        self._pending = 0  # transmit buffers holding unacknowledged frames
        self._clock_zero = time.monotonic()
        self._reported = 0

    def feed(self, data):
        for byte in data:
            if byte == 0x0D:
                line = bytes(self._line)
                self._line.clear()
                self.adapter._answer(self.command(line))
            elif byte != 0x0A:  # LF ignored
                if len(self._line) < self.line_limit:
                    self._line.append(byte)

    def status(self):
        state = self.adapter.bus_state
        flags = self.flags
        if _level(state) >= _level("warning"):
            flags |= self.WARNING
        if _level(state) >= _level("passive"):
            flags |= self.PASSIVE
        if state == "bus-off":
            flags |= self.BUS_OFF
        return flags

    def _report(self):
        """With f1: the flags, written by themselves when they changed."""
        flags = self.status()
        if not self.reporting or flags == self._reported:
            return b""
        self._reported = flags
        return b"F%02X\r" % flags

    def command(self, line):
        adapter = self.adapter
        kind, args = line[:1], line[1:]
        config = not adapter.is_open
        if kind == b"S":
            if config and args[:1] and args[0] in self.rates:
                adapter.bitrate = self.rates[args[0]]
                return CR
            return BEL
        if kind == b"s":
            cnf = _hex(args[:6]) if len(args) >= 6 else None
            if not config or cnf is None:
                return BEL
            cnf1, cnf2, cnf3 = cnf >> 16, (cnf >> 8) & 0xFF, cnf & 0xFF
            quanta = 1 + ((cnf2 & 7) + 1) + (((cnf2 >> 3) & 7) + 1) + ((cnf3 & 7) + 1)
            adapter.bitrate = round(24_000_000 / (2 * ((cnf1 & 0x3F) + 1) * quanta))
            return CR
        if kind in (b"O", b"L", b"l"):
            if not config:
                return BEL
            if kind == b"l":
                adapter._open(listen_only=False, loopback="internal")
            else:
                adapter._open(listen_only=kind == b"L")
            if kind == b"O":
                self._clock_zero = time.monotonic()
            return CR
        if kind == b"C":
            if config:
                return BEL
            adapter._close_channel()
            self._pending = 0
            return CR
        if kind in (b"t", b"T", b"r", b"R"):
            return self._transmit(line)
        if kind == b"F":
            return b"F%02X\r" % self.status()
        if kind == b"f":
            sub = _hex(args[:1])
            if sub in (0, 1):
                self.reporting = sub == 1
                return CR + self._report()
            if sub == 2:
                self.flags &= ~self.OVERRUN
                return CR
            if sub == 3 and config:  # the MCP2515 initialised again
                self.flags = 0
                adapter.bus_state = "active"
                return CR
            return BEL
        if kind == b"Z":
            digit = _hex(args[:1])
            if digit is None:
                return BEL
            self.stamp_mode = 1 if digit else 0
            return CR
        if kind in (b"M", b"m"):
            return CR if config and _hex(args[:8]) is not None and len(args) >= 8 else BEL
        if kind == b"G":  # the MCP2515's registers are not emulated
            return b"00\r" if len(args) >= 2 and _hex(args[:2]) is not None else BEL
        if kind == b"W":
            return CR if len(args) >= 4 and _hex(args[:4]) is not None else BEL
        if kind == b"V":
            return b"V0100\r"
        if kind == b"v":
            return b"v0108\r"
        if kind == b"N":
            return b"N" + self.serial + CR
        if kind == b"B":
            if args[:2] == b"10":
                adapter._answer(CR)
                adapter.bus.call_later(0.05, adapter.unplug)  # off to its bootloader
                return b""
            return BEL
        return BEL

    def _transmit(self, line):
        adapter = self.adapter
        if not adapter.is_open or adapter.listen_only:
            return BEL
        kind = line[:1]
        extended = kind < b"Z"
        remote = kind in (b"r", b"R")
        id_digits = 8 if extended else 3
        ident = _hex(line[1 : 1 + id_digits]) if len(line) >= 1 + id_digits else None
        length = _hex(line[1 + id_digits : 2 + id_digits])
        if ident is None or length is None:
            return BEL
        count = min(length, 8)  # a length digit above 8 sends 8 bytes
        data = b""
        if not remote:
            start = 2 + id_digits
            digits = line[start : start + 2 * count]
            if len(digits) != 2 * count or (count and _hex(digits) is None):
                return BEL
            data = bytes.fromhex(digits.decode())
        if self._pending >= 3:
            return BEL
        ident &= 0x1FFFFFFF if extended else 0x7FF
        frame = Frame(ident, data, extended, remote, count)
        if adapter.bus_off or not adapter._transmit(frame):
            self._pending += 1  # the MCP2515 keeps trying it
        return b"Z\r" if extended else b"z\r"

    def frame_line(self, frame, when):
        if not self.stamp_mode:
            return frame.line()
        ms = int((when - self._clock_zero) * 1000) % 60001
        return (frame.text() + "%04X\r" % ms).encode("ascii")

    def bus_state_changed(self, old, new):
        self.adapter._answer(self._report())

    def raise_flags(self, bits):
        self.flags = bits  # a state: it stays until set again
        self.adapter._answer(self._report())

    def frames_lost(self):
        self.flags |= self.OVERRUN
        self.adapter._answer(self._report())


class LatonitaFirmware(Firmware):
    profile = "arduino-latonita"
    family = "Arduino MCP2515 sketch (latonita arduino-canbus-monitor)"
    rates = {**dict(zip(b"0123456789", (10000, 20000, 50000, 100000, 125000, 250000, 500000,
                                        500000, 1000000, 83333)))}
    default_bitrate = 125000
    stamp_modes = (1, 2)
    resets_on_open = True
    deaf_s = 1.8
    line_limit = 29  # with its CR, a line must be shorter
    byte_s = 10 / 115200  # the serial link's time for one byte
    # F bits: the MCP2515's error register, masked with F8
    RX1OVR, TXBO, TXEP, RXEP = 0x80, 0x20, 0x10, 0x08

    def __init__(self, adapter, options):
        super().__init__(adapter, options)
        if options.get("deaf_s") is not None:
            self.deaf_s = options["deaf_s"]

    def power_up(self):
        super().power_up()
        self.auto_poll = False
        self.link_lost = False
        self._power = getattr(self, "_power", 0) + 1  # lines still going are lost at a reset
        self._busy_until = 0.0
        self._waiting = collections.deque()  # when the lines of frames held will begin
        self._busy_wait = False
        self._pending = bytearray()
        self._heard_closed = 0

    def after_reset(self):
        # setup(): the sketch opens the channel at its default rate and says so.
        adapter = self.adapter
        adapter.bitrate = self.default_bitrate
        self._begin()
        adapter._answer(CR)

    def _begin(self):
        """The MCP2515 library's begin(): a reset of the controller, normal mode."""
        self.flags = 0
        self._heard_closed = 0
        self.adapter._open(listen_only=False)

    def feed(self, data):
        if self.link_lost:
            return
        now = time.monotonic()
        for byte in data:
            self._pending.append(byte)
            if now < self._busy_until:
                continue  # serialEvent runs after the frames are written
            if byte == 0x0D:
                self._run_pending()
        if self._pending and now < self._busy_until and not self._busy_wait:
            self._busy_wait = True
            self.adapter.bus.call_at(self._busy_until, self._after_busy)

    def _after_busy(self):
        if time.monotonic() < self._busy_until:  # more frames were written meanwhile
            self.adapter.bus.call_at(self._busy_until, self._after_busy)
            return
        self._busy_wait = False
        if 0x0D in self._pending:
            self._run_pending()  # all that piled up is one line

    def _run_pending(self):
        line, self._pending = bytes(self._pending), bytearray()
        if 0 < len(line) < self.line_limit:
            self.adapter._answer(self.command(line))

    def command(self, message):
        adapter = self.adapter
        kind, arg = message[:1], message[1:2]
        closed = not adapter.is_open
        if kind == b"S":
            if not closed:
                return BEL
            adapter.bitrate = self.rates.get(arg[0] if arg else 0, 10000)
            return CR
        if kind == b"O":
            if closed:
                self._begin()
            return CR
        if kind == b"L":
            if not closed:
                return BEL
            self._begin()  # the same open as O: normal mode
            return CR
        if kind == b"C":
            if closed:
                return BEL
            adapter.is_open = False  # the controller goes on running
            return CR
        if kind in (b"t", b"T", b"r", b"R"):
            return self._transmit(message)
        if kind == b"F":
            return b"F%02X\r" % self.status()
        if kind in (b"V", b"v"):
            return b"V1013\r"
        if kind == b"N":
            return b"NA123\r"
        if kind == b"Z":
            if not closed:
                return BEL
            self.stamp_mode = {b"1": 1, b"2": 2}.get(arg, 0)
            return CR
        if kind == b"X":
            if not closed:
                return BEL
            self.auto_poll = arg == b"1"
            return CR
        if kind == b"Q":
            return BEL if closed else CR
        if kind == b"P":
            return CR if not closed and not self.auto_poll else BEL
        if kind == b"A":
            return b"A\r" if not closed and not self.auto_poll else BEL
        if kind == b"U":
            digit = _hex(arg) if arg else 0
            if (digit if digit is not None and digit < 7 else 0) != 1:
                self.link_lost = True  # the board now talks at another baud rate
                return b""
            return CR
        return BEL

    def _transmit(self, message):
        adapter = self.adapter
        kind = message[:1]
        extended = kind in (b"T", b"R")
        remote = kind in (b"r", b"R")
        if not adapter.is_open:
            return CR if kind == b"T" else BEL
        id_digits = 8 if extended else 3
        nibble = lambda c: _hex(bytes([c])) or 0  # noqa: E731 (a bad digit reads as 0)
        text = message.ljust(40, b"\0")
        ident = 0
        for c in text[1 : 1 + id_digits]:
            ident = ident * 16 + nibble(c)
        ident &= 0x1FFFFFFF if extended else 0x7FF
        length = nibble(text[1 + id_digits])
        length = length if length <= 8 else 0
        start = 2 + id_digits
        data = bytes(nibble(text[start + 2 * i]) * 16 + nibble(text[start + 2 * i + 1])
                     for i in range(length))
        frame = Frame(ident, b"" if remote else data, extended, remote, length)
        if adapter.bus_off or not adapter._transmit(frame):
            return BEL  # the library's wait for the sending runs out
        if self.auto_poll:
            return b"Z\r" if kind == b"T" else b"z\r"
        return CR

    def status(self):
        state = self.adapter.bus_state
        flags = self.flags
        if _level(state) >= _level("passive"):
            flags |= self.TXEP
        if state == "bus-off":
            flags |= self.TXBO
        return flags & 0xF8

    def frame_line(self, frame, when):
        if self.link_lost:
            return b""
        data = frame.data if not frame.remote else bytes(frame.length)  # stale data in fact
        text = ("T%08X" if frame.extended else "t%03X") % frame.id + "%X" % frame.length
        text += data.hex().upper()
        ms = int(self._ms(when))
        if self.stamp_mode == 1:
            text += "%04X" % (ms % 60000)
        elif self.stamp_mode == 2:
            text += "%08X" % (ms % (1 << 32))
        line = (text + "\r").encode("ascii")
        # The sketch writes at 115200 baud and waits for each line to go;
        # meanwhile the MCP2515's two receive buffers hold what comes.
        while self._waiting and self._waiting[0] <= when:
            self._waiting.popleft()  # its line has begun: out of the controller
        if len(self._waiting) >= 2:
            self.flags |= self.RX1OVR
            self.adapter.frames_dropped += 1
            return b""
        start = max(when, self._busy_until)
        if start > when:
            self._waiting.append(start)
        self._busy_until = start + len(line) * self.byte_s
        self.adapter.bus.call_at(self._busy_until, lambda: self._written(line, self._power))
        return b""  # the client has it when its last byte has gone

    def _written(self, line, power):
        if power == self._power and self.adapter.plugged:
            self.adapter._answer(line)
            self.adapter.frames_received += 1

    def heard_while_closed(self, frame):
        self._heard_closed += 1
        if self._heard_closed > 2:  # both receive buffers full
            self.flags |= self.RX1OVR

    def raise_flags(self, bits):
        self.flags = bits

    def frames_lost(self):
        self.flags |= self.RX1OVR  # the sketch too slow: its controller's buffers overflow


class SilentFirmware(Firmware):
    profile = "silent"
    family = "not an slcan adapter"

    def feed(self, data):
        pass


FIRMWARES = {
    f.profile: f
    for f in (Canable1Firmware, Canable2Firmware, Vl2kFirmware, UsbtinFirmware,
              LawicelFirmware, LatonitaFirmware, SilentFirmware)
}
PROFILE_ALIASES = {"canable": "canable1"}


class _OpenWatch:
    """Tells when a client opens or closes a pseudo-terminal's slave side
    (inotify on /dev/pts/N): the DTR line of a real port rises at the open."""

    IN_CLOSE_WRITE, IN_CLOSE_NOWRITE, IN_OPEN = 0x08, 0x10, 0x20
    _libc = None

    def __init__(self, path):
        if _OpenWatch._libc is None:
            _OpenWatch._libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        mask = self.IN_OPEN | self.IN_CLOSE_WRITE | self.IN_CLOSE_NOWRITE
        if self._libc.inotify_add_watch(self.fd, os.fsencode(path), mask) < 0:
            os.close(self.fd)
            raise OSError(ctypes.get_errno(), "inotify_add_watch")

    def events(self):
        """The masks of the events since the last call."""
        try:
            data = os.read(self.fd, 4096)
        except BlockingIOError:
            return []
        masks = []
        while len(data) >= 16:
            _, mask, _, length = struct.unpack_from("iIII", data)
            masks.append(mask)
            data = data[16 + length :]
        return masks

    def close(self):
        os.close(self.fd)


class Adapter:
    """One emulated adapter on its own pseudo-terminal. Made by
    EmulatedBus.add_adapter; its attributes are read by the tests, its state
    changed only through the methods below (all safe from any thread)."""

    def __init__(self, bus, name, profile, options, link, out_limit):
        profile = PROFILE_ALIASES.get(profile, profile)
        if profile not in FIRMWARES:
            raise ValueError(f"unknown profile {profile!r}, one of {', '.join(FIRMWARES)}")
        if options.get("repeat_on_cr") is not None and profile != "lawicel":
            raise ValueError("repeat_on_cr is for lawicel: the others do as their source does")
        self.bus = bus
        self.name = name
        self.profile = profile
        self.link = os.path.abspath(link) if link else None
        self.out_limit = out_limit
        self.clock_start_ms = options.get("clock_start_ms") or 0
        self.path = None  # the pseudo-terminal's slave, /dev/pts/N
        self.plugged = False
        # Counters for the tests.
        self.commands = collections.Counter()
        self.bare_crs = 0
        self.repeats = 0
        self.stored_settings = 0
        self.frames_sent = 0
        self.frames_refused = 0
        self.frames_received = 0
        self.frames_dropped = 0
        self.resets = 0
        self.bytes_lost_in_reset = 0
        self.history = collections.deque(maxlen=1000)
        self._master = self._slave = self._watch = None
        self._client_line = bytearray()
        self.firmware = FIRMWARES[profile](self, options)
        self._plug_in()

    # What the tests use.

    @property
    def port(self):
        """What a client opens: the link when there is one, else the pty."""
        return self.link or self.path

    @property
    def family(self):
        return self.firmware.family

    @property
    def z_commands(self):
        return self.commands["Z"]

    @property
    def timestamps(self):
        return self.firmware.stamp_mode

    @property
    def bus_off(self):
        return self.bus_state == "bus-off"

    def set_status(self, flags):
        """Raw status bits in the family's own layout: events are reported
        once, states until set_status(0)."""
        with self.bus._lock:
            self.firmware.raise_flags(flags & 0xFF)

    def set_bus_state(self, state):
        """The controller goes into `state` (BUS_STATES); the firmware reports
        it as it does. A controller that does not recover from bus off by
        itself stays bus off until the channel is closed and opened again."""
        if state not in BUS_STATES:
            raise ValueError(f"bus state {state!r}, one of {', '.join(BUS_STATES)}")
        with self.bus._lock:
            old = self.bus_state
            if old == "bus-off" and not self.firmware.recovers_from_bus_off:
                return
            if state != old:
                self.bus_state = state
                self.firmware.bus_state_changed(old, state)
            self.bus._wake()

    def reset(self):
        """As the port's DTR line resets an Arduino-style board: deaf while
        its bootloader runs, then its sketch starts from power-up."""
        with self.bus._lock:
            self.resets += 1
            # The controller (its own chip) keeps running until the sketch starts it again.
            controller = (self.on_bus, self.bitrate, self.listen_only, self.bus_state)
            self._power_up()
            self.on_bus, self.bitrate, self.listen_only, self.bus_state = controller
            self._deaf_until = time.monotonic() + self.firmware.deaf_s
            try:
                termios.tcflush(self._slave, termios.TCIFLUSH)  # nothing stale for the client
            except termios.error:
                pass
            self.bus.call_at(self._deaf_until, self._end_of_reset)
            self.bus._wake()

    def unplug(self):
        """As pulling the adapter's plug: its pty is closed (the client's reads
        and writes fail) and its link removed; the adapter forgets its state."""
        with self.bus._lock:
            if not self.plugged:
                return
            self._unregister()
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
                "stored_settings": self.stored_settings,
                "frames_sent": self.frames_sent,
                "frames_refused": self.frames_refused,
                "frames_received": self.frames_received,
                "frames_dropped": self.frames_dropped,
                "resets": self.resets,
            }

    # The adapter's state, as its firmware sees it.

    def _power_up(self):
        self.is_open = False  # the channel: frames written to the client
        self.on_bus = False  # the controller takes part in the bus
        self.listen_only = False
        self.loopback = None  # "internal" or "external"
        self.bus_state = "active"
        self.bitrate = None
        self._out = bytearray()
        self._deaf_until = 0.0
        self._powered_at = time.monotonic()
        self.firmware.power_up()

    def _plug_in(self):
        self._master, self._slave = os.openpty()
        # Raw, so that CR stays CR and nothing is echoed; the emulator keeps the
        # slave open so that the master never reads as hung up between clients.
        tty.setraw(self._slave)
        os.set_blocking(self._master, False)
        self.path = os.ttyname(self._slave)
        self.plugged = True
        self._events = selectors.EVENT_READ
        self._power_up()
        self.bus._selector.register(self._master, self._events, self._on_master)
        if self.firmware.resets_on_open:
            self.firmware.after_reset()  # powered up: the sketch starts at once
            # What it writes before a client opens the port is lost on the
            # board's USB-serial bridge; left in the pty, a client could take
            # it for the sketch's start after the reset its open causes.
            del self._out[:]
            try:
                self._watch = _OpenWatch(self.path)
                self.bus._selector.register(self._watch.fd, selectors.EVENT_READ, self._on_watch)
            except OSError:
                self._watch = None  # no inotify: reset() by hand
        if self.link:
            spare = f"{self.link}.{os.getpid()}.new"
            if os.path.lexists(spare):
                os.unlink(spare)
            os.symlink(self.path, spare)
            os.replace(spare, self.link)  # atomic: the link is never missing nor half made

    def _unregister(self):
        self.bus._selector.unregister(self._master)
        os.close(self._master)
        os.close(self._slave)
        self._master = self._slave = None
        if self._watch:
            self.bus._selector.unregister(self._watch.fd)
            self._watch.close()
            self._watch = None

    def _end_of_reset(self):
        if self.plugged and time.monotonic() >= self._deaf_until:
            self.firmware.after_reset()

    def _clock_ms(self, when):
        """The adapter's clock in ms at time.monotonic() `when`."""
        return self.clock_start_ms + int((when - self._powered_at) * 1000)

    def _clock_us(self, when):
        return self.clock_start_ms * 1000 + int((when - self._powered_at) * 1_000_000)

    def _answer(self, data):
        self._out += data

    def _open(self, listen_only, loopback=None):
        self.is_open = True
        self.on_bus = loopback != "internal"
        self.listen_only = listen_only
        self.loopback = loopback
        self.bus_state = "active"  # a fresh start of the controller

    def _close_channel(self):
        self.is_open = False
        self.on_bus = False
        self.listen_only = False
        self.loopback = None
        self.bus_state = "active"

    def _hears_bus(self):
        return (self.plugged and self.on_bus and not self.bus_off
                and self.bitrate == self.bus.bitrate)

    def _acknowledges(self):
        return self._hears_bus() and not self.listen_only

    def _transmit(self, frame):
        """A frame the firmware puts on the bus: True when carried."""
        when = time.monotonic()
        if self.loopback:
            self._deliver(frame, when)  # the controller hears itself
            if self.loopback == "internal":
                return True
            if self.bitrate == self.bus.bitrate:  # external: on the bus, its own acknowledgement
                self.frames_sent += 1
                self.bus._carry(frame, self.name, when)
            return True
        if self.bitrate != self.bus.bitrate or not self.bus._acknowledged(self):
            self.frames_refused += 1
            return False
        self.frames_sent += 1
        self.bus._carry(frame, self.name, when)
        return True

    # The pty, served by the bus's thread under the bus's lock.

    def _on_master(self, mask):
        if mask & selectors.EVENT_READ:
            self._on_readable()

    def _on_watch(self, mask):
        opened = any(m & _OpenWatch.IN_OPEN for m in self._watch.events())
        if opened:
            self.reset()

    def _on_readable(self):
        try:
            data = os.read(self._master, 65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            return
        self._count_commands(data)
        if time.monotonic() < self._deaf_until:
            self.bytes_lost_in_reset += len(data)
            return
        self.firmware.feed(data)

    def _count_commands(self, data):
        """The client's lines, counted as it wrote them."""
        self._client_line += data
        while True:
            end = self._client_line.find(CR)
            if end < 0:
                break
            line = bytes(self._client_line[:end])
            del self._client_line[: end + 1]
            self.history.append(line)
            if line:
                self.commands[chr(line[0])] += 1
            else:
                self.bare_crs += 1
        if len(self._client_line) > 4096:
            del self._client_line[:]

    def _deliver(self, frame, when):
        if not self.is_open:
            self.firmware.heard_while_closed(frame)
            return
        line = self.firmware.frame_line(frame, when)
        if not line:
            return
        if len(self._out) + len(line) > self.out_limit:
            self.frames_dropped += 1
            self.firmware.frames_lost()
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
            self.bus._selector.modify(self._master, events, self._on_master)

    def _close(self):
        if self.plugged:
            self._unregister()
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
        version=None,
        serial=None,
        clock_start_ms=0,
        deaf_s=None,
        link=None,
        name=None,
        out_limit=1 << 20,
    ):
        """A new adapter, plugged in (its port exists), closed, at its
        firmware's rate from power-up. profile: one of FIRMWARES (see the
        module's text); timestamps: 1 (or True) or 2, stamps on from power-up
        where the family has them; repeat_on_cr: lawicel only, a bare CR runs
        the last command again; version: a stock CANable's V text; serial:
        the N answer's 4 characters; clock_start_ms: the adapter's clock at
        power-up; deaf_s: an Arduino board's reset time; link: a symbolic
        link kept pointing at the adapter's pty (e.g. a Wine prefix's
        dosdevices/com9); out_limit: bytes the adapter holds for a client
        that does not read."""
        options = {
            "timestamps": int(timestamps),
            "repeat_on_cr": repeat_on_cr,
            "version": version,
            "serial": serial,
            "clock_start_ms": clock_start_ms,
            "deaf_s": deaf_s,
        }
        with self._lock:
            adapter = Adapter(
                self, name or f"adapter{len(self.adapters) + 1}", profile, options, link, out_limit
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
        return any(a is not sender and a._acknowledges() for a in self.adapters)

    def _carry(self, frame, source, when):
        self.frames_carried += 1
        self.history.append((when, source, frame))
        for adapter in self.adapters:
            if adapter.name != source and adapter._hears_bus():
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
                    if key.data is None:
                        try:
                            os.read(self._wake_read, 4096)
                        except BlockingIOError:
                            pass
                    else:
                        try:
                            key.data(mask)
                        except Exception:
                            traceback.print_exc()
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
            settings["timestamps"] = 1
        elif option == "stamps8":
            settings["timestamps"] = 2
        elif option == "repeat-cr":
            settings["repeat_on_cr"] = True
        elif option == "no-repeat-cr":
            settings["repeat_on_cr"] = False
        elif option.startswith("serial="):
            settings["serial"] = option[7:]
        elif option.startswith("link="):
            settings["link"] = option[5:]
        else:
            raise argparse.ArgumentTypeError(f"unknown option {option!r}")
    if PROFILE_ALIASES.get(profile, profile) not in FIRMWARES:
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
        if verb in ("unplug", "replug", "status", "state", "counters") and args:
            adapter = bus.adapters[int(args[0]) - 1]
            if verb == "unplug":
                adapter.unplug()
            elif verb == "replug":
                adapter.replug()
                print(f"{adapter.name}: {_where(adapter)}", flush=True)
            elif verb == "status":
                adapter.set_status(int(args[1], 16))
            elif verb == "state":
                adapter.set_bus_state(args[1])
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
            try:
                adapter = bus.add_adapter(**settings)
            except ValueError as error:
                parser.error(str(error))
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
