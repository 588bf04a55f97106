/*
 * Shows the title blocks found in the working drawing as grid rows, lets the user correct them,
 * and checks each row in as a drawing when the wizard finishes. FillPage loads the project, stage
 * and user lists, runs the keyword finder and lays out the grid; the selection handlers offer the
 * words of a block as choices for the current cell. CheckIn then reads the grid back, using the
 * lists and the m_blocksFound flag that FillPage left in the page, so FillPage has to run first.
 */
#include "checkin/file_stamp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <QFormLayout>
#include <QVBoxLayout>

#include "adodb/adodb.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "checkin/dup_attr_dialog.h"
#include "checkin/set_keyword.h"
#include "collab/reference_files.h"
#include "dbops/drawings/checkin.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/people/coworkers.h"
#include "dbops/projects/creation.h"
#include "dbops/rights/drawing_rights.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/statements.h"
#include "dbops/sql/write_refusal.h"
#include "dbops/templates/drawing_lists.h"
#include "dbops/users/users.h"
#include "query/people_lists.h"
#include "shell/db_connection.h"
#include "shell/login_values.h"
#include "shell/module.h"
#include "shell/system_settings.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "ui/grid_ctrl.h"
#include "ui/message_box.h"

namespace folio {

namespace {

constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;
constexpr int kCreateProjectRight = 71;
// The attribute whose value names the project of the log line.
constexpr int kLogProjectAttribute = 4;

std::string fileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Words split at every single space: two spaces give an empty word.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(' ', start);
        // The last word runs to the end of the text. An empty text gives one empty word, so the
        // result has at least one entry.
        words.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return words;
}

// The item is dereferenced without a test, so CreateControls must have added that id.
ui::ComboBox& combo(const ui::Dialog& d, int id) { return *d.Item<ui::ComboBox>(id); }

// The id of the last entry of that name; fallback when none has it.
int lastIdOf(const std::vector<NameIdItem>& items, const std::string& name, int fallback) {
    // The loop runs on after a match, so a later entry of the same name replaces an earlier one.
    int id = fallback;
    for (const auto& i : items)
        if (i.name == name) id = static_cast<int>(i.id);
    return id;
}

std::string nowText() {
    const win::DateTime t = win::DateTime::Now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// The finder's text, freed here.
std::string finderText(int block, int keyword) {
    // A block's text for one keyword, counted among the keywords that were searched for. FillPage
    // passes -1 as the keyword for the text whose words fill the drop-down lists. Without a finder
    // function, or when it sets no text, the result is empty.
    const KeywordFinder& f = Finder();
    if (!f.getTextItem) return {};
    char* text = nullptr;
    f.getTextItem(block, keyword, &text);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// Whether the user may check drawings into the project: an open project
// that counts the user among its members (a system manager counts in every
// one).
bool mayUseProject(dbops::Conn& c, int projectId, int userId) {
    // The closed test comes first, so a closed project is refused to a system manager as well.
    if (dbops::isClosedProj(c, projectId)) return false;
    return dbops::IsSysManager(c, userId) == 1 || dbops::hasShowPrj(c, userId, projectId) == 1;
}

// A new project of that name, for a user who may create projects: its id, -1.
int createProject(dbops::Conn& c, const std::string& name) {
    dbops::NewProject p;
    p.name = name;
    p.manager = 1;
    const win::DateTime today = win::DateTime::Now();
    p.year = today.year;
    p.month = today.month;
    p.day = today.day;
    return dbops::addNewPrj(c, p);
}

}  // namespace

std::string FileStampDrawingPath() {
    // A name set in the module state goes before the editor's own drawing. The two system
    // variables are joined with no separator, so DWGPREFIX has to end in one. The result is empty
    // without an editor.
    if (!State().currentDrawingName.empty()) return State().currentDrawingName;
    auto* ed = cad::Editor::current();
    if (!ed) return {};
    return ed->sysvars().getString("DWGPREFIX").value_or("") + ed->sysvars().getString("DWGNAME").value_or("");
}

CFileStamp::CFileStamp() : PropertyPage("CFileStamp", "step 2 of 2 文件入工作库") {}
CFileStamp::~CFileStamp() = default;

void CFileStamp::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* form = new QFormLayout;
    form->addRow("所属的项目名:", Add<ui::ComboBox>(IDC_PROJECT, ui::CBS_DROPDOWN | ui::CBS_SORT).widget());
    form->addRow("下一个工作阶段:", Add<ui::ComboBox>(IDC_STAGE, ui::CBS_DROPDOWN | ui::CBS_SORT).widget());
    form->addRow("通知接受对象:", Add<ui::ComboBox>(IDC_NOTIFY, ui::CBS_DROPDOWN | ui::CBS_SORT).widget());
    lay->addLayout(form);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    m_grid->widget()->setMinimumSize(560, 220);
    lay->addWidget(m_grid->widget(), 1);
    widget()->resize(620, 380);
    OnNotify(IDC_GRID, ui::GVN_SELCHANGING, [this](ui::NotifyInfo& n) { onSelChanging(n.row, n.column); });
    // Records the edited cell as the current one, so the next selection change turns that cell
    // back into plain text.
    OnNotify(IDC_GRID, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
        m_curRow = n.row;
        m_curCol = n.column;
    });
    OnNotify(IDC_GRID, ui::NM_RCLICK, [this](ui::NotifyInfo& n) { onRightClick(n.row, n.column, n.point); });
    OnCommand(ID_SAME_VALUE, [this] { OnSameValue(); });
}

