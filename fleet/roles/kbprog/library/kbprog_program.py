#!/usr/bin/python
# Programs one terminal's keyboard with a kbprog build's batch road, on the terminal.
#
# The record (fleet-record.json in the terminal's folder) says which layout the keyboard
# holds. It is only ever true: it is taken away, and that committed to the disk, before
# the code file is written or the program started, and written again (a work file
# committed to the disk, then renamed) only after the program ended with exit status 0.
# A run cut short anywhere (the program killed, the terminal switched off, the play
# stopped) leaves either the record of the layout the keyboard held before this run, or
# none; a terminal with no record is programmed by the next run.

import base64
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from ansible.module_utils.basic import AnsibleModule

DOCUMENTATION = r"""
module: kbprog_program
short_description: program a point-of-sale keyboard with a kbprog build's batch road
description:
  - Skips the terminal when its record says the keyboard holds the layout already.
  - Otherwise writes the code file into I(dir), runs the build's program with
    C(-PROGRAM=) (through the real-keyboard wrapper when I(real)), keeps the wire log
    and the run's text in I(dir), and writes the record only after exit status 0.
  - In check mode reports whether the terminal would be programmed; changes nothing.
options:
  dir:
    description: the terminal's folder for the code file, the logs and the record
    type: path
    required: true
  build:
    description: the build, one of k128c k120m k120c k78m k78c
    type: str
    required: true
  program:
    description: the build's program, found on the PATH
    type: str
    required: true
  codefile:
    description: the code file's name in I(dir)
    type: str
    required: true
  layout:
    description: the code file's bytes, base64
    type: str
    required: true
  sha256:
    description: their SHA-256, checked on arrival and kept in the record
    type: str
    required: true
  env:
    description: extra environment variables for the program
    type: dict
    default: {}
  real:
    description: run the program through the wrapper
    type: bool
    default: true
  wrapper:
    description: the real-keyboard wrapper, found on the PATH
    type: str
    default: kbprog-real-keyboard
  force:
    description: program even when the record says the keyboard holds the layout
    type: bool
    default: false
  timeout:
    description: seconds before the run is asked to stop (TERM; KILL 30 s later)
    type: int
    default: 300
"""

RECORD = "fleet-record.json"
WIRE_LOG = "fleet-wire.log"
RUN_LOG = "fleet-run.log"

# The batch road's progress lines; every other line it shows says how a part went.
PROGRESS = re.compile(r"^(Program \.+|Key = \d+|Lock key = \d+)$")


