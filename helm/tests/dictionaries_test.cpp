// The reference dictionaries driven from the program's menus: the three
// project dictionaries and the file states written as each edit ends, the
// drawing types written together on "保存", and the drawing-type writer
// that keeps the table whole when a statement fails; names held to their
// widths, and a name another workstation stores first never stored twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "dbops/text/trims.h"
#include "helm_support.h"
#include "reference/dictionary_dlg.h"
#include "reference/drawing_type_dlg.h"
#include "reference/reference_data.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/grid_ctrl.h"

namespace ht {
namespace {

using helmapp::CDictionaryDlg;

constexpr int kBoss = 10;   // every right of these dialogs
constexpr int kClerk = 20;  // may open and add, neither delete nor change

class DictionariesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        for (const char* t : {"projecttype", "basetype", "structtype"}) {
            exec(std::string("DELETE FROM ") + t);
            exec(std::string("INSERT INTO ") + t + " (id, name) VALUES (1, '桩基'), (2, '筏 板')");
        }
        // The five built-in states, a sixth in use, and a drawing type with a
        // larger id than any state.
        exec("DELETE FROM filestate WHERE filestateid > 5");
        exec("INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (6, '草图', '草', 0), "
             "(9, 'A1图', 'A1图', 1), (11, '  A2图 ', 'A2图', 1)");
        exec("INSERT INTO projects (id, name, type, basetype, structtype) VALUES (1, '厂房', 2, 2, 2)");
        exec("INSERT INTO drfiles (fid, name, filestateid, paperstyleid) VALUES (1, 'a.dxf', 6, 11)");
        addUser(kBoss, "boss", "pw", "管理员", {1, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 51, 52, 53, 212});
        addUser(kClerk, "clerk", "pw", "职员", {1, 19, 20, 23, 24, 27, 28});
    }

    static int rowOf(ui::GridCtrl& g, const std::string& name) {
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.GetItemText(r, 1) == name) return r;
        return -1;
    }
};

struct Dictionary {
    int command;
    const char* cls;
    const char* table;
    const char* id;
    const char* name;
    const char* alias;  // nullptr: name only
    const char* where;  // the dictionary's rows in a shared table
    const char* usedName;
    int firstNewId;
    const char* duplicate;
    const char* inUse;
    int builtIns;
    const char* tooWide;  // the refusal of a name one character wider than its column
    int width;
};

const Dictionary kDictionaries[] = {
    {helmapp::ID_PROJECT_TYPE, "CProjectTypeDlg", "projecttype", "id", "name", nullptr, "1=1", "筏 板", 3,
     "该工程类型已存在", "对不起,该工程类型名正在使用中,不能删除!", 0, "工程类型过长，不能超过100个字符!", 100},
    {helmapp::ID_BASE_TYPE, "CBaseTypeDlg", "basetype", "id", "name", nullptr, "1=1", "筏 板", 3,
     "该基础类型已存在", "对不起,该基础类型名正在使用中,不能删除!", 0, "基础类型过长，不能超过100个字符!", 100},
    {helmapp::ID_STRUCT_TYPE, "CStructTypeDlg", "structtype", "id", "name", nullptr, "1=1", "筏 板", 3,
     "该结构质式已存在", "对不起,该结构质式名正在使用中,不能删除!", 0, "结构质式过长，不能超过100个字符!", 100},
    {helmapp::ID_FILE_STATE, "CFileStateDlg", "filestate", "filestateid", "fsname", "fsbz", "flag = 0", "草图",
     12, "文件状态或文件名称重名！", "对不起,该状态名正在使用中,不能删除!", 5, "文件状态名过长，不能超过50个字符!", 50},
};

// Each dictionary's columns are widened to fill its grid; the number column
// keeps its width.
TEST_P(DictionariesTest, TheColumnsFillTheGrid) {
    setSetting("ShowPaperSype", "1");
    startAs(kBoss);
    struct Shown {
        int command;
        const char* cls;
        int numberWidth;
    };
    std::vector<Shown> dialogs = {{helmapp::ID_DRAWING_TYPE, "CDrawingTypeDlg", 50}};
    for (const Dictionary& k : kDictionaries) dialogs.push_back({k.command, k.cls, -1});
    for (const Shown& s : dialogs) {
        SCOPED_TRACE(s.cls);
        withDialog(s.command, s.cls, [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
            int total = 0;
            for (int c = 0; c < g.GetColumnCount(); ++c) total += g.GetColumnWidth(c);
            EXPECT_GE(total, g.GetClientRect().Width());
            if (s.numberWidth > 0) {
                EXPECT_EQ(g.GetColumnWidth(0), s.numberWidth);
            }
        });
    }
}

