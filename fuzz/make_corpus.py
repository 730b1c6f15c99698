#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: small BMP files of every loaded depth and
layout, some cut short or with odd headers, each followed by the 21 bytes from
which the fuzzer takes its client area, antialiasing and fragment."""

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
        "bits16": bmp(10, 10, 16),
        "far_offset24": bmp(10, 10, 24, off_bits=0xFFFFFFF0),
        "huge_claim24": bmp(10, 10, 24)[:18] + struct.pack("<ii", 0x7FFFFFFF, 0x7FFFFFFF) + bmp(10, 10, 24)[26:],
    }
    settings = [controls(64, 48, 0, 2, 3, 30, 20), controls(1024, 1024, 1, 0, 0, 8, 8),
                controls(7, 300, 1, 5, 1, 400, 200)]
    for name, data in files.items():
        for index, tail in enumerate(settings):
            with open(os.path.join(out, f"{name}_{index}.bmp"), "wb") as f:
                f.write(data + tail)


if __name__ == "__main__":
    main()
