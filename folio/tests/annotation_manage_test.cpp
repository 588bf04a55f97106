// The annotation style, annotation management and the check-in of a review
// copy in a headless host with the module loaded: AUSTYLE's dialog over
// config.ini, SHAUDIT showing and hiding annotations by their time stamp,
// auStamp refusing what it must and storing the copy with its remarks.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "adodb/adodb.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/entities/polylines.h"
#include "cad/entities/text.h"
#include "cad/tables.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/write_refusal.h"
#include "dbops/settings/config_file.h"
#include "folio_support.h"
#include "redline_support.h"
#include "host.h"
#include "review/annotations.h"
#include "review/audit_stamp_dlg.h"
#include "review/audit_style.h"
#include "review/redline_dlg.h"
#include "review/review_marks.h"
#include "review/sh_audit_dlg.h"
#include "testing/dxf_dump.h"
#include "testing/save_watch.h"
#include "testing/fixtures.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/test_driver.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace {

using cad::Point3d;

class AnnotationManageTest : public foliotest::ReviewCopyTest {
protected:
    // An annotation made in code: a stroke and its text, with that stamp.
    static void addAnnotation(cad::Database& db, const std::string& stamp, const std::string& text) {
        folio::RegisterReviewApp(db);
        auto pl = std::make_unique<cad::LwPolyline>();
        pl->points.resize(2);
        pl->points[1].x = 100;
        pl->setXdata("Zunro", {cad::Group::str(1000, stamp)});
        db.appendEntity(std::move(pl));
        auto m = std::make_unique<cad::MText>();
        m->contents = folio::AnnotationContents(text);
        m->setXdata("Zunro", {cad::Group::str(1000, stamp), cad::Group::integer(1070, 0)});
        db.appendEntity(std::move(m));
    }
    // Whether each entity with the stamp is visible.
    static std::vector<bool> visible(cad::Database& db, const std::string& stamp) {
        std::vector<bool> out;
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* e = dynamic_cast<cad::Entity*>(db.object(h)); e && folio::AnnotationStamp(*e) == stamp)
                out.push_back(e->invisible == 0);
        return out;
    }
    // auStamp with its dialog and its question answered OK: its result.
    int checkInWithOk(cad::Editor& ed) {
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        driver.OnDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        return ed.runCommand("auStamp");
    }
    // A host started while the catalog takes no writes (readOnly(true), then
    // readOnly(false) after the first check-in): the check-in is refused in
    // words that say so and what to do, and the next one of the same host
    // stores once.
    void startReadOnlyThenStore(const std::function<void(bool on)>& readOnly) {
        readOnly(true);
        if (HasFatalFailure()) return;
        adodb::DrainPool();
        auto host = start();
        auto& ed = host->editor();
        addAnnotation(*ed.database(), "2026-01-01 10:00:00", "first");
        ASSERT_EQ(checkInWithOk(ed), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{dbops::kCatalogReadOnlyRefusal});
        EXPECT_FALSE(folio::ReadReviewMark(*ed.database(), folio::kReviewRecordKey));

        readOnly(false);
        ASSERT_EQ(checkInWithOk(ed), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库成功！"});
        const std::vector<std::string> stored = column("SELECT id FROM auditxref");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(folio::ReadReviewMark(*ed.database(), folio::kReviewRecordKey), std::stol(stored[0]));
        EXPECT_EQ(column("SELECT auditcontent FROM auditrecord"), std::vector<std::string>{"first"});
    }
    std::string config(const char* key) {
        std::string v;
        dbops::GetConfigInfo("AUDITPARAM", key, "<none>", v);
        return v;
    }
};

