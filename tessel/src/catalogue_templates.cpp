/*
 * Lets the user list, build, edit, preview and delete catalogue templates kept through Vaultdb().
 * The manager dialog opens the others: the builder to add one, the information dialog to rename
 * one, the preview to look at one. The builder reads the open drawing into items, has the user tie
 * each text row to an attribute, then stores the parameters first and an exported DXF under the id
 * that gave. List rows carry database ids as item data, and that is how a selection finds its
 * record. The builder also shares TheApp().catalogueBlocks, which decides whether the drawing is
 * scanned and scaled again.
 */
#include "catalogue_templates.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/sds_resbuf.h"
#include "catalogue_text.h"
#include "cad/view.h"
#include "drawing_walk.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/gbk.h"

namespace tessel {

namespace sds = cad::sds;
using catalogue_text::fmt;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTemplatesCaption = "提示";
// A4 is 210 x 297 mm; these are those sides times 100, which matches the factor the builder scales
// the drawing by. They span the window in which texts are searched.
constexpr double kA4Width = 21000, kA4Height = 29700;
// The file number under which the preview fetches a template drawing; the
// page blocks of a catalogue count from 0.
constexpr int kPreviewFile = -1;

// The looked-up pointer is dereferenced at once, so the id must belong to a list that
// CreateControls of the same dialog has already added.
ui::ListCtrl& list(const ui::Dialog& d, int id) { return *d.Item<ui::ListCtrl>(id); }

// Starting from -1 makes the search begin at the first row. Callers treat a negative result as
// "nothing selected".
int selectedRow(const ui::ListCtrl& l) { return l.GetNextSelectedItem(-1); }

// Walks the rows and sets each one's state, so a row outside the list, such as -1, just clears the
// selection without moving the focus.
void selectOnly(ui::ListCtrl& l, int row) {
    for (int i = 0; i < l.GetItemCount(); ++i) l.SetItemSelected(i, i == row);
    if (row >= 0 && row < l.GetItemCount()) {
        l.SetFocusItem(row);
        l.EnsureVisible(row);
    }
}

// Tells the two words apart by their second letter: "ON" has 'N' and gives 1, "OFF" has 'F' and
// gives 0. The value must therefore have at least two characters.
void setEcho(const char* value) { sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, value[1] == 'N' ? 1 : 0)); }

// A type becomes a filter on group code 0, the entity type; a null type passes no filter. A
// selection that does not return RTNORM, as when nothing matches, comes back as an empty vector,
// so callers can loop over the result directly.
std::vector<EntityName> selected(std::string_view mode, const cad::Point3d* a, const cad::Point3d* b,
                                 const char* type) {
    ResBuf filter;
    if (type) filter.push(sds::Item(0, type));
    sds::PickSet set;
    if (sds::ssget(mode, a, b, type ? &filter : nullptr, set) != RTNORM) return {};
    return TakeSetMembers(set);
}

// This and the two readers below take the first item found under a group code. An entity that
// lacks the group yields the zero point or the caller's fallback instead of an error.
cad::Point3d pointOf(const ResBuf& l, int code) {
    const sds::Item* i = l.find(code);
    return i ? i->point() : cad::Point3d{};
}
double realOf(const ResBuf& l, int code, double fallback) {
    const sds::Item* i = l.find(code);
    return i ? i->real() : fallback;
}
int intOf(const ResBuf& l, int code, int fallback) {
    const sds::Item* i = l.find(code);
    return i ? static_cast<int>(i->integer()) : fallback;
}

}  // namespace

// Coordinates become relative to origin and lengths are divided by scale, which must not be 0.
// With origin (0,0) and scale 100, text "A" of height 350, modes 1 and 2, alignment (1500,2500)
// and insertion (1000,2500) gives "A^^3.50^^1^^2^^15.0000,25.0000^^10.0000,25.0000". The field
// order is part of the stored format.
std::string SingleTextData(const std::string& text, double height, int horizontal, int vertical,
                           const cad::Point3d& alignment, const cad::Point3d& insertion, const cad::Point3d& origin,
                           double scale) {
    return fmt("%s^^%.2f^^%d^^%d^^%.4f,%.4f^^%.4f,%.4f", text.c_str(), height / scale, horizontal, vertical,
               (alignment.x - origin.x) / scale, (alignment.y - origin.y) / scale, (insertion.x - origin.x) / scale,
               (insertion.y - origin.y) / scale);
}

