"""fleet/program.yml run by ansible-playbook against terminals on this machine
(ansible_connection=local, each with its own folder and simulated PC).

  python3 fleet_test.py forty SOURCE BUILD     40 terminals of the built programs, then the
                                               same run again
  python3 fleet_test.py statuses SOURCE BUILD  every ending of a terminal's run, by stand-in
                                               programs, in check mode and for real

Exit status 77 (skipped) where ansible-playbook is missing.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
FORKS = 8


class Fleet:
    """A scratch folder with a bin folder on the PATH, the Ansible set-up and the runs."""

    def __init__(self, source, build, name):
        self.source, self.build = source, build
        self.root = os.path.join(build, "tests", "fleet", "scratch-" + name)
        shutil.rmtree(self.root, ignore_errors=True)
        self.bin = self.mkdir("bin")
        self.work = self.mkdir("control")  # the control machine's current folder
        os.makedirs(os.path.join(self.root, "tmp"))
        config = os.path.join(self.root, "ansible.cfg")
        with open(config, "w") as f:
            f.write("")  # no ansible.cfg of this machine's user or system
        self.env = dict(os.environ)
        self.env.update({
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", ""),
            "ANSIBLE_CONFIG": config,
            "ANSIBLE_LOCAL_TEMP": os.path.join(self.root, "tmp"),
            "ANSIBLE_REMOTE_TMP": os.path.join(self.root, "tmp"),
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_RETRY_FILES_ENABLED": "0",
        })
        self.failures = 0

    def mkdir(self, *names):
        path = os.path.join(self.root, *names)
        os.makedirs(path, exist_ok=True)
        return path

    def link(self, name, target):
        os.symlink(target, os.path.join(self.bin, name))

    def write(self, path, text, mode=0o644):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)

    def inventory(self, hosts):
        """HOSTS: name -> host variables. ansible_connection=local for every one."""
        lines = ["[all:vars]", "ansible_connection=local",
                 "ansible_python_interpreter={{ ansible_playbook_python }}", "kbprog_real=false",
                 "[terminals]"]
        for name, variables in hosts.items():
            lines.append(name + "".join(" %s=%s" % (k, quote(v)) for k, v in variables.items()))
        path = os.path.join(self.root, "inventory.ini")
        self.write(path, "\n".join(lines) + "\n")
        return path

    def play(self, inventory, layout, *more):
        argv = ["ansible-playbook", os.path.join(self.source, "fleet", "program.yml"), "-i", inventory,
                "-e", "build=k128c", "-e", "layout=" + layout, "-f", str(FORKS)] + list(more)
        run = subprocess.run(argv, cwd=self.work, env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        return run.returncode, run.stdout

    def summary(self, name="fleet-summary.json"):
        path = os.path.join(self.work, name)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return json.load(f)

    def check(self, ok, what, output=""):
        if not ok:
            self.failures += 1
            print("FAILED: " + what)
            if output:
                print(output[-6000:])
        return ok

    def expect_equal(self, got, want, what, output=""):
        return self.check(got == want, "%s:\n  got  %r\n  want %r" % (what, got, want), output)

    def codefile(self):
        """The default 128-key layout as a code file and as its layout text (JSON)."""
        cod, text = os.path.join(self.work, "k128.cod"), os.path.join(self.work, "store.json")
        subprocess.run(["kbtool", "k128c", "defaults", cod], env=self.env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["kbtool", "k128c", "export", cod, text], env=self.env, check=True)
        with open(cod, "rb") as f:
            return f.read()


def quote(value):
    if isinstance(value, dict):
        value = json.dumps(value)
    value = str(value)
    return "'" + value + "'" if re.search(r"[\s'\"{}]", value) else value


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def record_of(folder):
    path = os.path.join(folder, "fleet-record.json")
    return json.loads(read(path, "r")) if os.path.exists(path) else None


def recap(output):
    """host -> its PLAY RECAP counters."""
    counts = {}
    for m in re.finditer(r"^(\S+)\s+: ((?:\w+=\d+\s*)+)$", output, re.M):
        counts[m.group(1)] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", m.group(2))}
    return counts


def refuse_key_3():
    """KBPROG_SIM_ANSWERS that refuse key number 3 of the default 128-key layout for good:
    its matrix code byte (the 17th byte: the options are bytes 1..3, keys 1 and 2 bytes
    4..15) at all three attempts of all five sends; a send and the reset after it are 22
    bytes (0xEA, three tries, 0xF4, sixteen 0xF4, 0xFF)."""
    return ",".join("%d:FE" % (17 + send * 22 + a) for send in range(5) for a in range(3))


def forty(fleet):
    """40 terminals of the built programs: most answer (some after a refused or an
    unanswered byte), some refuse key 3 for good, some are silent, some have no place for
    the code file. The summary names exactly the terminals made to fail, with their lines;
    the same run again programs nothing."""
    for name in ("kbprog128c", "kbtool"):
        fleet.link(name, os.path.join(fleet.build, name))
    fleet.link("kbprog-real-keyboard", os.path.join(fleet.build, "real-keyboard"))
    canonical = fleet.codefile()
    blocker = os.path.join(fleet.root, "a-file")
    fleet.write(blocker, "not a folder\n")

    hosts, answering, fails = {}, [], {}
    for i in range(1, 41):
        name = "t%02d" % i
        folder = os.path.join(fleet.root, "terminals", name)
        env = {}
        if i % 10 == 3:
            env["KBPROG_SIM_ANSWERS"] = refuse_key_3()
            fails[name] = "Error code -2"
        elif i % 10 == 7:
            env["KBPROG_SIM_KEYBOARD"] = "silent"
            fails[name] = "Error code -1"
        elif i in (10, 30):  # the folder is a file's path
            folder = os.path.join(blocker, name)
            fails[name] = "cannot write k128.cod in %s: Not a directory" % folder
        elif i in (20, 40):  # a folder stands in the code file's place
            os.makedirs(os.path.join(folder, "k128.cod"))
            fails[name] = "cannot write k128.cod in %s: Is a directory" % folder
        else:
            if i % 5 == 1:
                env["KBPROG_SIM_ANSWERS"] = "5:FE"  # refused once, taken when sent again
            elif i % 5 == 2:
                env["KBPROG_SIM_ANSWERS"] = "9:-"  # unanswered once
            answering.append(name)
        hosts[name] = {"kbprog_dir": folder, "kbprog_env": env}
    inventory = fleet.inventory(hosts)
    sha = hashlib.sha256(canonical).hexdigest()

    rc, out = fleet.play(inventory, "store.json")
    summary = fleet.summary()
    fleet.expect_equal(rc, 2, "the first run's status (terminals failed)", out)
    fleet.expect_equal(summary, {"programmed": answering, "unchanged": [], "failed": fails},
                       "the first run's summary", out)
    kept = {}
    for name in answering:
        folder = hosts[name]["kbprog_dir"]
        fleet.expect_equal(read(os.path.join(folder, "k128.cod")), canonical, name + "'s code file")
        fleet.expect_equal({k: (record_of(folder) or {}).get(k) for k in ("build", "sha256", "line")},
                           {"build": "k128c", "sha256": sha, "line": "Program OK"}, name + "'s record")
        wire = read(os.path.join(folder, "fleet-wire.log"), "r")
        fleet.check(wire.startswith("# kbprog keyboard wire") and " <- EC" in wire, name + "'s wire log")
        fleet.check("# last line: Program OK\n" in read(os.path.join(folder, "fleet-run.log"), "r"),
                    name + "'s run text")
        kept[name] = [(n, os.stat(os.path.join(folder, n)).st_mtime_ns, read(os.path.join(folder, n)))
                      for n in sorted(os.listdir(folder))]
    for name, line in fails.items():
        folder = hosts[name]["kbprog_dir"]
        fleet.check(record_of(folder) is None if os.path.isdir(folder) else True, name + " has no record")
        if line.startswith("Error code"):
            fleet.check("# last line: %s\n" % line in read(os.path.join(folder, "fleet-run.log"), "r"),
                        name + "'s run text")
            fleet.check(os.path.getsize(os.path.join(folder, "fleet-wire.log")) > 0, name + "'s wire log")

    rc, out = fleet.play(inventory, "store.json")
    summary = fleet.summary()
    fleet.expect_equal(rc, 2, "the second run's status", out)
    fleet.expect_equal(summary, {"programmed": [], "unchanged": answering, "failed": fails},
                       "the second run's summary", out)
    counts = recap(out)
    for name in answering:
        folder = hosts[name]["kbprog_dir"]
        fleet.expect_equal(counts.get(name, {}).get("changed"), 0, name + " unchanged in the recap", out)
        fleet.expect_equal([(n, os.stat(os.path.join(folder, n)).st_mtime_ns, read(os.path.join(folder, n)))
                            for n in sorted(os.listdir(folder))], kept[name], name + "'s folder untouched")


# The stand-in of a build's program: ends as FAKE_KBPROG says, after checking what the
# role promises before a run (no record while the keyboard is programmed, the code file
# named on the command line).
FAKE_PROGRAM = r"""#!/bin/sh
[ -e fleet-record.json ] && { echo "a record during the run"; exit 70; }
[ "$*" = "-PROGRAM=k128.cod" ] && [ -f k128.cod ] || { echo "called with: $*"; exit 71; }
[ -n "$KBPROG_SIM_LOG" ] && echo "     0.309 <- EC" >> "$KBPROG_SIM_LOG"
case "$FAKE_KBPROG" in
  ok) printf 'Program .....      \nKey = 1\nProgram OK      \n'; exit 0 ;;
  file) echo "File k128.cod not found in program procedure"; exit 1 ;;
  keyboard) printf 'Program .....      \nKey = 1\nKey error at = 3\nError code -2\n'; exit 2 ;;
  interrupted) printf 'Program .....      \nKey = 1\nProgram interrupted\n'; exit 2 ;;
  status*) echo "Key = 1"; echo "the machine's own end" >&2; exit "${FAKE_KBPROG#status}" ;;
  signal) echo "Key = 1"; kill -TERM $$ ;;
  hang) exec sleep 60 ;;
