"""The simulated ZARNAPI.dll on an emulated slcan adapter under Wine: frames
at rising rates from a node on the emulated bus (tests/slcan/slcan_emulator.py)
to the library online at 500 kbit/s and polled every 100 ms
(sim_open_probe.exe online SECONDS), each run for SECONDS. Prints, per rate,
the frames the node sent, the frames the library received (its summary at
Close), what was lost, and the library's process's CPU share of a core.
A full 500 kbit/s bus is 3,704 frames/s of 8-byte frames, about 80 KB/s of
slcan text; a pseudo-terminal ignores the baud rate, as a USB adapter does.

Usage (from the top of the repository, WINEPREFIX set as the tests set it):
  /usr/bin/python3 bench/simulator/slcan_bench.py WINE_RUN PROBE_EXE [SECONDS]
e.g. WINEPREFIX=$PWD/build/wine-test /usr/bin/python3 bench/simulator/slcan_bench.py \\
     scripts/wine-run.sh build/win64/simulator/tests/wine/bin/sim_open_probe.exe 10
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "slcan"))
from slcan_emulator import EmulatedBus, TrafficGenerator  # noqa: E402


def run(wine_run, probe, rate, seconds):
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com7")
    config = os.path.join(os.path.dirname(probe), "slcan_bench.ini")
    with open(config, "w") as ini:
        ini.write("slcan = COM7\nvirtual_nodes = 0\n")
    with EmulatedBus(bitrate=500000, needs_ack=False) as bus:
        bus.add_adapter("lawicel", link=link)
        traffic = TrafficGenerator(bus, rate, length=8)
        process = subprocess.Popen([wine_run, probe, "online", str(seconds)],
                                   env=dict(os.environ, ZARNAPI_SIM_CONFIG=config),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # The node starts once the library is online, and stops before it
        # goes offline: what it sent, the library was online for.
        line = process.stdout.readline()
        time.sleep(0.5)
        traffic.start()
        time.sleep(seconds - 1.0)
        traffic.stop()
        sent = traffic.sent
        out, err = process.communicate(timeout=60)
    received = re.search(r"left, (\d+) frames received", err)
    cpu = re.search(r"CPU: ([\d.]+)", out)
    return (sent, int(received.group(1)) if received else -1,
            float(cpu.group(1)) / seconds * 100 if cpu else -1.0, line.strip())


def main():
    wine_run, probe = sys.argv[1:3]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    print("frames/s asked | sent | received | lost | library CPU")
    best = 0
    for rate in (500, 1000, 2000, 3704, 5000, 7500, 10000):
        sent, received, cpu, opened = run(wine_run, probe, rate, seconds)
        lost = sent - received if received >= 0 else sent
        print(f"{rate:14d} | {sent:6d} | {received:8d} | {lost:4d} | {cpu:.2f} % of a core"
              f"{'' if opened == 'Open: 0' else '  (' + opened + ')'}")
        if lost == 0:
            best = rate
    print(f"highest rate carried with nothing lost: {best} frames/s")


if __name__ == "__main__":
    main()
