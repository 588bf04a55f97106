"""Prints the redline annotations of a DXF file as JSON, read by ezdxf."""
import json
import sys

import ezdxf


def xdata(e):
    if not e.has_xdata("Zunro"):
        return None
    out = []
    for code, value in e.get_xdata("Zunro"):
        out.append([code, list(value) if isinstance(value, tuple) or hasattr(value, "x") else value])
    return out


def main(path):
    doc = ezdxf.readfile(path)
    out = {"errors": [str(e.message) for e in doc.audit().errors], "polylines": [], "mtexts": [], "groups": [],
           "handles": {}}
    for e in doc.modelspace():
        if e.dxftype() == "LWPOLYLINE":
            out["polylines"].append({"handle": e.dxf.handle, "points": [[round(v, 6) for v in p]
                                                                        for p in e.get_points("xyse")],
                                     "color": e.dxf.color, "layer": e.dxf.layer, "xdata": xdata(e),
                                     "invisible": e.dxf.invisible})
        elif e.dxftype() == "MTEXT":
            out["mtexts"].append({"handle": e.dxf.handle, "text": e.text, "insert": list(e.dxf.insert),
                                  "attachment": e.dxf.attachment_point, "height": e.dxf.char_height,
                                  "style": e.dxf.style, "color": e.dxf.color, "layer": e.dxf.layer,
                                  "xdata": xdata(e), "invisible": e.dxf.invisible})
    for name, group in doc.groups:
        out["groups"].append({"name": name, "handles": sorted(x.dxf.handle for x in group)})
    print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1])
