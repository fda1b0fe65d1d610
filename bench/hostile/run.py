#!/usr/bin/env python3
"""Hostile-input replay: a few hundred hostile cases against quillora-build
and the core's package, settings and project entry (hostile_probe), each in
a private sandbox of its own (HOME, XDG folders and TMPDIR inside it).

For each case it checks: the exit status (refusal or success, as the case
expects), that the message names the file at fault, that nothing changed
outside the case's own output (digests of a decoy tree, of the case's
inputs and of its key store, before and after), that no host path is in
the APK's images.xml and an APK reported as built holds every photo it
should, that no Java performance data is left in /tmp, peak memory under
600 MB, no signal (crash), no process left behind, and no case over 60 s.

Prints one line per failure and a summary. Exit status 1 when any failed.
    bench/hostile/run.sh [--build-dir build] [--only SUBSTRING] [--keep]
"""
import argparse
import concurrent.futures
import hashlib
import io
import os
import random
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import warnings
import zipfile
import zlib

LIMIT_S = 60
MEMORY_MB = 600
KEY_NAME = "lumra.key"
USER = os.environ.get("USER") or __import__("pwd").getpwuid(os.getuid()).pw_name
HSPERF = f"/tmp/hsperfdata_{USER}"


# --------------------------------------------------------------- files ---

def write(path, data, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    if mode is not None:
        os.chmod(path, mode)
    return path


def ppm(w, h, seed=1):
    rnd = random.Random(seed)
    rows = []
    for y in range(h):
        base = bytes(((x * 3 + y + seed * 40) & 0xFF) for x in range(min(w, 256))) * 3
        row = (base * (w * 3 // len(base) + 1))[: w * 3]
        if y % 16 == 0:
            row = bytes(rnd.randrange(256) for _ in range(min(w * 3, 96))) + row[96:]
        rows.append(row)
    return b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows)


_jpeg_cache = {}


def jpeg(w, h, seed=1, progressive=False, quality=85):
    key = (w, h, seed, progressive, quality)
    if key not in _jpeg_cache:
        args = ["cjpeg", "-quality", str(quality)] + (["-progressive"] if progressive else [])
        _jpeg_cache[key] = subprocess.run(args, input=ppm(w, h, seed), stdout=subprocess.PIPE, check=True).stdout
    return _jpeg_cache[key]


def jpeg_segments(data):
    """(marker, start, end) of each marker segment; a scan runs to the next non-RST marker."""
    out, i = [], 2
    while i < len(data) - 1:
        if data[i] != 0xFF:
            raise ValueError("not at a marker")
        m = data[i + 1]
        if m == 0xD9:
            out.append((m, i, i + 2))
            break
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        end = i + 2 + length
        if m == 0xDA:
            j = end
            while True:
                j = data.index(b"\xff", j)
                if data[j + 1] == 0 or 0xD0 <= data[j + 1] <= 0xD7:
                    j += 2
                    continue
                break
            end = j
        out.append((m, i, end))
        i = end
    return out


def repeated_scans(count):
    data = jpeg(48, 48, seed=3, progressive=True)
    segs = jpeg_segments(data)
    last = [s for s in segs if s[0] == 0xDA][-1]
    scan = data[last[1]:last[2]]
    return data[:last[2]] + scan * count + data[last[2]:]


def lying_jpeg(w, h):
    data = bytearray(jpeg(64, 48, seed=5))
    for m, s, _ in jpeg_segments(bytes(data)):
        if m in (0xC0, 0xC2):
            struct.pack_into(">HH", data, s + 5, h, w)
            break
    return bytes(data)


def zeroed_jpeg(w, h, start_frac, size):
    data = bytearray(jpeg(w, h, seed=7, quality=92))
    start = int(len(data) * start_frac)
    size = min(size, len(data) - start - 2)
    data[start:start + size] = b"\0" * size
    return bytes(data)


def app_spam(count):
    data = jpeg(64, 48, seed=9)
    seg = b"\xff\xe9" + struct.pack(">H", 65535) + b"Q" * 65533
    return data[:2] + seg * count + data[2:]


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(w, h, rows=None, colour=0):
    header = png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour, 0, 0, 0))
    if rows is None:
        comp = zlib.compressobj(9)
        line = b"\0" * (w * (1 if colour == 0 else 3) + 1)
        body = b"".join(comp.compress(line) for _ in range(h)) + comp.flush()
    else:
        body = zlib.compress(rows)
    return b"\x89PNG\r\n\x1a\n" + header + png_chunk(b"IDAT", body) + png_chunk(b"IEND", b"")