// Has one point and a width where the single-line form has two points. With origin (1000,1000) and
// scale 100, contents "A" of height 250, attachment 5, insertion (3000,4000) and width 2000 give
// "A^^2.50^^5^^20.0000,30.0000^^20.0000".
std::string MultiTextData(const std::string& contents, double height, int attachment, const cad::Point3d& insertion,
                          double width, const cad::Point3d& origin, double scale) {
    return fmt("%s^^%.2f^^%d^^%.4f,%.4f^^%.4f", contents.c_str(), height / scale, attachment,
               (insertion.x - origin.x) / scale, (insertion.y - origin.y) / scale, width / scale);
}

// Inline formatting codes end in ";", so cutting after the last one leaves the plain text:
// "{\H2.5;Name}" becomes "Name}" and then "Name". At most one closing brace is dropped. The result
// is for display; the stored item keeps the full contents.
std::string MultiTextShown(const std::string& contents) {
    std::string shown = contents;
    if (const size_t semi = shown.rfind(';'); semi != std::string::npos) shown = shown.substr(semi + 1);
    if (!shown.empty() && shown.back() == '}') shown.pop_back();
    return shown;
}

// ---------------------------------------------------------------- preview

CCatalogueTemplatePreviewDlg::CCatalogueTemplatePreviewDlg(ui::Wnd* parent, std::unique_ptr<cad::Database> drawing)
    : Dialog("CCatalogueTemplatePreviewDlg", "图纸目录模板预览", parent), m_drawing(std::move(drawing)) {}

// Defined here because the header only forward-declares cad::Database, and the unique_ptr member
// needs the complete type to delete it.
CCatalogueTemplatePreviewDlg::~CCatalogueTemplatePreviewDlg() = default;

void CCatalogueTemplatePreviewDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    m_view = new cad::DrawingView(widget());
    m_view->setBackground(cad::Background::White);
    lay->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "关闭", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(buttons);
    widget()->resize(600, 760);
}

// The view is given a plain pointer while the dialog keeps ownership, so m_drawing has to stay in
// place as long as the view shows it. The zoom comes second because the extents are those of the
// drawing just set.
bool CCatalogueTemplatePreviewDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_view->setDatabase(m_drawing.get());
    m_view->zoomExtents();
    return true;
}

// ---------------------------------------------------------------- information

CCatalogueTemplateInfoDlg::CCatalogueTemplateInfoDlg(ui::Wnd* parent)
    : Dialog("CCatalogueTemplateInfoDlg", "图纸目录模板信息", parent) {}

void CCatalogueTemplateInfoDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel("模板名称："), 0, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TPL_NAME).widget(), 0, 1, 1, 2);
    lay->addWidget(new QLabel("每页记录数："), 1, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TPL_RECORDS, "", ui::ES_NUMBER).widget(), 1, 1);
    lay->addWidget(new QLabel("每条记录间隔："), 2, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TPL_HEIGHT).widget(), 2, 1);
    lay->addWidget(new QLabel("mm"), 2, 2);
    lay->addWidget(new QLabel("备注："), 3, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TPL_REMARK).widget(), 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons, 4, 0, 1, 3);
}

// Copies the public fields into the controls, so a caller must fill them before DoModal. For a new
// template any name already set is replaced by a numbered one: if GetDwgListAtt() returns 4, the
// suggestion ends in 5.
bool CCatalogueTemplateInfoDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (isNew) name = fmt("模板%d", Vaultdb().GetDwgListAtt() + 1);
    SetDlgItemText(IDC_TPL_NAME, name);
    SetDlgItemText(IDC_TPL_REMARK, remark);
    SetDlgItemInt(IDC_TPL_RECORDS, recordNum);
    SetDlgItemText(IDC_TPL_HEIGHT, fmt("%.2f", recordHeight));
    return true;
}