TEST(AnnotationText, ContentsAndPlainTextBothWays) {
    EXPECT_EQ(win::gbkLength(folio::kAnnotationPrefix), 22u);
    struct Case {
        const char* contents;
        const char* plain;
    } cases[] = {
        {"{\\f宋体|b0|i0|c134|p0;第一行\\P第二行}", "第一行\r\n第二行"},
        {"{\\f宋体|b0|i0|c134|p0;no close", ""},          // no "}": nothing
        {"{\\f宋体|b0|i0|c134|p0;a}b}", "a}b"},          // up to the last "}"
        {"{\\fArial|b0|i0|c134|p0;xyz}", ";xyz"},        // another font: 22 bytes off
        {"}", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(folio::AnnotationPlainText(c.contents), c.plain) << c.contents;
    EXPECT_EQ(folio::JoinAnnotationLines("a\r\nb\nc"), "a\\Pb\\Pc");
    EXPECT_EQ(folio::AnnotationContents("a\\Pb"), "{\\f宋体|b0|i0|c134|p0;a\\Pb}");
    EXPECT_EQ(folio::AnnotationPlainText(folio::AnnotationContents(folio::JoinAnnotationLines("x\r\ny"))), "x\r\ny");
}

TEST_P(AnnotationManageTest, AuStyleShowsTheDefaultsAndWritesWhatWasChosen) {
    auto host = start();
    auto& ed = host->editor();
    cad::Database& db = *ed.database();
    db.addTextStyle("Notes");
    db.addTextStyle("Site|Dims");  // a style of an attached drawing
    bool seen = false;
    driver.OnDialog("CAuditStyleDlg", [&](ui::Dialog& dlg) {
        auto& d = static_cast<folio::CAuditStyleDlg&>(dlg);
        auto* styles = d.Item<ui::ComboBox>(folio::CAuditStyleDlg::IDC_STYLE);
        ASSERT_TRUE(styles);
        EXPECT_EQ(styles->GetLBText(styles->GetCurSel()), "Strakvel");
        EXPECT_EQ(styles->FindStringExact(-1, "Site|Dims"), ui::CB_ERR);
        EXPECT_NE(styles->FindStringExact(-1, "Notes"), ui::CB_ERR);
        auto* pos = d.Item<ui::ComboBox>(folio::CAuditStyleDlg::IDC_POSITION);
        EXPECT_EQ(pos->GetLBText(pos->GetCurSel()), "横线上方");
        const int edits[] = {folio::CAuditStyleDlg::IDC_HEIGHT, folio::CAuditStyleDlg::IDC_DISTANCE,
                             folio::CAuditStyleDlg::IDC_WIDTH, folio::CAuditStyleDlg::IDC_ARROW};
        const char* shown[] = {"1250", "625", "50", "1250"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.GetDlgItemText(edits[i]), shown[i]);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(d.ShowsSelected(k), k == 0) << k;
        d.PressButton(ui::IDOK);
        seen = true;
    });
    ASSERT_EQ(ed.runCommand("AUSTYLE"), cad::RTNORM);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(db.textStyle("Strakvel"));
    EXPECT_EQ(db.textStyle("Strakvel")->font, "宋体");
    const std::pair<const char*, const char*> written[] = {
        {"TextStyle", "Strakvel"}, {"TextPosFlag", "0"},       {"TextHeight", "1250.000"},
        {"TextDistanceLine", "625.000"}, {"LineWidth", "50.000"}, {"ArrowSize", "1250.000"},
        {"PictureType", "0"}};
    for (auto [key, value] : written) EXPECT_EQ(config(key), value) << key;

    // Out of range is refused with the framework's message; the bounds are taken.
    dbops::SetConfigInfo("AUDITPARAM", "TextStyle", "Gone");
    driver.OnDialog("CAuditStyleDlg", [&](ui::Dialog& dlg) {
        auto& d = static_cast<folio::CAuditStyleDlg&>(dlg);
        auto* styles = d.Item<ui::ComboBox>(folio::CAuditStyleDlg::IDC_STYLE);
        EXPECT_EQ(styles->GetCurSel(), 0);  // a style the drawing lacks: the first
        for (const char* refused : {"10000.5", "-1", "abc"}) {
            driver.Answer(ui::IDOK);
            d.SetDlgItemText(folio::CAuditStyleDlg::IDC_HEIGHT, refused);
            d.PressButton(ui::IDOK);
            EXPECT_FALSE(d.isEnded()) << refused;
        }
        EXPECT_EQ(driver.Messages().size(), 3u);
        d.SetDlgItemText(folio::CAuditStyleDlg::IDC_HEIGHT, "10000");
        d.SetDlgItemText(folio::CAuditStyleDlg::IDC_DISTANCE, "0");
        d.Item<ui::ComboBox>(folio::CAuditStyleDlg::IDC_POSITION)->UserSelect(1);
        d.PressButton(folio::CAuditStyleDlg::kShapeButtons[4]);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(d.ShowsSelected(k), k == 4) << k;
        d.PressButton(ui::IDOK);
        EXPECT_TRUE(d.isEnded());
    });
    ASSERT_EQ(ed.runCommand("AUSTYLE"), cad::RTNORM);
    EXPECT_EQ(config("TextStyle"), "Standard");  // the first of the drawing's styles
    EXPECT_EQ(config("TextHeight"), "10000.000");
    EXPECT_EQ(config("TextDistanceLine"), "0.000");
    EXPECT_EQ(config("TextPosFlag"), "1");
    EXPECT_EQ(config("PictureType"), "4");
    const folio::AuditParam p = folio::LoadAuditParam();
    EXPECT_EQ(p.pictureType, 4);
    EXPECT_DOUBLE_EQ(p.textHeight, 10000);

    // Cancel writes nothing.
    driver.OnDialog("CAuditStyleDlg", [&](ui::Dialog& d) {
        d.PressButton(folio::CAuditStyleDlg::kShapeButtons[1]);
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("AUSTYLE"), cad::RTNORM);
    EXPECT_EQ(config("PictureType"), "4");
}

TEST_P(AnnotationManageTest, ShAuditShowsHidesAndBlinksByTheStamp) {
    auto host = start();
    auto& ed = host->editor();
    cad::Database& db = *ed.database();
    addAnnotation(db, "Note-a", "first\\Psecond");
    addAnnotation(db, "NOTE-A", "same stamp");
    addAnnotation(db, "Other", "other");
    auto plain = std::make_unique<cad::MText>();
    plain->contents = "not an annotation";
    db.appendEntity(std::move(plain));
    ed.sysvars().set("CMDECHO", 1);
    bool seen = false;
    driver.OnDialog("CSHAuditDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(folio::CSHAuditDlg::IDC_LIST);
        ASSERT_TRUE(list);
        EXPECT_EQ(ed.sysvars().getInt("CMDECHO"), 0);
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(0, 0), "1");
        EXPECT_EQ(list->GetItemText(0, 2), "first\r\nsecond");
        EXPECT_EQ(list->GetItemText(1, 3), "NOTE-A");
        // The on/off cell of one hides both stamps that differ in case only.
        list->UserClick(0, 1);
        EXPECT_EQ(list->GetItemImage(0, 1), 2);
        EXPECT_EQ(visible(db, "Note-a"), (std::vector<bool>{false, false}));
        EXPECT_EQ(visible(db, "NOTE-A"), (std::vector<bool>{false, false}));
        EXPECT_EQ(visible(db, "Other"), (std::vector<bool>{true, true}));
        // All off, then one on: only that one shows.
        d.PressButton(folio::CSHAuditDlg::IDC_ALL_OFF);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(list->GetItemImage(r, 1), 2);
        list->UserClick(2, 1);
        EXPECT_EQ(visible(db, "Other"), (std::vector<bool>{true, true}));
        EXPECT_EQ(visible(db, "Note-a"), (std::vector<bool>{false, false}));
        // A blink three switches apart on the editor's clock, ending as it was.
        for (int row : {2, 0}) {
            const auto paused = clock.paused();
            list->UserClick(row, 2);
            EXPECT_EQ(clock.paused() - paused, std::chrono::milliseconds(300));
        }
        EXPECT_EQ(visible(db, "Other"), (std::vector<bool>{true, true}));
        EXPECT_EQ(visible(db, "Note-a"), (std::vector<bool>{false, false}));
        d.PressButton(folio::CSHAuditDlg::IDC_ALL_ON);
        EXPECT_EQ(visible(db, "NOTE-A"), (std::vector<bool>{true, true}));
        d.PressButton(ui::IDOK);
        seen = true;
    });
    ASSERT_EQ(ed.runCommand("SHAUDIT"), cad::RTNORM);
    EXPECT_TRUE(seen);
    EXPECT_EQ(ed.sysvars().getInt("CMDECHO"), 1);
}

TEST_P(AnnotationManageTest, AuStampRefusesWhatItMust) {
    struct Case {
        bool required;
        std::optional<int> owner;
        int user;
        const char* message;
    } cases[] = {
        {false, std::nullopt, 901, "当前图档不包含设校审信息，不能入库"},
        {true, 902, 901, "您不是该校审图的所有人，不能执行入库命令！"},
        {true, std::nullopt, 904, "您不是当前设计图档的相关人员，无法进行入库操作！"},
    };
    for (const Case& c : cases) {
        writeReviewCopy(c.required);
        foliotest::LogIn(c.user);
        auto host = start();
        auto& ed = host->editor();
        if (c.owner) folio::WriteReviewMark(*ed.database(), folio::kReviewerKey, *c.owner);
        addAnnotation(*ed.database(), "2026-01-01 10:00:00", "x");
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        driver.OnDialog("CAuditStampDlg", [](ui::Dialog& d) { EXPECT_TRUE(d.isEnded()); });
        ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(driver.Messages()[0].caption, "提示");
        EXPECT_EQ(column("SELECT id FROM auditxref"), std::vector<std::string>{});
    }
}

// The copy's owner mark, written before, stays as it was: the drawing's
// dictionaries read the same as before.
TEST_P(AnnotationManageTest, AFailedStoreLeavesNeitherMarksNorARow) {
    auto host = start();
    auto& ed = host->editor();
    addAnnotation(*ed.database(), "2026-01-01 10:00:00", "first");
    folio::WriteReviewMark(*ed.database(), folio::kReviewerKey, 901);
    const std::string before = dir.file("before.dxf"), after = dir.file("after.dxf");
    cad::writeDxfFile(*ed.database(), before);
    sql("DROP TABLE auditrecord");
    driver.Answer(ui::IDOK);
    driver.OnDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库失败"});
    EXPECT_FALSE(folio::ReadReviewMark(*ed.database(), folio::kReviewRecordKey));
    EXPECT_EQ(folio::ReadReviewMark(*ed.database(), folio::kReviewerKey), 901);
    cad::writeDxfFile(*ed.database(), after);
    const std::string dump = zt::DumpDictionaries(before);
    EXPECT_NE(dump.find("UIDREQUIRE"), std::string::npos) << dump;
    EXPECT_EQ(zt::DumpDictionaries(after), dump);
    EXPECT_EQ(column("SELECT id FROM auditxref"), std::vector<std::string>{});
    EXPECT_EQ(ed.document()->path(), drawing);
}

// The design drawing's project moved out: the store is refused with the
// system's one text for it, and nothing of it stays.
TEST_P(AnnotationManageTest, AStoreIntoAMovedOutProjectIsRefusedWithItsText) {
    exec("UPDATE projects SET md_status = 1 WHERE id IN (SELECT pid FROM drfiles WHERE fid = 12)");
    auto host = start();
    auto& ed = host->editor();
    addAnnotation(*ed.database(), "2026-01-01 10:00:00", "first");
    driver.Answer(ui::IDOK);
    driver.OnDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{dbops::kMovedOutRefusal});
    EXPECT_FALSE(folio::ReadReviewMark(*ed.database(), folio::kReviewRecordKey));
    EXPECT_EQ(column("SELECT id FROM auditxref"), std::vector<std::string>{});
    EXPECT_EQ(column("SELECT id FROM auditrecord"), std::vector<std::string>{});
}