TEST_P(DictionariesTest, AddEditDuplicateInUseAndDeleteOverEveryDictionary) {
    startAs(kBoss);
    for (const Dictionary& k : kDictionaries) {
        SCOPED_TRACE(k.cls);
        const std::string table = k.table, where = k.where;
        const int before = count(table, where);
        auto nameOf = [&](int id) {
            const auto v = column("SELECT " + std::string(k.name) + " FROM " + table + " WHERE " + k.id + " = ?", {id});
            return v.size() == 1 ? v[0] : std::string("<none>");
        };
        // Types a name, and for a dictionary with aliases the alias too.
        auto type = [&](ui::GridCtrl& g, int row, const std::string& name, const std::string& alias) {
            EXPECT_TRUE(g.UserEdit(row, 1, name));
            if (k.alias) {
                EXPECT_TRUE(g.UserEdit(row, 2, alias));
            }
        };
        withDialog(k.command, k.cls, [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
            EXPECT_EQ(g.GetRowCount(), before + 1);
            EXPECT_EQ(g.GetItemText(0, 0), "序号");
            // A name with blanks inside is listed whole.
            ASSERT_GT(rowOf(g, k.usedName), 0);

            // A new row is stored once it has its texts, above every id of the table.
            d.PressButton(CDictionaryDlg::IDC_ADD);
            const int added = g.GetRowCount() - 1;
            type(g, added, " 独立 ", "独");
            EXPECT_EQ(nameOf(k.firstNewId), "独立");
            EXPECT_EQ(g.GetItemText(added, 0), helmapp::CManageDlg::RowNumberText(added));

            // Another entry's name is refused and marked; the table keeps the row as it was.
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            EXPECT_TRUE(g.UserEdit(added, 1, k.usedName));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{k.duplicate});
            EXPECT_EQ(driver_->Messages().back().caption, "提示");
            EXPECT_EQ(g.GetItemText(added, 1), std::string(k.usedName) + "[已存在]");
            EXPECT_EQ(nameOf(k.firstNewId), "独立");

            // The entry's own texts are no duplicate of themselves.
            driver_->ClearMessages();
            EXPECT_TRUE(g.UserEdit(added, 1, "独立基础"));
            if (k.alias) {
                EXPECT_TRUE(g.UserEdit(added, 2, "独基"));
            }
            EXPECT_TRUE(driver_->Messages().empty());
            EXPECT_EQ(nameOf(k.firstNewId), "独立基础");

            if (k.builtIns) {
                // Built-in names stay; their aliases may change; the rows cannot be deleted.
                EXPECT_FALSE(g.UserEdit(1, 1, "改名"));
                EXPECT_TRUE(g.UserEdit(1, 2, "设计阶段"));
                EXPECT_EQ(column("SELECT fsbz FROM filestate WHERE filestateid = 1"),
                          std::vector<std::string>{"设计阶段"});
                driver_->ClearMessages();
                driver_->Answer(ui::IDOK);
                g.SetFocusCell(k.builtIns, 1);
                d.PressButton(CDictionaryDlg::IDC_DELETE);
                EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"此行不可以删除!"});
            }

            // An entry in use stays.
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            g.SetFocusCell(rowOf(g, k.usedName), 1);
            d.PressButton(CDictionaryDlg::IDC_DELETE);
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{k.inUse});
            EXPECT_GT(rowOf(g, k.usedName), 0);

            // A delete the database refuses is reported and the row stays, as in the table.
            catalog().refuse("nodel", "DELETE", table);
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            g.SetFocusCell(rowOf(g, "独立基础"), 1);
            d.PressButton(CDictionaryDlg::IDC_DELETE);
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"删除失败!"});
            EXPECT_GT(rowOf(g, "独立基础"), 0);
            EXPECT_EQ(nameOf(k.firstNewId), "独立基础");
            catalog().dropTrigger("nodel", table);

            // A deleted row leaves the table and no gap in the numbering.
            const int rowsBefore = g.GetRowCount();
            g.SetFocusCell(rowOf(g, "独立基础"), 1);
            d.PressButton(CDictionaryDlg::IDC_DELETE);
            EXPECT_EQ(g.GetRowCount(), rowsBefore - 1);
            EXPECT_EQ(nameOf(k.firstNewId), "<none>");
            for (int r = 1; r < g.GetRowCount(); ++r)
                EXPECT_EQ(g.GetItemText(r, 0), helmapp::CManageDlg::RowNumberText(r));

            // A row added and left empty is never stored.
            d.PressButton(CDictionaryDlg::IDC_ADD);
        });
        EXPECT_EQ(count(table, where), before);
    }
}