bool CFileStamp::OnInitDialog() {
    PropertyPage::OnInitDialog();
    m_contextMenu = std::make_unique<ui::MenuHolder>(ui::MenuResource{
        ui::Popup("", {ui::Command(ID_SAME_VALUE, "所有行取相同值", "所有行与第一个选定的行取相同的值")})});
    SetHelpTopic(FstampHelpFile(), kFstampHelpTopic);
    return true;
}

// onRightClick tests the menu pointer, so a click after this point does nothing.
void CFileStamp::OnDestroy() { m_contextMenu.reset(); }

// The page is filled again at each activation, so keywords changed on the page before reach the
// grid. Values typed into the grid are lost when the user goes back and returns.
bool CFileStamp::OnSetActive() {
    FillPage();
    return true;
}

// Only Next is enabled for the page being returned to, which is the first one in the sheet that
// Run builds.
int CFileStamp::OnWizardBack() {
    if (ui::PropertySheet* sheet = GetSheet()) sheet->PostWizardButtons(ui::PSWIZB_NEXT);
    return PropertyPage::OnWizardBack();
}

// CheckIn reports its own failures and returns nothing, so rows that failed do not keep the wizard
// open.
bool CFileStamp::OnWizardFinish() {
    CheckIn();
    return PropertyPage::OnWizardFinish();
}