// The temporary folder unusable: nothing is stored, the reviewer is told
// why, no file lands where the host runs or where a link points, and the
// drawing keeps its name and marks.
TEST_P(AnnotationManageTest, AnUnusableTemporaryFolderStoresNothingAndSaysWhy) {
    namespace fs = std::filesystem;
    const std::string temp = win::GetTolvarTempDir();
    ASSERT_FALSE(temp.empty());
    const std::string folder = temp.substr(0, temp.size() - 1);
    const std::string elsewhere = dir.file("elsewhere"), here = dir.file("here");
    fs::create_directories(elsewhere);
    fs::create_directories(here);
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a file in its place", [&] { std::ofstream(folder) << "not a folder"; }},
        {"a link in its place", [&] { fs::create_directory_symlink(elsewhere, folder); }},
    };
    const fs::path wasHere = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = start();
        auto& ed = host->editor();
        addAnnotation(*ed.database(), "2026-01-01 10:00:00", "first");
        fs::rename(folder, folder + ".away");
        c.spoil();
        fs::current_path(here);
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        driver.OnDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        const int result = ed.runCommand("auStamp");
        fs::current_path(wasHere);
        fs::remove(folder);
        fs::rename(folder + ".away", folder);
        ASSERT_EQ(result, cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"无法取得临时文件夹,不能入库!\n" + folder + "/"});
        EXPECT_TRUE(fs::is_empty(here));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_EQ(column("SELECT id FROM auditxref"), std::vector<std::string>{});
        EXPECT_FALSE(folio::ReadReviewMark(*ed.database(), folio::kReviewRecordKey));
        EXPECT_EQ(ed.document()->path(), drawing);
    }
}

