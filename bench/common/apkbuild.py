"""What the APK benchmarks share: the build's size rule, for the floors to
write what the build writes (the program's own is wallpaperPhotoSize in
src/project/wallpapergeometry.cpp), and the project and environment of a
quillora-build run."""
import math
import os

CAP = 8_000_000


def output_size(w, h, cap=CAP):
    """Above the cap each side is multiplied by sqrt(cap / (w * h)), rounded
    half to even (as Python's round); where that still holds more than the
    cap, the longer side gives up one pixel, or the shorter one when that is
    not enough."""
    if w * h <= cap:
        return w, h
    f = math.sqrt(cap / (w * h))
    ow, oh = max(1, round(w * f)), max(1, round(h * f))
    if ow * oh > cap:
        if ow >= oh:
            if (ow - 1) * oh <= cap:
                ow -= 1
            else:
                oh -= 1
        elif ow * (oh - 1) <= cap:
            oh -= 1
        else:
            ow -= 1
    return ow, oh


def write_project(path, files):
    """A project of the photos files, in order, for quillora-build."""
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?><project><config>'
                  '<ApplicationName><![CDATA[Bench]]></ApplicationName><VersionCode>1</VersionCode>'
                  '<VersionName>1.0</VersionName><packageName>BENCH</packageName>'
                  '<PackagePrefix>com.lumra.wallpaper</PackagePrefix></config><wallpapers>')
        for f in files:
            out.write(f"<imageInfo><![CDATA[{f}]]></imageInfo>")
        out.write("</wallpapers></project>")


def build_environment(work):
    """quillora-build's environment: its home, cache and scratch inside work."""
    return dict(os.environ, TMPDIR=work, QT_QPA_PLATFORM="offscreen", HOME=work,
                XDG_CACHE_HOME=os.path.join(work, "cache"))