void CFileStamp::FillPage() {
    ModuleSettings().LoadConfig();
    ModuleConnection().Open();
    CMyPropSheet* sheet = KeywordSheetOf(*this);
    // A named empty list gives the reference something to bind to when the page has no keyword
    // sheet. The grid then has only the file name column.
    const std::vector<KeywordItem> noKeywords;
    const std::vector<KeywordItem>& keywords = sheet ? sheet->m_keywords : noKeywords;

    ui::ComboBox& projects = combo(*this, IDC_PROJECT);
    m_projects.clear();
    projects.ResetContent();
    if (GetProjectNameList(m_projects) == 0)
        for (const auto& p : m_projects) projects.AddString(p.name);
    std::vector<std::string> ids;
    // The id stays 0 when the query fails or finds no required attribute. CheckIn then uses no
    // project column and files the rows under the project in the combo box.
    m_requiredAttrId = ModuleConnection().GetAFieldValue("SELECT ID FROM Attributes WHERE Required = 1", ids) &&
                               !ids.empty()
                           ? std::atoi(ids[0].c_str())
                           : 0;
    projects.SetCurSel(0);

    ui::ComboBox& stages = combo(*this, IDC_STAGE);
    m_stages.clear();
    stages.ResetContent();
    if (GetWStageList(m_stages) == 0)
        for (const auto& s : m_stages) stages.AddString(s.name);
    stages.SetCurSel(0);

    ui::ComboBox& users = combo(*this, IDC_NOTIFY);
    m_users.clear();
    users.ResetContent();
    // This entry is not put into m_users, so CheckIn finds no id for it and passes -1 as the next
    // user, unless a listed user has that very name.
    users.AddString(kAutomaticUser);
    if (GetUserNameList(m_users) == 0)
        for (const auto& u : m_users) users.AddString(u.name);
    users.SetCurSel(0);

    // The search, in the finder's order: keywords, file, search, then the texts.
    std::vector<const char*> words;
    // The pointers refer to strings inside the keyword table, which must stay unchanged until the
    // search has run. Entries with index -1 are left out here and again when the grid is filled,
    // which keeps the two counts in step.
    for (const auto& k : keywords)
        if (k.nIndex != -1) words.push_back(k.strKeyword.c_str());
    const std::string path = FileStampDrawingPath();
    const KeywordFinder& f = Finder();
    int found = 0;
    if (f.setKeyText && f.setFileName && f.dosearch) {
        f.setKeyText(sheet ? sheet->m_nKeywordCount : 0, words.data());
        f.setFileName(path.c_str());
        found = f.dosearch();
    }
    m_blocksFound = found > 0;
    // Without a title block there is still one row, so that values can be typed by hand.
    // m_blocksFound remembers the difference, and CheckIn looks for duplicates only when it is
    // set.
    const int blocks = m_blocksFound ? found : 1;

    m_grid->DeleteAllItems();
    m_curRow = m_curCol = -1;
    // One column more for the file name and one row more for the headings: 3 keywords and 2 blocks
    // make 4 columns and 3 rows.
    m_grid->SetColumnCount(static_cast<int>(keywords.size()) + 1);
    m_grid->SetRowCount(blocks + 1);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetItemText(0, 0, "文件名");
    m_grid->SetItemFormat(0, 0, kCentred);
    for (size_t c = 0; c < keywords.size(); ++c) {
        m_grid->SetItemText(0, static_cast<int>(c) + 1, keywords[c].strAttrName);
        m_grid->SetItemFormat(0, static_cast<int>(c) + 1, kCentred);
    }
    const std::string shown = path.empty() ? fileNameOf(path) : path;
    m_blockTexts.clear();
    for (int i = 0; i < blocks; ++i) {
        m_grid->SetItemText(i + 1, 0, shown);
        // k counts the searched keywords, while nIndex picks the column. With indexes 0, -1 and 2,
        // the finder's texts 0 and 1 go to columns 1 and 3.
        int k = 0;
        for (const auto& entry : keywords) {
            if (entry.nIndex == -1) continue;
            m_grid->SetItemText(i + 1, entry.nIndex + 1, finderText(i, k++));
            m_grid->SetItemFormat(i + 1, entry.nIndex + 1, kCentred);
        }
        // Stored in row order, so the text for grid row r is at r - 1, which is how
        // makeDropDownCell looks it up.
        m_blockTexts.push_back(finderText(i, -1));
    }
    // The drawing's path is read whole.
    m_grid->AutoSizeColumn(0);
    m_grid->Refresh();
}

void CFileStamp::makePlainCell(int row, int col) {
    // Before the first selection the current cell is -1, -1, and this test turns that call into
    // nothing.
    if (!m_grid->IsValid(row, col)) return;
    m_grid->SetCellType(row, col, ui::GridCellType::Text);
    m_grid->SetItemState(row, col, m_grid->GetItemState(row, col) & ~ui::GVIS_READONLY);
    m_grid->Refresh();
}

void CFileStamp::makeDropDownCell(int row, int col) {
    // Headings and file names are fixed cells and get no list. A row without a stored block text
    // gets an empty list.
    if (row < m_grid->GetFixedRowCount() || col < m_grid->GetFixedColumnCount() || !m_grid->IsValid(row, col)) return;
    const size_t block = static_cast<size_t>(row - 1);
    m_grid->SetCellType(row, col, ui::GridCellType::Combo);
    m_grid->SetCellOptions(row, col, block < m_blockTexts.size() ? wordsOf(m_blockTexts[block]) : std::vector<std::string>{},
                           false);
}

