#pragma once
// A drawing as an independent reader (ezdxf) sees it: the model space's
// entities with their points, alignment, height, width factor and style, and
// the texts that fall in a cell of a drawn table by the host's text metrics
// (a character as wide as height x width factor when it is wide, half that
// when it is ASCII).
#include <map>
#include <string>
#include <vector>

namespace zt {

struct DxfEntity {
    std::string type;
    std::map<std::string, std::string> fields;
    const std::string& get(const std::string& key) const;
    double number(const std::string& key) const;
    // The n-th coordinate of a point field "x,y,z".
    double coord(const std::string& key, int n) const;
};

struct DxfDump {
    int auditErrors = -1;  // -1: the reader failed
    std::vector<DxfEntity> entities;
    std::string error;     // the reader's output when it failed
    std::vector<const DxfEntity*> ofType(const std::string& type) const;
};

// Runs ezdxf (Debian's /usr/bin/python3, through RunPython) over the file.
DxfDump DumpDxf(const std::string& path);

// The drawing's dictionaries and xrecords as ezdxf reads the file: one line
// each with its handle, owner, entries (key and handle, sorted) or data; ""
// when the reader fails. Two states of a drawing's marks compare as text.
std::string DumpDictionaries(const std::string& path);

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The box a TEXT or MTEXT covers by the metrics rule.
Box TextBox(const DxfEntity& text);
// The texts whose box centre lies inside the cell, top line first, then left
// to right, joined by one blank; "" for none.
std::string CellText(const DxfDump& dump, const Box& cell);

}  // namespace zt
