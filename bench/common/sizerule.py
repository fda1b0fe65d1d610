"""The build's size rule, for the benchmarks' floors to write what the
build writes (the program's own is wallpaperPhotoSize in
src/project/wallpapergeometry.cpp)."""
import math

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