// Another workstation renamed the entry being edited and added one: the
// refused edit leaves the list as the table is, not as the dialog loaded it.
TEST_P(DictionariesTest, AfterAnEditRefusedAsChangedElsewhereTheListIsWhatIsStored) {
    startAs(kBoss);
    for (const Dictionary& k : kDictionaries) {
        SCOPED_TRACE(k.cls);
        const std::string table = k.table, texts = std::string(k.name) + (k.alias ? std::string(" || '|' || ") + k.alias : "");
        const int edited = k.alias ? 6 : 1;
        const char* editedName = k.alias ? "草图" : "桩基";
        auto stored = [&] {
            auto v = column("SELECT " + texts + " FROM " + table + " WHERE " + k.where);
            std::sort(v.begin(), v.end());
            return v;
        };
        withDialog(k.command, k.cls, [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
            const int row = rowOf(g, editedName);
            ASSERT_GT(row, 0);
            exec("UPDATE " + table + " SET " + k.name + " = '别处改名' WHERE " + k.id + " = ?", {edited});
            exec("INSERT INTO " + table + " (" + k.id + ", " + k.name + (k.alias ? std::string(", ") + k.alias + ", flag" : "") +
                 ") VALUES (40, '别处新增'" + (k.alias ? ", '别处', 0" : "") + ")");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            EXPECT_TRUE(g.UserEdit(row, 1, "本机改名"));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
            std::vector<std::string> shown;
            for (int r = 1; r < g.GetRowCount(); ++r)
                shown.push_back(g.GetItemText(r, 1) + (k.alias ? "|" + g.GetItemText(r, 2) : ""));
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, stored());
            // The next edit of the entry starts from what is stored, and is kept.
            EXPECT_TRUE(g.UserEdit(rowOf(g, "别处改名"), 1, "本机改名"));
            EXPECT_EQ(column("SELECT " + std::string(k.name) + " FROM " + table + " WHERE " + k.id + " = ?", {edited}),
                      std::vector<std::string>{"本机改名"});
        });
        exec("DELETE FROM " + table + " WHERE " + k.id + " = 40");
    }
}

TEST_P(DictionariesTest, WithoutTheRightsNothingIsChangedOrDeleted) {
    startAs(kClerk);
    for (const Dictionary& k : kDictionaries) {
        if (k.builtIns) continue;  // the clerk cannot open the file states
        SCOPED_TRACE(k.cls);
        withDialog(k.command, k.cls, [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
            EXPECT_TRUE(d.GetDlgItem(CDictionaryDlg::IDC_ADD)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(CDictionaryDlg::IDC_DELETE)->IsWindowEnabled());
            // A change not stored is not shown as stored, and no message is shown.
            EXPECT_TRUE(g.UserEdit(1, 1, "桩基础"));
            EXPECT_EQ(g.GetItemText(1, 1), "桩基");
            EXPECT_TRUE(driver_->Messages().empty());
            d.PressButton(CDictionaryDlg::IDC_ADD);
            EXPECT_TRUE(g.UserEdit(g.GetRowCount() - 1, 1, "新型"));
        });
        EXPECT_EQ(column(std::string("SELECT name FROM ") + k.table + " ORDER BY id"),
                  (std::vector<std::string>{"桩基", "筏 板", "新型"}));
    }
}

