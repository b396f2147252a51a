"""The tour's CAN tool: a python-can script on the same machine that joins the
simulated bus over socketcand, puts 300 CA FE 12 34 on it (the demo observes
300) until it has read the demo's frame 123, writes what it read, and goes on
sending for a few seconds more, so that the tour's picture shows its frame,
or until the demo closes the library and its server with it.

Usage: socketcand_tour.py PORT REPORT-FILE   (every wait is bounded)
"""
import socket
import sys
import time

import can

PORT, REPORT = int(sys.argv[1]), sys.argv[2]
deadline = time.monotonic() + 120

# Wait quietly for the server (python-can would warn at every refused try).
listening = False
while not listening and time.monotonic() < deadline:
    try:
        socket.create_connection(("127.0.0.1", PORT), timeout=1).close()
        listening = True
    except OSError:  # the demo has not opened the library yet
        time.sleep(0.5)
if not listening:
    sys.exit("socketcand_tour: no server on port %d" % PORT)
bus = can.interface.Bus(interface="socketcand", host="127.0.0.1", port=PORT, channel="zarn0")

ours = can.Message(arbitration_id=0x300, is_extended_id=False, data=[0xCA, 0xFE, 0x12, 0x34])
next_send = 0.0
reported = False
while time.monotonic() < deadline:
    try:
        if time.monotonic() >= next_send:
            bus.send(ours)
            next_send = time.monotonic() + 0.01
        message = bus.recv(timeout=0.01)
    except (OSError, can.CanError):
        break  # the tour has moved on and the demo closed the library: its server is gone
    if message is not None and message.arbitration_id == 0x123 and not reported:
        with open(REPORT, "w") as report:
            report.write(
                "python-can read the demo's frame: 123 %s\n"
                % " ".join("%02X" % b for b in message.data)
            )
        reported = True
        deadline = min(deadline, time.monotonic() + 5)
try:
    bus.shutdown()
except (OSError, can.CanError):
    pass