void CFileStamp::onSelChanging(int row, int col) {
    // Selecting the current cell again changes nothing. Otherwise the old cell is made plain
    // before m_curRow and m_curCol move on, since they are the only record of which cell holds the
    // list.
    if (!m_grid->IsValid(row, col) || (row == m_curRow && col == m_curCol)) return;
    makePlainCell(m_curRow, m_curCol);
    makeDropDownCell(row, col);
    m_curRow = row;
    m_curCol = col;
}

void CFileStamp::onRightClick(int row, int col, ui::Point at) {
    if (!m_grid->IsValid(row, col) || !m_contextMenu) return;
    m_contextMenu->TrackPopup(0, at, this);
}

// Copies the top selected row into the selected cells below it, column by column. With rows 2 to 4
// selected in column 3, rows 3 and 4 take the text of row 2. A column not selected in the top row
// has no source value and is skipped, and unselected cells inside the range keep their text.
void CFileStamp::OnSameValue() {
    const ui::GridCellRange range = m_grid->GetSelectedCellRange();
    if (!range.IsValid() || m_grid->GetSelectedCount() <= 1) return;
    std::vector<int> columns;
    for (int c = range.minCol; c <= range.maxCol; ++c)
        if (m_grid->IsCellSelected(range.minRow, c)) columns.push_back(c);
    for (int r = range.minRow + 1; r <= range.maxRow; ++r)
        for (int c : columns)
            if (m_grid->IsCellSelected(r, c)) m_grid->SetItemText(r, c, m_grid->GetItemText(range.minRow, c));
    m_grid->Refresh();
}