TEST_P(DictionariesTest, DrawingTypesAreWrittenOnSaveInArrayOrder) {
    setSetting("ShowPaperSype", "1");
    startAs(kBoss);
    using helmapp::CDrawingTypeDlg;
    withDialog(helmapp::ID_DRAWING_TYPE, "CDrawingTypeDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CDrawingTypeDlg::IDC_GRID);
        EXPECT_EQ(g.GetItemText(0, 0), "序 号");
        ASSERT_EQ(g.GetRowCount(), 3);
        EXPECT_EQ(g.GetItemText(2, 1), "A2图");  // listed trimmed

        struct Edit {
            int row;
            const char* text;
            const char* message;  // nullptr: taken
        } edits[] = {
            {2, "a1图", "该类型已经存在！"},  // letter case aside, another's name
            {2, "  ", "类型值不能为空"},
            {1, "a1图", nullptr},  // a change of letter case of its own name
        };
        for (const Edit& e : edits) {
            driver_->ClearMessages();
            if (e.message) driver_->Answer(ui::IDOK);
            EXPECT_TRUE(g.UserEdit(e.row, 1, e.text));
            EXPECT_EQ(driver_->MessageTexts(),
                      e.message ? std::vector<std::string>{e.message} : std::vector<std::string>{})
                << e.text;
            EXPECT_EQ(d.GetDlgItem(CDrawingTypeDlg::IDC_SAVE)->IsWindowEnabled(), e.message == nullptr) << e.text;
        }
        EXPECT_TRUE(g.UserEdit(2, 1, "A2图"));

        // A type a drawing carries stays.
        driver_->ClearMessages();
        driver_->Answers({ui::IDYES, ui::IDOK});
        g.UserClick(2, 1);
        d.PressButton(CDrawingTypeDlg::IDC_DELETE);
        EXPECT_EQ(driver_->MessageTexts(),
                  (std::vector<std::string>{"确定删除吗？", "该图纸类型有关联到部分图纸，不能删除！"}));
        EXPECT_EQ(g.GetRowCount(), 3);

        d.PressButton(CDrawingTypeDlg::IDC_ADD);
        EXPECT_FALSE(d.GetDlgItem(CDrawingTypeDlg::IDC_ADD)->IsWindowEnabled());
        EXPECT_TRUE(g.UserEdit(3, 1, "A3图"));
        EXPECT_TRUE(d.GetDlgItem(CDrawingTypeDlg::IDC_ADD)->IsWindowEnabled());
        d.PressButton(CDrawingTypeDlg::IDC_ADD);  // left empty: never written
        EXPECT_TRUE(g.UserEdit(1, 1, "A1图纸"));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(CDrawingTypeDlg::IDC_SAVE);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"保存成功！"});
        EXPECT_FALSE(d.isEnded());
        EXPECT_EQ(g.GetRowCount(), 4);

        // A type deleted in the grid and not saved stays in the table.
        driver_->Answer(ui::IDYES);
        g.UserClick(3, 1);
        d.PressButton(CDrawingTypeDlg::IDC_DELETE);
        EXPECT_EQ(g.GetRowCount(), 3);
    });
    // New types take ids above every id of the shared table, file states too.
    EXPECT_EQ(row("SELECT fsname, fsbz, flag FROM filestate WHERE filestateid = 9", 3),
              (std::vector<std::string>{"A1图纸", "A1图纸", "1"}));
    EXPECT_EQ(row("SELECT fsname, fsbz, flag FROM filestate WHERE filestateid = 12", 3),
              (std::vector<std::string>{"A3图", "A3图", "1"}));
    EXPECT_EQ(count("filestate", "flag = 1"), 3);
}

TEST_P(DictionariesTest, EditFileStateIsAllOrNothing) {
    using helm::Id2NameEntry;
    const auto table = [&] {
        return column("SELECT filestateid || ':' || fsname || ':' || fsbz FROM filestate ORDER BY filestateid");
    };
    // Marks 0 to 3, with the update of type 11 refused by the engine after the
    // others have run.
    const std::vector<Id2NameEntry> types = {
        {9, 0, "不写"}, {-1, 3, "A0图"}, {9, 2, ""}, {-1, 2, ""}, {11, 1, "A2改"}, {-1, 3, "A4图"}};
    const auto before = table();
    catalog().refuse("no11", "UPDATE", "filestate", "old.filestateid = 11");
    EXPECT_EQ(helm::editFileState(types), 0);
    EXPECT_EQ(table(), before);
    catalog().dropTrigger("no11", "filestate");
    EXPECT_EQ(helm::editFileState(types), 1);
    EXPECT_EQ(column("SELECT fsname FROM filestate WHERE flag = 1 ORDER BY filestateid"),
              (std::vector<std::string>{"A2改", "A0图", "A4图"}));
    EXPECT_EQ(column("SELECT filestateid FROM filestate WHERE fsname = 'A0图'"), std::vector<std::string>{"12"});

    std::vector<Id2NameEntry> read;
    EXPECT_EQ(helm::getFileStates(read), 1);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].id, 11);
    EXPECT_EQ(read[0].mark, 0);
    EXPECT_EQ(helm::isPaperStyleUsed(11), 1);
    EXPECT_EQ(helm::isPaperStyleUsed(12), 0);
}

