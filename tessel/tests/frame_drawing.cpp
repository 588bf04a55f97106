/*
 * Builds test drawings, SQL rows and queued user input for the frame tests. The name functions tie
 * everything together: block definitions and the inserts that use them are linked by name alone,
 * so both sides have to call the same function with the same numbers. The drawing helpers change
 * the database at once or return finished text. The two Queue functions only line up input and a
 * dialog answer, which take effect when a test later runs the commands.
 */
#include "frame_drawing.h"

#include "cad/dxf.h"
#include "cad/entities.h"
#include "stamp_frame_dlg.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"

namespace tt {

// The template comes before the running number in the name, the reverse of the parameter order:
// running 4 of template 3 gives "_TOLVA_3_4_84100_59400". The size part is fixed at 841 x 594
// times 100, whatever the template.
std::string FrameBlockName(int running, int templateId) {
    return "_TOLVA_" + std::to_string(templateId) + "_" + std::to_string(running) + "_84100_59400";
}
std::string TitleBlockName(int running, int templateId) {
    return "_TSEAS_" + std::to_string(templateId) + "_" + std::to_string(running) + "_1";
}
std::string SealBlockName(int running, int templateId) {
    return "_TSEAL_" + std::to_string(templateId) + "_" + std::to_string(running) + "_1";
}

namespace {

// Every text sits at x = 10, so y alone keeps the texts of a block apart.
void addText(cad::Database& db, cad::BlockTableRecord* b, const std::string& text, double y) {
    auto t = std::make_unique<cad::Text>();
    t->text = text;
    t->position = {10, y, 0};
    db.appendEntity(b, std::move(t));
}

void addLine(cad::Database& db, cad::BlockTableRecord* b, const cad::Point3d& to) {
    auto l = std::make_unique<cad::Line>();
    l->end = to;
    db.appendEntity(b, std::move(l));
}

void addInsert(cad::Database& db, cad::BlockTableRecord* b, const std::string& name, const cad::Point3d& at) {
    auto r = std::make_unique<cad::BlockReference>();
    r->name = name;
    r->position = at;
    db.appendEntity(b, std::move(r));
}

// The frame's invisible attributes in the order the insert asks for them.
const std::pair<const char*, const char*> kFrameAttributes[] = {
    {"FILE", "0"}, {"Desc", "1,1"}, {"SCALE", "1.000000"}, {"Box", ""}, {"stamp_dists", "2500,1000,1000,1000"},
    {"Flag", "0"}, {"VERTICAL", "0.000000"}};

}  // namespace

// Works from the inside out: title block and seal first, then the frame block that nests them by
// name, then the insert of the frame. The tests compare the entity order of these blocks in the
// saved copy, so reordering the calls changes what they expect.
void AddFrame(cad::Database& db, int running, double x, const std::string& fileId, int templateId) {
    cad::BlockTableRecord* title = db.addBlock(TitleBlockName(running, templateId));
    addText(db, title, "T0", 0);
    auto m = std::make_unique<cad::MText>();
    m->contents = "T1";
    m->location = {10, 10, 0};
    db.appendEntity(title, std::move(m));
    addText(db, title, "T2", 20);
    cad::BlockTableRecord* seal = db.addBlock(SealBlockName(running, templateId));
    addLine(db, seal, {5, 5, 0});
    cad::BlockTableRecord* frame = db.addBlock(FrameBlockName(running, templateId));
    addLine(db, frame, {841, 0, 0});
    addInsert(db, frame, TitleBlockName(running, templateId), {600, 0, 0});
    addInsert(db, frame, SealBlockName(running, templateId), {0, 500, 0});
    for (const auto& [tag, value] : kFrameAttributes) {
        auto d = std::make_unique<cad::AttributeDefinition>();
        d->tag = tag;
        d->text = value;
        // 1 is the invisible bit of the DXF attribute flags; the insert's attributes below carry
        // it too.
        d->attFlags = 1;
        db.appendEntity(frame, std::move(d));
    }
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = frame->name;
    ref->position = {x, 0, 0};
    for (const auto& [tag, value] : kFrameAttributes) {
        auto a = std::make_unique<cad::Attribute>();
        a->tag = tag;
        // Only FILE differs from the definition's default. The tag is a plain char pointer, so it
        // is wrapped in a string to compare text and not addresses.
        a->text = std::string(tag) == "FILE" ? fileId : value;
        a->attFlags = 1;
        ref->addAttribute(std::move(a));
    }
    // DXF readers look for attributes after an insert only when this flag is set.
    ref->attributesFollow = 1;
    // The insert is appended last because the tests pick the new frame up through lastEntity().
    db.appendEntity(std::move(ref));
}

void AddReviewReference(cad::Database& db, int id, int version, const std::string& path, double x) {
    const std::string name = "_Strakvel_" + std::to_string(id) + "_" + std::to_string(version);
    cad::BlockTableRecord* b = db.addBlock(name);
    // 4 is the DXF block flag for an external reference; the block holds no entities of its own,
    // just the path.
    b->flags = 4;
    b->xrefPath = path;
    addInsert(db, db.modelSpace(), name, {x, 0, 0});
}

std::string TitleDrawing(const char* label) {
    cad::Database db;
    auto line = std::make_unique<cad::Line>();
    line->start = {-18000, 0, 0};
    line->end = {0, 5000, 0};
    db.appendEntity(std::move(line));
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_unique<cad::Text>();
        t->text = std::string(label) + std::to_string(i);
        // The texts stand at y 1000, 2000 and 3000, within the extents of the line, which run from
        // (-18000, 0) to (0, 5000).
        t->position = {-15000, 1000.0 + 1000 * i, 0};
        t->height = 300;
        db.appendEntity(std::move(t));
    }
    return cad::writeDxf(db);
}

