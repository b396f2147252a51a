"""The simulated ZARNAPI.dll joined to a socketcand server that is not ours:
a small scripted server here, following the protocol as real socketcand
does, while "ZarnAPI Demo.exe" (bin/remote, socketcand_remote in its
ZARNAPI.ini) runs polling under Wine, walked by demo_commands.exe
(DemoCommands.cpp). Frames come with data as socketcand writes it (no
spaces) and with spaces, among remote and error frame lines; the connection
drops and is joined again; then the link falls silent without closing: the
library probes it with "< echo >", gives it up and joins again, and the
demo's rows go on.

Usage: remote_server_e2e.py WINE_RUN DEMO_DRIVER_EXE PROGRAM_FOLDER
"""
import os
import socket
import sys
import threading
import time
import unittest

from driven_demo import PATIENCE_S, Driver, free_loopback_port


class ScriptedServer:
    """A socketcand server on a free loopback port; connection n sends frames
    of 10A with data byte n+1 (200 with spaces, and 300) until it is told to drop
    (close) or to fall silent (send nothing, answer nothing, stay open)."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.drop = threading.Event()
        self.silence = threading.Event()
        self.echo_heard = threading.Event()
        self.silent_since = None
        self.joined_after_silence = None
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        number = 0
        self.listener.settimeout(0.2)
        while not self.stop.is_set():
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            with conn:
                if self.handshake(conn):
                    if self.silence.is_set() and self.joined_after_silence is None:
                        self.joined_after_silence = time.monotonic()
                    self.serve(conn, number)
            number += 1

    def handshake(self, conn):
        conn.settimeout(PATIENCE_S)
        heard = b""
        conn.sendall(b"< hi >")
        for expected, answer in ((b"< open can0 >", b"< ok >"), (b"< rawmode >", b"< ok >")):
            while expected not in heard:
                data = conn.recv(4096)
                if not data:
                    return False
                heard += data
            conn.sendall(answer)
        return True

    def serve(self, conn, number):
        conn.settimeout(0.05)
        quiet = self.silence.is_set()  # a connection after the silent one talks again
        while not self.stop.is_set():
            if number == 0 and self.drop.is_set():
                return  # the connection drops
            if number == 1 and self.silence.is_set() and not quiet:
                if self.silent_since is None:
                    self.silent_since = time.monotonic()
                try:
                    data = conn.recv(4096)
                    if not data:
                        return  # the library gave the link up
                    if b"< echo >" in data:
                        self.echo_heard.set()  # and no answer
                except socket.timeout:
                    pass
                continue
            t = time.time()
            byte = number + 1
            try:
                conn.sendall(
                    (f"< frame 10A {t:.6f} {byte:02X}{byte:02X} >"
                     f"< rtr 300 {t:.6f} >< error 00000004 {t:.6f} 0000080000000000 >"
                     f"< frame 200 {t:.6f} AA BB {byte:02X} >< frame 300 {t:.6f} 00 >").encode()
                )
                conn.recv(4096)
            except socket.timeout:
                pass
            except OSError:
                return  # the library closed


class TheDemoOnAServerThatIsNotOurs(unittest.TestCase):
    def test_frames_a_dropped_and_a_silent_link(self):
        server = ScriptedServer()
        self.addCleanup(server.stop.set)
        with open(os.path.join(PROGRAM_FOLDER, "remote", "ZARNAPI.ini"), "w") as ini:
            ini.write(f"socketcand_remote = 127.0.0.1:{server.port}\n"
                      "bus_bitrate = 500000\n"
                      "virtual_nodes = 0\n")
        demo = Driver(WINE_RUN, DRIVER)
        try:
            demo.do("start remote")
            demo.do("walk 10A 200 300")
            demo.do("observed 10A 0101")
            demo.do("observed 200 AABB01")
            server.drop.set()
            demo.do("observed 10A 0202")  # joined again
            server.silence.set()
            demo.do("observed 10A 0303")  # given up and joined again
            self.assertTrue(server.echo_heard.is_set(), "the silent link was not probed")
            print(f"silent link noticed and joined again after "
                  f"{server.joined_after_silence - server.silent_since:.1f} s")
            demo.do("close")
        finally:
            demo.end()


class TheDemoEndsWithTheLibraryOpen(unittest.TestCase):
    """Closing the dialog while online calls nothing: the library is left
    open, its threads busy, when the process ends. It ends with exit code 0
    (the "end" command checks it)."""

    def run_demo_and_end(self, server, while_reconnecting):
        tools_port = free_loopback_port()
        with open(os.path.join(PROGRAM_FOLDER, "remote", "ZARNAPI.ini"), "w") as ini:
            ini.write(f"socketcand_remote = 127.0.0.1:{server.port}\n"
                      f"socketcand = 127.0.0.1:{tools_port}\n"
                      "bus_bitrate = 500000\n"
                      "virtual_nodes = 0\n")
        demo = Driver(WINE_RUN, DRIVER)
        stop = threading.Event()
        try:
            demo.do("start remote")
            demo.do("walk 10A 200 300")
            demo.do("periodic")
            tools = [socket.create_connection(("127.0.0.1", tools_port)) for _ in range(2)]
            for tool in tools:
                self.addCleanup(tool.close)
                tool.sendall(b"< open zarn0 >< rawmode >")

            def keep_sending():
                while not stop.is_set():
                    try:
                        tools[0].sendall(b"< send 123 2 AA 55 >")
                    except OSError:
                        return
                    time.sleep(0.002)

            sender = threading.Thread(target=keep_sending, daemon=True)
            sender.start()
            time.sleep(0.5)
            if while_reconnecting:
                server.drop.set()
                server.stop.set()  # and gone: the library tries again every second
                server.listener.close()
                time.sleep(1.5)
            demo.do("end")
        finally:
            stop.set()
            demo.end()

    def test_ends_online_polling_served_and_joined(self):
        server = ScriptedServer()
        self.addCleanup(server.stop.set)
        self.run_demo_and_end(server, while_reconnecting=False)

    def test_ends_while_reconnecting_to_a_server_gone(self):
        server = ScriptedServer()
        self.addCleanup(server.stop.set)
        self.run_demo_and_end(server, while_reconnecting=True)


if __name__ == "__main__":
    WINE_RUN, DRIVER, PROGRAM_FOLDER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
