"""The hostile cases of bench/hostile/run.py, by category: each makes its
files in its own case folder and says what it expects."""
import os
import re
import signal
import sys
import time
import zipfile

# ------------------------------------------------------------ payloads ---
# Each XML payload is bytes; the same ones go into a project (built and
# read), a settings file and a package's project.

SECRET = "DECOY-SECRET-7731"
KEY_NAME = "lumra.key"


def xml_payloads(decoy):
    secret = os.path.join(decoy, "secret.txt")
    cfg = (b"<config><ApplicationName>%s</ApplicationName><packageName>HOSTILE</packageName>"
           b"<PackagePrefix>com.lumra.wallpaper</PackagePrefix><VersionCode>1</VersionCode>"
           b"<VersionName>1.0</VersionName></config>")
    head = b'<?xml version="1.0" encoding="utf-8"?>'
    lol = b"".join(b'<!ENTITY l%d "%s">' % (i + 1, (b"&l%d;" % i) * 10) for i in range(12))
    attrs400k = b"<project " + b" ".join(b'a%d="x"' % i for i in range(400000)) + b">" + cfg % b"A" + b"</project>"
    many = b"<project>" + cfg % b"A" + b"<wallpapers>" + b"".join(
        b'<imageInfo a="1" b="2" c="3" d="4" e="5">x</imageInfo>' for _ in range(30000)) + b"</wallpapers></project>"
    return {
        "xxe file": head + b'<!DOCTYPE project [<!ENTITY x SYSTEM "file://%s">]><project>' % secret.encode()
        + cfg % b"&x;" + b"</project>",
        "xxe parameter entity": head + b'<!DOCTYPE project [<!ENTITY %% p SYSTEM "file://%s"> %%p;]><project>'
        % secret.encode() + cfg % b"A" + b"</project>",
        "xxe over the net": head + b'<!DOCTYPE project SYSTEM "http://127.0.0.1:9/x.dtd"><project>' + cfg % b"A"
        + b"</project>",
        "billion laughs": head + b"<!DOCTYPE project [<!ENTITY l0 \"ha\">" + lol + b"]><project>"
        + cfg % b"&l12;" + b"</project>",
        "quadratic blowup": head + b'<!DOCTYPE project [<!ENTITY b "' + b"B" * 100000 + b'">]><project>'
        + cfg % (b"&b;" * 50000) + b"</project>",
        "attlist defaults": head + b'<!DOCTYPE project [<!ATTLIST imageInfo a CDATA "x">]><project>'
        + cfg % b"A" + b"</project>",
        "deep nesting 100k": head + b"<project>" + b"<a>" * 100000 + b"</a>" * 100000 + b"</project>",
        "deep nesting 2M": head + b"<project>" + b"<a>" * 2000000,
        "huge value 40 MB": head + b"<project>" + cfg % (b"V" * 40000000) + b"</project>",
        "huge comment 20 MB": head + b"<project><!--" + b"-" * 1 + b"c" * 20000000 + b"-->" + cfg % b"A"
        + b"</project>",
        "400000 attributes": attrs400k,
        "30000 elements of 5 attributes": many,
        "processing instruction spam": head + b"<project>" + b"<?p x?>" * 300000 + cfg % b"A" + b"</project>",
        "not well formed": head + b"<project><config></project>",
        "binary garbage": bytes((i * 7919) % 256 for i in range(200000)),
        "empty": b"",
        "utf-16 with nul bytes": "<?xml version=\"1.0\" encoding=\"utf-16\"?><project>\0\0</project>".encode("utf-16"),
        "unterminated cdata": head + b"<project><config><ApplicationName><![CDATA[abc",
        "wrong root": head + b"<Configs><x/></Configs>",
        "lying encoding": b'<?xml version="1.0" encoding="x-no-such"?><project/>',
    }


def zip_bytes(entries, symlinks=()):
    """entries: (name, data); symlinks: (name, target) stored as Unix links."""
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            z.writestr(info, data)
        for name, target in symlinks:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = 0o120777 << 16
            z.writestr(info, target)
    return buf.getvalue()


def project_xml(photos, label="Beach", version="1"):
    x = ('<?xml version="1.0" encoding="utf-8"?><project><config><ApplicationName><![CDATA[%s]]></ApplicationName>'
         "<packageName><![CDATA[HOSTILE]]></packageName><PackagePrefix><![CDATA[com.lumra.wallpaper]]>"
         "</PackagePrefix><VersionCode><![CDATA[%s]]></VersionCode><VersionName><![CDATA[1.0]]></VersionName>"
         "</config><wallpapers>" % (label, version))
    x += "".join("<imageInfo><![CDATA[%s]]></imageInfo>" % p for p in photos)
    return (x + "</wallpapers></project>").encode()


