"""How the pipeline's check scripts end: each failure on its own line, a count, and the exit
status a caller (or CI) reads."""

import sys


def finish(failures):
    for failure in failures:
        print(failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    sys.exit(1 if failures else 0)
