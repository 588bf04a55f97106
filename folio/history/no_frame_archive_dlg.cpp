/*
 * Archives entities picked in the open drawing as a drawing file of their own, under a chosen
 * project and template, with attribute values typed into a grid. The two combo boxes set
 * m_projectId and m_templateId; the template decides the grid's rows, and the project pre-fills
 * some of them. OnPickRange gathers m_picked and m_coords, OnOK checks the input and copies the
 * value column into m_values, and ArchiveDrawing writes a DXF file first and the database rows
 * after it. Grid row i + 1, m_attrIds[i] and m_values[i] belong together. The modeless window
 * deletes itself when destroyed.
 */
#include "history/no_frame_archive_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "adodb/adodb.h"
#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/modules.h"
#include "cad/operations.h"
#include "dbops/drawings/checkin.h"
#include "dbops/sql/write_refusal.h"
#include "dbops/templates/history_templates.h"
#include "history/drawing_picks.h"
#include "history/old_stamp_def_dlg.h"
#include "query/catalogue_rows.h"
#include "query/query_pattern.h"
#include "query/shared_queries.h"
#include "shell/login_values.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/message_box.h"

namespace folio {

namespace {

constexpr const char* kArchiveCaption = "提示";

ui::ComboBox& archiveCombo(ui::Dialog& d, int id) { return *d.Item<ui::ComboBox>(id); }

int chosenId(ui::ComboBox& box) {
    const int sel = box.GetCurSel();
    return sel > 0 ? static_cast<int>(box.GetItemData(sel)) : -1;  // the placeholder is no choice
}

// (id, name) rows into a list after its placeholder, each carrying its id.
void fillList(ui::ComboBox& box, const char* placeholder, const std::string& sql) {
    box.ResetContent();
    box.AddString(placeholder);
    box.SetItemData(0, -1);
    // The rows come back flat: "3", "A", "7", "B" makes A with id 3 and B with id 7. When the
    // query fails, the list keeps just its placeholder.
    std::vector<std::string> values;
    if (GetColumnValues(2, sql, values))
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            const int at = box.AddString(values[i + 1]);
            box.SetItemData(at, std::atoi(values[i].c_str()));
        }
    box.SetCurSel(0);
}

QWidget* hostMainWindow() {
    const cad::ModuleManager* m = cad::ModuleManager::current();
    return m ? static_cast<QWidget*>(m->mainWindow()) : nullptr;
}

}  // namespace

CNoFrameArchiveDlg::CNoFrameArchiveDlg(ui::Wnd* parent) : Dialog("CNoFrameArchiveDlg", "无图框历史图归档", parent) {}
CNoFrameArchiveDlg::~CNoFrameArchiveDlg() = default;

void CNoFrameArchiveDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* form = new QFormLayout;
    form->addRow("所属工程：", Add<ui::ComboBox>(IDC_PROJECT, ui::CBS_DROPDOWNLIST).widget());
    form->addRow("选择模板：", Add<ui::ComboBox>(IDC_TEMPLATE, ui::CBS_DROPDOWNLIST).widget());
    lay->addLayout(form);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    m_grid->widget()->setMinimumSize(460, 200);
    lay->addWidget(m_grid->widget(), 1);
    auto* pick = new QFormLayout;
    // Disabled because the text comes from OnPickRange; OnOK tests m_coords, not this box.
    pick->addRow("坐标值：", Add<ui::Edit>(IDC_COORDS, "", ui::WS_DISABLED).widget());
    lay->addLayout(pick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_PICK, "选择范围").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    widget()->resize(520, 420);
    OnCommand(IDC_PICK, [this] { OnPickRange(); });
    OnNotify(IDC_PROJECT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeProject(); });
    OnNotify(IDC_TEMPLATE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeTemplate(); });
}

bool CNoFrameArchiveDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    fillList(archiveCombo(*this, IDC_TEMPLATE), "请选择模板", "SELECT ID, NAME FROM OLDSTAMP ORDER BY ID");
    fillList(archiveCombo(*this, IDC_PROJECT), "请选择工程", "SELECT ID, NAME FROM PROJECTS ORDER BY ID");
    FillAttributeGrid();
    return true;
}