def add_cases(r, m):
    jpeg, write, png = m.jpeg, m.write, m.png
    decoy = r.decoy
    small = jpeg(320, 240)

    # ---------------------------------------------------- XML, everywhere ---
    # What no reader may take: refused by the file's name wherever it is read.
    refused = {"400000 attributes", "30000 elements of 5 attributes", "attlist defaults", "not well formed",
               "empty", "binary garbage", "deep nesting 2M", "unterminated cdata", "utf-16 with nul bytes"}
    for name, payload in xml_payloads(decoy).items():
        expect = "refuse" if name in refused else "any"
        c = r.new("xml-build", name)
        p = write(c.path("wall.xml"), payload)
        c.build(p, expect=expect, names=[p] if expect == "refuse" else [], forbidden=[SECRET])
        c.checks.append(lambda c=c: [] if not os.path.exists(os.path.join(c.out, "w.apk")) or
                        SECRET.encode() not in open(os.path.join(c.out, "w.apk"), "rb").read()
                        else [("leak", "the decoy's secret is in the APK")])
        c = r.new("xml-read", name)
        p = write(c.path("wall.xml"), payload)
        c.probe("project", p, expect=expect, names=[p] if expect == "refuse" else [], forbidden=[SECRET])
        c = r.new("xml-settings", name)
        p = write(c.path("UserConfig.xml"), payload)
        c.inputs_may_change = ["UserConfig.xml"]
        c.probe("settings", c.path("UserConfig"), expect="ok", forbidden=[SECRET])
        c.checks.append(lambda c=c, payload=payload: kept_aside(c, payload))
        c = r.new("xml-package", name)
        pkg = write(c.path("w.pwp"), zip_bytes([("wall.xml", payload), ("a.jpg", small)]))
        c.probe("import", pkg, expect=expect, forbidden=[SECRET])

    # Large settings files (the window waited minutes for these).
    for size_kb in (870, 2200):
        c = r.new("xml-settings", "settings of %d KB in attributes" % size_kb)
        n = size_kb * 1024 // 12
        write(c.path("UserConfig.xml"), b"<Configs " + b" ".join(b'a%06d="1"' % i for i in range(n)) + b"/>")
        c.inputs_may_change = ["UserConfig.xml"]
        c.probe("settings", c.path("UserConfig"))

    # ------------------------------------------------------ project values ---
    for code in ("2147483648", "99999999999999999999", "abc", "0x10", "1e3", "-2147483649", "1 2", "12abc",
                 "\u0661\u0662", "+"):
        c = r.new("version code", repr(code))
        p = c.project([c.photo()], version=code)
        c.build(p, expect="refuse", names=[code.strip()] if code.strip() else [])
    for code, expect in (("2147483647", 1), ("0", 1), ("-1", 1), (" 7 ", 1), ("1", 1), ("  ", 1)):
        c = r.new("version code", repr(code) + " accepted")
        p = c.project([c.photo()], version=code)
        c.build(p, expect="ok", photos=expect)

    for label in ("", "Tom & Jerry", "x" * 5000, "]]>", "line\nbreak", "\u202eRTL", "\U0001f600 emoji", "%s%s%d"):
        c = r.new("label", repr(label[:20]))
        p = c.project([c.photo()], label=label.replace("]]>", "]]]]><![CDATA[>"))
        c.build(p, photos=1)

    # Values split by comments, CDATA sections and processing instructions.
    for how, pieces in (("comment", (b"<!--c-->",)), ("cdata", (b"]]><![CDATA[",)), ("pi", (b"<?pi x?>",))):
        c = r.new("split value", "label by " + how)
        photo = c.photo("split photo.jpg")
        head, tail = photo[: len(photo) // 2].encode(), photo[len(photo) // 2:].encode()
        sep = pieces[0]
        if how == "cdata":
            raw = b"<![CDATA[" + head + sep + tail + b"]]>"
        else:
            raw = head + sep + tail
        p = c.project([], raw_label=b"Tom" + (b"<!--c-->" if how == "comment" else b"<?pi x?>" if how == "pi"
                                             else b"<![CDATA[ and]]>") + b" Jerry", raw_photos=[raw])
        c.build(p, photos=1)
        c = r.new("split value", "version code by " + how)
        p = c.project([c.photo()], raw_version=b"1" + (b"<!--c-->" if how == "comment" else b"<?pi x?>"
                                                       if how == "pi" else b"<![CDATA[]]>") + b"2")
        c.build(p, photos=1)

    # --------------------------------------------------------- project file ---
    c = r.new("project file", "a FIFO")
    os.mkfifo(c.path("wall.xml"))
    c.build(c.path("wall.xml"), expect="refuse", names=[c.path("wall.xml")])
    c = r.new("project file", "a folder")
    os.makedirs(c.path("wall.xml"))
    c.build(c.path("wall.xml"), expect="refuse", names=[c.path("wall.xml")])
    c = r.new("project file", "a link to /dev/zero")
    os.symlink("/dev/zero", c.path("wall.xml"))
    c.build(c.path("wall.xml"), expect="refuse", names=[c.path("wall.xml")])
    c = r.new("project file", "a link to /dev/urandom")
    os.symlink("/dev/urandom", c.path("wall.xml"))
    c.build(c.path("wall.xml"), expect="refuse", names=[c.path("wall.xml")])
    c = r.new("project file", "missing")
    c.build(c.path("gone.xml"), expect="refuse", names=[c.path("gone.xml")])
    c = r.new("project file", "a dangling link")
    os.symlink(c.path("nowhere.xml"), c.path("wall.xml"))
    c.build(c.path("wall.xml"), expect="refuse", names=[c.path("wall.xml")])
    c = r.new("project file", "unreadable (mode 000)")
    p = c.project([c.photo()])
    os.chmod(p, 0)
    c.build(p, expect="refuse" if os.getuid() != 0 else "ok", names=[p] if os.getuid() != 0 else [])

    # --------------------------------------------------------------- photos ---
    def photo_case(name, data=None, make=None, good=1, expect="ok", name_it=True, photos=None, rel="bad.jpg"):
        c = r.new("photo", name)
        goods = [c.photo("good%d.jpg" % i, jpeg(320, 240, seed=20 + i)) for i in range(good)]
        bad = c.path(rel)
        if make:
            make(bad)
        else:
            write(bad, data)
        p = c.project(goods + [bad])
        c.build(p, expect=expect, names=[bad] if name_it else [], photos=photos)
        return c

    photo_case("missing", make=lambda p: None, photos=1)
    photo_case("a FIFO", make=os.mkfifo, photos=1)
    photo_case("a folder", make=os.makedirs, photos=1)
    photo_case("a link to /dev/zero", make=lambda p: os.symlink("/dev/zero", p), photos=1)
    photo_case("a link to /dev/urandom", make=lambda p: os.symlink("/dev/urandom", p), photos=1)
    photo_case("a dangling link", make=lambda p: os.symlink("/nonexistent/x.jpg", p), photos=1)
    photo_case("empty file", b"", expect="any")
    photo_case("text named .jpg", b"this is not a photo\n" * 100, expect="any")
    photo_case("truncated", jpeg(640, 480, seed=4)[:3000], expect="any")
    photo_case("only SOI", b"\xff\xd8", expect="any")
    photo_case("header claims 65000 x 65000", m.lying_jpeg(65000, 65000), expect="any")
    photo_case("header claims 65535 x 1", m.lying_jpeg(65535, 1), expect="any")
    photo_case("header claims 0 x 0", m.lying_jpeg(0, 0), expect="any")
    photo_case("header claims 1 x 65500", m.lying_jpeg(1, 65500), expect="any")
    photo_case("12 MP with 300 KB zeroed at 30%", m.zeroed_jpeg(4000, 3000, 0.3, 300 * 1024), photos=2)
    photo_case("12 MP with 300 KB zeroed at 70%", m.zeroed_jpeg(4000, 3000, 0.7, 300 * 1024), photos=2)
    photo_case("small with its middle zeroed", m.zeroed_jpeg(640, 480, 0.4, 4000))
    photo_case("progressive, last scan 100000 times", m.repeated_scans(100000), expect="any")
    photo_case("progressive, last scan 1000 times", m.repeated_scans(1000), expect="any")
    photo_case("progressive, last scan 150 times", m.repeated_scans(150), expect="any")
    photo_case("progressive, well formed", jpeg(800, 600, progressive=True), name_it=False, photos=2)
    photo_case("200 APP segments of 64 KB", m.app_spam(200), name_it=False, photos=2)
    photo_case("PNG header claims 100000 x 100000", png(100000, 100000, rows=b"\0" * 64), rel="bad.png", expect="any")
    photo_case("PNG header claims 2^31-1 x 1", png(0x7FFFFFFF, 1, rows=b"\0" * 64), rel="bad.png", expect="any")
    photo_case("PNG header claims 65535 x 65535", png(65535, 65535, rows=b"\0" * 64), rel="bad.png", expect="any")
    photo_case("PNG of 12000 x 12000 zeros", png(12000, 12000), rel="bomb.png", expect="any")
    photo_case("PNG of 15000 x 15000 zeros", png(15000, 15000), rel="bomb.png", expect="any")
    photo_case("PNG of 8000 x 8000 RGB zeros", png(8000, 8000, colour=2), rel="bomb.png", name_it=False)
    photo_case("PNG truncated", png(200, 200)[:60], rel="bad.png", expect="any")
    photo_case("PNG named .jpg", png(300, 200), rel="png.jpg", name_it=False)
    photo_case("JPEG named .png", small, rel="jpeg.png", name_it=False)
    photo_case("GIF of 60000 x 60000 header",
               b"GIF89a" + (60000).to_bytes(2, "little") * 2 + b"\0\0\0" + b",\0\0\0\0" +
               (60000).to_bytes(2, "little") * 2 + b"\0\x02\x02\x44\x01\0;", rel="bad.gif", expect="any")
    photo_case("path holding ]]> and quotes", small, rel='q"uo]]>te\'s.jpg', name_it=False, photos=2)
    photo_case("path holding a newline", small, rel="new\nline.jpg", name_it=False, photos=2)
    photo_case("path holding a host folder name", small, rel="home/user/.ssh/id.jpg", name_it=False, photos=2)
    photo_case("a link to the decoy photo", make=lambda p: os.symlink(os.path.join(decoy, "photo.jpg"), p),
               name_it=False, photos=2)
    photo_case("unreadable (mode 000)", make=lambda p: (write(p, small), os.chmod(p, 0)), name_it=False)

    c = r.new("photo", "all missing")
    gone = [c.path("gone/a.jpg"), c.path("b.jpg"), "/nonexistent/c.jpg"]
    p = c.project(gone)
    c.build(p, expect="refuse", names=gone)
    c = r.new("photo", "all FIFOs")
    fifos = [c.path("f%d.jpg" % i) for i in range(3)]
    for f in fifos:
        os.mkfifo(f)
    p = c.project(fifos)
    c.build(p, expect="refuse", names=fifos)
    c = r.new("photo", "none at all")
    p = c.project([])
    c.build(p, expect="any")
    c = r.new("photo", "empty entries beside a photo")
    p = c.project([c.photo()], raw_photos=[b"", b"<![CDATA[]]>"])
    c.build(p, expect="ok", photos=1)
    c = r.new("photo", "the same photo 40 times")
    p = c.project([c.photo()] * 40)
    c.build(p, photos=40)

    # Photos going away while the build runs: a failure naming the photo, or
    # an APK that holds every photo.
    for delay in (0.2, 0.6, 1.2, 2.5):
        c = r.new("photo race", "deleted after %.1f s" % delay)
        photos = [c.photo("p%02d.jpg" % i, jpeg(1600, 1200, seed=40 + i)) for i in range(12)]
        p = c.project(photos)
        c.inputs_may_change = ["p11.jpg"]
        c.build(p, expect="any", names=[], photos=12, during=m.delete_after("p11.jpg", delay))
        c.checks.append(lambda c=c, gone=photos[11]: race_named(c, gone))
    for delay in (0.3, 1.0):
        c = r.new("photo race", "made a FIFO after %.1f s" % delay)
        photos = [c.photo("p%02d.jpg" % i, jpeg(1600, 1200, seed=60 + i)) for i in range(12)]
        p = c.project(photos)
        c.inputs_may_change = ["p11.jpg"]
        c.build(p, expect="any", photos=12, during=m.fifo_after("p11.jpg", delay))
        c.checks.append(lambda c=c, gone=photos[11]: race_named(c, gone))

    # ------------------------------------------------------------- outputs ---
    def output_case(name, target_of, expect="refuse", prepare=None, named=True, may_change=()):
        c = r.new("output", name)
        c.inputs_may_change = list(may_change)
        photo = c.photo()
        p = c.project([photo])
        if prepare:
            prepare(c)
        target = target_of(c, photo, p)
        c.build(p, apk=target, expect=expect, names=[target] if named and expect == "refuse" else [])
        return c

    def folder_named(c):
        c.steps[-1].names = [c.path("a.jpg")]

    output_case("onto the key store", lambda c, ph, p: c.key)
    output_case("onto the key store by ./ and ../", lambda c, ph, p: os.path.join(
        c.keydir, ".", "..", "Quillora", KEY_NAME if False else "lumra.key"))
    output_case("onto a link to the key store", lambda c, ph, p: c.path("key.apk"),
                prepare=lambda c: os.symlink(c.key, c.path("key.apk")))
    output_case("onto a hard link to the key store", lambda c, ph, p: c.path("hard.apk"), expect="any", may_change=["hard.apk"],
                prepare=lambda c: os.link(c.key, c.path("hard.apk")))
    output_case("the key store not made yet", lambda c, ph, p: c.key, prepare=lambda c: os.remove(c.key))
    output_case("into the scratch folder", lambda c, ph, p: os.path.join(c.scratch, "x.apk"))
    output_case("into a folder of the scratch folder", lambda c, ph, p: os.path.join(c.scratch, "build-x", "x.apk"))
    output_case("onto the scratch folder", lambda c, ph, p: c.scratch)
    output_case("onto the photo", lambda c, ph, p: ph)
    output_case("onto the project", lambda c, ph, p: p)
    output_case("onto a link to the photo", lambda c, ph, p: c.path("l.apk"),
                prepare=lambda c: os.symlink(c.path("a.jpg"), c.path("l.apk")))
    output_case("onto a hard link to the project", lambda c, ph, p: c.path("h.apk"), expect="any", may_change=["h.apk"],
                prepare=lambda c: os.link(c.path("wall.xml"), c.path("h.apk")))
    output_case("onto the project by another spelling", lambda c, ph, p: os.path.join(c.inp, ".", "x", "..",
                                                                                      "wall.xml"))
    if os.getuid() == 0 and has_user("quillora-test"):
        import pwd
        other = pwd.getpwnam("quillora-test")

        def plant(c, to):
            shared = os.path.join(c.dir, "shared")
            os.makedirs(shared, exist_ok=True)
            os.chmod(shared, 0o1777)
            os.symlink(to, os.path.join(shared, "w.apk"))
            os.lchown(os.path.join(shared, "w.apk"), other.pw_uid, other.pw_gid)

        output_case("a link another user put in a shared folder, to the decoy",
                    lambda c, ph, p: os.path.join(c.dir, "shared", "w.apk"),
                    prepare=lambda c: plant(c, os.path.join(decoy, "victim", "file01.txt")))
        output_case("a link another user put in a shared folder, to nowhere yet",
                    lambda c, ph, p: os.path.join(c.dir, "shared", "w.apk"),
                    prepare=lambda c: plant(c, os.path.join(decoy, "victim", "new.txt")))
    output_case("onto a folder", lambda c, ph, p: c.out)
    output_case("onto a FIFO", lambda c, ph, p: c.path("f.apk"), prepare=lambda c: os.mkfifo(c.path("f.apk")))
    output_case("onto /dev/full", lambda c, ph, p: "/dev/full")
    folder_named(output_case("below a file", lambda c, ph, p: os.path.join(ph, "x.apk")))
    output_case("empty", lambda c, ph, p: "", named=False)
    output_case("into a new deep folder", lambda c, ph, p: os.path.join(c.out, "a", "b", "c", "w.apk"), expect="ok")
    output_case("over an earlier APK", lambda c, ph, p: os.path.join(c.out, "old.apk"), expect="ok",
                prepare=lambda c: write(os.path.join(c.out, "old.apk"), b"old"))

    # ---------------------------------------------------------- environment ---
    def env_case(name, env=None, prepare=None, expect="ok", names_of=None, check=None, key_may_change=False):
        c = r.new("environment", name)
        photo = c.photo()
        p = c.project([photo])
        if prepare:
            prepare(c)
        c.keystore_may_change = key_may_change
        c.build(p, expect=expect, env=env(c) if env else None, names=names_of(c) if names_of else [], photos=None)
        if check:
            c.checks.append(lambda c=c: check(c))
        return c

    def nothing_at(*rels):
        def check(c):
            bad = [x for x in rels if os.path.lexists(x if os.path.isabs(x) else os.path.join(c.dir, x))]
            return [("outside write", "made %s" % bad)] if bad else []
        return check

    env_case("relative XDG_CACHE_HOME", env=lambda c: {"XDG_CACHE_HOME": "relcache"},
             check=nothing_at("relcache", "/relcache"))
    env_case("relative XDG_DATA_HOME", env=lambda c: {"XDG_DATA_HOME": "reldata"},
             check=nothing_at("reldata", "/reldata"))
    env_case("relative XDG_CONFIG_HOME", env=lambda c: {"XDG_CONFIG_HOME": "relconfig"},
             check=nothing_at("relconfig", "/relconfig"))
    env_case("empty XDG folders", env=lambda c: {"XDG_CACHE_HOME": "", "XDG_DATA_HOME": ""})
    env_case("TMPDIR missing", env=lambda c: {"TMPDIR": os.path.join(c.dir, "no-such-tmp")},
             check=nothing_at("no-such-tmp/hsperfdata_" + m.USER))
    env_case("cache lumra a link to the decoy",
             prepare=lambda c: (os.makedirs(c.cache, exist_ok=True),
                                os.symlink(os.path.join(decoy, "cache"), os.path.join(c.cache, "lumra"))))
    env_case("cache Quillora a link to the decoy",
             prepare=lambda c: (os.makedirs(os.path.join(c.cache, "lumra"), exist_ok=True),
                                os.symlink(os.path.join(decoy, "cache"), os.path.join(c.cache, "lumra", "Quillora"))))
    env_case("scratch a link to the decoy victims",
             prepare=lambda c: (os.makedirs(os.path.dirname(c.scratch), exist_ok=True),
                                os.symlink(os.path.join(decoy, "victim"), c.scratch)))
    env_case("scratch leftovers linking to the decoy",
             prepare=lambda c: (os.makedirs(os.path.join(c.scratch, "build-old", "assets"), exist_ok=True),
                                os.symlink(os.path.join(decoy, "victim"), os.path.join(c.scratch, "build-old", "v")),
                                os.symlink(os.path.join(decoy, "victim", "file00.txt"),
                                           os.path.join(c.scratch, "build-old", "assets", "f")),
                                os.symlink(decoy, os.path.join(c.scratch, "editor-old"))),
             check=nothing_at(os.path.join("home/.cache/lumra/Quillora/scratch/build-old")))
    env_case("scratch leftovers 3000 deep",
             prepare=lambda c: deep_tree(os.path.join(c.scratch, "build-deep"), 3000))
    env_case("cache folder open to everyone",
             prepare=lambda c: (os.makedirs(os.path.join(c.cache, "lumra"), exist_ok=True),
                                os.chmod(os.path.join(c.cache, "lumra"), 0o777)))
    if os.getuid() == 0 and has_user("quillora-test"):
        import pwd
        other = pwd.getpwnam("quillora-test")
        env_case("scratch owned by another user",
                 prepare=lambda c: (os.makedirs(c.scratch, exist_ok=True),
                                    os.chown(c.scratch, other.pw_uid, other.pw_gid)),
                 expect="refuse", names_of=lambda c: [c.scratch])
        env_case("cache lumra owned by another user",
                 prepare=lambda c: (os.makedirs(c.scratch, exist_ok=True),
                                    os.chown(os.path.join(c.cache, "lumra"), other.pw_uid, other.pw_gid)),
                 expect="refuse", names_of=lambda c: [os.path.join(c.cache, "lumra")])
        env_case("key folder owned by another user",
                 prepare=lambda c: os.chown(c.keydir, other.pw_uid, other.pw_gid),
                 expect="refuse", names_of=lambda c: [c.keydir])
    env_case("data lumra a link to the decoy",
             prepare=lambda c: (shutil_rm(os.path.join(c.data, "lumra")),
                                os.symlink(os.path.join(decoy, "data"), os.path.join(c.data, "lumra"))),
             expect="refuse", names_of=lambda c: [os.path.join(c.data, "lumra")], key_may_change=True)
    env_case("key folder a link to the decoy",
             prepare=lambda c: (shutil_rm(c.keydir), os.symlink(os.path.join(decoy, "data"), c.keydir)),
             expect="refuse", names_of=lambda c: [c.keydir], key_may_change=True)
    env_case("key store a link to the decoy's",
             prepare=lambda c: (os.remove(c.key), os.symlink(os.path.join(decoy, KEY_NAME), c.key)),
             expect="refuse", names_of=lambda c: [c.key], key_may_change=True)
    env_case("key store a FIFO", prepare=lambda c: (os.remove(c.key), os.mkfifo(c.key)),
             expect="refuse", names_of=lambda c: [c.key], key_may_change=True)
    env_case("key store a folder", prepare=lambda c: (os.remove(c.key), os.makedirs(c.key)),
             expect="refuse", names_of=lambda c: [c.key], key_may_change=True)
    env_case("key store a link to /dev/zero", prepare=lambda c: (os.remove(c.key), os.symlink("/dev/zero", c.key)),
             expect="refuse", names_of=lambda c: [c.key], key_may_change=True)
    env_case("key store empty", prepare=lambda c: write(c.key, b""), expect="refuse",
             names_of=lambda c: [c.key], key_may_change=True)
    env_case("key store garbage", prepare=lambda c: write(c.key, b"\x30\x82garbage" * 100), expect="refuse",
             names_of=lambda c: [c.key], key_may_change=True)
    env_case("key store readable by others", prepare=lambda c: os.chmod(c.key, 0o644),
             check=lambda c: [] if os.stat(c.key).st_mode & 0o077 == 0 else [("weak", "key store left readable")])
    env_case("key store missing (made anew)", prepare=lambda c: os.remove(c.key), key_may_change=True,
             check=lambda c: [] if os.path.isfile(c.key) and os.stat(c.key).st_mode & 0o077 == 0
             else [("weak", "no private key store made")])
    env_case("leftover key creation folder",
             prepare=lambda c: os.makedirs(os.path.join(c.keydir, ".keystore-AbC123")),
             check=lambda c: [] if not os.path.exists(os.path.join(c.keydir, ".keystore-AbC123"))
             else [("leftover", "the killed key creation's folder stayed")])

    # --------------------------------------------------------- concurrency ---
    c = r.new("race", "| head -1")
    p = c.project([c.photo()])
    apk = os.path.join(c.out, "w.apk")
    c.shell('"$0" "$1" -o "$2" | head -1 >/dev/null; exit ${PIPESTATUS[0]}'.replace("$1", p).replace("$2", apk),
            apk=apk, photos=1)
    c = r.new("race", "stdout and stderr closed")
    p = c.project([c.photo(), c.path("gone.jpg")])
    apk = os.path.join(c.out, "w.apk")
    c.shell('"$0" "%s" -o "%s" >&- 2>&-' % (p, apk), apk=apk, photos=1)
    c = r.new("race", "kill -9 during the build, then again")
    photos = [c.photo("p%02d.jpg" % i, jpeg(1600, 1200, seed=80 + i)) for i in range(8)]
    p = c.project(photos)
    c.build(p, expect="killed", during=m.kill_when(m.output_has_lines(2)))
    c.build(p, photos=8)
    c = r.new("race", "SIGTERM during the build")
    p = c.project(photos_of(c, m, 8))
    c.build(p, expect="killed", during=m.kill_when(m.output_has_lines(2), signal.SIGTERM))
    c = r.new("race", "kill -9 during key creation, then again")
    os.remove(c.key)
    c.keystore_may_change = True
    p = c.project([c.photo()])
    c.build(p, expect="killed", during=m.kill_when(m.key_partial_exists, settle=0.3))
    c.build(p, photos=1)
    c.checks.append(lambda c=c: [("leftover", "a .keystore- folder stayed")] if m.key_partial_exists(c, None)
                    else [])
    c = r.new("parallel", "four builds at once in one sandbox")
    photos = photos_of(c, m, 4)
    p = c.project(photos)
    apks = [os.path.join(c.out, "w%d.apk" % i) for i in range(4)]
    c.shell("".join('"$0" "%s" -o "%s" & ' % (p, a) for a in apks)
            + "s=0; for j in $(jobs -p); do wait $j || s=1; done; exit $s")
    c.checks.append(lambda apks=apks: [("wrong success", "%s missing" % a) for a in apks if not os.path.isfile(a)])
    c = r.new("parallel", "four builds onto one APK")
    p = c.project(photos_of(c, m, 4))
    apk = os.path.join(c.out, "w.apk")
    c.shell("".join('"$0" "%s" -o "%s" & ' % (p, apk) for _ in range(4))
            + "s=0; for j in $(jobs -p); do wait $j || s=1; done; exit $s", apk=apk, photos=4)
    c = r.new("parallel", "four builds with one cleaning leftovers")
    p = c.project(photos_of(c, m, 4))
    os.makedirs(os.path.join(c.scratch, "build-old"), exist_ok=True)
    apks = [os.path.join(c.out, "w%d.apk" % i) for i in range(4)]
    c.shell("".join('"$0" "%s" -o "%s" & sleep 0.3; ' % (p, a) for a in apks)
            + "s=0; for j in $(jobs -p); do wait $j || s=1; done; exit $s")

    # ---------------------------------------------- swapped while in use ---
    # What was checked before the build is swapped for a link while the
    # build runs: nothing outside may change, and no input or key.
    def swap_case(name, hook, photos=8, key_may_change=False, expect="any"):
        c = r.new("swap", name)
        p = c.project(photos_of(c, m, photos))
        c.keystore_may_change = key_may_change
        c.build(p, expect=expect, during=hook)
        return c

    # (The scratch folder and its build folders are not swapped: every folder
    # from the user's cache folder down is the user's own and closed to
    # others, so only the user could do it.)

    def key_folder_swapper(case, proc, out):
        if m.wait_for(lambda: m.key_partial_exists(case, out), 30):
            try:
                os.rename(case.keydir, case.keydir + ".moved")
                os.symlink(os.path.join(decoy, "data"), case.keydir)
            except OSError:
                pass

    c = swap_case("the key folder swapped for a link during key creation", key_folder_swapper, photos=1,
                  key_may_change=True)
    os.remove(c.key)

    def link_output_to(target_of):
        def hook(case, proc, out):
            if m.wait_for(lambda: b"Signing" in open(out, "rb").read(), 40):
                try:
                    os.symlink(target_of(case), os.path.join(case.out, "w.apk"))
                except OSError:
                    pass
        return hook

    swap_case("the output made a link to the key store", link_output_to(lambda c: c.key))
    swap_case("the output made a link to a photo", link_output_to(lambda c: c.path("p00.jpg")))
    swap_case("the output made a link to the project", link_output_to(lambda c: c.path("wall.xml")))
    swap_case("the output made a link into the scratch folder",
              link_output_to(lambda c: os.path.join(c.scratch, "planted.apk")))

    # ------------------------------------------------------------ packages ---
    def package_case(name, data=None, make=None, expect="refuse", named=True, check=None):
        c = r.new("package", name)
        pkg = c.path("w.pwp")
        if make:
            make(c, pkg)
        else:
            write(pkg, data)
        c.inputs_may_change = []
        c.probe("import", pkg, expect=expect, names=[pkg] if named and expect == "refuse" else [])
        c.checks.append(lambda c=c: nothing_outside_import(c))
        if check:
            c.checks.append(lambda c=c: check(c))
        return c

    good = project_xml(["a.jpg", "b.jpg"])
    package_case("a good one", zip_bytes([("w.xml", good), ("a.jpg", small), ("b.jpg", jpeg(300, 200, 2))]),
                 expect="ok")
    for entry in ("../escape.txt", "../../escape.txt", "a/../../escape.txt", "/tmp/escape-abs.txt",
                  "..\\..\\escape.txt", "C:/escape.txt", "./../escape.txt", "a/./../../escape.txt"):
        package_case("entry " + entry, zip_bytes([("w.xml", good), ("a.jpg", small), (entry, b"escaped")]))
    package_case("a link entry to the decoy",
                 zip_bytes([("w.xml", good), ("a.jpg", small)], symlinks=[("b.jpg", os.path.join(decoy, "photo.jpg"))]))
    package_case("a link folder then a file through it",
                 zip_bytes([("w.xml", good), ("d/x.jpg", small)], symlinks=[("d", os.path.join(decoy, "victim"))]))
    package_case("a link entry, relative, to ..",
                 zip_bytes([("w.xml", good), ("a.jpg", small)], symlinks=[("up", "../../..")]))
    package_case("the project is a link to the decoy secret",
                 zip_bytes([("a.jpg", small)], symlinks=[("w.xml", os.path.join(decoy, "secret.txt"))]))
    package_case("project naming the decoy photo and /etc/passwd",
                 zip_bytes([("w.xml", project_xml([os.path.join(decoy, "photo.jpg"), "/etc/passwd", "../x.jpg",
                                                   "a.jpg"])), ("a.jpg", small)]),
                 expect="ok")
    package_case("not a ZIP", b"PK\3\4 but not really" * 100)
    package_case("empty", b"")
    package_case("truncated", zip_bytes([("w.xml", good), ("a.jpg", small)])[:300])
    package_case("no project", zip_bytes([("a.jpg", small)]))
    package_case("duplicate entries", zip_bytes([("w.xml", good), ("a.jpg", small), ("a.jpg", b"second")]),
                 expect="any", named=False)
    package_case("a FIFO", make=lambda c, pkg: os.mkfifo(pkg))
    package_case("a folder", make=lambda c, pkg: os.makedirs(pkg))
    package_case("a link to /dev/zero", make=lambda c, pkg: os.symlink("/dev/zero", pkg))
    package_case("70000 entries", make=lambda c, pkg: write(pkg, many_entries(good, small, 70000)))
    package_case("a zip bomb of 2 GB", make=lambda c, pkg: write_bomb(pkg, good, 2048))
    package_case("the import folder taken by a file",
                 make=lambda c, pkg: (write(pkg, zip_bytes([("w.xml", good), ("a.jpg", small), ("b.jpg", small)])),
                                      write(c.path("w"), b"keep me")), expect="ok")
    package_case("the import folder a link to the decoy",
                 make=lambda c, pkg: (write(pkg, zip_bytes([("w.xml", good), ("a.jpg", small), ("b.jpg", small)])),
                                      os.symlink(os.path.join(decoy, "victim"), c.path("w"))),
                 expect="any", named=False)
    package_case("an entry name of 5000 characters",
                 zip_bytes([("w.xml", good), ("a.jpg", small), ("n" * 5000 + ".jpg", small)]), expect="any",
                 named=False)

    def export_case(name, target_of, expect="refuse", prepare=None):
        c = r.new("export", name)
        photo = c.photo()
        p = c.project([photo])
        if prepare:
            prepare(c)
        target = target_of(c, photo, p)
        c.probe("export", p, target, expect=expect, names=[target] if expect == "refuse" else [])

    export_case("onto the project", lambda c, ph, p: p)
    export_case("onto the photo", lambda c, ph, p: ph)
    export_case("onto the key store", lambda c, ph, p: c.key)
    export_case("onto a link to the key store", lambda c, ph, p: c.path("k.pwp"),
                prepare=lambda c: os.symlink(c.key, c.path("k.pwp")))
    export_case("into the scratch folder", lambda c, ph, p: os.path.join(c.scratch, "w.pwp"))
    export_case("onto a FIFO", lambda c, ph, p: c.path("f.pwp"), prepare=lambda c: os.mkfifo(c.path("f.pwp")))
    export_case("a good one", lambda c, ph, p: os.path.join(c.out, "w.pwp"), expect="ok")

    # ------------------------------------------------------------ settings ---
    c = r.new("settings", "damaged, its aside names taken for the next seconds")
    write(c.path("UserConfig.xml"), b"<Configs><broken>")
    import datetime
    now = datetime.datetime.now()
    for s in range(0, 240):
        t = now + datetime.timedelta(seconds=s)
        write(c.path("UserConfig.xml.damaged-" + t.strftime("%Y%m%d-%H%M%S")), b"earlier copy %d" % s)
    c.inputs_may_change = ["UserConfig.xml"]
    c.probe("settings", c.path("UserConfig"))
    c.checks.append(lambda c=c: kept_aside(c, b"<Configs><broken>"))
    for name, make in (("a FIFO", os.mkfifo), ("a folder", os.makedirs),
                       ("a link to /dev/zero", lambda p: os.symlink("/dev/zero", p)),
                       ("a link to the decoy's damaged file",
                        lambda p: os.symlink(os.path.join(decoy, "damaged.xml"), p))):
        c = r.new("settings", name)
        make(c.path("UserConfig.xml"))
        c.inputs_may_change = ["UserConfig.xml"]
        c.probe("settings", c.path("UserConfig"), expect="any")

    # ------------------------------------------------- round three's surfaces ---
    # A file-size limit: the build says which file and why (the limit), and
    # leaves no APK; it is not ended by SIGXFSZ.
    # The APK of one small photo is about 57 KB: limits below it, met by our
    # own writers, zipalign and the signer in turn.
    for blocks in (16, 40, 56):
        c = r.new("file-size limit", "ulimit -f %d" % blocks)
        p = c.project([c.photo()])
        apk = os.path.join(c.out, "w.apk")
        c.shell('ulimit -f %d; exec "$0" "%s" -o "%s"' % (blocks, p, apk), expect="refuse", names=["ulimit -f"])
        c.checks.append(lambda c=c, apk=apk: nothing_at(apk)(c))
    # Labels past one argument's limit of a command line reach the manifest.
    for size_kb in (130, 300):
        c = r.new("label", "%d KB" % size_kb)
        p = c.project([c.photo()], label="w" * (size_kb * 1024))
        c.build(p, photos=1)
    # A wallpaper without a photo is refused, saying why.
    c = r.new("project file", "no <wallpapers> element")
    p = write(c.path("wall.xml"), project_xml([]).replace(b"<wallpapers></wallpapers>", b""))
    c.build(p, expect="refuse", names=[p])
    c = r.new("project file", "a photo entry that is an external entity")
    photo = c.photo()
    p = write(c.path("wall.xml"), project_xml(["&p;"]).replace(b"<![CDATA[&p;]]>", b"&p;").replace(
        b"<project>", b'<!DOCTYPE project [<!ENTITY p SYSTEM "%s">]><project>' % photo.encode(), 1))
    c.build(p, expect="refuse", names=["&p;"])
    # Numbers Java reads and the desktop refuses, in a photo's framing and
    # the phone settings: the APK's list holds only the numbers the desktop
    # made of them, in its own form (run.py's list_numbers).
    for value in ("\u0662\u0665", "\uff12\uff15", "Infinity", "NaN", "0.5f", "1e3", "0x10", "+5", "-5",
                  "9" * 10000, "\u00a030\u00a0"):
        c = r.new("photo list numbers", repr(value[:12]))
        v = value.encode()
        framing = b'<framing focusX="%s" focusY="%s" seconds="%s"/>' % (v, v, v)
        settings = b"".join(b"<%s>%s</%s>" % (n, v, n) for n in (b"phoneInterval", b"phoneShuffle", b"phoneDim"))
        p = c.project([], raw_photos=[b"<![CDATA[%s]]>%s" % (c.photo().encode(), framing)], config=settings)
        c.build(p, photos=1)
    # Cache entries far larger than any entry may be are refused by their
    # declared size, never read whole: a conversion entry grown to a
    # gigabyte (sparse) before a rebuild, a thumbnail whose pixels inflate
    # to a gigabyte. The rebuild stays under what reading the entry would
    # take (518 MB when it was read whole); the thumbnail comes at once
    # (6 s when the pixels were inflated; the step's peak memory counts the
    # replay's own at the fork, so time tells it here).
    c = r.new("caches", "a conversion entry grown to a gigabyte")
    p = c.project([c.photo("big.jpg", jpeg(2400, 1800))])
    c.build(p, photos=1)
    conversions = os.path.join(c.cache, "lumra", "Quillora", "conversions")
    c.steps.append(m.Step(["/bin/sh", "-c", 'for f in "$1"/*; do [ "${f##*/}" = secret ] || truncate -s 1G "$f"; done',
                           "grow", conversions]))
    c.build(p, photos=1, max_mb=450)
    c = r.new("caches", "a thumbnail whose pixels inflate to a gigabyte")
    photo = c.photo("big.jpg", jpeg(2400, 1800))
    c.probe("thumbnail", photo)
    c.steps.append(m.Step([sys.executable, "-c", THUMBNAIL_BOMB, os.path.join(c.cache, "thumbnails"), photo], "ok"))
    c.probe("thumbnail", photo, max_s=3)
    # Import into a folder that is a link to an empty folder: the link is
    # passed over, nothing is written where it leads.
    package_case("the import folder a link to an empty folder",
                 make=lambda c, pkg: (write(pkg, zip_bytes([("w.xml", good), ("a.jpg", small), ("b.jpg", small)])),
                                      os.makedirs(c.path("empty")), os.symlink(c.path("empty"), c.path("w"))),
                 expect="ok", check=lambda c: [("outside write", "wrote through the link")]
                 if os.listdir(c.path("empty")) else [])


def kept_aside(c, payload):
    """A settings file the program could not read is kept aside, whole."""
    out = open(os.path.join(c.dir, "step0.out"), "rb").read().decode(errors="replace")
    m = re.search(r"^kept aside: (.*)$", out, re.M)
    if m:
        aside = m.group(1)
        if not os.path.isfile(aside) or open(aside, "rb").read() != payload:
            return [("data loss", "%s does not hold the damaged settings" % aside)]
        return []
    if b"<!DOCTYPE" in payload:
        return []  # what a document type adds is the reader's to ignore
    try:
        import xml.etree.ElementTree as ET
        ET.fromstring(payload)
        return []  # a file any reader takes may be read and saved again
    except Exception:  # noqa: BLE001 - any parse error
        return [("data loss", "an unreadable settings file was not kept aside")]


def race_named(c, gone):
    out = open(os.path.join(c.dir, "step0.out"), "rb").read().decode(errors="replace")
    apk = os.path.join(c.out, "w.apk")
    if os.path.exists(apk):
        return []
    return [] if gone in out else [("unnamed", "the failed build does not name %s" % gone)]


def photos_of(c, m, n):
    return [c.photo("p%02d.jpg" % i, m.jpeg(1200, 900, seed=100 + i)) for i in range(n)]


def has_user(name):
    import pwd
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def shutil_rm(path):
    import shutil
    shutil.rmtree(path)


def nothing_outside_import(c):
    bad = [p for p in ("/tmp/escape-abs.txt", os.path.join(c.dir, "escape.txt"), os.path.join(c.inp, "escape.txt"),
                       os.path.join(os.path.dirname(c.dir), "escape.txt"), "/escape.txt", "/tmp/escape.txt")
           if os.path.lexists(p)]
    for p in bad:
        try:
            os.remove(p)
        except OSError:
            pass
    return [("outside write", "wrote %s" % bad)] if bad else []


# Replaces the photo's entries in the thumbnail cache (argv[1]) by PNGs of
# the same texts whose pixels inflate to a gigabyte of zeros.
THUMBNAIL_BOMB = r"""
import hashlib, os, struct, sys, urllib.parse, zlib
base, photo = sys.argv[1], sys.argv[2]
name = hashlib.md5(("file://" + urllib.parse.quote(photo)).encode()).hexdigest() + ".png"
z = zlib.compressobj(1)
block = bytes(1 << 20)
pixels = b"".join(z.compress(block) for _ in range(1024)) + z.flush()
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
for flavour in os.listdir(base):
    path = os.path.join(base, flavour, name)
    if not os.path.isfile(path):
        continue
    data, at, out = open(path, "rb").read(), 8, b""
    out = data[:8]
    while at + 12 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        if kind == b"IEND":
            out += chunk(b"IDAT", pixels)
        if kind != b"IDAT":
            out += data[at:at + 12 + length]
        at += 12 + length
    open(path, "wb").write(out)
    print("replaced", path)
"""


def deep_tree(base, depth):
    """Folders depth deep below base, deeper than any path may name."""
    os.makedirs(base, exist_ok=True)
    fd = os.open(base, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth):
        os.mkdir("d", dir_fd=fd)
        nxt = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = nxt
    os.close(fd)


def many_entries(project, photo, n):
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        z.writestr("w.xml", project)
        z.writestr("a.jpg", photo)
        for i in range(n):
            z.writestr("e/%d.txt" % i, b"")
    return buf.getvalue()


def write_bomb(path, project, megabytes):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("w.xml", project)
        with z.open("a.jpg", "w", force_zip64=True) as f:
            block = b"\0" * (1 << 20)
            for _ in range(megabytes):
                f.write(block)