// Validates first and assigns last. A rejected entry leaves the dialog open and the public fields
// as they were, so the caller sees either the old values or a complete new set.
void CCatalogueTemplateInfoDlg::OnOK() {
    const std::string n = Trimmed(GetDlgItemText(IDC_TPL_NAME));
    const std::string r = Trimmed(GetDlgItemText(IDC_TPL_REMARK));
    if (n.empty()) {
        ui::MessageBox(this, "模板名称不能为空", kTemplatesCaption, ui::MB_OK);
        return;
    }
    // Both lengths are measured in GBK, not in the bytes of the string held here, and either one
    // being too long stops the entry.
    if (win::gbkLength(n) > 50 || win::gbkLength(r) > 100) {
        ui::MessageBox(this, "模板名称不能超过50个字", kTemplatesCaption, ui::MB_OK);
        return;
    }
    bool ok = false;
    const int records = GetDlgItemInt(IDC_TPL_RECORDS, &ok);
    const std::string heightText = Trimmed(GetDlgItemText(IDC_TPL_HEIGHT));
    char* end = nullptr;
    const double height = std::strtod(heightText.c_str(), &end);
    // strtod leaves end at the first character it could not use, so "8.5" ends on the terminator
    // and passes while "8mm" stops at "m" and is refused. Empty text needs its own test, because
    // there end also points at the terminator.
    if (!ok || heightText.empty() || *end) {
        ui::MessageBox(this, "请输入一个数字。", kTemplatesCaption, ui::MB_OK);
        return;
    }
    name = n;
    remark = r;
    recordNum = records;
    recordHeight = height;
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- builder

CAddCatalogueTemplateDlg::CAddCatalogueTemplateDlg(ui::Wnd* parent)
    : Dialog("CAddCatalogueTemplateDlg", "添加图纸记录摸板", parent) {}

void CAddCatalogueTemplateDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    auto& entities = Add<ui::ListCtrl>(IDC_TPL_ENTITIES, ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL);
    lay->addWidget(entities.widget(), 0, 0, 2, 1);
    auto* frameButtons = new QVBoxLayout;
    frameButtons->addStretch(1);
    frameButtons->addWidget(Add<ui::Button>(IDC_TPL_TAKE_FRAME, "<-").widget());
    frameButtons->addWidget(Add<ui::Button>(IDC_TPL_CLEAR, "->").widget());
    frameButtons->addStretch(1);
    lay->addLayout(frameButtons, 0, 1);
    auto* recordButtons = new QVBoxLayout;
    recordButtons->addStretch(1);
    recordButtons->addWidget(Add<ui::Button>(IDC_TPL_TAKE_RECORD, "<-").widget());
    recordButtons->addStretch(1);
    lay->addLayout(recordButtons, 1, 1);
    lay->addWidget(Add<ui::ListCtrl>(IDC_TPL_FRAME_ATTRS, ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL).widget(), 0, 2);
    lay->addWidget(Add<ui::ListCtrl>(IDC_TPL_RECORD_ATTRS, ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL).widget(), 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, 2, 0, 1, 3);
    widget()->resize(640, 480);
    // The arrow buttons and the double-clicks run the same two methods, so both ways of assigning
    // or clearing obey the same checks.
    OnCommand(IDC_TPL_TAKE_FRAME, [this] { takeAttribute(IDC_TPL_FRAME_ATTRS); });
    OnCommand(IDC_TPL_TAKE_RECORD, [this] { takeAttribute(IDC_TPL_RECORD_ATTRS); });
    OnCommand(IDC_TPL_CLEAR, [this] { clearAttribute(); });
    OnNotify(IDC_TPL_FRAME_ATTRS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { takeAttribute(IDC_TPL_FRAME_ATTRS); });
    OnNotify(IDC_TPL_RECORD_ATTRS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { takeAttribute(IDC_TPL_RECORD_ATTRS); });
    OnNotify(IDC_TPL_ENTITIES, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { clearAttribute(); });
}

