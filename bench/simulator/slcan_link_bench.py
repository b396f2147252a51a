"""The way of a frame between a socketcand tool and an slcan adapter's port,
through the simulated library, and the library's CPU while its link waits.

An emulated LAWICEL adapter (tests/slcan/slcan_emulator.py) on a
pseudo-terminal; the library on it, serving its bus on loopback; a tool of
this script's own on that server. Each direction, 500 frames 10 ms apart:
  - a tool's frame to the adapter's port: the tool's send against the time
    the emulated adapter read the frame command from its port;
  - an adapter's frame to a tool: the frame's time on the emulated bus
    against the time the tool read its frame line.
Both on this process's monotonic clock. Prints p50 / p90 / p99 / max of each.

  native: sim_slcan_host (the benchmark tree) drives the library natively,
          and the library's CPU is read while opened and offline (its link
          waiting on the port) and while online without traffic.
  wine:   sim_open_probe.exe (the Windows tree) under Wine, online at
          500 kbit/s, the adapter behind the prefix's dosdevices/com7.

Usage (from the top of the repository):
  /usr/bin/python3 bench/simulator/slcan_link_bench.py native build/bench/bench/simulator/sim_slcan_host
  WINEPREFIX=$PWD/build/wine-test /usr/bin/python3 bench/simulator/slcan_link_bench.py \\
      wine scripts/wine-run.sh build/win64/simulator/tests/wine/bin/sim_open_probe.exe
"""
import os
import socket
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "slcan"))
from slcan_emulator import EmulatedBus, Frame  # noqa: E402

FRAMES = 500
SPACING_S = 0.010
IDLE_S = 10.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def percentiles(values_ms):
    ordered = sorted(values_ms)
    pick = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]  # noqa: E731
    return (f"p50 {statistics.median(ordered):.2f} / p90 {pick(0.90):.2f} / "
            f"p99 {pick(0.99):.2f} / max {ordered[-1]:.2f} ms ({len(ordered)} frames)")


class Tool:
    """A socketcand client in raw mode; each frame line it reads, with when."""

    def __init__(self, port):
        for _ in range(100):
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                time.sleep(0.1)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock.sendall(b"< open zarn0 >< rawmode >")
        self.heard = {}  # sequence -> time read
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        pending = b""
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                return
            now = time.monotonic()
            if not data:
                return
            pending += data
            while b">" in pending:
                line, pending = pending.split(b">", 1)
                words = line.decode(errors="replace").split()
                if len(words) >= 5 and words[1] == "frame" and words[2] == "456":
                    self.heard.setdefault(int(words[4][:4], 16), now)

    def send(self, sequence):
        self.sock.sendall(f"< send 321 2 {sequence >> 8:02X} {sequence & 0xFF:02X} >".encode())

    def close(self):
        self.sock.close()


def measure(bus, adapter, port):
    tool = Tool(port)
    time.sleep(0.5)  # the server holds a new client's first frames 100 ms
    sent_at = {}
    for sequence in range(FRAMES):
        sent_at[sequence] = time.monotonic()
        tool.send(sequence)
        bus.send(Frame(0x456, bytes([sequence >> 8, sequence & 0xFF])))
        time.sleep(SPACING_S)
    time.sleep(1.0)
    to_port = []
    for when, source, frame in list(bus.history):
        if source == adapter.name and frame.id == 0x321:
            sequence = (frame.data[0] << 8) | frame.data[1]
            if sequence in sent_at:
                to_port.append((when - sent_at[sequence]) * 1000)
    to_tool = []
    on_bus = {}
    for when, source, frame in list(bus.history):
        if frame.id == 0x456:
            on_bus[(frame.data[0] << 8) | frame.data[1]] = when
    for sequence, heard in tool.heard.items():
        if sequence in on_bus:
            to_tool.append((heard - on_bus[sequence]) * 1000)
    tool.close()
    print(f"a tool's frame to the adapter's port: {percentiles(to_port)}")
    print(f"an adapter's frame to a tool:         {percentiles(to_tool)}")


def native(host):
    port = free_port()
    with EmulatedBus(bitrate=500000, needs_ack=False) as bus:
        adapter = bus.add_adapter("lawicel")
        process = subprocess.Popen([host, adapter.path, str(port)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        print(process.stdout.readline().strip())

        def cpu():
            process.stdin.write("cpu\n")
            process.stdin.flush()
            return float(process.stdout.readline().split()[1])

        cpu()
        time.sleep(IDLE_S)
        print(f"opened, offline: {cpu() / IDLE_S * 100:.3f} % of a core")
        process.stdin.write("online\n")
        process.stdin.flush()
        time.sleep(0.5)
        cpu()
        time.sleep(IDLE_S)
        print(f"online, no traffic: {cpu() / IDLE_S * 100:.3f} % of a core")
        measure(bus, adapter, port)
        process.stdin.write("end\n")
        process.stdin.flush()
        process.communicate(timeout=30)


def wine(wine_run, probe):
    port = free_port()
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com7")
    config = os.path.join(os.path.dirname(probe), "slcan_link_bench.ini")
    with open(config, "w") as ini:
        ini.write(f"slcan = COM7\nvirtual_nodes = 0\nsocketcand = 127.0.0.1:{port}\n")
    seconds = FRAMES * SPACING_S + 6
    with EmulatedBus(bitrate=500000, needs_ack=False) as bus:
        adapter = bus.add_adapter("lawicel", link=link)
        process = subprocess.Popen([wine_run, probe, "online", str(seconds)],
                                   env=dict(os.environ, ZARNAPI_SIM_CONFIG=config),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        print(process.stdout.readline().strip())
        time.sleep(1.0)
        measure(bus, adapter, port)
        out, _ = process.communicate(timeout=120)
        print(out.strip())


if __name__ == "__main__":
    if sys.argv[1] == "native":
        native(sys.argv[2])
    else:
        wine(sys.argv[2], sys.argv[3])
