#!/usr/bin/python3
"""Times ezdxf reading a drawing and writing it again, for bench_dxf's ratios.

Usage: ezdxf_timing.py DRAWING OUT   prints "READ_SECONDS WRITE_SECONDS"
"""
import sys
import time

import ezdxf


def main(path, out):
    t = time.perf_counter()
    doc = ezdxf.readfile(path)
    read = time.perf_counter() - t
    t = time.perf_counter()
    doc.saveas(out)
    write = time.perf_counter() - t
    print(f"{read:.6f} {write:.6f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