// Fills the two attribute lists before reading the drawing. A failed read skips the steps after
// it, so the entity list stays empty unless both attribute sources could be read.
bool CAddCatalogueTemplateDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto& entities = list(*this, IDC_TPL_ENTITIES);
    auto& frame = list(*this, IDC_TPL_FRAME_ATTRS);
    auto& record = list(*this, IDC_TPL_RECORD_ATTRS);
    for (ui::ListCtrl* l : {&entities, &frame, &record}) l->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    entities.InsertColumn(0, "图元对象", ui::LVCFMT_LEFT, 190);
    entities.InsertColumn(1, "属性", ui::LVCFMT_LEFT, 120);
    frame.InsertColumn(0, "外框属性", ui::LVCFMT_LEFT, 150);
    record.InsertColumn(0, "记录属性", ui::LVCFMT_LEFT, 150);
    std::vector<unsigned> ids, rcds;
    std::vector<std::string> names;
    bool read = Vaultdb().getListAtts(ids, names, rcds) != 0;
    // The three vectors are parallel; testing the index against each keeps the loop within the
    // shortest. Entries with an rcds value of 1 go to the record list, others to the frame list.
    for (size_t i = 0; read && i < ids.size() && i < names.size() && i < rcds.size(); ++i) {
        ui::ListCtrl& to = rcds[i] == 1 ? record : frame;
        // The attribute id travels as item data, from here to the entity row in takeAttribute and
        // from there into objValueId when saving.
        to.SetItemData(to.InsertItem(to.GetItemCount(), names[i]), static_cast<int>(ids[i]));
    }
    if (read) {
        ids.clear();
        names.clear();
        // The vectors are reused for a second source, whose attributes are appended to the record
        // list after those already there.
        read = Vaultdb().getListAttsFromAttributeTab(ids, names) != 0;
        for (size_t i = 0; read && i < ids.size() && i < names.size(); ++i)
            record.SetItemData(record.InsertItem(record.GetItemCount(), names[i]), static_cast<int>(ids[i]));
    }
    if (read) CollectTemplateEntities();
    // Preselecting the first row of each filled list means an arrow button works without a prior
    // click.
    for (ui::ListCtrl* l : {&entities, &frame, &record})
        if (l->GetItemCount() > 0) selectOnly(*l, 0);
    return true;
}

// Works in two passes: first it makes sure the drawing is scaled and its blocks are known to the
// application, then it gathers references and texts into items. The text loops add a list row and
// an item together and skip both when an entity cannot be read, which keeps row i paired with the
// i-th text item.
void CAddCatalogueTemplateDlg::CollectTemplateEntities() {
    CTesselApp& app = TheApp();
    items.clear();
    // The list lives in the application object, so once it has entries a later builder skips this
    // scan and does not scale the drawing again.
    if (app.catalogueBlocks.empty()) {
        for (EntityName insert : selected("A", nullptr, nullptr, "INSERT")) {
            ResBuf l;
            if (sds::entget(insert, l) != RTNORM) continue;
            app.catalogueBlocks.push_back({TextOf(l, 2), std::string(), 100.0});
            // Read afresh: an earlier scaling has scaled this insert too.
            if (realOf(l, 41, 1) == 100) continue;
            // The whole drawing is scaled about (0,0,0), not just the insert, so frame and texts
            // keep their relative places. An insert of scale 1 at (10,20) ends with scale 100 at
            // (1000,2000).
            sds::PickSet all;
            if (sds::ssget("X", nullptr, nullptr, nullptr, all) != RTNORM) continue;
            sds::command(ResBuf{sds::Item(sds::RTSTR, "_SCALE"), sds::Item(sds::RTPICKS, all), sds::Item(sds::RTSTR, ""),
                                sds::Item(sds::RT3DPOINT, cad::Point3d{0, 0, 0}), sds::Item(sds::RTREAL, 100.0)});
            // The set is released only after the command that takes it as an argument has run.
            sds::ssfree(all);
            // Zooming to the extents brings the drawing, now 100 times larger, back into view.
            sds::command(ResBuf{sds::Item(sds::RTSTR, "zoom"), sds::Item(sds::RTSTR, "e")});
        }
    }
    // Takes the scale of the first recorded block, or 100 when there is none. It becomes the
    // divisor for the text data below, which turns scaled sizes back into sheet sizes.
    scale = app.catalogueBlocks.empty() ? 100.0 : app.catalogueBlocks.front().scale;
    for (EntityName insert : selected("X", nullptr, nullptr, "INSERT")) {
        ResBuf l;
        if (sds::entget(insert, l) != RTNORM) continue;
        items.push_back({"AcDbBlockReference", TextOf(l, 2), 1, false});
        // Read after the scaling, so this is the scaled insertion point. With several references
        // the last one read sets the origin, which serves as the window corner, the zero point of
        // the text data and the base point of the export.
        origin = pointOf(l, 10);
    }
    // Marks where texts begin: with one reference this is 1, so entity row 0 belongs to items[1].
    m_textItemsFrom = items.size();
    auto& entities = list(*this, IDC_TPL_ENTITIES);
    // The window reaches one enlarged A4 sheet up and to the right of the origin. Mode "W" picks
    // only texts lying fully inside it, so a text crossing the sheet edge is left out.
    const cad::Point3d corner{origin.x + kA4Width, origin.y + kA4Height, origin.z};
    auto addRow = [&](const std::string& shown) {
        const int row = entities.InsertItem(entities.GetItemCount(), shown);
        // -1 marks a row with no attribute assigned yet; clearAttribute puts the same value back.
        entities.SetItemData(row, -1);
    };
    for (EntityName text : selected("W", &origin, &corner, "TEXT")) {
        ResBuf l;
        if (sds::entget(text, l) != RTNORM) continue;
        const std::string value = TextOf(l, 1);
        addRow(value);
        items.push_back({"AcDbText",
                         SingleTextData(value, realOf(l, 40, 2.5), intOf(l, 72, 0), intOf(l, 73, 0), pointOf(l, 11),
                                        pointOf(l, 10), origin, scale),
                         -1, false});
    }
    for (EntityName text : selected("W", &origin, &corner, "MTEXT")) {
        ResBuf l;
        if (sds::entget(text, l) != RTNORM) continue;
        // DXF splits long mtext contents into group 3 chunks followed by a final group 1, so the
        // chunks are joined in order and group 1 is added last. Reading group 1 alone would lose
        // the start of a long text.
        std::string contents;
        for (const sds::Item& it : l)
            if (it.code == 3) contents += it.text();
        contents += TextOf(l, 1);
        addRow(MultiTextShown(contents));
        items.push_back({"AcDbMText",
                         MultiTextData(contents, realOf(l, 40, 2.5), intOf(l, 71, 1), pointOf(l, 10), realOf(l, 41, 0),
                                       origin, scale),
                         -1, false});
    }
}