// Rebuilds the grid from the chosen template, which drops the values typed so far. Without a
// template only the header row remains.
void CNoFrameArchiveDlg::FillAttributeGrid() {
    std::vector<std::string> values;
    if (m_templateId > 0)
        GetColumnValues(4, "SELECT ATTRI_NAME, IS_PROJ_KEY, IS_STAMP_KEY, AID FROM OLDSTATTRIBUTES WHERE OID = ? ORDER BY AID",
                        values, {m_templateId});
    // These lists hold ids and row numbers of the old grid, so they are emptied with it;
    // fillProjectKeys would otherwise write to rows of another template.
    m_attrIds.clear();
    m_projKeys.clear();
    m_stampKeys.clear();
    // Four columns to an attribute: 8 values give 2 attributes, in grid rows 1 and 2 below the
    // header.
    const int rows = static_cast<int>(values.size() / 4);
    m_grid->DeleteAllItems();
    m_grid->SetEditable(true);
    m_grid->SetColumnCount(4);
    m_grid->SetRowCount(1 + rows);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    const char* headers[] = {"属性名", "属性值", "项目主键", "图签主键"};
    const int widths[] = {150, 150, 70, 70};
    for (int col = 0; col < 4; ++col) {
        m_grid->SetItemText(0, col, headers[col]);
        m_grid->SetItemFormat(0, col, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
        m_grid->SetColumnWidth(col, widths[col]);
    }
    for (int i = 0; i < rows; ++i) {
        const int row = i + 1;
        const std::string* v = &values[static_cast<size_t>(i) * 4];
        const bool projKey = std::atoi(v[1].c_str()) == 1, stampKey = std::atoi(v[2].c_str()) == 1;
        const unsigned aid = static_cast<unsigned>(std::atoi(v[3].c_str()));
        m_grid->SetItemText(row, 0, v[0]);
        m_grid->SetItemText(row, 2, projKey ? "True" : "False");
        m_grid->SetItemText(row, 3, stampKey ? "True" : "False");
        // OnOK reads these two columns back to decide which rows may not be empty, so the user
        // must not edit them. The other state bits of the cell are kept.
        for (int col : {2, 3}) m_grid->SetItemState(row, col, m_grid->GetItemState(row, col) | ui::GVIS_READONLY);
        m_attrIds.push_back(aid);
        if (projKey) m_projKeys.emplace_back(aid, row);
        if (stampKey) m_stampKeys.emplace_back(aid, row);
    }
    m_grid->Refresh();
}

// Writes the project's data into the value column of the project key rows, replacing what stands
// there. If the project cannot be read, the grid stays as it is.
void CNoFrameArchiveDlg::fillProjectKeys() {
    std::vector<std::string> project;
    if (!GetColumnValues(4, "select Name,PrjNumber,builderunit,organizer from projects where id = ?", project,
                         {m_projectId}) ||
        project.size() < 4)
        return;
    dbops::Conn c = dbops::Conn::PerCall();
    for (const auto& [aid, row] : m_projKeys) {
        // Without a connection the code is -1, which falls to the default case and leaves the cell
        // alone.
        const int required = c.ok() ? dbops::GetRequiredIDbyAttID(c, static_cast<int>(aid)) : -1;
        std::string value;
        switch (required) {
        case 1: value = project[0]; break;
        case 2: value = project[1]; break;
        // Codes 3 and 4 run against the column order of the query: 3 takes organizer, at index 3,
        // and 4 takes builderunit, at index 2.
        case 3: value = project[3]; break;
        case 4: value = project[2]; break;
        case 14:
            if (!GetPprjName(m_projectId, value)) {
                // A failed name lookup ends the whole fill; the rows already written stay and are
                // shown.
                m_grid->Refresh();
                return;
            }
            break;
        default: continue;
        }
        m_grid->SetItemText(row, 1, value);
    }
    m_grid->Refresh();
}

void CNoFrameArchiveDlg::OnSelchangeProject() {
    m_projectId = chosenId(archiveCombo(*this, IDC_PROJECT));
    if (m_projectId > 0) fillProjectKeys();
}

void CNoFrameArchiveDlg::OnSelchangeTemplate() {
    m_templateId = chosenId(archiveCombo(*this, IDC_TEMPLATE));
    if (m_templateId > 0) FillAttributeGrid();
    // Has to follow the rebuild, which has just emptied the value column and set the new key rows.
    if (m_projectId > 0) fillProjectKeys();
}

void CNoFrameArchiveDlg::tell(const std::string& text) { ui::MessageBox(this, text, kArchiveCaption, ui::MB_OK | ui::MB_ICONINFORMATION); }

// Each call drops the previous selection first, so a cancelled pick leaves both m_picked and
// m_coords empty and OnOK will ask for a range. An empty window starts the pick over.
void CNoFrameArchiveDlg::OnPickRange() {
    ModelessPick pick(*this);
    cad::Editor* ed = pick.editor();
    if (!ed) return;
    // The highlights go before the list is cleared, as the ids are needed to take them off.
    for (const auto& id : m_picked) ed->highlight(id, false);
    m_picked.clear();
    m_coords.clear();
    for (;;) {
        cad::Point3d a, b;
        if (PickTwoCorners(*ed, "选择要入库图形的范围[起点]：\n", "选择要入库图形的范围[终点]：\n", a, b, true) != cad::RTNORM)
            break;
        for (const auto& id : WindowSelect(*ed, a, b)) {
            ed->highlight(id, true);
            m_picked.push_back(id);
        }
        if (m_picked.empty()) {
            tell("所选区域没有图元对象，请重新选取!");
            continue;
        }
        char text[256];
        // Corners (10, 20) and (110.5, 80) read "x1 = 10.00, y1 = 20.00; x2 = 110.50, y2 = 80.00".
        std::snprintf(text, sizeof text, "x1 = %.2f, y1 = %.2f; x2 = %.2f, y2 = %.2f", a.x, a.y, b.x, b.y);
        m_coords = text;
        break;
    }
    SetDlgItemText(IDC_COORDS, m_coords);
}

bool CNoFrameArchiveDlg::FindArchivedDrawing(int& fid, int& version) {
    if (m_stampKeys.empty()) return false;  // always a new drawing then
    std::vector<std::pair<int, std::string>> keys;
    // The key values are taken from the grid by the row stored with each attribute id.
    for (const auto& [aid, row] : m_stampKeys) keys.emplace_back(static_cast<int>(aid), m_grid->GetItemText(row, 1));
    dbops::Conn c = dbops::Conn::PerCall();
    // Any result but 1 counts as not found, and ArchiveDrawing then takes a new id.
    return c.ok() && dbops::FindUnframedDrawing(c, m_projectId, m_templateId, keys, fid, version) == 1;
}

// Copies the picked entities into a database of their own and writes that as DXF. Returns the
// path, or an empty string on any failure handled here, which ArchiveDrawing takes as its sign to
// stop.
std::string CNoFrameArchiveDlg::WriteSelectionToFile(int fid, int version) {
    cad::Editor* ed = cad::Editor::current();
    std::string folder;
    if (!ed || !ed->database() || GetZTempPath(1024, folder) == 0) return {};
    char name[64];
    // Drawing 12 becomes F12.dxf as a new drawing and F12_3.dxf as version 3.
    if (version == 0) std::snprintf(name, sizeof name, "F%d.dxf", fid);
    else std::snprintf(name, sizeof name, "F%d_%d.dxf", fid, version);
    // Nothing is put between the two parts, so the folder has to end in a separator.
    const std::string path = folder + name;
    try {
        // The drawing is only read, but no command may change it meanwhile.
        cad::DocumentLock lock(ed->document());
        auto copy = cad::wblock(*ed->database(), m_picked, {0, 0, 0});
        if (!copy) return {};
        cad::writeDxfFile(*copy, path);
    } catch (const std::exception&) {
        return {};
    }
    return path;
}

// Settles id and version, writes the file named after them, then stores the rows. A drawing found
// by its stamp keys gets a further version; otherwise a new id starts at version 0.
bool CNoFrameArchiveDlg::ArchiveDrawing() {
    int fid = 0, version = 0;
    bool isNew = true;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return false;
        if (FindArchivedDrawing(fid, version)) {
            isNew = false;
            version = dbops::NextUnframedVersion(c, fid);
            if (version < 0) return false;
        } else {
            // From the drawings' own allocator: a document filed into the
            // project (a drawing row without attributes) keeps its id.
            fid = dbops::NewDrawingTableId(c, "fid", "drfiles");
            version = 0;
            if (fid < 1) return false;
        }
    }
    dbops::UnframedDrawing d;
    d.fid = fid;
    d.version = version;
    d.projectId = m_projectId;
    d.oid = m_templateId;
    d.userId = ReadUID();
    d.speciality = ReadSpecialty();
    d.filePath = WriteSelectionToFile(fid, version);
    d.newDrawing = isNew;
    d.values = m_values;
    d.attrIds = m_attrIds;
    d.clearSourceOnUpdate = true;
    // The number read above only names the file: the one stored is taken with the rows.
    d.takeVersion = true;
    // Stops before WriteUnframedDrawing, so no rows are stored for a file that was not written.
    if (d.filePath.empty()) return false;
    dbops::Conn c = dbops::Conn::PerCall();
    return c.ok() && dbops::WriteUnframedDrawing(c, d);
}

