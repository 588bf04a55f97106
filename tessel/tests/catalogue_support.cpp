/*
 * Plays the user of the template builder for the catalogue tests. Drawing is scripted: command
 * text is pushed to the editor's input and nothing happens until run() works it off, so the frame
 * and texts are pushed first, the dialog handlers queued next, and openManagerAndClose starts it.
 * The handlers fill in the dialogs as they open, and buildTemplate reads the stored template's id
 * back from the database. Project rows go straight into the tables.
 */
#include "catalogue_support.h"

#include <cstdio>

#include "cad/database.h"
#include "cad/entities.h"
#include "catalogue_dlg.h"
#include "catalogue_templates.h"
#include "ui/controls.h"

namespace tt {

namespace {

std::string pt(double x, double y) {
    char buf[64];
    // %g writes six significant digits: 27500 stays 27500, but 1234567 would turn into
    // 1.23457e+06, so drawn coordinates have to stay short.
    std::snprintf(buf, sizeof buf, "%g,%g", x, y);
    return buf;
}
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

void CatalogueTest::SetUp() {
    TesselTest::SetUp();
    // A skip or fatal failure in the base SetUp does not stop this one, so it leaves by itself
    // before it touches the database.
    if (IsSkipped() || HasFatalFailure()) return;
    // The test's own attributes in place of the seeded ones.
    sql("DELETE FROM dwgliststampatt");
    // A stored item refers to these ids as objvalueid, and tests compare them literally, 7 for 序号
    // or 33 for 页码.
    sql("INSERT INTO dwgliststampatt (id, name, dwgrcd) VALUES (7, '序号', 1), (10, '图纸名称', 1), (11, '图号', 1), "
        "(17, 'A1张数', 1), (33, '页码', 0), (34, '页数', 0), (14, '折合A1', 0), (51, '合计张数', 0)");
    module = installModule(Beside::Vaultdb);
}

void CatalogueTest::drawTemplate(double s, const cad::Point3d& o, const std::string& extraText,
                                 const std::string& heading) {
    // A host the test has already set up is kept, together with blocks added to its drawing
    // beforehand.
    if (!host_) newHost();
    // Each line break is an Enter. -BLOCK takes ALL, everything drawn so far, so the texts must
    // come after it or they would end up inside FRAME.
    std::string script = "RECTANG\n0,0\n210,297\n-BLOCK\nFRAME\n0,0\nALL\n\n";
    script += "INSERT\nFRAME\n" + pt(o.x, o.y) + "\n" + num(s) + "\n" + num(s) + "\n0\n";
    const struct {
        const char* text;
        double x, y;
    } texts[] = {{"序号", 10, 270}, {"图纸名称", 40, 270}, {"图号", 120, 270}, {"折合A1", 20, 20}, {"合计张数", 60, 20}};
    // At scale 100 from 500,500 the text 图号 lands at 500 + 120 * 100 = 12500 and 500 + 270 * 100 =
    // 27500, 300 high.
    for (const auto& t : texts)
        script += "TEXT\n" + pt(o.x + t.x * s, o.y + t.y * s) + "\n" + num(3 * s) + "\n0\n" + t.text + "\n\n";
    if (!extraText.empty())
        script += "TEXT\n" + pt(o.x + 170 * s, o.y + 270 * s) + "\n" + num(3 * s) + "\n0\n" + extraText + "\n\n";
    if (!heading.empty())
        script += "TEXT\n" + pt(o.x + 80 * s, o.y + 285 * s) + "\n" + num(5 * s) + "\n0\n" + heading + "\n\n";
    script += "MTEXT\n" + pt(o.x + 150 * s, o.y + 20 * s) + "\n" + pt(o.x + 190 * s, o.y + 10 * s) + "\n页码\n\n";
    ed().input().pushScript(script);
}

void CatalogueTest::mapTemplateTexts(ui::Dialog& d) {
    // The attribute a drawn text stands for: its own name, the heading's
    // fixed text, else the page count.
    auto attributeOf = [](const std::string& t) -> std::string {
        if (t == kHeading) return "固定文字";
        for (const char* n : {"序号", "图纸名称", "图号", "页码", "折合A1", "合计张数"})
            if (t == n) return t;
        // A text such as 附注 matches none of the names and is taken as the page count.
        return t.starts_with("图框属性：") ? t : "页数";
    };
    auto& entities = list(d, tessel::IDC_TPL_ENTITIES);
    for (int row = 0; row < entities.GetItemCount(); ++row) {
        const std::string text = entities.GetItemText(row, 0);
        bool done = false;
        for (int listId : {tessel::IDC_TPL_FRAME_ATTRS, tessel::IDC_TPL_RECORD_ATTRS}) {
            auto& attrs = list(d, listId);
            for (int a = 0; a < attrs.GetItemCount() && !done; ++a)
                if (attrs.GetItemText(a, 0) == attributeOf(text)) {
                    // One row is left selected in each list before the press, so a selection from
                    // an earlier round cannot be taken along.
                    for (int i = 0; i < entities.GetItemCount(); ++i) entities.SetItemSelected(i, i == row);
                    for (int i = 0; i < attrs.GetItemCount(); ++i) attrs.SetItemSelected(i, i == a);
                    d.PressButton(listId == tessel::IDC_TPL_FRAME_ATTRS ? tessel::IDC_TPL_TAKE_FRAME
                                                                        : tessel::IDC_TPL_TAKE_RECORD);
                    done = true;
                }
        }
    }
}

void CatalogueTest::openManagerAndClose() {
    driver->QueueDialog("CDrawCatalogueDlg", [this](ui::Dialog& d) {
        driver->ClearMessages();  // what the opening told is not asked about here
        d.PressButton(tessel::IDC_CAT_TEMPLATES);
        d.PressButton(ui::IDCANCEL);
    });
    ed().input().pushScript("ZLIST\n\n");
    EXPECT_EQ(run("", module), cad::RTNORM);
}

int CatalogueTest::buildTemplate(int perPage, const std::string& extraText, const std::string& heading) {
    drawTemplate(1, {0, 0, 0}, extraText, heading);
    // Handlers are found by dialog name, not in queue order: the catalogue dialog is queued last,
    // in openManagerAndClose, yet opens first.
    driver->QueueDialog("CCatalogueTemplateManagerDlg", [](ui::Dialog& d) {
        d.PressButton(tessel::IDC_TPL_ADD);
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CAddCatalogueTemplateDlg", [this](ui::Dialog& d) {
        mapTemplateTexts(d);
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CCatalogueTemplateInfoDlg", [perPage](ui::Dialog& d) {
        d.SetDlgItemText(tessel::IDC_TPL_NAME, "目录");
        d.SetDlgItemInt(tessel::IDC_TPL_RECORDS, perPage);
        d.PressButton(ui::IDOK);
    });
    openManagerAndClose();
    driver->ClearMessages();
    const std::string id = scalar("SELECT max(id) FROM dwgliststamp");
    return id.empty() ? 0 : std::stoi(id);
}

ResBufInserts CatalogueTest::frameInserts() {
    ResBufInserts out;
    cad::Database& db = *ed().database();
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* r = db.get<cad::BlockReference>(h); r && r->name == "FRAME") out.push_back(r->scale.x);
    return out;
}

void CatalogueTest::seedProject(int n) {
    sql("INSERT INTO projects (id, name, prjnumber, pstatus, builderunit) VALUES (5, '塔楼', 'T-5', 0, '甲方')");
    sql("INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (5, 0, '塔楼', 0)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 1, 1, 1)");
    for (int k = 1; k <= n; ++k) {
        // Drawing 21 gets fid 121, number G-021 and name 图21; with n = 0 the project stands
        // without drawings.
        const std::string f = std::to_string(100 + k);
        char number[16];
        std::snprintf(number, sizeof number, "G-%03d", k);
        sql("INSERT INTO drattributes (fid, pid, a1, a2, a5, a6, a7, a8) VALUES (" + f + ", 5, '塔楼', 'T-5', '系统管理员', "
            "'建施', '" + number + "', '图" + std::to_string(k) + "')");
        sql("INSERT INTO drfiles (fid, pid, filetype, filestateid) VALUES (" + f + ", 5, 0, 1)");
        sql("INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (" + f + ", 0, 'A1-0')");
    }
}

}  // namespace tt