// "新增" pressed, and the new row's alias typed where the entries have one:
// the row, whose name the next edit stores.
int addRow(ui::Dialog& d, const Dictionary& k, const std::string& alias) {
    auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
    d.PressButton(CDictionaryDlg::IDC_ADD);
    const int added = g.GetRowCount() - 1;
    if (k.alias) {
        EXPECT_TRUE(g.UserEdit(added, 2, alias));
    }
    return added;
}

// A name wider than its column is refused with the cause and nothing is
// stored; a name as wide as the column is stored whole.
TEST_P(DictionariesTest, ANameWiderThanItsColumnIsRefusedWithTheCause) {
    startAs(kBoss);
    for (const Dictionary& k : kDictionaries) {
        SCOPED_TRACE(k.cls);
        const std::string table = k.table, where = k.where;
        std::string fits;
        for (int i = 0; i < k.width; ++i) fits += "长";
        const std::string wide = fits + "长";
        const int before = count(table, where);
        withDialog(k.command, k.cls, [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
            const int added = addRow(d, k, "长");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            EXPECT_TRUE(g.UserEdit(added, 1, wide));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{k.tooWide});
            EXPECT_EQ(count(table, where), before);
            driver_->ClearMessages();
            EXPECT_TRUE(g.UserEdit(added, 1, fits));
            EXPECT_TRUE(driver_->Messages().empty());
        });
        EXPECT_EQ(column("SELECT " + std::string(k.name) + " FROM " + table + " WHERE " + k.id + " = ?", {k.firstNewId}),
                  std::vector<std::string>{fits});
    }
}

// Another workstation adds the name this one adds or renames an entry to,
// its transaction still open while this one writes: this write stores
// nothing, and once the other has committed the name is refused as the
// duplicate it is. The table holds it once, and the renamed entry keeps its
// name.
TEST_P(DictionariesTest, TwoWorkstationsStoringOneNameAtOnceStoreItOnce) {
    ShortLockWait shortWait;
    startAs(kBoss);
    for (const Dictionary& k : kDictionaries)
        for (const bool rename : {false, true}) {
            SCOPED_TRACE(std::string(k.cls) + (rename ? " rename" : " add"));
            const std::string table = k.table, named = std::string(k.name) + " = '独立'";
            withDialog(k.command, k.cls, [&](ui::Dialog& d) {
                auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
                const int row = rename ? rowOf(g, k.usedName) : addRow(d, k, "别");
                ASSERT_GT(row, 0);
                // The other workstation's add, checked and inserted, not yet committed.
                PendingNamedInsert other(table, k.id, "SELECT " + std::string(k.id) + " FROM " + table + " WHERE " + named,
                                         k.alias ? "INSERT INTO filestate (filestateid, fsname, fsbz, flag) "
                                                   "VALUES (?, '独立', '独', 0)"
                                                 : "INSERT INTO " + table + " (id, name) VALUES (?, '独立')");
                ASSERT_TRUE(other.pending());
                driver_->ClearMessages();
                driver_->Answers({ui::IDOK, ui::IDOK});
                g.UserEdit(row, 1, "独立");
                ASSERT_TRUE(other.Commit());
                driver_->ClearMessages();
                driver_->Answer(ui::IDOK);
                EXPECT_TRUE(g.UserEdit(row, 1, "独立"));
                EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{k.duplicate});
            });
            EXPECT_EQ(count(table, named), 1);
            EXPECT_EQ(count(table, std::string(k.name) + " = ?", {k.usedName}), 1);
            exec("DELETE FROM " + table + " WHERE " + named);
        }
}