// While the check-in writes its files the catalog is held by nobody, and
// another reviewer's first check-in stores then under the id this one
// prepared its copy for: both records stand, this one under the next id,
// which its stored copy and the open drawing name.
TEST_P(AnnotationManageTest, ACheckInWhoseIdIsTakenWhileItWritesStoresUnderTheNext) {
    auto host = start();
    auto& ed = host->editor();
    addAnnotation(*ed.database(), "2026-01-01 10:00:00", "first");
    bool lockFree = false;
    const zt::OnceSaved meanwhile(ed, "auditfile_", [&] {
        lockFree = catalog().writeLockFree({"auditxref", "projects"});
        sql("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (1, 12, 902, 10, 'theirs.dxf')");
    });
    driver.Answer(ui::IDOK);
    driver.OnDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    const int result = ed.runCommand("auStamp");
    EXPECT_TRUE(meanwhile.ran());
    ASSERT_EQ(result, cad::RTNORM);
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_EQ(column("SELECT userid FROM auditxref ORDER BY id"), (std::vector<std::string>{"902", "901"}));
    EXPECT_EQ(column("SELECT id FROM auditxref WHERE userid = 901"), std::vector<std::string>{"2"});
    EXPECT_EQ(folio::ReadReviewMark(*ed.database(), folio::kReviewRecordKey), 2);
    const std::string hex = catalog().clientQuery(GetParam() == zt::EngineKind::Sqlite
                                                      ? "SELECT hex(fblob) FROM auditxref WHERE id = 2"
                                                      : "SELECT encode(fblob, 'hex') FROM auditxref WHERE id = 2");
    std::string content;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        content += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const std::string stored = dir.file("stored.dxf");
    zt::WriteFile(stored, content);
    const auto copy = cad::readDxfFile(stored);
    ASSERT_TRUE(copy);
    EXPECT_EQ(folio::ReadReviewMark(*copy, folio::kReviewRecordKey), 2);
    EXPECT_EQ(folio::ReadReviewMark(*copy, folio::kReviewerKey), 901);
}

