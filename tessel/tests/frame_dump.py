"""Prints, for a saved drawing, what the frame placement left: the model-space
inserts with their attributes, and the named blocks' entities, as JSON."""
import json
import sys

import ezdxf


def entity(e):
    t = e.dxftype()
    if t == "ATTDEF":
        return [t, e.dxf.tag, e.dxf.text, int(e.dxf.flags)]
    if t in ("TEXT", "MTEXT"):
        return [t, e.dxf.text if t == "TEXT" else e.text]
    if t == "INSERT":
        return [t, e.dxf.name, [round(v, 3) for v in list(e.dxf.insert)[:2]], round(e.dxf.xscale, 3),
                round(e.dxf.rotation, 3)]
    if t == "POLYLINE":
        return [t, [[round(v.dxf.location[0], 3), round(v.dxf.location[1], 3)] for v in e.vertices],
                round(e.dxf.default_start_width, 3)]
    if t == "LINE":
        return [t, [round(c, 3) for c in list(e.dxf.start)[:2] + list(e.dxf.end)[:2]]]
    return [t]


doc = ezdxf.readfile(sys.argv[1])
out = {"errors": len(doc.audit().errors), "inserts": [], "blocks": {}}
for e in doc.modelspace():
    if e.dxftype() == "INSERT":
        out["inserts"].append({"name": e.dxf.name, "insert": [round(v, 3) for v in list(e.dxf.insert)[:2]],
                               "scale": round(e.dxf.xscale, 6), "rotation": round(e.dxf.rotation, 6),
                               "attribs": {a.dxf.tag: a.dxf.text for a in e.attribs}})
for name in sys.argv[2:]:
    b = doc.blocks.get(name)
    out["blocks"][name] = [entity(e) for e in b] if b is not None else None
print(json.dumps(out, ensure_ascii=False, sort_keys=True))
