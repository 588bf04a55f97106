"""Opens DXF files with ezdxf and prints, for each, its audit errors and the
model space's entities, one line each, with their geometry rounded to three
decimals; with several files each starts with a line "== <path>"."""
import sys

import ezdxf


def num(v):
    r = round(float(v), 3)
    return "0" if r == 0 else f"{r:g}"


def pt(p):
    return f"{num(p[0])},{num(p[1])}"


def describe(e):
    t = e.dxftype()
    head = f"{t} {e.dxf.layer}"
    if t == "LINE":
        return f"{head} {pt(e.dxf.start)} {pt(e.dxf.end)}"
    if t == "LWPOLYLINE":
        pts = []
        for x, y, s, w, b in e.get_points("xyseb"):
            pts.append(f"{num(x)},{num(y)}" + (f"/{num(s)}-{num(w)}" if s or w else ""))
        return f"{head} {'closed' if e.closed else 'open'} " + " ".join(pts)
    if t == "CIRCLE":
        return f"{head} {pt(e.dxf.center)} r={num(e.dxf.radius)}"
    if t == "ARC":
        return f"{head} {pt(e.dxf.center)} r={num(e.dxf.radius)} {num(e.dxf.start_angle % 360)}-{num(e.dxf.end_angle % 360)}"
    if t in ("TEXT", "ATTDEF"):
        s = f"{head} '{e.dxf.text}' {pt(e.dxf.insert)} h={num(e.dxf.height)} rot={num(e.dxf.rotation)}"
        if e.dxf.halign or e.dxf.valign:
            s += f" align={e.dxf.halign}/{e.dxf.valign}@{pt(e.dxf.align_point)}"
        if t == "ATTDEF":
            s += f" tag={e.dxf.tag} prompt='{e.dxf.prompt}' flags={e.dxf.flags}"
        return s
    if t == "MTEXT":
        return (f"{head} '{e.text}' {pt(e.dxf.insert)} h={num(e.dxf.char_height)} w={num(e.dxf.width)} "
                f"at={e.dxf.attachment_point}")
    return head


def main(paths):
    for path in paths:
        if len(paths) > 1:
            print(f"== {path}")
        doc = ezdxf.readfile(path)
        print(f"errors={len(doc.audit().errors)}")
        for e in doc.modelspace():
            print(describe(e))


if __name__ == "__main__":
    main(sys.argv[1:])