// Two workstations in 图纸类型管理: the other one saves first the name this
// one is about to save. This save is refused with the dialog's duplicate
// text and writes nothing, and the grid shows what is stored.
TEST_P(DictionariesTest, ADrawingTypeNameAnotherWorkstationSavedFirstIsRefused) {
    setSetting("ShowPaperSype", "1");
    startAs(kBoss);
    using helmapp::CDrawingTypeDlg;
    const struct {
        const char* what;
        const char* other;  // the other workstation's new type
        const char* typed;
        bool rename;  // of A1图, else a new type
    } cases[] = {
        {"add", "轴测图", "轴测图", false},
        {"add, letter case aside", "ab图", "AB图", false},
        {"rename", "剖面图", "剖面图", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withDialog(helmapp::ID_DRAWING_TYPE, "CDrawingTypeDlg", [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CDrawingTypeDlg::IDC_GRID);
            if (c.rename) {
                EXPECT_TRUE(g.UserEdit(rowOf(g, "A1图"), 1, c.typed));
            } else {
                d.PressButton(CDrawingTypeDlg::IDC_ADD);
                EXPECT_TRUE(g.UserEdit(g.GetRowCount() - 1, 1, c.typed));
            }
            // The other workstation's dialog saves its new type.
            std::vector<helm::Id2NameEntry> others;
            ASSERT_EQ(helm::getFileStates(others), 1);
            others.push_back({-1, 3, c.other});
            ASSERT_EQ(helm::editFileState(others), 1);

            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            d.PressButton(CDrawingTypeDlg::IDC_SAVE);
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"该类型已经存在！"});
            std::vector<std::string> shown, stored;
            for (int r = 1; r < g.GetRowCount(); ++r) shown.push_back(g.GetItemText(r, 1));
            for (const std::string& n : column("SELECT fsname FROM filestate WHERE flag = 1"))
                stored.push_back(dbops::TrimWhiteSpace(n));
            std::sort(shown.begin(), shown.end());
            std::sort(stored.begin(), stored.end());
            EXPECT_EQ(shown, stored);
        });
        // Compared without case, as the table does.
        EXPECT_EQ(count("filestate", "fsname = ?", {c.other}), 1);
        EXPECT_EQ(column("SELECT fsname FROM filestate WHERE filestateid = 9"), std::vector<std::string>{"A1图"});
        exec("DELETE FROM filestate WHERE fsname = ?", {c.other});
    }
}

// Drawing-type names are held to 49 bytes (a hanzi counts two), the cause
// named; a refused name is never saved.
TEST_P(DictionariesTest, ADrawingTypeNameOfMoreThan49BytesIsRefused) {
    setSetting("ShowPaperSype", "1");
    startAs(kBoss);
    using helmapp::CDrawingTypeDlg;
    std::string fifty, forty, fortyNine = "a";
    for (int i = 0; i < 25; ++i) fifty += "图";
    for (int i = 0; i < 40; ++i) forty += "图";
    for (int i = 0; i < 24; ++i) fortyNine += "图";
    const struct {
        std::string text;
        const char* message;  // nullptr: taken
    } names[] = {{forty, "类型名称不能超过49个字节！"}, {fifty, "类型名称不能超过49个字节！"}, {fortyNine, nullptr}};
    withDialog(helmapp::ID_DRAWING_TYPE, "CDrawingTypeDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CDrawingTypeDlg::IDC_GRID);
        d.PressButton(CDrawingTypeDlg::IDC_ADD);
        const int added = g.GetRowCount() - 1;
        for (const auto& n : names) {
            SCOPED_TRACE(n.text);
            driver_->ClearMessages();
            if (n.message) driver_->Answer(ui::IDOK);
            EXPECT_TRUE(g.UserEdit(added, 1, n.text));
            EXPECT_EQ(driver_->MessageTexts(),
                      n.message ? std::vector<std::string>{n.message} : std::vector<std::string>{});
            EXPECT_EQ(d.GetDlgItem(CDrawingTypeDlg::IDC_SAVE)->IsWindowEnabled(), n.message == nullptr);
        }
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(CDrawingTypeDlg::IDC_SAVE);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"保存成功！"});
    });
    EXPECT_EQ(column("SELECT fsname FROM filestate WHERE flag = 1 AND filestateid > 11"),
              std::vector<std::string>{fortyNine});
}

ZT_INSTANTIATE_ENGINES(DictionariesTest);

}  // namespace
}  // namespace ht