// The arguments go into the statements as they stand, so each has to be a complete SQL literal.
// The result is one string of six statements: one stfiles row and five stconfig rows.
std::string TemplateFilesSql(const std::string& title, const std::string& titleBox, const std::string& seal,
                             const std::string& sealBox, const std::string& position) {
    std::string columns, values;
    for (int k = 0; k < 5; ++k) {
        const std::string n = std::to_string(k);
        // Columns and values grow in step and must keep the same order: for k = 0, sstp0, spt0,
        // lstp0 and lpt0 take title, titleBox, seal and sealBox. The leading commas follow the id
        // and the 8.
        columns += ", sstp" + n + ", spt" + n + ", lstp" + n + ", lpt" + n;
        values += ", " + title + ", " + titleBox + ", " + seal + ", " + sealBox;
    }
    std::string sql = "INSERT INTO stfiles (id" + columns + ") VALUES (8" + values + ");";
    for (int k = 0; k < 5; ++k)
        sql += "INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, "
               "stposition) VALUES (" + std::to_string(k + 1) + ", 8, " + std::to_string(k) +
               ", 2500, 1000, 1000, 1000, 100, 0, " + position + ");";
    return sql;
}

void QueueFrameCopy(cad::Editor& ed, ui::TestDriver& driver, const std::vector<cad::ObjectId>& picked,
                    const std::string& points, int& edited) {
    // The handler keeps a reference to edited, so the caller's counter has to live until the
    // queued commands have run.
    driver.QueueDialog("CModifyFrameAttrDlg", [&edited](ui::Dialog& d) {
        ++edited;
        d.EndDialog(ui::IDCANCEL);
    });
    ed.input().pushScript("ZCOPY\n");
    ed.input().push(cad::InputItem::selection(picked));
    // The newline in front ends the selection, so the first line of points answers the base point
    // prompt.
    ed.input().pushScript("\n" + points);
}

void QueueA1Frame(cad::Editor& ed, ui::TestDriver& driver, double x, const std::string& designer,
                  const std::string& number) {
    // The strings are captured by value, since the handler runs after this function has returned.
    driver.QueueDialog("CStampFrameDlg", [designer, number](ui::Dialog& d) {
        // Counts on the size buttons having consecutive ids from A0 on, which makes A0 + 1 the A1
        // button.
        d.PressButton(tessel::IDC_STAMP_SIZE_A0 + 1);
        d.PressButton(tessel::IDC_STAMP_LYING);
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_CORNER)->SetCurSel(2);
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_FIRST)->SetWindowText("1");
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_SECOND)->SetWindowText("100");
        auto* grid = d.Item<ui::GridCtrl>(tessel::IDC_STAMP_GRID);
        grid->UserEdit(1, 1, designer);
        grid->UserEdit(2, 1, number);
        d.PressButton(ui::IDOK);
    });
    ed.input().pushScript("STAMP\n");
    ed.input().push(cad::InputItem::point_({x, 0, 0}));
}

}  // namespace tt