// Copies the attribute's name into column 1 and its id into the row's data. The two must change
// together, since saving tests the name but stores the id.
void CAddCatalogueTemplateDlg::takeAttribute(int listId) {
    auto& from = list(*this, listId);
    auto& entities = list(*this, IDC_TPL_ENTITIES);
    const int attr = selectedRow(from);
    if (attr < 0) {
        ui::MessageBox(this, "请选择一项属性值进行对应", kTemplatesCaption, ui::MB_OK);
        return;
    }
    const int row = selectedRow(entities);
    if (row < 0) {
        ui::MessageBox(this, "请选择一项对应值进行对应", kTemplatesCaption, ui::MB_OK);
        return;
    }
    entities.SetItemText(row, 1, from.GetItemText(attr, 0));
    entities.SetItemData(row, from.GetItemData(attr));
    // Moves on to the next entity, so repeated double-clicks fill the rows from top to bottom. On
    // the last row the selection stays put.
    if (row + 1 < entities.GetItemCount()) selectOnly(entities, row + 1);
}

// Empties both the name and the id of the selected row. SaveCatalogueTemplate refuses to run until
// the row has an attribute again.
void CAddCatalogueTemplateDlg::clearAttribute() {
    auto& entities = list(*this, IDC_TPL_ENTITIES);
    const int row = selectedRow(entities);
    if (row < 0) {
        ui::MessageBox(this, "请选择一项对应值进行对应", kTemplatesCaption, ui::MB_OK);
        return;
    }
    entities.SetItemText(row, 1, "");
    entities.SetItemData(row, -1);
}

