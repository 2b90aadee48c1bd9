#!/usr/bin/env python3
"""Real editing tools race stale-hash saves through nolvara-journal.

Each round reads the entry, starts one tool that changes it (sed -i, perl -pi, cp, mv, an
in-place rewrite, rm and create as git checkout does) after a random delay, and sends a `write`
with the hash read before. Afterwards the tool's text must be on disk: as the entry, or among
its versions. Prints the figures and exits 1 when an edit was lost.

    tests/soak/racing-tools.py [ROUNDS]      # default 2000; build first (scripts/build)
"""

import hashlib
import json
import os
import random
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DRIVER = os.path.join(ROOT, "build", "host", "driver", "nolvara-journal")
UID = "8c3f6b2e-4d1a-4e2b-9f00-1a2b3c4d5e6f"


def entry(body):
    return '---\nnolvara: 1\ntitle: "Запись"\nuid: "%s"\n---\n%s\n' % (UID, body)


def sha(text):
    return hashlib.sha256(text.encode()).hexdigest()


class Driver:
    def __init__(self, data_home):
        env = dict(os.environ, XDG_DATA_HOME=data_home)
        self.proc = subprocess.Popen([DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        self.next_id = 0

    def call(self, cmd, args, dialog=None):
        self.next_id += 1
        request = {"id": self.next_id, "cmd": cmd, "args": args}
        if dialog is not None:
            request["dialog"] = dialog
        self.proc.stdin.write(json.dumps(request, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()
        while True:
            answer = json.loads(self.proc.stdout.readline())
            if answer.get("id") == self.next_id:
                return answer

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def tool_command(kind, path, text, scratch):
    """A shell command that makes the file hold `text`, the way one tool does."""
    source = os.path.join(scratch, "theirs")
    with open(source, "w") as out:
        out.write(text)
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    if kind == "sed -i":  # writes a new file and renames it over the entry
        return "sed -i -e '1r %s' -e 'd' %s" % (source, q(path))
    if kind == "perl -pi":  # the same through perl's in-place edit
        return "perl -0777 -pi -e 'open my $f, q(<), q(%s); $_ = <$f>' %s" % (source, q(path))
    if kind == "cp":
        return "cp %s %s" % (q(source), q(path))
    if kind == "mv":
        return "cp %s %s.new && mv %s.new %s" % (q(source), q(path), q(path), q(path))
    if kind == "in-place rewrite":
        return "dd if=%s of=%s conv=notrunc status=none" % (q(source), q(path))
    if kind == "rm and create (git checkout)":
        return "rm -f %s && cat %s > %s" % (q(path), q(source), q(path))
    raise ValueError(kind)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    if not os.access(DRIVER, os.X_OK):
        sys.exit("build first: scripts/build")
    kinds = ["sed -i", "perl -pi", "cp", "mv", "in-place rewrite", "rm and create (git checkout)"]
    rng = random.Random(1218)
    with tempfile.TemporaryDirectory() as work:
        journal = os.path.join(work, "journal")
        scratch = os.path.join(work, "scratch")
        os.makedirs(os.path.join(journal, "Дела"))
        os.makedirs(scratch)
        path = os.path.join(journal, "Дела", "a.md")
        with open(path, "w") as out:
            out.write(entry("start"))
        driver = Driver(os.path.join(work, "data"))
        token = driver.call("choose", {"mode": "open"}, dialog=journal)["ok"]["token"]
        lost, saved, conflicts = 0, 0, 0
        for i in range(rounds):
            with open(path) as f:
                seen = f.read()
            # Outside texts are never shorter than what they overwrite (an in-place rewrite
            # does not cut the file).
            theirs = entry("outside %06d %s" % (i, "x" * 20))
            kind = kinds[i % len(kinds)]
            delay = rng.uniform(0, 0.003)
            command = "sleep %.4f; %s" % (delay, tool_command(kind, path, theirs, scratch))
            tool = subprocess.Popen(["sh", "-c", command])
            answer = driver.call("write", {"token": token, "files": [
                {"path": "Дела/a.md", "text": entry("ours %06d" % i), "hash": sha(seen)}]})
            tool.wait()
            if "ok" in answer:
                saved += 1
            else:
                conflicts += 1
            with open(path) as f:
                now = f.read()
            kept = now == theirs
            if not kept:
                versions = driver.call("history", {"token": token, "id": UID}).get("ok", [])
                kept = any(v["text"] == theirs for v in versions)
            if not kept:
                lost += 1
                print("lost the edit of round %d (%s): the file holds %r" % (i, kind, now[-40:]))
        driver.close()
    print("racing edits with real tools: %d, saves written: %d, conflicts: %d, outside edits lost: %d"
          % (rounds, saved, conflicts, lost))
    sys.exit(1 if lost else 0)


if __name__ == "__main__":
    main()
