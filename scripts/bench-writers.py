#!/usr/bin/env python3
"""Writers side by side: WRITERS quorvel-cli processes, each making CHANGES
changes in a row on one data.json, all at once. Prints how many gave up
(exit 3), how many changes were lost, and the longest and median time a
change took as a whole process, waiting for the lock included.

usage: bench-writers.py [--cli PATH] [--writers N] [--changes N] [--files N]

  --cli PATH    quorvel-cli to run (default: build/quorvel-cli)
  --writers N   processes side by side (default 8)
  --changes N   changes each, one after the other (default 100)
  --files N     files in the database at the start: 0 for the small sample,
                else made by make_db.py beside the repository (default 0)

Each change tags a file of its own (`tag work wW_C.jpg`), so that every
change leaves a trace; the test suite's tst_saving checks the same without
timing it.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = '{"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}}'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "build", "quorvel-cli"))
    parser.add_argument("--writers", type=int, default=8)
    parser.add_argument("--changes", type=int, default=100)
    parser.add_argument("--files", type=int, default=0)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data.json")
        if options.files:
            make_db = os.path.join(HERE, "..", "..", "shared", "bench", "make_db.py")
            subprocess.run([sys.executable, make_db, str(options.files), "1000", data], check=True)
            with open(data, encoding="utf-8") as f:
                tag = json.load(f)["mark_all"][0]
        else:
            with open(data, "w", encoding="utf-8") as f:
                f.write(SAMPLE)
            tag = "work"

        times = []
        failures = []
        lock = threading.Lock()

        def writer(w):
            for c in range(options.changes):
                start = time.monotonic()
                run = subprocess.run(
                    [options.cli, "--data", data, "tag", tag, "w%d_%d.jpg" % (w, c)],
                    capture_output=True)
                took = time.monotonic() - start
                with lock:
                    times.append(took)
                    if run.returncode != 0:
                        failures.append((run.returncode, run.stderr.decode("utf-8", "replace")))

        started = time.monotonic()
        threads = [threading.Thread(target=writer, args=(w,)) for w in range(options.writers)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        wall = time.monotonic() - started

        with open(data, encoding="utf-8") as f:
            files = json.load(f)["file"]
        lost = sum(1 for w in range(options.writers) for c in range(options.changes)
                   if tag not in files.get("w%d_%d.jpg" % (w, c), []))
        gave_up = sum(1 for code, _ in failures if code == 3)

    print("%d writers x %d changes, %s: %.1f s in all" %
          (options.writers, options.changes,
           "%d files" % options.files if options.files else "small file", wall))
    print("  exit 3 (gave up): %d; other failures: %d; lost changes: %d" %
          (gave_up, len(failures) - gave_up, lost))
    print("  a change, whole process: median %.3f s, longest %.3f s" %
          (statistics.median(times), max(times)))
    for code, err in failures[:3]:
        print("  exit %d: %s" % (code, err.strip()))
    return 0 if not failures and not lost else 1


if __name__ == "__main__":
    sys.exit(main())
