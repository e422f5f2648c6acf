#!/usr/bin/python3
"""Compares two 4:2:0 YUV4MPEG2 streams sample by sample: the same size and frame count, and
at least MIN_SHARE of all samples within one code value. Prints one line; exit 1 when they
do not agree.

    scripts/y4m_agreement.py A.y4m B.y4m [MIN_SHARE]      (default 0.999)
"""
import sys

import numpy as np


def frames(path):
    data = open(path, "rb").read()
    end = data.index(b"\n")
    fields = {f[:1]: f[1:] for f in data[:end].split()[1:]}
    width, height = int(fields[b"W"]), int(fields[b"H"])
    size = width * height + 2 * ((width + 1) // 2) * ((height + 1) // 2)
    out, at = [], end + 1
    while at < len(data):
        line = data.index(b"\n", at)
        out.append(np.frombuffer(data, np.uint8, size, line + 1).astype(np.int16))
        at = line + 1 + size
    return (width, height), out


def main():
    (size_a, a), (size_b, b) = frames(sys.argv[1]), frames(sys.argv[2])
    least = float(sys.argv[3]) if len(sys.argv) > 3 else 0.999
    if size_a != size_b or len(a) != len(b) or not a:
        print("  %s x %d frames against %s x %d frames" % (size_a, len(a), size_b, len(b)))
        return 1
    differences = np.concatenate([np.abs(x - y) for x, y in zip(a, b)])
    share = float((differences <= 1).mean())
    print("  %d frames of %dx%d: %.4f %% of samples within one code value, largest difference %d"
          % (len(a), size_a[0], size_a[1], 100 * share, differences.max()))
    return 0 if share >= least else 1


if __name__ == "__main__":
    sys.exit(main())
