"""Reads a drawing with ezdxf and prints its model-space entities with their
"Zunro" data, polyline vertices, texts and the groups, as JSON."""
import json
import sys

import ezdxf


def value(v):
    if hasattr(v, "x"):
        return [float(v.x), float(v.y), float(v.z)]
    if isinstance(v, float):
        return v
    return v


def main(path):
    doc = ezdxf.readfile(path)
    out = {"errors": [], "entities": [], "groups": []}
    auditor = doc.audit()
    out["errors"] = [str(e.message) for e in auditor.errors]
    for e in doc.modelspace():
        item = {"type": e.dxftype(), "handle": e.dxf.handle, "layer": e.dxf.layer,
                "color": e.dxf.get("color", 256), "invisible": e.dxf.get("invisible", 0)}
        if e.has_xdata("Zunro"):
            item["xdata"] = [[t.code, value(t.value)] for t in e.get_xdata("Zunro")]
        if e.dxftype() == "LWPOLYLINE":
            item["points"] = [[float(c) for c in p] for p in e.get_points("xyseb")]
        if e.dxftype() == "MTEXT":
            item["contents"] = e.text
            item["attachment"] = e.dxf.attachment_point
            item["style"] = e.dxf.style
            item["height"] = e.dxf.char_height
            item["insert"] = value(e.dxf.insert)
        out["entities"].append(item)
    for name, group in doc.groups:
        out["groups"].append({"name": name, "handles": [x.dxf.handle for x in group]})
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
