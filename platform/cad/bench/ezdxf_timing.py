#!/usr/bin/python3
"""Times ezdxf reading and writing the benchmark drawing, for the ratio to bench_dxf.

Usage: ezdxf_timing.py BIN_DIR   (BIN_DIR holds bench_dxf)
"""
import os
import subprocess
import sys
import tempfile
import time

import ezdxf


def best_of(n, fn):
    best = None
    for _ in range(n):
        t = time.perf_counter()
        fn()
        d = time.perf_counter() - t
        best = d if best is None else min(best, d)
    return best


def main(bin_dir):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bench.dxf")
        subprocess.run([os.path.join(bin_dir, "bench_dxf"), "--make-file", path], check=True)
        size = os.path.getsize(path)
        docs = []
        read = best_of(2, lambda: docs.append(ezdxf.readfile(path)))
        out = os.path.join(tmp, "out.dxf")
        write = best_of(2, lambda: docs[-1].saveas(out))
        result = subprocess.run([os.path.join(bin_dir, "bench_dxf"), "--benchmark_format=csv"],
                                check=True, capture_output=True, text=True).stdout
        ours = {}
        for line in result.splitlines():
            if line.startswith('"BM_'):
                cols = line.split(",")
                ours[cols[0].strip('"')] = float(cols[2]) / 1000.0 if cols[4] == "ms" else float(cols[2])
        print(f"file: {size / 1e6:.1f} MB")
        print(f"ezdxf read  {read:.3f} s   write {write:.3f} s")
        if ours:
            r, w = ours.get("BM_ReadDxf"), ours.get("BM_WriteDxf")
            print(f"host  read  {r:.3f} s   write {w:.3f} s")
            print(f"ratio (ezdxf / host): read {read / r:.1f}x   write {write / w:.1f}x")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