// A host started while the catalog takes no writes: the check-in is refused
// in words that say so and what to do, and once the catalog takes writes
// again the next check-in of the same host stores once.
TEST_P(AnnotationManageTest, AHostStartedOnAReadOnlyCatalogStoresOnceTheCatalogTakesWrites) {
    startReadOnlyThenStore([&](bool on) { catalog().setReadOnly(on); });
}

// The same, with the catalog's files made read-only while another
// workstation had the catalog open, so the host opened the catalog's shared
// index read-only: once the files take writes again, the host's next
// check-in stores once, in the same session, and nothing of the host keeps
// the read-only catalog open in between.
TEST_P(AnnotationManageTest, AHostStartedOnReadOnlyCatalogFilesStoresOnceTheyTakeWrites) {
    if (GetParam() != zt::EngineKind::Sqlite) GTEST_SKIP() << "file modes are the embedded catalog's";
    std::unique_ptr<zt::ReadOnlyCatalogFiles> files;
    std::optional<zt::RootOverrideOff> asAnyUser;
    startReadOnlyThenStore([&](bool on) {
        if (on) {
            files = std::make_unique<zt::ReadOnlyCatalogFiles>(catalog().sqliteFile());
            ASSERT_TRUE(files->held());
            asAnyUser.emplace();
        } else {
            asAnyUser.reset();
            files.reset();
        }
    });
}

