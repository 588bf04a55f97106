#include "catalogue_support.h"

#include "cad/dxf.h"
#include "cad/entities.h"

namespace foliotest {

std::vector<std::string> HeaderLines(int layoutNo) {
    return {"901", "华东设计院", "0", "0", "0", "一期住宅", "12", "BJ-01", "建筑", "3", "张三",
            std::to_string(layoutNo), "", "", "", "", "", "0", "1", "100.00"};
}

std::string RowLine(int k) {
    const std::string n = std::to_string(k);
    return n + "$建施$0" + n + "$图纸" + n + "$ $1$ $ $ $ ";
}

DrawnCatalogue DrawCatalogue(int layoutNo, const std::vector<std::string>& lines, const cad::Point3d& base,
                             FixedData* data) {
    DrawnCatalogue out;
    out.db = std::make_unique<cad::Database>();
    FixedData own;
    folio::CDwgListMaker maker(out.db.get());
    maker.SetData(data ? data : &own);
    maker.lines = lines;
    maker.rowCount = static_cast<int>(lines.size()) - 20;
    out.result = maker.DrawPages(layoutNo, base);
    out.created = maker.createdIds;
    return out;
}

zt::DxfDump SaveAndDump(cad::Database& db, const std::string& path) {
    cad::writeDxfFile(db, path);
    return zt::DumpDxf(path);
}

std::vector<std::string> TextsOf(const cad::Database& db) {
    std::vector<std::string> texts;
    for (cad::Handle h : db.modelSpace()->entities) {
        if (auto* t = db.get<cad::Text>(h); t && !t->erased) texts.push_back(t->text);
        if (auto* m = db.get<cad::MText>(h); m && !m->erased) texts.push_back(m->contents);
    }
    return texts;
}

}  // namespace foliotest