// Saves one temporary copy of the drawing and stores it once for each grid row, with that row's
// values. A row that fails is counted and the loop goes on to the next, so earlier rows stay
// stored whatever happens later. The summary at the end gives the totals.
void CFileStamp::CheckIn() {
    CSystemSettings& settings = ModuleSettings();
    settings.LoadConfig();
    ModuleConnection().Open();
    CMyPropSheet* sheet = KeywordSheetOf(*this);
    const std::vector<KeywordItem> noKeywords;
    const std::vector<KeywordItem>& keywords = sheet ? sheet->m_keywords : noKeywords;
    auto* ed = cad::Editor::current();

    std::string projectName = combo(*this, IDC_PROJECT).GetWindowText();
    if (projectName.empty()) projectName = kDefaultProject;

    // The working drawing goes to the temporary file as a saved copy; a stale
    // file of that name never stands in for it.
    const std::string drawingPath = FileStampDrawingPath();
    std::string temp;
    GetZTempPath(260, temp);
    // The name is added straight to the folder, so the folder text has to end in a separator. An
    // empty folder leaves the path empty, and no copy is made.
    const std::string tempPath = temp.empty() ? std::string() : temp + fileNameOf(drawingPath);
    bool fileReady = false;
    State().moduleTempDb.reset();
    if (!tempPath.empty() && ed && ed->database()) {
        std::error_code ec;
        // The error code overload does not throw when the file is missing or cannot be removed.
        std::filesystem::remove(tempPath, ec);
        State().moduleTempDb = ed->database()->clone();
        fileReady = SaveDrawingAs(*State().moduleTempDb, tempPath);
    }
    if (!fileReady && ed) ed->print("\n操作失败\n");
    // The clone is needed only for saving; the rows below work from the file. If saving failed
    // they still run, so that each one is counted as a failure.
    State().moduleTempDb.reset();

    const int blocks = m_grid->GetRowCount() - 1;
    const int columns = m_grid->GetColumnCount();
    int failures = 0;
    // The grid column of an attribute id, as the keyword table carries it.
    auto columnOf = [&](int attributeId) {
        // Column 0 holds the file name, so keyword 0 is in column 1. An id of 0 or less matches
        // nothing, which keeps keywords without an attribute from being taken for one.
        for (size_t c = 0; c < keywords.size(); ++c)
            if (attributeId > 0 && keywords[c].attributeId == attributeId) return static_cast<int>(c) + 1;
        return -1;
    };
    const int projectColumn = m_requiredAttrId ? columnOf(m_requiredAttrId) : -1;
    const int logColumn = columnOf(kLogProjectAttribute);
    const std::string stageText = combo(*this, IDC_STAGE).GetWindowText();
    const std::string notifyText = combo(*this, IDC_NOTIFY).GetWindowText();
    const std::string fileName = fileNameOf(drawingPath);
    const std::string logText = "文件" + fileName + "入工作库";
    // These sets outlive the loop so that a message for the same project name or refusal appears
    // once, however many rows meet it, and so that projects made by earlier rows are recognised.
    std::set<std::string> refusedProjects;
    std::set<std::string> toldRefusals;
    std::set<int> createdProjects;

    for (int row = 1; row <= blocks; ++row) {
        std::vector<std::string> cells;
        for (int c = 0; c < columns; ++c) cells.push_back(m_grid->GetItemText(row, c));
        if (projectColumn > 0 && projectColumn < columns) {
            // An empty project cell takes the last name used, and projectName carries over from
            // row to row. If the combo box says A, row 1 says B and row 2 is empty, row 2 goes to
            // B. The cell itself is filled, so the name is also stored as the attribute's value.
            if (cells[static_cast<size_t>(projectColumn)].empty()) cells[static_cast<size_t>(projectColumn)] = projectName;
            projectName = cells[static_cast<size_t>(projectColumn)];
        }
        const std::string logProject =
            logColumn > 0 && logColumn < columns ? cells[static_cast<size_t>(logColumn)] : std::string();
        // Each call is followed by continue, so a row counts at most once and blocks - failures is
        // the number stored. Only a failed store is logged; rows turned away earlier are just
        // counted.
        auto fail = [&](bool logged) {
            ++failures;
            if (logged) settings.WriteProjLog(logProject, logText, "失败");
        };
        if (!fileReady) {
            fail(false);
            continue;
        }
        dbops::Conn conn = dbops::Conn::PerCall();
        if (!conn.ok()) {
            fail(false);
            continue;
        }

        // The first project of that name is taken here, whereas lastIdOf takes the last for stages
        // and users.
        int projectId = -1;
        for (const auto& p : m_projects)
            if (p.name == projectName) {
                projectId = static_cast<int>(p.id);
                break;
            }
        if (projectId < 0) {
            // Only who may create projects makes one here.
            if (dbops::HoldsRightOrManages(conn, settings.userId, kCreateProjectRight) == 1)
                projectId = createProject(conn, projectName);
            // Covers both a user without the right, where the id is still -1, and a creation that
            // failed. The name is not added to m_projects, so a later row with it tries again.
            if (projectId < 1) {
                if (refusedProjects.insert(projectName).second)
                    ui::MessageBox(this, kProjectFailed, "错误", ui::MB_OK | ui::MB_ICONERROR);
                fail(false);
                continue;
            }
            // Later rows with this name now find the project instead of creating a second one.
            m_projects.push_back({projectName, static_cast<unsigned>(projectId)});
            createdProjects.insert(projectId);
        }
        // A project created in this run is used without the membership test.
        if (!createdProjects.count(projectId) && !mayUseProject(conn, projectId, settings.userId)) {
            fail(false);
            continue;
        }

        // An empty cell becomes one blank, so the attribute is still passed on, and the search for
        // duplicates below compares the same values that are stored. Columns whose keyword has no
        // attribute id are left out.
        dbops::AttributeValues values;
        for (int c = 1; c < columns; ++c) {
            const size_t k = static_cast<size_t>(c - 1);
            const int id = k < keywords.size() ? keywords[k].attributeId : 0;
            const std::string& v = cells[static_cast<size_t>(c)];
            if (id > 0) values.emplace_back(id, v.empty() ? " " : v);
        }

        dbops::TitleBlockCheckin block;
        block.projectId = projectId;
        if (m_blocksFound) {
            const int existing = dbops::FindDrawingByValues(conn, 0, projectId, values);
            adodb::Variant last;
            const int hasRow = existing > 0 ? dbops::stmt::FirstValue(conn, "SELECT lastversion FROM drfiles WHERE fid = ?",
                                                                         {existing}, last)
                                            : 0;
            // An attribute row without its drawing row is checked in as a new drawing.
            if (hasRow == 1) {
                CDupAttrCheckInDlg dlg(nullptr);
                // Cancelling gives up this row only, and it counts as failed.
                if (dlg.DoModal() != ui::IDOK) {
                    fail(false);
                    continue;
                }
                const int mode = DupCheckInMode();
                // Mode 0 leaves the drawing id and target of the block at their defaults. The
                // other two modes touch an existing drawing, so the user's right on that drawing
                // is resolved first, and the row fails unless it comes back as 1.
                if (mode != 0) {
                    dbops::ResolvedRight right;
                    if (!dbops::ResolveDrawingRight(conn, existing, settings.userId, win::DateTime::Now(), false,
                                                    right) ||
                        right.right != 1) {
                        fail(false);
                        continue;
                    }
                    block.fid = existing;
                    // An overwrite rewrites the newest version seen here; a
                    // new version takes its number as it is stored.
                    block.version = dbops::stmt::IntOf(last);
                    block.target = mode == 1 ? dbops::TitleBlockTarget::NewVersion : dbops::TitleBlockTarget::Overwrite;
                }
            }
        }
        // An unknown stage name is stored as 0 and an unknown user as -1. Both combo boxes accept
        // typed text, so this can happen without any list having failed.
        block.stage = lastIdOf(m_stages, stageText, 0);
        block.nextUser = lastIdOf(m_users, notifyText, -1);
        block.currentUser = settings.userId;
        block.timeText = nowText();
        // Kept bare, as every other check-in keeps it: the row's FileExt
        // gives it its extension once.
        block.fileName = dbops::StoredDrawingName(fileName);
        block.filePath = tempPath;
        block.values = values;
        // Taken just before the store, because WriteRefusalText is given this mark to tell what
        // went wrong afterwards.
        const uint64_t mark = adodb::FailureMark();
        std::string newer;
        if (dbops::CheckInTitleBlock(conn, block, &newer) < 0) {
            // A refusal of the catalog's own is named, once a run; an
            // overwrite of a version no longer the newest says whose is.
            const char* refusal = dbops::WriteRefusalText(mark);
            // The pointer refers into newer, which lives until the end of this pass. The set keeps
            // its own copy of the text.
            if (!refusal && !newer.empty()) refusal = newer.c_str();
            if (refusal && toldRefusals.insert(refusal).second)
                ui::MessageBox(this, refusal, "错误", ui::MB_OK | ui::MB_ICONERROR);
            fail(true);
            continue;
        }
        settings.WriteProjLog(logProject, logText, "成功");
    }

    // With 3 rows and 1 failure the text reports 3 in all, 2 stored and 1 failed. A drawing
    // without a title block is reported as one, for its single row.
    char summary[160];
    if (failures > 0)
        std::snprintf(summary, sizeof summary, "您的文件中总共有%d个图签，其中%d个入库成功，%d个入库失败", blocks,
                      blocks - failures, failures);
    else
        std::snprintf(summary, sizeof summary, "您的文件中总共有%d个图签，全部入库成功", blocks);
    ui::MessageBox(this, summary, "", ui::MB_OK | ui::MB_ICONINFORMATION);
}

CFileStampWizard::CFileStampWizard() : CMyPropSheet({}, nullptr, 0) {}

// The sheet gets the addresses of two local pages, which stay alive until DoModal returns. The
// keyword page has to be added first, since CFileStamp reads the sheet's keywords when it becomes
// active.
void CFileStampWizard::Run() {
    CMyPropSheet sheet({}, nullptr, 0);
    CSetKeyword keywords(2);
    CFileStamp stamp;
    sheet.AddPage(&keywords);
    sheet.AddPage(&stamp);
    sheet.SetWizardMode();
    sheet.SetHelpTopic(FstampHelpFile(), kFstampHelpTopic);
    sheet.DoModal();
}

}  // namespace folio
