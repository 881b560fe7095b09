"""fleet_bench: fleet/program.yml against TERMINALS simulated terminals on this machine
(ansible_connection=local), every one answering: the seconds of the run that programs
them all and of the run again that finds them all holding the layout, per terminal.
Not a test; run it with the programs of a build without sanitizers:

  python3 tests/bench/fleet_bench.py [--terminals 200] [--forks 8] [BUILD]   (BUILD default build/)
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "fleet"))
import fleet_test  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description="seconds per terminal of fleet/program.yml")
    parser.add_argument("--terminals", type=int, default=200)
    parser.add_argument("--forks", type=int, default=8)
    parser.add_argument("build", nargs="?", default=os.path.join(SOURCE, "build"))
    args = parser.parse_args()
    fleet_test.FORKS = args.forks
    fleet = fleet_test.Fleet(SOURCE, os.path.abspath(args.build), "bench")
    for name in ("kbprog128c", "kbtool"):
        fleet.link(name, os.path.join(fleet.build, name))
    fleet.codefile()
    hosts = {"t%03d" % i: {"kbprog_dir": os.path.join(fleet.root, "terminals", "t%03d" % i)}
             for i in range(1, args.terminals + 1)}
    inventory = fleet.inventory(hosts)
    print("fleet_bench: %d terminals, %d forks, %d processors" % (args.terminals, args.forks, len(os.sched_getaffinity(0))))
    for what, want in (("programmed", "programmed"), ("holding the layout", "unchanged")):
        start = time.monotonic()
        rc, out = fleet.play(inventory, "store.json")
        seconds = time.monotonic() - start
        summary = fleet.summary() or {}
        done = len(summary.get(want, []))
        print("  %-20s %7.1f s  %6.3f s per terminal  (%d of %d %s, status %d)"
              % (what, seconds, seconds / args.terminals, done, args.terminals, want, rc))
        if rc != 0 or done != args.terminals:
            print(out[-3000:])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