// Checks run from the combo boxes to the grid, and the first that fails ends the call with a
// message. The window stays open afterwards, whether or not the drawing was stored.
void CNoFrameArchiveDlg::OnOK() {
    m_projectId = chosenId(archiveCombo(*this, IDC_PROJECT));
    m_templateId = chosenId(archiveCombo(*this, IDC_TEMPLATE));
    if (m_projectId <= 0) return tell("请选择工程!");
    if (m_templateId <= 0) return tell("请选择模板!");
    if (m_coords.empty() || m_picked.empty()) return tell("请选择图形范围!");
    const int rows = m_grid->GetRowCount() - 1;
    if (rows <= 0) return tell("请输入图签属性值!");
    // Emptied on each attempt, because a check failing halfway leaves values behind and the next
    // ones would no longer line up with m_attrIds.
    m_values.clear();
    bool anyFilled = false, anyEmpty = false;
    for (int row = 1; row <= rows; ++row) {
        const std::string value = m_grid->GetItemText(row, 1);
        const bool key = strcasecmp(m_grid->GetItemText(row, 2).c_str(), "true") == 0 ||
                         strcasecmp(m_grid->GetItemText(row, 3).c_str(), "true") == 0;
        if (value.empty() && key) return tell("主键属性值不能为空!");
        // Values "A", "" and "B" in rows that are no keys set both flags: the archiving can go on,
        // but only after the question about incomplete values.
        anyFilled |= !value.empty();
        anyEmpty |= value.empty();
        m_values.push_back(value);
    }
    if (!anyFilled) return tell("请输入图签属性值!");
    // Without stamp keys FindArchivedDrawing finds nothing, so archiving the same drawing twice
    // makes two drawings. The user has to agree to that.
    if (m_stampKeys.empty()) {
        char text[256];
        std::snprintf(text, sizeof text, "#%d模板没有设置图签主键, 图纸归档不准确，您想继续入库吗？", m_templateId);
        if (ui::MessageBox(this, text, kArchiveCaption, ui::MB_YESNO | ui::MB_ICONINFORMATION) != ui::IDYES) return;
    }
    if (anyEmpty && ui::MessageBox(this, "属性值数据没填完整,\n您想保存吗?", kArchiveCaption,
                                   ui::MB_YESNO | ui::MB_ICONINFORMATION) != ui::IDYES)
        return;
    bool stored;
    // Taken before the archiving, since WriteRefusalText needs it afterwards to look up the reason
    // for a failure.
    const uint64_t mark = adodb::FailureMark();
    {
        // The inner block ends the capture and the wait cursor before a message box opens.
        ui::MouseCapture capture(widget());
        ui::WaitCursor wait;
        stored = ArchiveDrawing();
    }
    if (stored) {
        tell("图档成功入库!");
        // Clearing the coordinates makes the next OK demand a new pick; m_picked stays, so that
        // the highlights can still be removed.
        m_coords.clear();
        SetDlgItemText(IDC_COORDS, "");
    } else {
        // A refusal of the catalog's own says why, and what to do.
        const char* refusal = dbops::WriteRefusalText(mark);
        tell(refusal ? refusal : "图档入库失败");
    }
}

