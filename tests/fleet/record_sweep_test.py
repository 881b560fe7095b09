"""The terminal's record under a run cut short at every step: the module kbprog_program
in-process, its N-th file or process call (makedirs, mkstemp, fsync, rename, unlink,
the program's start) made to fail (OSError) or to end the process there (as a kill -9 of
the module, nothing after it runs), for every N, with the program ending 0 or 2, over a
folder holding a record of another layout or none.

After every cut the record is true: none, or the old one while the program never
started, or the new one only after the program ended with exit status 0; and a module
that says "programmed" ran a program that ended 0. A clean run after the cut programs
the terminal (its record the new layout's).

  python3 record_sweep_test.py SOURCE BUILD   (the python3 of ansible-core; 77 without it)
"""
import base64
import contextlib
import errno
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# The program: marks its start and its end in the folder, ends as FAKE_KBPROG_RC says.
PROGRAM = r"""#!/bin/sh
echo started > ../started
echo "Program OK"
echo "$FAKE_KBPROG_RC" > ../ended
exit "$FAKE_KBPROG_RC"
"""


class Cut(BaseException):
    """The module's process ends here: nothing after it runs (not an Exception, so no
    handler of the module catches it)."""


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    try:
        from ansible.module_utils import basic
    except ImportError:
        print("no ansible-core for this python (%s): skipped" % sys.executable)
        return SKIP
    source, build = (os.path.abspath(a) for a in sys.argv[1:])
    sys.path.insert(0, os.path.join(source, "fleet", "roles", "kbprog", "library"))
    import kbprog_program as module

    root = os.path.join(build, "tests", "fleet", "scratch-record-sweep")
    shutil.rmtree(root, ignore_errors=True)
    bindir = os.path.join(root, "bin")
    os.makedirs(bindir)
    with open(os.path.join(bindir, "kbprog128c"), "w") as f:
        f.write(PROGRAM)
    os.chmod(os.path.join(bindir, "kbprog128c"), 0o755)

    layout = bytes(range(256)) * 4
    sha = hashlib.sha256(layout).hexdigest()
    old = {"build": "k128c", "sha256": "1" * 64}

    def call(folder, rc):
        """The module once; its result, or None when it was cut."""
        basic._ANSIBLE_ARGS = json.dumps({"ANSIBLE_MODULE_ARGS": {
            "dir": folder, "build": "k128c", "program": "kbprog128c", "codefile": "k128.cod",
            "layout": base64.b64encode(layout).decode(), "sha256": sha, "real": False,
            "env": {"PATH": bindir, "FAKE_KBPROG_RC": str(rc)},
            "_ansible_remote_tmp": root, "_ansible_keep_remote_files": False}}).encode()
        out = io.StringIO()
        try:
            with contextlib.redirect_stdout(out):
                module.main()
        except SystemExit:
            return json.loads(out.getvalue())
        except Cut:
            return None
        except Exception as e:  # a fault the module let through
            return {"status": "crashed: %r" % e}
        raise AssertionError("the module ended without a result")

    # The calls that may be cut, on the module's own names for them.
    targets = [(module.os, "makedirs"), (module.os, "unlink"), (module.os, "rename"),
               (module.os, "fsync"), (module.os, "chmod"), (module.tempfile, "mkstemp"),
               (module.subprocess, "Popen")]
    originals = {(owner, name): getattr(owner, name) for owner, name in targets}

    def faulted(at, kind):
        counter = [0]

        def wrap(original):
            def call_it(*args, **kwargs):
                counter[0] += 1
                if counter[0] == at:
                    if kind == "cut":
                        raise Cut()
                    raise OSError(errno.EIO, os.strerror(errno.EIO))
                return original(*args, **kwargs)
            return call_it
        for (owner, name), original in originals.items():
            setattr(owner, name, wrap(original))
        return counter

    def restore():
        for (owner, name), original in originals.items():
            setattr(owner, name, original)

    failures, cases = 0, 0
    for kind in ("cut", "error"):
        for rc in (0, 2):
            for before in (old, None):
                at = 1
                while True:
                    case = "%s at call %d, program ending %d, %s" % (
                        kind, at, rc, "a record before" if before else "no record before")
                    top = tempfile.mkdtemp(dir=root)
                    folder = os.path.join(top, "terminal")
                    os.makedirs(folder)
                    if before:
                        with open(os.path.join(folder, "fleet-record.json"), "w") as f:
                            json.dump(before, f)
                    counter = faulted(at, kind)
                    try:
                        result = call(folder, rc)
                    finally:
                        restore()
                    calls = counter[0]
                    started = os.path.exists(os.path.join(top, "started"))
                    ended = open(os.path.join(top, "ended")).read().strip() if os.path.exists(
                        os.path.join(top, "ended")) else None
                    record = module.read_record(folder)
                    new = {"build": "k128c", "sha256": sha}
                    ok = (record is None
                          or (record == before and not started)
                          or ({k: record.get(k) for k in new} == new and ended == "0"))
                    if result is not None and result.get("status") == "programmed":
                        ok = ok and ended == "0" and rc == 0
                    again = call(folder, 0)
                    ok = ok and again.get("status") in ("programmed", "unchanged") and \
                        {k: module.read_record(folder).get(k) for k in new} == new
                    cases += 1
                    if not ok:
                        failures += 1
                        print("FAILED: %s: record %r, started %s, ended %s, result %r, again %r"
                              % (case, record, started, ended, result, again))
                    if at > calls:  # no call was left to cut: the sweep is through
                        break
                    at += 1
    print("record sweep: %d cases, %s" % (cases, "passed" if failures == 0 else "%d failed" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