// Stores a template in steps: check the rows, copy their ids, ask for name and numbers, write the
// parameters, export the drawing, then store that file. It returns true only when both parameters
// and drawing are stored. A false result leaves the builder open with its assignments, and a retry
// copies the ids again.
bool CAddCatalogueTemplateDlg::SaveCatalogueTemplate() {
    auto& entities = list(*this, IDC_TPL_ENTITIES);
    for (int i = 0; i < entities.GetItemCount(); ++i)
        if (entities.GetItemText(i, 1).empty()) {
            ui::MessageBox(this, "图元对象对应的属性值不能为空", kTemplatesCaption, ui::MB_OK);
            return false;
        }
    // Entity row i is the i-th text, whatever number of references precede the texts.
    for (int i = 0; i < entities.GetItemCount() && m_textItemsFrom + i < items.size(); ++i)
        items[m_textItemsFrom + static_cast<size_t>(i)].objValueId = static_cast<int>(entities.GetItemData(i));
    // Asked before anything is written, so cancelling here leaves the database untouched.
    CCatalogueTemplateInfoDlg info(this);
    info.isNew = true;
    if (info.DoModal() != ui::IDOK) return false;
    // Filled in by writeDrawParamToDB; the drawing is stored, or the parameters removed again,
    // under this id.
    int id = 0;
    if (!Vaultdb().writeDrawParamToDB(&id, items, info.name, 1, info.recordNum, info.recordHeight, info.remark)) {
        ui::MessageBox(this, "生成图纸目录模板失败！", kTemplatesCaption, ui::MB_OK);
        return false;
    }
    std::string temp;
    Vaultdb().GetZTempPath(260, temp);
    const std::string path = temp + "zListStamp.dxf";
    setEcho("OFF");
    std::error_code ec;
    // Removes the file of an earlier export. Otherwise the is_regular_file test below could accept
    // an old drawing when the new export wrote nothing. The error code overload keeps a missing
    // file from throwing.
    fs::remove(path, ec);
    sds::PickSet all;
    if (sds::ssget("X", nullptr, nullptr, nullptr, all) == RTNORM) {
        // The host asks nothing after the selection, so no further reply is given.
        sds::command(ResBuf{sds::Item(sds::RTSTR, "-wblock"), sds::Item(sds::RTSTR, path), sds::Item(sds::RTSTR, ""),
                            sds::Item(sds::RT3DPOINT, origin), sds::Item(sds::RTPICKS, all),
                            sds::Item(sds::RTSTR, "")});
        sds::ssfree(all);
        // -wblock takes the selected entities out of the drawing, and oops brings them back, so
        // the user's drawing survives the export.
        sds::command(ResBuf{sds::Item(sds::RTSTR, "oops")});
    }
    if (fs::is_regular_file(path, ec) && Vaultdb().writeDWGToDB(id, path)) {
        setEcho("ON");
        ui::MessageBox(this, "生成图纸目录模板成功！", kTemplatesCaption, ui::MB_OK);
        return true;
    }
    // No template may stay without its drawing.
    Vaultdb().deleteDrawParamFromDBP(id);
    setEcho("ON");
    ui::MessageBox(this, "写入二进制文件失败！", "", ui::MB_OK);
    return false;
}

void CAddCatalogueTemplateDlg::OnOK() {
    if (SaveCatalogueTemplate()) EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- manager

CCatalogueTemplateManagerDlg::CCatalogueTemplateManagerDlg(ui::Wnd* parent, int templateId, double scale)
    : Dialog("CCatalogueTemplateManagerDlg", "图纸目录摸板管理", parent), templateId(templateId), scale(scale) {}

void CCatalogueTemplateManagerDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::ListCtrl>(IDC_TPL_LIST, ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL).widget(), 0, 0, 1, 4);
    lay->addWidget(new QLabel("当前摸板："), 1, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TPL_CURRENT, "", ui::ES_READONLY).widget(), 1, 1);
    lay->addWidget(new QLabel("  比例  1："), 1, 2);
    lay->addWidget(Add<ui::Edit>(IDC_TPL_SCALE).widget(), 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_TPL_PREVIEW, "预览").widget());
    buttons->addWidget(Add<ui::Button>(IDC_TPL_ADD, "新增").widget());
    buttons->addWidget(Add<ui::Button>(IDC_TPL_DELETE, "删除").widget());
    buttons->addWidget(Add<ui::Button>(IDC_TPL_MODIFY, "修改").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, 2, 0, 1, 4);
    widget()->resize(620, 360);
    OnNotify(IDC_TPL_LIST, ui::NM_CLICK, [this](ui::NotifyInfo&) { onSelect(); });
    OnNotify(IDC_TPL_SCALE, ui::EN_KILLFOCUS, [this](ui::NotifyInfo&) { checkScale(); });
    OnCommand(IDC_TPL_PREVIEW, [this] { onPreview(); });
    // The list is reloaded whether the builder was confirmed or closed, and the reload selects the
    // row whose id equals templateId again.
    OnCommand(IDC_TPL_ADD, [this] {
        CAddCatalogueTemplateDlg builder(this);
        builder.DoModal();
        FillTemplateList();
    });
    OnCommand(IDC_TPL_DELETE, [this] { onDelete(); });
    OnCommand(IDC_TPL_MODIFY, [this] { onModify(); });
}

bool CCatalogueTemplateManagerDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto& l = list(*this, IDC_TPL_LIST);
    l.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    l.InsertColumn(0, "序号", ui::LVCFMT_LEFT, 40);
    l.InsertColumn(1, "模板名称", ui::LVCFMT_LEFT, 150);
    l.InsertColumn(2, "每页记录数", ui::LVCFMT_LEFT, 80);
    l.InsertColumn(3, "每条记录间隔", ui::LVCFMT_LEFT, 90);
    l.InsertColumn(4, "备注", ui::LVCFMT_LEFT, 105);
    SetDlgItemText(IDC_TPL_SCALE, fmt("%g", scale));
    FillTemplateList();
    return true;
}

// Reloads the five parallel vectors and the list in the same order. Row number and vector index
// are therefore equal, which onDelete and onModify depend on; the list must not be sorted on its
// own. getAllStampList has to fill the vectors to equal length, as they are indexed by the size of
// m_ids.
void CCatalogueTemplateManagerDlg::FillTemplateList() {
    auto& l = list(*this, IDC_TPL_LIST);
    l.DeleteAllItems();
    m_names.clear();
    m_remarks.clear();
    m_ids.clear();
    m_recordNums.clear();
    m_heights.clear();
    if (!Vaultdb().getAllStampList(m_names, m_remarks, m_ids, m_recordNums, m_heights)) {
        ui::MessageBox(this, "读取模板失败", kTemplatesCaption, ui::MB_OK);
        return;
    }
    int current = -1;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        const int row = l.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        l.SetItemText(row, 1, m_names[i]);
        l.SetItemText(row, 2, fmt("%d", static_cast<int>(m_recordNums[i])));
        l.SetItemText(row, 3, fmt("%.2f", m_heights[i]));
        l.SetItemText(row, 4, m_remarks[i]);
        l.SetItemData(row, static_cast<int>(m_ids[i]));
        if (static_cast<int>(m_ids[i]) == templateId) current = row;
    }
    // Falls back to the first row when the current template is not in the list. For an empty list
    // row 0 is out of range, and selectRow just clears the name field.
    selectRow(current >= 0 ? current : 0);
}

void CCatalogueTemplateManagerDlg::selectRow(int row) {
    auto& l = list(*this, IDC_TPL_LIST);
    if (row < 0 || row >= l.GetItemCount()) {
        SetDlgItemText(IDC_TPL_CURRENT, "");
        return;
    }
    selectOnly(l, row);
    // Called directly because onSelect is otherwise tied to mouse clicks, and the name field and
    // templateId must follow a selection made by code too.
    onSelect();
}

// templateId follows each selection, not just the OK button, so FillTemplateList can find the
// current row after a reload.
void CCatalogueTemplateManagerDlg::onSelect() {
    auto& l = list(*this, IDC_TPL_LIST);
    const int row = selectedRow(l);
    if (row < 0) return;
    SetDlgItemText(IDC_TPL_CURRENT, l.GetItemText(row, 1));
    templateId = static_cast<int>(l.GetItemData(row));
}

// Runs when the scale field loses the focus and again from OnOK. The whole text must be a number
// above 0: "50" sets scale to 50, while "0", "5x" and blank text show the message and reset field
// and member to 100.
bool CCatalogueTemplateManagerDlg::checkScale() {
    const std::string text = Trimmed(GetDlgItemText(IDC_TPL_SCALE));
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (!text.empty() && *end == '\0' && value > 0) {
        scale = value;
        return true;
    }
    ui::MessageBox(this, "请输入大于零的数值！", "提示信息", ui::MB_OK);
    scale = 100;
    SetDlgItemText(IDC_TPL_SCALE, "100");
    GotoDlgCtrl(IDC_TPL_SCALE);
    return false;
}

// The scale is checked again because confirming need not have moved the focus out of the field.
// With no row selected the dialog stays open, so an OK result means templateId was taken from a
// row.
void CCatalogueTemplateManagerDlg::OnOK() {
    if (!checkScale()) return;
    auto& l = list(*this, IDC_TPL_LIST);
    const int row = selectedRow(l);
    if (row < 0) return;
    templateId = static_cast<int>(l.GetItemData(row));
    EndDialog(ui::IDOK);
}

