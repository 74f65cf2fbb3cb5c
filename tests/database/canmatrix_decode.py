#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Decodes frames with canmatrix, as the reference the signal decoder is compared with.
# Usage: canmatrix_decode.py DBC FRAMES [DBC FRAMES ...]
# FRAMES has one frame per line: "<id> <ext 0|1> <hex payload>".
# Prints one line per decoded signal: case<TAB>frame<TAB>signal<TAB>raw<TAB>physical<TAB>label
# (case and frame are 0-based; label is empty when the raw value has no description).
# Exit code 3: canmatrix is not installed.
import sys

try:
    import canmatrix
    import canmatrix.formats
except ImportError:
    sys.exit(3)


def main():
    args = sys.argv[1:]
    out = []
    for case in range(len(args) // 2):
        db = canmatrix.formats.loadp_flat(args[2 * case])
        with open(args[2 * case + 1]) as f:
            lines = [line.split() for line in f if line.strip()]
        for index, (ident, ext, data) in enumerate(lines):
            frame = db.frame_by_id(canmatrix.ArbitrationId(int(ident), extended=ext == "1"))
            if frame is None:
                continue
            for name, value in frame.decode(bytearray.fromhex(data)).items():
                raw = value.raw_value
                raw_text = repr(float(raw)) if isinstance(raw, float) else str(int(raw))
                label = value.named_value if isinstance(value.named_value, str) else ""
                out.append("%d\t%d\t%s\t%s\t%r\t%s" % (case, index, name, raw_text, float(value.phys_value), label))
    sys.stdout.write("\n".join(out) + "\n")


main()