void CNoFrameArchiveDlg::OnCancel() { DestroyWindow(); }

void CNoFrameArchiveDlg::PostNcDestroy() {
    // The highlight of the last pick goes with the window.
    if (cad::Editor* ed = cad::Editor::current())
        for (const auto& id : m_picked) ed->highlight(id, false);
    // The object must therefore come from new, as in OpenNoFrameArchive, and nothing may touch it
    // after this.
    delete this;
}

namespace {

// The host's main window as a parent the dialogs know.
class HostFrame : public ui::Wnd {
public:
    HostFrame() {
        if (QWidget* w = hostMainWindow()) Attach(w, 0, nullptr, false);
    }
};

class HostedArchiveDlg : public CNoFrameArchiveDlg {
public:
    // m_frame is built after the base class, so the base gets no parent at first and the frame is
    // set here, provided the host has a main window.
    HostedArchiveDlg() : CNoFrameArchiveDlg(nullptr) {
        if (m_frame.widget()) SetParentWnd(&m_frame);
    }

private:
    HostFrame m_frame;
};

}  // namespace

// Once created, the dialog frees itself in PostNcDestroy; only a failed Create leaves the deletion
// to this function.
void OpenNoFrameArchive() {
    auto* dlg = new HostedArchiveDlg;
    if (!dlg->Create()) delete dlg;
}

void CloseHistoryWindows() {
    // Only this module's own classes: another build loaded beside it keeps
    // its windows.
    for (ui::Dialog* d : ui::Dialog::ModelessDialogs())
        if (dynamic_cast<CNoFrameArchiveDlg*>(d) || dynamic_cast<COldStampDefDlg*>(d)) d->DestroyWindow();
}

}  // namespace folio