// Deletes in the database first; if that fails, the list and vectors stay as they were. Afterwards
// the row and its entry in each vector go together, which keeps index and row equal without a
// reload.
void CCatalogueTemplateManagerDlg::onDelete() {
    auto& l = list(*this, IDC_TPL_LIST);
    const int row = selectedRow(l);
    if (row < 0) return;
    if (ui::MessageBox(this, "是否删除图纸目录模板？", kTemplatesCaption, ui::MB_YESNO) != ui::IDYES) return;
    if (!Vaultdb().deleteDrawParamFromDB(static_cast<int>(l.GetItemData(row)))) {
        ui::MessageBox(this, "删除图纸目录模板失败", kTemplatesCaption, ui::MB_OK);
        return;
    }
    l.DeleteItem(row);
    const size_t at = static_cast<size_t>(row);
    for (auto* v : {&m_names, &m_remarks}) v->erase(v->begin() + static_cast<long>(at));
    for (auto* v : {&m_ids, &m_recordNums}) v->erase(v->begin() + static_cast<long>(at));
    m_heights.erase(m_heights.begin() + static_cast<long>(at));
    // The first column holds running numbers, so the rows after the deleted one have to be
    // renumbered.
    for (int i = 0; i < l.GetItemCount(); ++i) l.SetItemText(i, 0, std::to_string(i + 1));
    // The following template moves into the freed row and is selected: deleting row 2 of 5 selects
    // the former row 3. Deleting the last row selects row 0.
    selectRow(row < l.GetItemCount() ? row : 0);
    ui::MessageBox(this, "删除图纸目录模板成功", kTemplatesCaption, ui::MB_OK);
}

// Opens the information dialog on the cached values. isNew stays false, so the stored name is kept
// instead of a suggested one. The vectors are not changed here; a successful update brings the new
// values in through FillTemplateList.
void CCatalogueTemplateManagerDlg::onModify() {
    auto& l = list(*this, IDC_TPL_LIST);
    const int row = selectedRow(l);
    if (row < 0) return;
    const size_t i = static_cast<size_t>(row);
    CCatalogueTemplateInfoDlg info(this);
    info.name = m_names[i];
    info.remark = m_remarks[i];
    info.recordNum = static_cast<int>(m_recordNums[i]);
    info.recordHeight = m_heights[i];
    if (info.DoModal() != ui::IDOK) return;
    const int id = static_cast<int>(m_ids[i]);
    if (Vaultdb().ModifyDwgListStamp(info.name, info.recordHeight, info.recordNum, info.remark, id)) {
        FillTemplateList();
    } else {
        ui::MessageBox(this, "修改摸板信息失败！", "错误", ui::MB_OK | ui::MB_ICONSTOP);
    }
    // Looks the template up by id instead of reusing the row number, which the reload may have
    // given to another template.
    selectRow(l.FindItemByData(id));
}

void CCatalogueTemplateManagerDlg::onPreview() {
    auto& l = list(*this, IDC_TPL_LIST);
    const int row = selectedRow(l);
    if (row < 0) return;
    std::vector<unsigned> objectIds;
    std::vector<DwgListDrawItem> objects;
    int records = 0, page = 0;
    double height = 0;
    std::string temp;
    Vaultdb().GetZTempPath(260, temp);
    std::unique_ptr<cad::Database> drawing;
    // kPreviewFile is also part of the file name read below: -1 gives "zListStamp-1.dxf", apart
    // from the numbers used for catalogue pages. The name is appended straight to temp, which must
    // therefore end in a separator.
    if (Vaultdb().getOneStampList(objectIds, static_cast<int>(l.GetItemData(row)), records, height, page, objects,
                                  kPreviewFile)) {
        try {
            drawing = cad::readDxfFile(temp + fmt("zListStamp%d.dxf", kPreviewFile));
        } catch (const std::exception&) {
            drawing.reset();
        }
    }
    // A failed fetch and an unreadable file both leave drawing null, so one message covers both.
    // Past this point the preview has a drawing, and the move hands it to the dialog.
    if (!drawing) {
        ui::MessageBox(this, "读取模板信息失败!", kTemplatesCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    CCatalogueTemplatePreviewDlg dlg(this, std::move(drawing));
    dlg.DoModal();
}

}  // namespace tessel
