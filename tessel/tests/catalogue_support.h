#pragma once
// Catalogue tests in drafthost as IntelliCAD: catalogue attributes, a
// template frame and texts drawn with the host's own commands, the road
// through ZLIST to the template manager, and a project with drawings.
#include <string>
#include <vector>

#include "cad/geom.h"
#include "query_rows.h"
#include "tessel_support.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace tt {

using ResBufInserts = std::vector<double>;

// The heading a template draws as its own fixed text (固定文字).
inline constexpr const char* kHeading = "图纸目录";

class CatalogueTest : public TesselTest {
protected:
    void SetUp() override;

    // Queues the drawing of frame block FRAME (210 x 297) inserted at origin
    // with the scale, and the texts 序号, 图纸名称, 图号, 折合A1, 合计张数 (TEXT)
    // and 页码 (MTEXT) on it; the texts' sizes and places follow the scale.
    // An extra text, when given, goes on the row line right of 图号; a
    // heading (kHeading is the fixed text's) above the rows, in larger type.
    void drawTemplate(double scale, const cad::Point3d& origin, const std::string& extraText = {},
                      const std::string& heading = {});
    // Builder rows mapped to the attribute of their own name ("图框属性：…"
    // included); any other to 页数.
    void mapTemplateTexts(ui::Dialog& builder);
    // ZLIST with the origin as base point, the template manager opened from
    // the catalogue dialog (its handler queued by the caller), the catalogue
    // dialog closed; runs the queued input.
    void openManagerAndClose();
    // A template drawn at scale 1 and stored through the builder with that
    // many records per page; its id, 0 when none was stored.
    int buildTemplate(int perPage, const std::string& extraText = {}, const std::string& heading = {});
    // The x scales of the FRAME inserts of model space.
    ResBufInserts frameInserts();
    // Project 5 "塔楼" with specialty 1 and n drawings (number "G-<k>", name
    // "图<k>", size A1-0) designed by user 1.
    void seedProject(int n);

    static ui::ListCtrl& list(ui::Dialog& d, int id) { return *d.Item<ui::ListCtrl>(id); }
    Rows rows(const std::string& q) const { return QueryRows(catalog(), q); }
    std::string scalar(const std::string& q) const { return QueryScalar(catalog(), q); }

    std::string module;
};

}  // namespace tt
