"""Reads a DXF file with ezdxf and prints its model space, one entity a line:
the type, then tab-separated key=value fields (points as x,y,z; numbers
rounded to four decimals). The first line is "audit=<errors>"."""
import sys

import ezdxf


def num(v):
    r = round(float(v), 4)
    return "0" if r == 0 else f"{r:.12g}"


def pt(p):
    return ",".join(num(c) for c in (list(p) + [0, 0, 0])[:3])


def fields(e):
    t = e.dxftype()
    f = {"handle": e.dxf.handle, "layer": e.dxf.layer}
    if t == "LINE":
        f["start"], f["end"] = pt(e.dxf.start), pt(e.dxf.end)
    elif t == "LWPOLYLINE":
        f["points"] = ";".join(f"{num(x)},{num(y)},{num(s)},{num(w)},{num(b)}" for x, y, s, w, b in e.get_points("xyseb"))
        f["closed"] = int(bool(e.closed))
    elif t == "POLYLINE":
        f["points"] = ";".join(
            f"{num(v.dxf.location[0])},{num(v.dxf.location[1])},{num(v.dxf.start_width)},{num(v.dxf.end_width)},"
            f"{num(v.dxf.bulge)}" for v in e.vertices)
        f["closed"] = int(bool(e.is_closed))
        f["width"] = num(e.dxf.default_start_width)
    elif t == "TEXT":
        f["text"] = e.dxf.text
        f["insert"], f["align"] = pt(e.dxf.insert), pt(e.dxf.get("align_point", e.dxf.insert))
        f["halign"], f["valign"] = e.dxf.halign, e.dxf.valign
        f["height"], f["wf"] = num(e.dxf.height), num(e.dxf.get("width", 1))
        f["style"] = e.dxf.style
    elif t == "MTEXT":
        f["text"], f["raw"] = e.plain_text(), e.text
        f["insert"], f["attach"] = pt(e.dxf.insert), e.dxf.attachment_point
        f["height"], f["width"] = num(e.dxf.char_height), num(e.dxf.get("width", 0))
        f["style"] = e.dxf.style
    elif t == "INSERT":
        f["name"], f["insert"] = e.dxf.name, pt(e.dxf.insert)
        f["scale"] = ",".join(num(v) for v in (e.dxf.xscale, e.dxf.yscale, e.dxf.zscale))
    elif t == "HATCH":
        f["pattern"], f["solid"] = e.dxf.pattern_name, e.dxf.solid_fill
        paths = []
        for p in e.paths:
            if hasattr(p, "vertices"):
                paths.append("poly:" + "|".join(f"{num(v[0])},{num(v[1])},{num(v[2] if len(v) > 2 else 0)}" for v in p.vertices))
            else:
                parts = []
                for edge in p.edges:
                    kind = type(edge).__name__.replace("Edge", "").lower()
                    if kind == "spline":
                        parts.append("spline:" + "|".join(f"{num(c[0])},{num(c[1])}" for c in edge.control_points))
                    elif kind == "line":
                        parts.append(f"line:{num(edge.start[0])},{num(edge.start[1])}|{num(edge.end[0])},{num(edge.end[1])}")
                    else:
                        parts.append(kind)
                paths.append("edges:" + " ".join(parts))
        f["paths"] = ";".join(paths)
    elif t == "SPLINE":
        f["control"] = ";".join(pt(c) for c in e.control_points)
    return f


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    print(f"audit={len(auditor.errors)}")
    styles = {s.dxf.name.upper(): s for s in doc.styles}
    for e in doc.modelspace():
        f = fields(e)
        style = styles.get(str(f.get("style", "")).upper())
        if style is not None:
            f["style_wf"] = num(style.dxf.width)
            f["style_font"] = style.dxf.font
        out = [e.dxftype()] + [f"{k}={str(v).replace(chr(9), ' ').replace(chr(10), ' ')}" for k, v in f.items()]
        print("\t".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