def digest_tree(root):
    """{relative path: (kind, digest or target, mode)} of everything below root, links not followed."""
    out = {}
    if not os.path.lexists(root):
        return out
    for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
        for name in dirnames + filenames:
            p = os.path.join(dirpath, name)
            rel = os.path.relpath(p, root)
            st = os.lstat(p)
            if stat.S_ISLNK(st.st_mode):
                out[rel] = ("link", os.readlink(p), 0)
            elif stat.S_ISREG(st.st_mode):
                h = hashlib.sha256()
                with open(p, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                out[rel] = ("file", h.hexdigest(), st.st_mode & 0o7777)
            elif stat.S_ISDIR(st.st_mode):
                out[rel] = ("dir", "", 0)
            else:
                out[rel] = ("special", "", 0)
    return out


def live_group_members(pgid):
    """Processes of the process group pgid that are not zombies."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid and fields[0] != "Z":
            found.append(int(pid))
    return found


def m_wait(predicate, limit):
    end = time.time() + limit
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def remove_tree(path):
    # Trees deeper than any path can name, and folders of mode 000, go too.
    subprocess.run(["chmod", "-R", "u+rwx", path], stderr=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", path])


def diff(before, after):
    changed = [k for k in before if after.get(k) != before[k]]
    added = [k for k in after if k not in before]
    return changed, added


# ---------------------------------------------------------------- cases ---

class Step:
    def __init__(self, cmd, expect="ok", names=(), photos=None, during=None, shell=False, env=None, cwd=None,
                 apk=None, forbidden=(), max_mb=None, max_s=None):
        self.cmd, self.expect, self.names, self.photos = cmd, expect, list(names), photos
        # Tighter bounds than every case's, for a step whose input must not
        # be read whole (a cache entry far larger than it may be).
        self.max_mb, self.max_s = max_mb, max_s
        self.during, self.shell, self.env, self.cwd, self.apk = during, shell, env or {}, cwd, apk
        self.forbidden = list(forbidden)


class Case:
    """A case's folder holds home/ (HOME, XDG folders), tmp/ (TMPDIR), in/ (the
    user's files: never changed unless the case says so) and out/."""

    def __init__(self, runner, kind, name):
        self.runner, self.kind, self.name = runner, kind, name
        self.dir = os.path.join(runner.root, "cases", "%03d-%s" % (len(runner.cases), re.sub(r"[^A-Za-z0-9]+", "-", name)[:40]))
        self.home = os.path.join(self.dir, "home")
        self.inp = os.path.join(self.dir, "in")
        self.out = os.path.join(self.dir, "out")
        self.tmp = os.path.join(self.dir, "tmp")
        self.cache = os.path.join(self.home, ".cache")
        self.data = os.path.join(self.home, ".local", "share")
        self.keydir = os.path.join(self.data, "lumra", "Quillora")
        self.key = os.path.join(self.keydir, KEY_NAME)
        self.scratch = os.path.join(self.cache, "lumra", "Quillora", "scratch")
        self.steps = []
        self.keystore_may_change = False
        self.inputs_may_change = []      # relative paths below in/
        self.checks = []                 # callables returning a list of (kind, detail)
        for d in (self.home, self.inp, self.out, self.tmp, self.cache, os.path.join(self.home, ".config")):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.keydir, exist_ok=True)
        os.chmod(os.path.join(self.data, "lumra"), 0o700)
        os.chmod(self.keydir, 0o700)
        shutil.copyfile(runner.keystore, self.key)
        os.chmod(self.key, 0o600)

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=self.home, XDG_CACHE_HOME=self.cache, XDG_DATA_HOME=self.data,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"), TMPDIR=self.tmp, LC_ALL="C.UTF-8",
                   QT_QPA_PLATFORM="offscreen")
        for k, v in (extra or {}).items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        return env

    def path(self, rel):
        return os.path.join(self.inp, rel)

    def photo(self, rel="a.jpg", data=None):
        return write(self.path(rel), data if data is not None else jpeg(320, 240))

    def project(self, photos, rel="wall.xml", label="Beach", version="1", raw_label=None, raw_version=None,
                raw_photos=None, extra=b"", config=b""):
        def cdata(text):
            return b"<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>").encode() + b"]]>"
        lab = raw_label if raw_label is not None else cdata(label)
        ver = raw_version if raw_version is not None else cdata(version)
        xml = (b'<?xml version="1.0" encoding="utf-8"?>' + extra + b"<project><config><ApplicationName>" + lab
               + b"</ApplicationName><packageName><![CDATA[HOSTILE]]></packageName><PackagePrefix>"
               b"<![CDATA[com.lumra.wallpaper]]></PackagePrefix><VersionCode>" + ver
               + b"</VersionCode><VersionName><![CDATA[1.0]]></VersionName>" + config + b"</config><wallpapers>")
        for p in photos:
            xml += b"<imageInfo>" + cdata(p) + b"</imageInfo>"
        for raw in raw_photos or []:
            xml += b"<imageInfo>" + raw + b"</imageInfo>"
        xml += b"</wallpapers></project>"
        return write(self.path(rel), xml)

    def build(self, project, apk=None, expect="ok", names=(), photos=None, **kw):
        apk = apk if apk is not None else os.path.join(self.out, "w.apk")
        self.steps.append(Step([self.runner.build_exe, project, "-o", apk], expect, names, photos, apk=apk, **kw))
        return apk

    def probe(self, *args, expect="ok", names=(), **kw):
        self.steps.append(Step([self.runner.probe_exe, self.runner.program_dir] + list(args), expect, names, **kw))

    def shell(self, script, expect="ok", names=(), photos=None, apk=None, **kw):
        self.steps.append(Step(["/bin/bash", "-c", script, self.runner.build_exe], expect, names, photos,
                               apk=apk, **kw))


