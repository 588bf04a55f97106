"""Opens a DXF file with ezdxf, audits it and prints what it found as JSON."""
import json
import sys

import ezdxf


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    msp = doc.modelspace()
    out = {
        "version": doc.dxfversion,
        "encoding": doc.encoding,
        "errors": [str(e.message) for e in auditor.errors],
        "fixes": [str(f.message) for f in auditor.fixes],
        "entities": [],
        "blocks": sorted(b.name for b in doc.blocks),
        "layers": sorted(l.dxf.name for l in doc.layers),
        "styles": sorted(s.dxf.name for s in doc.styles),
        "layouts": sorted(doc.layouts.names()),
    }
    for e in msp:
        item = {"type": e.dxftype(), "handle": e.dxf.handle, "layer": e.dxf.layer}
        if e.dxftype() == "INSERT":
            item["name"] = e.dxf.name
            item["attribs"] = {a.dxf.tag: a.dxf.text for a in e.attribs}
            item["scale"] = [float(e.dxf.xscale), float(e.dxf.yscale), float(e.dxf.zscale)]
            item["rotation"] = float(e.dxf.rotation)
            item["insert"] = [float(v) for v in e.dxf.insert]
        elif e.dxftype() == "MTEXT":
            item["text"] = e.text
        elif e.dxftype() == "TEXT":
            item["text"] = e.dxf.text
        elif e.dxftype() == "LWPOLYLINE":
            item["points"] = [list(p) for p in e.get_points("xyseb")]
            item["closed"] = bool(e.closed)
        item["xdata"] = [a for a in ("Zunro",) if e.has_xdata(a)]
        out["entities"].append(item)
    # The entity types of each block that is no layout.
    out["block_entities"] = {
        b.name: [e.dxftype() for e in b] for b in doc.blocks if not b.name.upper().startswith(("*MODEL_SPACE", "*PAPER_SPACE"))
    }
    out["xrefs"] = {b.name: b.block.dxf.xref_path for b in doc.blocks if b.block.dxf.flags & 4}
    root = doc.rootdict
    out["rootkeys"] = sorted(root.keys())
    out["xrecords"] = {
        k: [[t.code, str(t.value)] for t in v.tags] for k, v in root.items() if v.dxftype() == "XRECORD"
    }
    json.dump(out, sys.stdout, ensure_ascii=False, sort_keys=True)


if __name__ == "__main__":
    main(sys.argv[1])
