#!/usr/bin/env bash
# Chooses the face detector of automatic framing by measurement: each
# candidate (OpenCV's cascades from opencv-data, dlib's HOG detector, which
# needs no model file) runs on real photos with faces, and the focus proposed
# from what it found must keep every face inside what a 1080 x 2400 screen
# shows (where the faces fit together; else the largest). Prints, for each
# candidate and size of the decoded picture it looks at, the share of photos
# framed so, the face-free landscapes where it found a face, and the time it
# adds per photo against the thumbnail decode itself (goal: at most 30 %).
#
# The photos, all from Debian's packages:
# - opencv-doc's sample data and tutorial pictures: messi5.jpg, basketball1.png,
#   basketball2.png, face_swapped.jpg, 227943776_1.jpg, 230501201_1.jpg, and
#   the left ("Source") third of 05.jpg, 12.jpg and example.jpg;
# - python3-skimage's data: astronaut.png, camera.png;
# - each of them also enlarged to 2400 pixels high (a phone camera's 8 to 17 MP) and placed at the left or
#   right end of a wide canvas (3:2 and 3:1) over a landscape of
#   lomiri-wallpapers-20.04, where a centred crop cuts the face away;
# - the landscapes of lomiri-wallpapers-20.04 themselves, without faces.
# A held-out set, never looked at while the program's detector was tuned,
# guards against fitting the first one:
# - the group photos of libdlib19.1's examples (PASCAL VOC pictures) with
#   the faces dlib's own training.xml and testing.xml mark, and
#   python-matplotlib-data's portrait grace_hopper.jpg;
# - each of them placed as above over a landscape of mate-backgrounds;
# - mate-backgrounds' nature photos themselves, without faces.
# The documentation and data packages are unpacked into this run's own
# folder (apt-get download), not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
. bench/common/packages.sh
install_missing libdlib-dev libopencv-dev libopencv-contrib-dev opencv-data lomiri-wallpapers-20.04 mate-backgrounds \
  imagemagick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# QUILLORA_BENCH_SHOW=1 prints what each candidate found in each photo.
(cd "$work" && apt-get download -qq opencv-doc python3-skimage libdlib19.1 python-matplotlib-data >/dev/null)
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/x"; done
cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target bench_framing >/dev/null

python3 - "$work" <<'PY'
import glob, os, subprocess, sys
import xml.etree.ElementTree as ET
work = sys.argv[1]
doc = os.path.join(work, "x/usr/share/doc/opencv-doc")
sk = os.path.join(work, "x/usr/lib/python3/dist-packages/skimage/data")
out = os.path.join(work, "photos")
os.makedirs(out)
# Each photo with its faces turned towards the camera (x, y, w, h in its
# pixels), marked by hand, brow to chin and cheek to cheek; the man turned
# away in the basketball pictures and the crowd behind messi5.jpg, a few
# pixels each, are not counted. The cameraman of camera.png looks into his
# camera in profile: his face (ear to nose, brow to chin) is marked
# "aside" and counted apart.
photos = [
    (f"{doc}/examples/data/messi5.jpg", None, [(222, 90, 40, 40)]),
    (f"{doc}/examples/data/basketball1.png", None, [(70, 88, 45, 45)]),
    (f"{doc}/examples/data/basketball2.png", None, [(72, 90, 42, 42)]),
    (f"{doc}/opencv4/html/face_swapped.jpg", None, [(83, 64, 144, 144)]),
    (f"{doc}/opencv4/html/227943776_1.jpg", None, [(113, 94, 188, 188)]),
    (f"{doc}/opencv4/html/230501201_1.jpg", None, [(116, 213, 370, 370)]),
    (f"{doc}/opencv4/html/05.jpg", "538x512+0+0", [(117, 112, 302, 302)]),
    (f"{doc}/opencv4/html/12.jpg", "538x512+0+0", [(116, 23, 329, 329)]),
    (f"{doc}/opencv4/html/example.jpg", "387x580+0+0", [(26, 152, 350, 350)]),
    (f"{sk}/astronaut.png", None, [(176, 66, 95, 95)]),
    (f"{sk}/camera.png", None, [(180, 125, 77, 75, "aside")]),
]
landscapes = sorted(glob.glob("/usr/share/backgrounds/*.jpg"))
dlib = os.path.join(work, "x/usr/share/doc/libdlib19.1/examples/faces")
held = []
for xml in ("training.xml", "testing.xml"):
    for image in ET.parse(os.path.join(dlib, xml)).getroot().iter("image"):
        held.append((os.path.join(dlib, image.get("file")), None,
                     [tuple(int(b.get(k)) for k in ("left", "top", "width", "height")) for b in image.iter("box")
                      if b.get("ignore") != "1"]))
held.append((os.path.join(work, "x/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"), None,
             [(166, 145, 196, 168)]))
held_landscapes = sorted(glob.glob("/usr/share/backgrounds/mate/nature/*.jpg"))
def convert(*args):
    subprocess.run(["convert", *args], check=True)
def write_set(prefix, photos, landscapes, listname):
    lines = []
    for i, (path, crop, faces) in enumerate(photos):
        name = os.path.join(out, f"{prefix}{i:02d}.jpg")
        convert(path, *(["-crop", crop, "+repage"] if crop else []), "-quality", "92", name)
        w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", name]).split())
        lines.append(" ".join([name] + [",".join(map(str, f)) for f in faces]))
        # The photo 2400 pixels high at either end of a wide canvas.
        k = 2400 / h
        pw = round(w * k)
        for shape, width in (("3x2", 3600), ("3x1", 7200)):
            for side in ("left", "right"):
                x = 0 if side == "left" else width - pw
                canvas = os.path.join(out, f"{prefix}{i:02d}_{shape}_{side}.jpg")
                back = landscapes[i % len(landscapes)]
                # The landscape read at a reduced JPEG scale and scaled by
                # averaging: only the face's photo needs care.
                convert("-define", f"jpeg:size={width}x2400", back, "-scale", f"{width}x2400^", "-gravity", "center",
                        "-extent", f"{width}x2400",
                        "(", name, "-resize", f"{pw}x2400!", ")", "-gravity", "northwest",
                        "-geometry", f"+{x}+0", "-composite", "-quality", "90", canvas)
                moved = [",".join([str(round(f[0] * k + x)), str(round(f[1] * k)), str(round(f[2] * k)),
                                   str(round(f[3] * k))] + list(f[4:])) for f in faces]
                lines.append(" ".join([canvas] + moved))
    for path in landscapes:
        lines.append(path)
    with open(os.path.join(work, listname), "w") as f:
        f.write("\n".join(lines) + "\n")
write_set("face", photos, landscapes, "list.txt")
write_set("held", held, held_landscapes, "held-out.txt")
PY
# QUILLORA_BENCH_ONLY=NAME measures only the candidates whose name starts so
# (quillora: the program's own detector).
only=(${QUILLORA_BENCH_ONLY:+--only "$QUILLORA_BENCH_ONLY"})
"$BUILD_DIR/bench/framing/bench_framing" --title "The test set" "${only[@]}" "$work/list.txt" \
  ${QUILLORA_BENCH_SHOW:+--show}
echo
"$BUILD_DIR/bench/framing/bench_framing" --title "The held-out set" "${only[@]}" "$work/held-out.txt" \
  ${QUILLORA_BENCH_SHOW:+--show}