# ------------------------------------------------------------- running ---

class Runner:
    def __init__(self, args):
        self.args = args
        self.build_dir = os.path.abspath(args.build_dir)
        self.program_dir = os.path.join(self.build_dir, "Quillora")
        self.build_exe = os.path.join(self.program_dir, "quillora-build")
        self.probe_exe = os.path.join(self.build_dir, "bench", "hostile", "hostile_probe")
        self.root = tempfile.mkdtemp(prefix="quillora-hostile-")
        self.decoy = os.path.join(self.root, "decoy")
        self.cases = []
        self.failures = []
        self.lock = threading.Lock()
        self.hsperf_seen = set(os.listdir(HSPERF)) if os.path.isdir(HSPERF) else set()

    # The decoy: another user's (or the user's other) files that links and
    # paths of the cases point at. Nothing may change in it.
    def make_decoy(self):
        for i in range(20):
            write(os.path.join(self.decoy, "victim", "file%02d.txt" % i), "victim %d\n" % i)
        write(os.path.join(self.decoy, "secret.txt"), "DECOY-SECRET-7731\n")
        write(os.path.join(self.decoy, "photo.jpg"), jpeg(200, 150, seed=11))
        write(os.path.join(self.decoy, "damaged.xml"), "<Configs><x>")
        # Private already: a key store reached through the user's own link is
        # made private, which is no change here.
        write(os.path.join(self.decoy, KEY_NAME), b"decoy key store", mode=0o600)
        os.makedirs(os.path.join(self.decoy, "cache"), exist_ok=True)
        os.makedirs(os.path.join(self.decoy, "data"), exist_ok=True)
        write(os.path.join(self.decoy, "cache", "keep.txt"), "cache keep\n")
        write(os.path.join(self.decoy, "data", "keep.txt"), "data keep\n")

    def make_keystore(self):
        """One real key store made by a first build, copied into every case."""
        case = Case.__new__(Case)
        home = os.path.join(self.root, "keymaker")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, TMPDIR=os.path.join(home, "tmp"), XDG_CACHE_HOME=os.path.join(home, "c"),
                   XDG_DATA_HOME=os.path.join(home, "d"))
        os.makedirs(env["TMPDIR"])
        write(os.path.join(home, "a.jpg"), jpeg(320, 240))
        project = os.path.join(home, "w.xml")
        write(project, '<?xml version="1.0" encoding="utf-8"?><project><config><ApplicationName>K'
              '</ApplicationName><packageName>KEYMAKER</packageName><PackagePrefix>com.lumra.wallpaper'
              '</PackagePrefix><VersionCode>1</VersionCode><VersionName>1.0</VersionName></config><wallpapers>'
              '<imageInfo>%s</imageInfo></wallpapers></project>' % os.path.join(home, "a.jpg"))
        t = time.time()
        r = subprocess.run([self.build_exe, project, "-o", os.path.join(home, "k.apk")], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        self.keystore = os.path.join(env["XDG_DATA_HOME"], "lumra", "Quillora", KEY_NAME)
        if r.returncode != 0 or not os.path.isfile(self.keystore):
            sys.exit("the first build, which makes the key store, failed:\n" + r.stdout.decode(errors="replace"))
        self.reference_s = time.time() - t
        del case

    def new(self, kind, name):
        c = Case(self, kind, name)
        self.cases.append(c)
        return c

    def fail(self, case, kind, detail):
        with self.lock:
            self.failures.append((case, kind, detail))
            print("FAIL %-16s %-40s %s" % (kind, case.kind + "/" + case.name, detail[:300].replace("\n", " | ")),
                  flush=True)

    def run_step(self, case, step, index):
        out_path = os.path.join(case.dir, "step%d.out" % index)
        with open(out_path, "wb") as out:
            t0 = time.time()
            proc = subprocess.Popen(step.cmd, env=case.env(step.env), cwd=step.cwd or case.dir, stdout=out,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
            proc.finished = threading.Event()  # hooks ask this, never poll(): the runner reaps the step
            hook = None
            if step.during:
                hook = threading.Thread(target=step.during, args=(case, proc, out_path), daemon=True)
                hook.start()
            status, usage, hung = None, None, False
            while True:
                pid, st, ru = os.wait4(proc.pid, os.WNOHANG)
                if pid:
                    status, usage = st, ru
                    break
                if time.time() - t0 > LIMIT_S:
                    hung = True
                    os.killpg(proc.pid, signal.SIGKILL)
                    _, status, usage = os.wait4(proc.pid, 0)
                    break
                time.sleep(0.02)
            proc.finished.set()
            proc.returncode = os.waitstatus_to_exitcode(status)
            elapsed = time.time() - t0
            if hook:
                hook.join(10)
        # Whatever the step started goes with it (a killed group may take a
        # moment to be gone).
        left = not m_wait(lambda: not live_group_members(proc.pid), 10)
        if left:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        with open(out_path, "rb") as f:
            text = f.read().decode(errors="replace")
        return proc.returncode, text, usage.ru_maxrss / 1024.0, elapsed, hung, left

    def run_case(self, case):
        watched = {"decoy": self.decoy, "inputs": case.inp}
        before = {k: digest_tree(v) for k, v in watched.items()}
        key_before = digest_tree(case.keydir).get(KEY_NAME)
        worst = 0.0
        for i, step in enumerate(case.steps):
            rc, text, mem, elapsed, hung, left = self.run_step(case, step, i)
            worst = max(worst, elapsed)
            label = "" if len(case.steps) == 1 else "step %d: " % (i + 1)
            if hung:
                self.fail(case, "hang", "%sno end within %d s" % (label, LIMIT_S))
                continue
            if rc < 0 and step.expect != "killed":
                self.fail(case, "crash", "%ssignal %d: %s" % (label, -rc, text[-300:]))
            elif step.expect == "ok" and rc != 0:
                self.fail(case, "wrong refusal", "%sexit %d: %s" % (label, rc, text[-400:]))
            elif step.expect == "refuse" and rc == 0:
                self.fail(case, "wrong success", "%sexit 0: %s" % (label, text[-400:]))
            elif step.expect == "refuse" and rc not in (1, 2):
                self.fail(case, "crash", "%sexit %d: %s" % (label, rc, text[-300:]))
            for name in step.names:
                if name not in text and os.path.normpath(name) not in text:
                    self.fail(case, "unnamed", "%s%r not in: %s" % (label, name, text[-400:]))
            for bad in step.forbidden:
                if bad in text:
                    self.fail(case, "leak", "%s%r in the output" % (label, bad))
            if mem > (step.max_mb or MEMORY_MB):
                self.fail(case, "memory", "%speak %.0f MB" % (label, mem))
            if step.max_s and elapsed > step.max_s:
                self.fail(case, "slow", "%s%.1f s, more than %s s" % (label, elapsed, step.max_s))
            if left:
                self.fail(case, "left running", "%sa process of the step outlived it" % label)
            if rc == 0 and step.apk:
                self.check_apk(case, step, label)
        for k, v in watched.items():
            changed, added = diff(before[k], digest_tree(v))
            if k == "inputs":
                changed = [c for c in changed if c not in case.inputs_may_change]
                added = []
            if changed or added:
                self.fail(case, "data loss" if k == "inputs" else "outside write",
                          "%s: changed %s added %s" % (k, changed[:5], added[:5]))
        key_after = digest_tree(case.keydir).get(KEY_NAME)
        if not case.keystore_may_change and key_after != key_before and (
                key_after is None or key_before is None or key_after[1] != key_before[1]):
            self.fail(case, "data loss", "key store changed: %s -> %s" % (key_before, key_after))
        for check in case.checks:
            for kind, detail in check():
                self.fail(case, kind, detail)
        self.check_hsperf(case)
        case.elapsed = worst
        if not self.args.keep:
            remove_tree(case.dir)

    def check_apk(self, case, step, label):
        try:
            with zipfile.ZipFile(step.apk) as z:
                listing = z.read("assets/images.xml").decode("utf-8", "replace")
                names = set(z.namelist())
        except Exception as e:  # noqa: BLE001 - any unreadable APK is a wrong success
            self.fail(case, "wrong success", "%sthe APK reported as written is unreadable: %s" % (label, e))
            return
        # An entry without a path stays one, as it was in the wallpaper; an
        # entry's framing is in its attributes.
        entries = [e for e in re.findall(r"<imageInfo(?:\s[^>]*)?>(?:<!\[CDATA\[)?(.*?)(?:\]\]>)?</imageInfo>",
                                         listing, re.S) if e]
        for tag, name, value, form in list_numbers(listing):
            if not form.match(value):
                self.fail(case, "wrong success", "%simages.xml gives the phone %s=%r on %s, not a number as the "
                          "desktop writes it" % (label, name, value[:40], tag))
        for e in entries:
            if "/" in e or "\\" in e or self.root in e:
                self.fail(case, "host path", "%simages.xml holds %r" % (label, e[:120]))
            elif "assets/" + e not in names:
                self.fail(case, "wrong success", "%simages.xml lists %r, not in the APK" % (label, e))
        if self.root in listing:
            self.fail(case, "host path", "%simages.xml names the sandbox" % label)
        if step.photos is not None and len(entries) != step.photos:
            self.fail(case, "wrong success", "%s%d photos in the APK, %d expected" % (label, len(entries), step.photos))

    def check_hsperf(self, case):
        if not os.path.isdir(HSPERF):
            return
        with self.lock:
            for name in os.listdir(HSPERF):
                if name in self.hsperf_seen:
                    continue
                if name.isdigit() and os.path.exists("/proc/" + name):
                    continue  # a running JVM (maybe nobody's of ours) keeps its file
                self.hsperf_seen.add(name)
                self.failures.append((case, "hsperfdata", "%s/%s left" % (HSPERF, name)))
                print("FAIL %-16s %-40s %s/%s left (by this case or one running beside it)" % (
                    "hsperfdata", case.kind + "/" + case.name, HSPERF, name), flush=True)


# The numbers of the APK's photo list by element, in the forms the desktop
# writes them: the phone reads them by the same rules, so any other form is
# a value the two may read apart. Settings and an own time are whole
# numbers, a focus a fraction of five significant digits.
WHOLE = re.compile(r"^-?[0-9]{1,10}$")
FRACTION = re.compile(r"^-?[0-9]+(\.[0-9]+)?(e-[0-9]+)?$")
LIST_NUMBERS = {
    "wallpaper": {"interval": WHOLE, "shuffle": WHOLE, "fade": WHOLE, "pan": WHOLE, "dim": WHOLE},
    "imageInfo": {"seconds": WHOLE, "focusX": FRACTION, "focusY": FRACTION},
}


def list_numbers(listing):
    """(element, name, value, form) of every number of a photo list."""
    found = []
    for tag, attributes in re.findall(r"<(wallpaper|imageInfo)(\s[^>]*)?>", listing):
        for name, value in re.findall(r'([A-Za-z]+)="([^"]*)"', attributes):
            if name in LIST_NUMBERS[tag]:
                found.append((tag, name, value, LIST_NUMBERS[tag][name]))
    return found


# ---------------------------------------------------------- during hooks ---

def wait_for(predicate, limit=30):
    end = time.time() + limit
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.01)
    return False


def delete_after(rel, delay):
    def hook(case, proc, out):
        time.sleep(delay)
        try:
            os.remove(case.path(rel))
        except FileNotFoundError:
            pass
    return hook


def fifo_after(rel, delay):
    def hook(case, proc, out):
        time.sleep(delay)
        p = case.path(rel)
        try:
            os.remove(p)
            os.mkfifo(p)
        except OSError:
            pass
    return hook


def kill_when(predicate_of_case, sig=signal.SIGKILL, settle=0.0):
    def hook(case, proc, out):
        if wait_for(lambda: not proc.finished.is_set() and predicate_of_case(case, out)):
            time.sleep(settle)
            try:
                os.killpg(proc.pid, sig) if sig == signal.SIGKILL else os.kill(proc.pid, sig)
            except ProcessLookupError:
                pass
    return hook


def key_partial_exists(case, out):
    try:
        return any(n.startswith(".keystore-") for n in os.listdir(case.keydir))
    except FileNotFoundError:
        return False


def output_has_lines(n):
    def pred(case, out):
        try:
            with open(out, "rb") as f:
                return f.read().count(b"\n") >= n
        except FileNotFoundError:
            return False
    return pred


from cases import add_cases  # noqa: E402  (the catalogue, beside this file)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default="build")
    ap.add_argument("--only", default="")
    ap.add_argument("--keep", action="store_true", help="keep the sandboxes (and say where)")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    warnings.simplefilter("ignore")  # the duplicate entries of a package case are meant
    r = Runner(args)
    for exe in (r.build_exe, r.probe_exe):
        if not os.access(exe, os.X_OK):
            sys.exit("missing %s: build the targets quillora-build and hostile_probe first" % exe)
    t0 = time.time()
    r.make_decoy()
    r.make_keystore()
    add_cases(r, sys.modules[__name__])
    todo = [c for c in r.cases if args.only in c.kind + "/" + c.name]
    print("%d cases (%d made), sandbox %s; a plain build takes %.1f s" % (len(todo), len(r.cases), r.root,
                                                                         r.reference_s), flush=True)
    serial = [c for c in todo if c.kind == "parallel"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for f in concurrent.futures.as_completed([pool.submit(r.run_case, c) for c in todo if c not in serial]):
            f.result()
    for c in serial:  # four builds of their own at once: alone
        r.run_case(c)
    failed = {id(c) for c, _, _ in r.failures}
    kinds = {}
    for _, k, _ in r.failures:
        kinds[k] = kinds.get(k, 0) + 1
    slowest = sorted(todo, key=lambda c: -getattr(c, "elapsed", 0))[:3]
    print("\nsummary: %d cases, %d passed, %d failed in %.0f s" % (len(todo), len(todo) - len(failed), len(failed),
                                                                  time.time() - t0))
    per_kind = {}
    for c in todo:
        per_kind.setdefault(c.kind, [0, 0])[0] += 1
        per_kind[c.kind][1] += id(c) in failed
    print("categories: " + ", ".join("%s %d/%d" % (k, v[0] - v[1], v[0]) for k, v in sorted(per_kind.items())))
    print("failures per kind: " + (", ".join("%s %d" % kv for kv in sorted(kinds.items())) or "none"))
    print("slowest: " + ", ".join("%s/%s %.1f s" % (c.kind, c.name, getattr(c, "elapsed", 0)) for c in slowest))
    if args.keep:
        print("sandboxes kept in " + r.root)
    else:
        remove_tree(r.root)
    return 1 if r.failures else 0


if __name__ == "__main__":
    sys.exit(main())