esac
echo "no such ending: $FAKE_KBPROG"; exit 72
"""

# The stand-in of the wrapper: its own line in the wire log around the program's run;
# FAKE_WRAPPER=refuse: refuses as the wrapper does when not run as root.
FAKE_WRAPPER = r"""#!/bin/sh
[ "$FAKE_WRAPPER" = refuse ] && { echo "real-keyboard: must be run as root" >&2; exit 1; }
[ "$1" = --log ] || { echo "called with: $*"; exit 73; }
log=$2; shift 2
echo "# the wrapper's port" > "$log"
"$@"; rc=$?
echo "# the wrapper closed the command" >> "$log"
exit $rc
"""


def statuses(fleet):
    """A row per ending of a terminal's run: what --check says, what the run says in the
    summary and what record the terminal keeps."""
    fleet.write(os.path.join(fleet.bin, "kbprog128c"), FAKE_PROGRAM, 0o755)
    fleet.write(os.path.join(fleet.bin, "kbprog-real-keyboard"), FAKE_WRAPPER, 0o755)
    fleet.link("kbtool", os.path.join(fleet.build, "kbtool"))
    alone = fleet.mkdir("bin-program-alone")  # the program without the wrapper
    os.symlink(os.path.join(fleet.bin, "kbprog128c"), os.path.join(alone, "kbprog128c"))
    canonical = fleet.codefile()
    sha = hashlib.sha256(canonical).hexdigest()
    blocker = os.path.join(fleet.root, "a-file")
    fleet.write(blocker, "not a folder\n")
    held = {"build": "k128c", "sha256": sha}
    other = {"build": "k128c", "sha256": "0" * 64}

    # name, host variables, record before, --check's status, the run's status, the
    # summary's reason (failed), the record after ("new", "kept" or None)
    W, P, U, F = "would_program", "programmed", "unchanged", "failed"
    rows = [
        ("ok", {"FAKE_KBPROG": "ok"}, {}, None, W, P, None, "new"),
        ("ok_over_record", {"FAKE_KBPROG": "ok"}, {}, other, W, P, None, "new"),
        ("held", {"FAKE_KBPROG": "keyboard"}, {}, held, U, U, None, "kept"),
        ("held_by_other_build", {"FAKE_KBPROG": "ok"}, {}, dict(held, build="k78c"), W, P, None, "new"),
        ("file", {"FAKE_KBPROG": "file"}, {}, None, W, F, "File k128.cod not found in program procedure", None),
        ("keyboard", {"FAKE_KBPROG": "keyboard"}, {}, other, W, F, "Error code -2", None),
        ("interrupted", {"FAKE_KBPROG": "interrupted"}, {}, other, W, F, "Program interrupted", None),
        ("status3", {"FAKE_KBPROG": "status3"}, {}, None, W, F, "exit status 3: the machine's own end", None),
        ("status4", {"FAKE_KBPROG": "status4"}, {}, None, W, F, "exit status 4: the machine's own end", None),
        ("status9", {"FAKE_KBPROG": "status9"}, {}, other, W, F, "exit status 9: the machine's own end", None),
        ("signal", {"FAKE_KBPROG": "signal"}, {}, other, W, F, "killed by SIGTERM: Key = 1", None),
        ("hang", {"FAKE_KBPROG": "hang"}, {"kbprog_timeout": 1}, other, W, F,
         "stopped after 1 s: killed by SIGTERM", None),
        ("wrapper_ok", {"FAKE_KBPROG": "ok"}, {"kbprog_real": "true"}, None, W, P, None, "new"),
        ("wrapper_refuses", {"FAKE_WRAPPER": "refuse"}, {"kbprog_real": "true"}, other, W, F,
         "real-keyboard: must be run as root", None),
        ("no_program", {"PATH": "/nonexistent"}, {}, None, F, F,
         "kbprog128c not found on the PATH (/nonexistent)", None),
        ("no_wrapper", {"PATH": alone}, {"kbprog_real": "true"}, None, F, F,
         "kbprog-real-keyboard not found on the PATH (%s)" % alone, None),
        ("no_folder", {"FAKE_KBPROG": "ok"}, {"kbprog_dir": os.path.join(blocker, "t")}, None, W, F,
         "cannot write k128.cod in %s: Not a directory" % os.path.join(blocker, "t"), None),
        ("unreachable", {"FAKE_KBPROG": "ok"}, {"ansible_remote_tmp": "/proc/no-such-folder"}, None, F, F,
         "unreachable: Failed to create temporary directory.", None),
    ]
    hosts, folders = {}, {}
    for name, env, more, before, _, _, _, _ in rows:
        folder = fleet.mkdir("terminals", name)
        if before is not None:
            fleet.write(os.path.join(folder, "fleet-record.json"), json.dumps(before))
        hosts[name] = dict({"kbprog_dir": folder, "kbprog_env": env}, **more)
        folders[name] = hosts[name]["kbprog_dir"]
    inventory = fleet.inventory(hosts)

    def contents():
        return {n: {f: read(os.path.join(d, f)) for f in sorted(os.listdir(d))} if os.path.isdir(d) else None
                for n, d in folders.items()}

    def results(summary, done):
        got = {n: done for n in summary[done]}
        got.update({n: "unchanged" for n in summary["unchanged"]})
        got.update({n: "failed" for n in summary["failed"]})
        return got

    def reasons(summary):
        # Ansible's own messages (unreachable) are compared up to their first sentence.
        return {n: why[:why.index(".") + 1] if why.startswith("unreachable: ") else why
                for n, why in summary["failed"].items()}

    # A layout that is neither a code file nor a layout text: no terminal is touched, and
    # the summary of an earlier run is gone.
    before = contents()
    fleet.write(os.path.join(fleet.work, "fleet-summary.json"), "{}")
    fleet.write(os.path.join(fleet.work, "bad.json"), '{"format": "kbprog-layout", "version": 1}')
    rc, out = fleet.play(inventory, "bad.json")
    fleet.check(rc != 0, "a refused layout fails the play", out)
    fleet.check("bad.json: neither a k128c code file" in out, "the refused layout's message", out)
    fleet.expect_equal(fleet.summary(), None, "no summary after a refused layout", out)
    fleet.expect_equal(contents(), before, "the terminals after a refused layout")

    rc, out = fleet.play(inventory, "k128.cod", "--check")
    check = fleet.summary("fleet-check.json")
    fleet.expect_equal(rc, 2, "--check's status (terminals that would fail)", out)
    fleet.expect_equal(results(check, W), {r[0]: r[4] for r in rows}, "--check's results", out)
    fleet.expect_equal(fleet.summary(), None, "--check writes no summary", out)
    fleet.expect_equal(contents(), before, "the terminals after --check")

    rc, out = fleet.play(inventory, "store.json")
    summary = fleet.summary()
    fleet.expect_equal(rc, 2, "the run's status", out)
    fleet.expect_equal(results(summary, P), {r[0]: r[5] for r in rows}, "the run's results", out)
    fleet.expect_equal(reasons(summary), {r[0]: r[6] for r in rows if r[6]}, "the failures' reasons", out)
    for name, _, _, pre, _, _, _, after in rows:
        folder = folders[name]
        rec = record_of(folder) if os.path.isdir(folder) else None
        if after == "new":
            fleet.expect_equal({k: rec.get(k) for k in held} if rec else rec, held, name + "'s record")
            fleet.expect_equal(read(os.path.join(folder, "k128.cod")), canonical, name + "'s code file")
        elif after == "kept":
            fleet.expect_equal(rec, pre, name + "'s record")
        else:
            fleet.expect_equal(rec, None, name + " has no record")
    wire = read(os.path.join(folders["wrapper_ok"], "fleet-wire.log"), "r")
    fleet.check(wire.startswith("# the wrapper's port\n") and wire.endswith("closed the command\n"),
                "the wrapper's wire log: " + wire)
    fleet.check(read(os.path.join(folders["keyboard"], "fleet-run.log"), "r").startswith(
        "# command: %s -PROGRAM=k128.cod\n" % os.path.join(fleet.bin, "kbprog128c")), "the run text's command")
    fleet.check("(Key error at = 3)" in out, "the failing part's line in the printed summary", out)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("forty", "statuses"):
        print(__doc__)
        return 2
    if shutil.which("ansible-playbook") is None:
        print("ansible-playbook is not installed (scripts/deps.sh installs ansible-core): skipped")
        return SKIP
    test, source, build = sys.argv[1:]
    fleet = Fleet(os.path.abspath(source), os.path.abspath(build), test)
    (forty if test == "forty" else statuses)(fleet)
    print("%s: %s" % (test, "passed" if fleet.failures == 0 else "%d checks failed" % fleet.failures))
    return 0 if fleet.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