def sync_folder(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def write_committed(folder, name, data):
    """NAME in FOLDER holds DATA, or is as it was: a work file beside it, committed to the
    disk, renamed over it, and the folder committed."""
    fd, work = tempfile.mkstemp(prefix=".fleet-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(work, 0o644)
        os.rename(work, os.path.join(folder, name))
    except BaseException:
        try:
            os.unlink(work)
        except OSError:
            pass
        raise
    sync_folder(folder)


def read_record(folder):
    try:
        with open(os.path.join(folder, RECORD), "rb") as f:
            record = json.loads(f.read().decode("utf-8"))
        return record if isinstance(record, dict) else None
    except (OSError, ValueError):
        return None


def remove_committed(folder, name):
    try:
        os.unlink(os.path.join(folder, name))
    except FileNotFoundError:
        return
    sync_folder(folder)


def text_lines(data):
    text = data.decode("utf-8", errors="replace")
    return [line.rstrip() for line in text.splitlines() if line.strip()]


def describe(rc, out_lines, err_lines):
    """The run's last line, and the reason a failed run gives (None when it did not fail)."""
    last = out_lines[-1] if out_lines else (err_lines[-1] if err_lines else "")
    if rc == 0:
        return last, None
    if rc in (1, 2):  # 1 the file (or the wrapper's refusal), 2 the keyboard
        return last, last or "exit status %d" % rc
    if rc < 0:
        try:
            name = signal.Signals(-rc).name
        except ValueError:
            name = "signal %d" % -rc
        reason = "killed by %s" % name
    else:
        reason = "exit status %d" % rc
    # Other endings say why on the error output (the simulated PC's own ends, a crash).
    said = err_lines[-1] if err_lines else last
    return last, reason + (": " + said if said else "")


def part_line(out_lines):
    """The last line before the final one that is no progress line: the failing part's."""
    for line in reversed(out_lines[:-1]):
        if not PROGRESS.match(line):
            return line
    return ""


def run(argv, folder, env, timeout):
    proc = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stopped = ""
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        # TERM ends a programming run at its next command boundary; the wrapper then
        # resets the keyboard and gives the port back (some 8 s at most).
        stopped = "stopped after %d s" % timeout
        proc.send_signal(signal.SIGTERM)
        try:
            out, err = proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
    return proc.returncode, out, err, stopped


def main():
    module = AnsibleModule(
        argument_spec=dict(
            dir=dict(type="path", required=True),
            build=dict(type="str", required=True, choices=["k128c", "k120m", "k120c", "k78m", "k78c"]),
            program=dict(type="str", required=True),
            codefile=dict(type="str", required=True),
            layout=dict(type="str", required=True, no_log=True),
            sha256=dict(type="str", required=True),
            env=dict(type="dict", default={}),
            real=dict(type="bool", default=True),
            wrapper=dict(type="str", default="kbprog-real-keyboard"),
            force=dict(type="bool", default=False),
            timeout=dict(type="int", default=300),
        ),
        supports_check_mode=True,
    )
    p = module.params
    folder = p["dir"]
    wanted = {"build": p["build"], "sha256": p["sha256"]}
    # "rc" only once the program ran: Ansible takes a result whose rc is not 0 for a failure.
    result = dict(changed=False, dir=folder, line="", part_line="")

    def failed(reason, **more):
        result.update(more)
        module.fail_json(msg=reason, status="failed", **result)

    record = read_record(folder)
    if record is not None and not p["force"] and all(record.get(k) == v for k, v in wanted.items()):
        module.exit_json(status="unchanged", msg="holds the layout already", **result)

    layout = base64.b64decode(p["layout"])
    if hashlib.sha256(layout).hexdigest() != p["sha256"]:
        failed("the layout arrived damaged (its SHA-256 is not the one sent)")
    if os.sep in p["codefile"] or p["codefile"] in ("", ".", ".."):
        failed("no code file name: %r" % p["codefile"])

    env = dict(os.environ)
    env.update({str(k): str(v) for k, v in p["env"].items()})
    wire = os.path.join(folder, WIRE_LOG)
    needed = [p["wrapper"], p["program"]] if p["real"] else [p["program"]]
    found = {}
    for name in needed:
        found[name] = shutil.which(name, path=env.get("PATH", os.defpath))
        if found[name] is None:
            failed("%s not found on the PATH (%s)" % (name, env.get("PATH", "")))

    result["changed"] = True
    if module.check_mode:
        module.exit_json(status="would program", msg="would be programmed", **result)

    try:
        os.makedirs(folder, exist_ok=True)
        # From here until the record is written again no record says the keyboard holds
        # anything: a run cut short is programmed anew by the next.
        remove_committed(folder, RECORD)
        for name in (WIRE_LOG, RUN_LOG):  # no log of an earlier run passes for this one's
            try:
                os.unlink(os.path.join(folder, name))
            except FileNotFoundError:
                pass
        write_committed(folder, p["codefile"], layout)
    except OSError as e:
        failed("cannot write %s in %s: %s" % (p["codefile"], folder, e.strerror or e))

    if p["real"]:
        argv = [found[p["wrapper"]], "--log", wire, found[p["program"]], "-PROGRAM=" + p["codefile"]]
    else:
        argv = [found[p["program"]], "-PROGRAM=" + p["codefile"]]
        # The wire log of a simulated keyboard, or of a real one named in the environment.
        env["KBPROG_SIM_LOG"] = wire
        env["KBPROG_KEYBOARD_LOG"] = wire

    started = time.time()
    try:
        rc, out, err, stopped = run(argv, folder, env, p["timeout"])
    except OSError as e:
        failed("cannot run %s: %s" % (argv[0], e.strerror or e))
    out_lines, err_lines = text_lines(out), text_lines(err)
    last, reason = describe(rc, out_lines, err_lines)
    if stopped and reason is not None:  # exit status 0: it had done all the same
        reason = "%s: %s" % (stopped, reason)
    result.update(rc=rc, line=last, part_line=part_line(out_lines), seconds=round(time.time() - started, 3))

    log = ["# command: %s" % " ".join(argv), "# in: %s" % folder,
           "# started: %s" % time.strftime("%Y-%m-%d %H:%M:%S %z", time.localtime(started)),
           "# exit status: %d" % rc, "# last line: %s" % last]
    if reason:
        log.append("# failed: %s" % reason)
    text = "\n".join(log) + "\n# output:\n" + out.decode("utf-8", "replace") + "# error output:\n" + err.decode("utf-8", "replace")
    try:
        write_committed(folder, RUN_LOG, text.encode("utf-8"))
    except OSError as e:
        module.warn("cannot write %s: %s" % (RUN_LOG, e.strerror or e))

    if reason is not None:
        failed(reason)
    record = dict(wanted, codefile=p["codefile"],
                  programmed=time.strftime("%Y-%m-%dT%H:%M:%S%z", time.localtime()), line=last)
    try:
        write_committed(folder, RECORD, (json.dumps(record, indent=1) + "\n").encode("utf-8"))
    except OSError as e:
        # The keyboard holds the layout; only the next run will not know it and program it again.
        module.warn("programmed, but the record cannot be written: %s" % (e.strerror or e))
    module.exit_json(status="programmed", msg=last, **result)


if __name__ == "__main__":
    main()
