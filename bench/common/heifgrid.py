#!/usr/bin/env python3
"""heifgrid.py IN OUT COLUMNS ROWS WIDTH HEIGHT

Makes a grid HEIC (a picture stored as tiles, as phones store their large
photos) out of IN, a file heif-enc wrote from the tiles in row order (one
item each, numbered 1 to COLUMNS * ROWS): adds a grid item of WIDTH x
HEIGHT made of them and makes it the primary picture. heif-enc of this
Debian release writes no grids itself.
"""
import struct, sys


def boxes(data):
    out, at = [], 0
    while at < len(data):
        size = struct.unpack(">I", data[at:at + 4])[0]
        if size < 8 or at + size > len(data):
            sys.exit("unexpected box layout")
        out.append([data[at + 4:at + 8], data[at + 8:at + size]])
        at += size
    return out


def box(kind, payload):
    return struct.pack(">I", len(payload) + 8) + kind + payload


def be(value, size):
    return value.to_bytes(size, "big")


def main():
    src, dst, columns, rows, width, height = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
    top = boxes(open(src, "rb").read())
    if top[1][0] != b"meta":
        sys.exit("no meta box second")
    meta_head, meta = top[1][1][:4], boxes(top[1][1][4:])
    tiles = rows * columns
    grid = tiles + 1
    descriptor = bytes([0, 0, rows - 1, columns - 1]) + be(width, 2) + be(height, 2)
    dimg = box(b"dimg", be(grid, 2) + be(tiles, 2) + b"".join(be(i, 2) for i in range(1, tiles + 1)))
    parts, locations, has_iref = [], None, False
    for kind, payload in meta:
        if kind == b"pitm":
            payload = payload[:4] + be(grid, 2)
        elif kind == b"iinf":
            count = struct.unpack(">H", payload[4:6])[0]
            payload = payload[:4] + be(count + 1, 2) + payload[6:] + box(
                b"infe", be(0x02000000, 4) + be(grid, 2) + be(0, 2) + b"grid\0")
        elif kind == b"iref":
            payload += dimg
            has_iref = True
        elif kind == b"iprp":
            rebuilt, index = b"", 0
            for sub, content in boxes(payload):
                if sub == b"ipco":
                    index = len(boxes(content)) + 1
                    content += box(b"ispe", be(0, 4) + be(width, 4) + be(height, 4))
                elif sub == b"ipma":
                    version, wide = content[0], content[3] & 1
                    count = struct.unpack(">I", content[4:8])[0]
                    content = content[:4] + be(count + 1, 4) + content[8:] + be(grid, 2 if version < 1 else 4) + \
                        be(1, 1) + be(index, 2 if wide else 1)
                rebuilt += box(sub, content)
            payload = rebuilt
        if kind == b"iloc":
            locations = payload
        else:
            parts.append(box(kind, payload))
    if not has_iref:
        parts.append(box(b"iref", be(0, 4) + dimg))
    version = locations[0]
    offset_size, length_size = locations[4] >> 4, locations[4] & 15
    base_size = locations[5] >> 4
    index_size = locations[5] & 15 if version >= 1 else 0
    id_size = 2 if version < 2 else 4

    def rebuild(delta, grid_offset):
        out, at = bytearray(locations[:6]), 6
        count = int.from_bytes(locations[at:at + id_size], "big")
        at += id_size
        out += be(count + 1, id_size)
        for _ in range(count):
            out += locations[at:at + id_size]
            at += id_size
            method = 0
            if version >= 1:
                method = int.from_bytes(locations[at:at + 2], "big") & 15
                out += locations[at:at + 2]
                at += 2
            out += locations[at:at + 2]
            at += 2
            base = int.from_bytes(locations[at:at + base_size], "big")
            at += base_size
            out += be(base + delta if method == 0 and base_size else base, base_size)
            extents = int.from_bytes(locations[at:at + 2], "big")
            out += locations[at:at + 2]
            at += 2
            for _ in range(extents):
                out += locations[at:at + index_size]
                at += index_size
                offset = int.from_bytes(locations[at:at + offset_size], "big")
                at += offset_size
                out += be(offset + delta if method == 0 and not base_size else offset, offset_size)
                out += locations[at:at + length_size]
                at += length_size
        out += be(grid, id_size) + (be(0, 2) if version >= 1 else b"") + be(0, 2) + be(0, base_size) + be(1, 2) + \
            bytes(index_size) + be(grid_offset, offset_size) + be(len(descriptor), length_size)
        return bytes(out)

    def meta_of(iloc):
        return box(b"meta", meta_head + box(b"iloc", iloc) + b"".join(parts))

    old_meta = len(top[1][1]) + 8
    delta = len(meta_of(rebuild(0, 0))) - old_meta
    head = box(top[0][0], top[0][1])
    rest = b"".join(box(k, p) for k, p in top[2:])
    grid_offset = len(head) + old_meta + delta + len(rest) + 8
    with open(dst, "wb") as out:
        out.write(head + meta_of(rebuild(delta, grid_offset)) + rest + box(b"mdat", descriptor))


main()
