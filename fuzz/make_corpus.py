#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: small BMP files of every kind the viewer
reads (every header kind, depth and compression, both row orders), some cut
short or with odd headers, each followed by the 21 bytes from which the
fuzzer takes its client area, antialiasing and fragment."""

import os
import struct
import sys


def bmp(width, height, bits, info_size=40, compression=0, palette=None, off_bits=None, cut=None):
    rows = abs(height)
    stride = (width * bits + 31) // 32 * 4
    if palette is None:
        palette = {1: 2, 8: 256}.get(bits, 0)
    table = b"".join(struct.pack("<BBBB", i * 255 // max(palette - 1, 1), i, 255 - i % 256, 0)
                     for i in range(palette))
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression,
                       stride * rows, 2835, 2835, 0, 0)
    info += bytes(max(info_size - 40, 0))
    if off_bits is None:
        off_bits = 14 + len(info) + len(table)
    pixels = bytes((x * 7 + y * 13) & 255 for y in range(rows) for x in range(stride))
    body = info + table + pixels
    data = struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, off_bits) + body
    return data[:cut] if cut is not None else data


def bmp_kind(width, height, bits, info_size=40, compression=0, masks=(0, 0, 0, 0), colours=None, data=None,
             cut=None):
    """A file of any kind: an OS/2 1.x header (12 bytes, 16-bit sizes, 3-byte
    palette entries), an OS/2 2.x header (16 to 64 bytes) or a Windows one;
    masks behind a 40-byte header with bit fields, inside larger ones; pixel
    data as given (run-length codes) or packed rows of a pattern."""
    rows = abs(height)
    stride = (width * bits + 31) // 32 * 4
    core = info_size == 12
    if colours is None:
        colours = 1 << bits if bits <= 8 else 0
    entry = 3 if core else 4
    table = b"".join(struct.pack("<BBBB", (i * 37) & 255, (i * 91) & 255, (255 - i * 13) & 255, 0)[:entry]
                     for i in range(colours))
    if core:
        info = struct.pack("<IHHHH", 12, width, rows, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression,
                           min(stride * rows, 0xFFFFFFFF), 2835, 2835, colours if bits <= 8 else 0, 0)
        if info_size >= 56:
            info += struct.pack("<IIII", *masks)
        info = (info + bytes(max(info_size - len(info), 0)))[:info_size]
    extra = b""
    if compression in (3, 6) and info_size == 40:
        extra = struct.pack("<IIII", *masks)[:16 if compression == 6 else 12]
    if data is None:
        data = bytes((x * 7 + y * 13) & 255 for y in range(rows) for x in range(stride))
    off_bits = 14 + len(info) + len(extra) + len(table)
    body = info + extra + table + data
    out = struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, off_bits) + body
    return out[:cut] if cut is not None else out


def rle(width, height, rle4=False):
    """Run-length codes: a run, a literal, a move, each row ended, the picture ended."""
    codes = bytearray()
    for y in range(height):
        codes += bytes([min(width, 5), 0x12 if rle4 else y & 255])
        if width > 8:
            codes += bytes([0, 3, 1, 2] if rle4 else [0, 3, 1, 2, 3, 0])
        if y % 3 == 1:
            codes += bytes([0, 2, 2, 0])
        codes += bytes([0, 0])
    codes[-1] = 1
    return bytes(codes)


def controls(client_w, client_h, smooth, left, top, right, bottom):
    # Read from the end: client width, client height (2 bytes each, as an
    # offset from 1), the flag, then the four fragment numbers.
    tail = struct.pack(">IIII", bottom, right, top, left) + bytes([smooth])
    tail += struct.pack(">H", client_h - 1) + struct.pack(">H", client_w - 1)
    return tail


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus"
    os.makedirs(out, exist_ok=True)
    files = {
        "mono": bmp(37, 11, 1),
        "gray8": bmp(40, 30, 8),
        "rgb24": bmp(33, 17, 24),
        "topdown8": bmp(20, -9, 8),
        "topdown24": bmp(9, -20, 24),
        "v5_24": bmp(12, 12, 24, info_size=124),
        "v4_8": bmp(16, 5, 8, info_size=108),
        "wide24": bmp(300, 2, 24),
        "tall8": bmp(2, 300, 8),
        "one24": bmp(1, 1, 24),
        "short_palette8": bmp(8, 8, 8, palette=3),
        "cut_rows24": bmp(50, 50, 24, cut=2000),
        "cut_palette8": bmp(10, 10, 8, cut=300),
        "cut_info": bmp(10, 10, 24, cut=40),
        "cut_file_header": bmp(10, 10, 24, cut=9),
        "rle8": bmp(10, 10, 8, compression=1),
        "far_offset24": bmp(10, 10, 24, off_bits=0xFFFFFFF0),
        "huge_claim24": bmp(10, 10, 24)[:18] + struct.pack("<ii", 0x7FFFFFFF, 0x7FFFFFFF) + bmp(10, 10, 24)[26:],
        "os2_core8": bmp_kind(20, 9, 8, info_size=12),
        "os2_core1": bmp_kind(37, 5, 1, info_size=12),
        "os2_info4": bmp_kind(21, 7, 4, info_size=64),
        "os2_short_info": bmp_kind(13, 6, 8, info_size=16),
        "bits2": bmp_kind(19, 8, 2, colours=3),
        "bits4": bmp_kind(25, 11, 4),
        "bits16": bmp_kind(17, 9, 16),
        "bits16_565": bmp_kind(17, 9, 16, compression=3, masks=(0xF800, 0x07E0, 0x1F, 0)),
        "bits32": bmp_kind(11, 7, 32),
        "bits32_alpha": bmp_kind(11, 7, 32, compression=6, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "v5_alpha": bmp_kind(12, -9, 32, info_size=124, compression=3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "v4_1010102": bmp_kind(9, 9, 32, info_size=108, compression=3,
                               masks=(0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)),
        "masks_overlap": bmp_kind(9, 9, 16, compression=3, masks=(0xFFFF, 0xFF00, 0xF, 0)),
        "rle8": bmp_kind(30, 12, 8, compression=1, data=rle(30, 12)),
        "rle4": bmp_kind(30, 12, 4, compression=2, data=rle(30, 12, rle4=True)),
        "rle8_cut": bmp_kind(30, 12, 8, compression=1, data=rle(30, 12)[:40]),
        "rle8_top_down": bmp_kind(30, -12, 8, compression=1, data=rle(30, 12)),
        "rle8_huge_claim": bmp_kind(0x7FFF0000, 0x7FFF0000, 8, compression=1, data=bytes([0, 2, 255, 255] * 50 + [3, 3])),
        "cut_rows4": bmp_kind(40, 40, 4, cut=300),
        "jpeg_inside": bmp_kind(4, 4, 24, compression=4),
        "bits64": bmp_kind(4, 4, 64),
    }
    settings = [controls(64, 48, 0, 2, 3, 30, 20), controls(1024, 1024, 1, 0, 0, 8, 8),
                controls(7, 300, 1, 5, 1, 400, 200)]
    for name, data in files.items():
        for index, tail in enumerate(settings):
            with open(os.path.join(out, f"{name}_{index}.bmp"), "wb") as f:
                f.write(data + tail)


if __name__ == "__main__":
    main()
