/*
 * Reads a DXF file with ezdxf in a Python process and works out where its texts stand. DumpDxf
 * turns the script's tab-separated lines into entities whose fields stay text until a number is
 * asked for. TextBox estimates a text's rectangle from those fields, and CellText uses the
 * rectangles to collect what is written in one cell of a drawn table.
 */
#include "testing/dxf_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "testing/python.h"
#include "testing/system_catalog.h"
#include "testing/fixtures.h"

namespace zt {

// A missing field reads as an empty string, which number and coord in turn read as 0.
const std::string& DxfEntity::get(const std::string& key) const {
    static const std::string none;
    const auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
}

double DxfEntity::number(const std::string& key) const { return std::atof(get(key).c_str()); }

// Counts comma-separated parts from 0: for "10.5,20,0" and n = 1 the result is 20, and for n = 3
// it is 0.
double DxfEntity::coord(const std::string& key, int n) const {
    std::stringstream in(get(key));
    std::string part;
    for (int i = 0; std::getline(in, part, ','); ++i)
        if (i == n) return std::atof(part.c_str());
    return 0;
}

// The pointers lead into entities, so they hold only while the dump lives and its list does not
// change.
std::vector<const DxfEntity*> DxfDump::ofType(const std::string& type) const {
    std::vector<const DxfEntity*> out;
    for (const auto& e : entities)
        if (e.type == type) out.push_back(&e);
    return out;
}

std::string DumpDictionaries(const std::string& path) {
    const std::string script =
        "import ezdxf,sys\n"
        "d=ezdxf.readfile(sys.argv[1])\n"
        "for e in d.objects:\n"
        "  t=e.dxftype()\n"
        "  if t=='DICTIONARY':\n"
        "    print(t,e.dxf.handle,e.dxf.owner,sorted((k,v if isinstance(v,str) else v.dxf.handle) for k,v in e.items()))\n"
        "  elif t=='XRECORD':\n"
        "    print(t,e.dxf.handle,e.dxf.owner,[(c,str(v)) for c,v in e.tags])\n";
    std::string out;
    // A failed run gives an empty string, and the script's output is lost with it.
    return RunPython({"-c", script, path}, &out) == 0 ? out : std::string();
}

DxfDump DumpDxf(const std::string& path) {
    DxfDump dump;
    std::string out;
    const int rc = RunPython({SourcePath("testing/ezdxf_dump.py"), path}, &out);
    std::stringstream in(out);
    std::string line;
    // Without the leading audit line the output is no dump, and all of it, such as a Python
    // traceback, becomes the error text.
    if (rc != 0 || !std::getline(in, line) || line.rfind("audit=", 0) != 0) {
        dump.error = out;
        return dump;
    }
    dump.auditErrors = std::atoi(line.c_str() + 6);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string part;
        DxfEntity e;
        std::getline(fields, e.type, '\t');
        while (std::getline(fields, part, '\t')) {
            // Cut at the first '=', so a value may hold more of them: "text=a=b" gives the key
            // "text" and the value "a=b".
            const size_t eq = part.find('=');
            if (eq != std::string::npos) e.fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        dump.entities.push_back(std::move(e));
    }
    return dump;
}

namespace {

// Half-widths of the text: two for a character beyond ASCII, one for ASCII.
double halfWidths(const std::string& s) {
    double n = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of a UTF-8 character: 0xE2 starts one of 3 bytes, which
        // counts as 2 half-widths.
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        n += c < 0x80 ? 1 : 2;
        i += len;
    }
    return n;
}

}  // namespace

// The box is an estimate, one line high; four ASCII characters at height 2.5 and width factor 1
// are 4 * 2.5 / 2 = 5 wide.
Box TextBox(const DxfEntity& t) {
    const double h = t.number("height");
    if (t.type == "MTEXT") {
        const double w = halfWidths(t.get("text")) * h * (t.fields.count("style_wf") ? t.number("style_wf") : 1) / 2;
        const int a = std::atoi(t.get("attach").c_str());
        // Attachment points run from 1 at the top left to 9 at the bottom right, row by row: 6
        // gives col 2 and row 1, the middle of the right edge.
        const int col = (std::clamp(a, 1, 9) - 1) % 3, row = (std::clamp(a, 1, 9) - 1) / 3;
        const double x = t.coord("insert", 0) - (col == 0 ? 0 : col == 1 ? w / 2 : w);
        const double top = t.coord("insert", 1) + (row == 0 ? 0 : row == 1 ? h / 2 : h);
        return {x, top - h, x + w, top};
    }
    const double w = halfWidths(t.get("text")) * h * t.number("wf") / 2;
    const int ha = std::atoi(t.get("halign").c_str()), va = std::atoi(t.get("valign").c_str());
    // With both alignments 0 the text starts at its insertion point; otherwise the alignment point
    // places it.
    const bool aligned = ha != 0 || va != 0;
    const double ax = t.coord(aligned ? "align" : "insert", 0), ay = t.coord(aligned ? "align" : "insert", 1);
    double x = ax, y = ay;
    // Horizontal alignment 4 centres the text both ways, so it appears here and in the vertical
    // choice below.
    if (ha == 1 || ha == 4) x -= w / 2;
    else if (ha == 2) x -= w;
    if (ha == 4 || va == 2) y -= h / 2;
    else if (va == 3) y -= h;
    return {x, y, x + w, y + h};
}

std::string CellText(const DxfDump& dump, const Box& cell) {
    std::vector<std::pair<Box, std::string>> found;
    for (const auto& e : dump.entities) {
        if (e.type != "TEXT" && e.type != "MTEXT") continue;
        const Box b = TextBox(e);
        const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        // The centre decides, borders included, so a text that sticks out of its cell still
        // belongs to it.
        if (cx >= cell.x0 && cx <= cell.x1 && cy >= cell.y0 && cy <= cell.y1) found.emplace_back(b, e.get("text"));
    }
    // Reading order: from the top down, then left to right among texts whose tops differ by no
    // more than 1e-6.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.first.y1 - b.first.y1) > 1e-6) return a.first.y1 > b.first.y1;
        return a.first.x0 < b.first.x0;
    });
    std::string out;
    for (const auto& f : found) out += (out.empty() ? "" : " ") + f.second;
    return out;
}

}  // namespace zt
