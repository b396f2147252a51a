"""The example of "A diagnostic tester on the virtual bus" in the READMEs,
run as written: the first ```python block after that heading, against the
library run natively by served_simulator with the default units on the port
the example names (29536, moved to a free one), must print what the block
after it shows.

Usage: readme_example.py SERVED_SIMULATOR README...
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from tester_checks import PATIENCE_S, free_loopback_port

HEADING = "A diagnostic tester on the virtual bus"
EXAMPLE_PORT = "29536"


def example_of(readme):
    """The example's code and the output the README shows for it."""
    with open(readme) as f:
        text = f.read()
    section = text[text.index(HEADING):]
    blocks = re.findall(r"```(\w*)\n(.*?)```", section, re.S)
    code = next(i for i, (kind, _) in enumerate(blocks) if kind == "python")
    return blocks[code][1], blocks[code + 1][1].splitlines()


class ReadmeExample(unittest.TestCase):
    def test_each_readme_example_prints_what_it_shows(self):
        for readme in READMES:
            with self.subTest(readme=readme):
                code, shown = example_of(readme)
                port = str(free_loopback_port())
                with tempfile.TemporaryDirectory() as folder:
                    ini = os.path.join(folder, "ZARNAPI.ini")
                    with open(ini, "w") as f:
                        f.write(f"socketcand = 127.0.0.1:{port}\n")
                    library = subprocess.Popen([SERVED, ini], stdin=subprocess.PIPE,
                                               stdout=subprocess.PIPE, text=True)
                    try:
                        self.assertEqual(library.stdout.readline().strip(), "online")
                        run = subprocess.run(
                            [sys.executable, "-c", code.replace(EXAMPLE_PORT, port)],
                            capture_output=True, text=True, timeout=PATIENCE_S)
                    finally:
                        library.stdin.close()
                        library.wait(timeout=PATIENCE_S)
                self.assertEqual(run.returncode, 0, run.stderr)
                # python-can 4.1's socketcand client says now and then that it
                # waits for the rest of a message; the example's own lines:
                printed = [line for line in run.stdout.splitlines()
                           if not line.startswith("Got incomplete message")]
                self.assertEqual(printed, shown)


if __name__ == "__main__":
    SERVED = sys.argv[1]
    READMES = sys.argv[2:]
    del sys.argv[1:]
    unittest.main(verbosity=2)