TEST_P(AnnotationManageTest, AuStampStoresTheCopyThenMarksItAndRewritesTheSameRecord) {
    auto host = start();
    auto& ed = host->editor();
    cad::Database& db = *ed.database();
    exec("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (40, 13, 902, 9, 'other.dxf')");
    addAnnotation(db, "2026-01-01 10:00:00", "first");
    addAnnotation(db, "2026-01-01 10:00:05", "hidden one");
    folio::ShowAnnotation(ed, "2026-01-01 10:00:05", true);
    ASSERT_EQ(ed.save(), cad::RTNORM);
    bool seen = false;
    driver.OnDialog("CAuditStampDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "校对图入库，当前登陆用户：王五");
        EXPECT_EQ(d.GetDlgItemText(folio::CAuditStampDlg::IDC_RECORD_NAME), "校对_王五");
        EXPECT_EQ(d.GetDlgItemText(folio::CAuditStampDlg::IDC_DESIGN_NAME), "plan12");
        auto* list = d.Item<ui::CColorListCtrl>(folio::CAuditStampDlg::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemImage(1, 1), 2);
        // A double-click on the on/off cell shows the hidden one; another hides it again.
        list->UserDoubleClick(1, 1);
        EXPECT_EQ(visible(db, "2026-01-01 10:00:05"), (std::vector<bool>{true, true}));
        list->UserDoubleClick(1, 1);
        driver.Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        seen = true;
    });
    ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM);
    ASSERT_TRUE(seen);
    EXPECT_EQ(driver.MessageTexts().back(), "入库成功！");
    const auto stored = row("SELECT id, fid, userid, required, filename FROM auditxref WHERE userid = 901", 5);
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[0], "41");  // past the rows there are
    EXPECT_EQ(stored[1], "12");
    EXPECT_EQ(stored[3], "9");
    EXPECT_EQ(stored[4], "校对_王五");
    EXPECT_EQ(column("SELECT auditcontent FROM auditrecord ORDER BY modifytime"),
              (std::vector<std::string>{"first", "hidden one"}));
    EXPECT_EQ(folio::ReadReviewMark(db, folio::kReviewRecordKey), std::stol(stored[0]));
    EXPECT_EQ(folio::ReadReviewMark(db, folio::kReviewerKey), 901);
    EXPECT_EQ(ed.document()->path(), drawing);
    EXPECT_EQ(visible(db, "2026-01-01 10:00:05"), (std::vector<bool>{false, false}));

    // The second check-in of the copy rewrites that record with its remarks now.
    addAnnotation(db, "2026-01-01 10:01:00", "added later");
    driver.OnDialog("CAuditStampDlg", [&](ui::Dialog& d) {
        driver.Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM);
    EXPECT_EQ(driver.MessageTexts().back(), "入库成功！");
    EXPECT_EQ(column("SELECT id FROM auditxref WHERE userid = 901"), std::vector<std::string>{stored[0]});
    EXPECT_EQ(column("SELECT auditcontent FROM auditrecord ORDER BY modifytime"),
              (std::vector<std::string>{"first", "hidden one", "added later"}));
    EXPECT_EQ(ed.document()->path(), drawing);
}

ZT_INSTANTIATE_ENGINES(AnnotationManageTest);

}  // namespace
