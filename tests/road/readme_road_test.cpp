// The README's first check-in, walked in the real programs from the catalog
// that make run creates: the title block and the floor plan drawn by
// drafthost scripts (files a person can run), CSTAMP on the drawn files, the
// project, its title block and its member through Helmdesk's dialogs, STAMP
// and FSTAMP in the host with the stamp module, and the drawing in
// Helmdesk's statistics pane. Each step starts from what the earlier ones
// really stored; the checks read the stored drawing with ezdxf.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "checkin_dialog.h"
#include "controls/picker_ids.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "exchange_message.h"
#include "frame_checkin_dlg.h"
#include "frame_request_dialog.h"
#include "host.h"
#include "projects/project_dlg.h"
#include "projects/project_stamp_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell/stats_view.h"
#include "stamp_frame_dlg.h"
#include "template_creation_dlg.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/runtime_library.h"
#include "testing/system_catalog.h"
#include "tree_fixture.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "vaultdb_exports.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

constexpr const char* kProject = "示范项目";
constexpr const char* kNumber = "SF-01";
constexpr const char* kTemplate = "院标准图框";

std::string scriptPath(const std::string& name) { return zt::SourcePath("tests/road/scripts/" + name); }

// What an independent reader finds in a DXF file, one line per answer.
std::string ezdxf(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"-c", "import ezdxf,sys\n" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    zt::RunPython(argv, &out);
    return out;
}

// The model-space entities of a file as ezdxf counts them, by type.
std::string entityCensus(const std::string& path) {
    return ezdxf(
        "d=ezdxf.readfile(sys.argv[1]); c={}\n"
        "for e in d.modelspace(): c[e.dxftype()]=c.get(e.dxftype(),0)+1\n"
        "print(' '.join('%s=%d' % kv for kv in sorted(c.items())))\n",
        {path});
}

Texts lines(const std::string& text) {
    Texts out;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
    if (at < text.size()) out.push_back(text.substr(at));
    return out;
}

// What a frame of the file says: its attributes "tag=value" and the texts of
// its block, where the title block's values stand, sorted.
Texts frameValues(const std::string& path) {
    const std::string out = ezdxf(
        "d=ezdxf.readfile(sys.argv[1]); out=[]\n"
        "for r in d.modelspace().query('INSERT'):\n"
        "  if r.dxf.name.startswith('_TOLVA_'):\n"
        "    out += [a.dxf.tag + '=' + a.dxf.text for a in r.attribs]\n"
        "    out += ['text ' + t.dxf.text for t in d.blocks[r.dxf.name].query('TEXT')]\n"
        "print('\\n'.join(sorted(out)))\n",
        {path});
    return lines(out);
}

int rowNamed(ui::ListCtrl& list, const std::string& name, int column = 0) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, column) == name) return r;
    return -1;
}

class ReadmeRoadTest : public ht::TreeTest {
protected:
    void SetUp() override {
        ht::TreeTest::SetUp();
        if (IsSkipped()) return;
        ui::EnsureApplication();
        work = dir.path();
        // The catalog as make run leaves it: zunro-initdb's, with the demo rows.
        std::string sql;
        for (const std::string& line : lines(zt::ReadFile(zt::SourcePath("schema/demo/demo.sql"))))
            if (line.rfind("--", 0) != 0) sql += line + "\n";
        for (size_t at = 0, end; (end = sql.find(';', at)) != std::string::npos; at = end + 1)
            if (sql.find_first_not_of(" \n", at) < end) exec(sql.substr(at, end - at));
    }
    void TearDown() override {
        if (host) host->modules().unload("Sigil2000.so");
        host.reset();
        ht::TreeTest::TearDown();
    }

    // drafthost runs the script in the work folder, as a person would from a
    // shell there; its files land beside the script's SAVEAS names.
    void draw(const std::string& script) {
        std::string out;
        const int rc = zt::RunProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" --script \"$3\"", "sh", work,
                                       zt::BinDir() + "drafthost", scriptPath(script)},
                                      &out);
        ASSERT_EQ(rc, 0) << script << ":\n" << out;
    }

    void startHost() {
        host = std::make_unique<cad::Host>(cad::HostOptions{});
        ASSERT_EQ(host->modules().load(zt::BinDir() + "Sigil2000.so"), cad::RTNORM) << host->editor().history();
    }
    cad::Editor& ed() { return host->editor(); }

    // Step 2: CSTAMP on the ten drawn files; the designer and the project's
    // values bound to their texts, unless the walk binds its own way.
    void createTemplate(const std::string& stampPrefix, std::function<void(ui::Dialog&)> bind = {}) {
        const std::string empty = work + "/empty.dxf";
        cad::Database blank;
        cad::writeDxfFile(blank, empty);
        ASSERT_EQ(ed().openDocument(empty), cad::RTNORM);
        driver_->QueueDialog("CTemplateNoticeDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        driver_->QueueDialog("CTemplateFilesDlg", [&](ui::Dialog& d) {
            // Browsing to A0 proposes the other sizes of the same names.
            driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
                static_cast<ui::FileOpenDialog&>(f).chosen = work + "/" + stampPrefix + "_A0.dxf";
                f.EndDialog(ui::IDOK);
            });
            d.PressButton(sigil::CTemplateFilesDlg::kStampBrowse[0]);
            driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
                static_cast<ui::FileOpenDialog&>(f).chosen = work + "/SEAL_A0.dxf";
                f.EndDialog(ui::IDOK);
            });
            d.PressButton(sigil::CTemplateFilesDlg::kSealBrowse[0]);
            for (int k = 0; k < 5; ++k) {
                EXPECT_NE(d.GetDlgItemText(sigil::CTemplateFilesDlg::kStampEdits[k]), "") << k;
                EXPECT_NE(d.GetDlgItemText(sigil::CTemplateFilesDlg::kSealEdits[k]), "") << k;
            }
            d.PressButton(ui::IDOK);
        });
        driver_->QueueDialog("CTemplateParamsDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        driver_->QueueDialog("CNewTemplateDlg", [&](ui::Dialog& d) {
            auto* list = d.Item<ui::ListCtrl>(sigil::CNewTemplateDlg::IDC_ATTRIBUTES);
            auto* values = d.Item<ui::ListBox>(sigil::CNewTemplateDlg::IDC_VALUE_LIST);
            ASSERT_TRUE(list && values);
            // The drawn title block at 1:100 is taken at that scale.
            EXPECT_EQ(d.GetDlgItemText(sigil::CNewTemplateDlg::IDC_NUMERATOR), "1");
            EXPECT_EQ(d.GetDlgItemText(sigil::CNewTemplateDlg::IDC_DENOMINATOR), "100");
            if (bind) {
                bind(d);
                d.SetDlgItemText(sigil::CNewTemplateDlg::IDC_NAME, kTemplate);
                d.PressButton(ui::IDOK);
                return;
            }
            const std::pair<const char*, const char*> binds[] = {
                {"项目名称", "项目名称"}, {"项目编号", "项目编号"}, {"设计人", "设计人"},
                {"图名", "图名"},         {"图号", "图号"},         {"比例", "1:100"}, {"图别", "图别"},
            };
            for (const auto& [attribute, text] : binds) {
                const int r = rowNamed(*list, attribute);
                ASSERT_GE(r, 0) << attribute;
                list->UserClick(r);
                const int v = values->FindStringExact(-1, text);
                ASSERT_GE(v, 0) << text;
                values->SetCurSel(v);
                d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
                EXPECT_EQ(list->GetItemText(r, 1), text);
            }
            d.SetDlgItemText(sigil::CNewTemplateDlg::IDC_NAME, kTemplate);
            d.PressButton(ui::IDOK);
        });
        driver_->Answer(ui::IDOK);
        ASSERT_EQ(ed().runCommand("CSTAMP"), cad::RTNORM) << ed().history();
        ASSERT_EQ(driver_->MessageTexts(), Texts{"创建图签模板成功"}) << ed().history();
        driver_->ClearMessages();
    }

    // Step 3: the project with its title block, then the user as its
    // designer of the user's own specialty.
    int addProject() {
        withDialog(helmapp::ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
            d.SetDlgItemText(helmapp::CProjectDlg::IDC_NUMBER, kNumber);
            d.SetDlgItemText(helmapp::CProjectDlg::IDC_NAME, kProject);
            auto* base = d.Item<ui::ComboBox>(helmapp::CProjectDlg::IDC_BASE);
            ASSERT_GT(base->GetCount(), 0);
            base->UserSelect(0);
            driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
                auto& t = *s.Item<ui::TreeCtrl>(helmapp::CProjectStampDlg::IDC_TREE);
                ui::HTREEITEM found = nullptr;
                for (ui::HTREEITEM i = t.GetRootItem(); i && !found; i = t.GetNextItemInOrder(i))
                    if (t.GetItemText(i) == kTemplate) found = i;
                ASSERT_TRUE(found) << "the template of CSTAMP is offered";
                t.UserClick(found);
                driver_->Answer(ui::IDOK);  // "项目图签保存成功！"
                s.PressButton(ui::IDOK);
            });
            ASSERT_TRUE(d.PressButton(helmapp::CProjectDlg::IDC_SAVE));
            EXPECT_TRUE(d.PressButton(helmapp::CProjectDlg::IDC_CLOSE));
        });
        const auto id = column("SELECT id FROM projects WHERE name = ?", {std::string(kProject)});
        EXPECT_EQ(id.size(), 1u);
        return id.empty() ? -1 : std::stoi(id[0]);
    }
    // The designer picked in the form's member grid and saved; saved holds
    // what the save said.
    void saveMeAsTheDesigner(int projectId) {
        select(projectId);
        auto& f = form();
        auto& g = f.m_gridMembers;
        // The column 设计 and the row of the user's specialty.
        int col = -1, row = -1;
        for (int c = 1; c < g.GetColumnCount(); ++c)
            if (g.GetItemText(0, c) == "设计") col = c;
        const std::string specialty = column("SELECT s.name FROM specialities s, user_specialities u "
                                             "WHERE u.specialty = s.id AND u.userid = 1")
                                          .at(0);
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.GetItemText(r, 0) == specialty) row = r;
        ASSERT_GE(col, 0);
        ASSERT_GE(row, 0) << specialty;
        driver_->QueueDialog("CSelectUserDlg", [](ui::Dialog& d) {
            auto* candidates = d.Item<ui::ListBox>(helmapp::seldlg::IDC_CANDIDATES);
            for (int i = 0; i < candidates->GetCount(); ++i)
                if (candidates->GetItemData(i) == 1) candidates->UserSelect(i);
            d.PressButton(helmapp::seldlg::IDC_ADD);
            d.PressButton(ui::IDOK);
        });
        g.UserDoubleClick(row, col);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(f.m_btnSave.Click());
        saved = driver_->MessageTexts();
    }
    void makeMeTheDesigner(int projectId) {
        ASSERT_NO_FATAL_FAILURE(saveMeAsTheDesigner(projectId));
        EXPECT_EQ(saved, Texts{"保存成功！"});
        EXPECT_EQ(count("assign", "pid = ? AND userid = 1 AND wid = 1", {projectId}), 1);
    }

    // Step 4: STAMP on the floor plan, a lying A1 at 1:100 with its lower
    // right corner at (84100, 0); the drawing's name and number typed.
    void stamp() {
        driver_->QueueDialog("CFrameRequestDlg", [&](ui::Dialog& d) {
            auto* projects = d.Item<ui::ComboBox>(sigil::IDC_PROJECT);
            int p = -1;
            for (int i = 0; i < projects->GetCount(); ++i)
                if (projects->GetLBText(i).find(kProject) != std::string::npos) p = i;
            ASSERT_GE(p, 0);
            ASSERT_TRUE(projects->UserSelect(p));
            auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
            for (int r = 0; r < list.GetItemCount(); ++r) shownInStamp[list.GetItemText(r, 0)] = list.GetItemText(r, 1);
            const std::pair<const char*, const char*> typed[] = {{"图名", "一层平面图"}, {"图号", "建施-01"}, {"图别", "建施"}};
            for (const auto& [name, value] : typed) {
                const int r = rowNamed(list, name);
                ASSERT_GE(r, 0) << name;
                list.UserClick(r);
                d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType(value);
            }
            d.PressButton(ui::IDOK);
        });
        ed().input().pushPoint({84100, 0, 0});
        ASSERT_EQ(ed().runCommand("STAMP"), cad::RTNORM) << ed().history();
        for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
    }

    // Step 5: FSTAMP with every frame ticked; the modes' count and the stored
    // count confirmed.
    Texts checkIn(bool newVersion = false) {
        driver_->ClearMessages();
        driver_->QueueDialog("CCheckinDlg", [newVersion](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            if (newVersion) d.PressButton(sigil::IDC_CI_VERSION);
            d.PressButton(ui::IDOK);
        });
        driver_->Answers({ui::IDOK, ui::IDOK});
        EXPECT_EQ(ed().runCommand("FSTAMP"), cad::RTNORM) << ed().history();
        for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
        return driver_->MessageTexts();
    }

    // The stored frame file of the drawing's last version, on disk.
    std::string storedFrame(int fid) {
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(
            c, "SELECT fblob FROM drfilehistory WHERE fid = ? ORDER BY version DESC", {fid}, 1);
        if (!rows || rows->empty()) return {};
        const auto bytes = (*rows)[0][0].AsBytes();
        const std::string path = work + "/stored_" + std::to_string(fid) + ".dxf";
        zt::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    void walk(const std::string& titleBlockScript, const std::string& stampPrefix);

    // Helmdesk logged in as admin, the title block drawn with its rectangle
    // and the countersign block, the host started.
    void drawnTitleBlockInHost() {
        driver_->QueueDialog("CLoginDlg", [](ui::Dialog& d) {
            d.SetDlgItemText(helmapp::IDC_LOGIN_NAME, "admin");
            d.SetDlgItemText(helmapp::IDC_LOGIN_PASSWORD, zt::kTestAdminPassword);
            d.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(start());
        ASSERT_NO_FATAL_FAILURE(draw("titleblock.scr"));
        ASSERT_NO_FATAL_FAILURE(draw("seal.scr"));
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    zt::TempDir dir{"zunro-road"};
    std::string work;
    std::unique_ptr<cad::Host> host;
    std::map<std::string, std::string> shownInStamp;
    Texts saved;
};

void ReadmeRoadTest::walk(const std::string& titleBlockScript, const std::string& stampPrefix) {
    // Step 1: Helmdesk, logged in as admin.
    driver_->QueueDialog("CLoginDlg", [](ui::Dialog& d) {
        d.SetDlgItemText(helmapp::IDC_LOGIN_NAME, "admin");
        d.SetDlgItemText(helmapp::IDC_LOGIN_PASSWORD, zt::kTestAdminPassword);
        d.PressButton(ui::IDOK);
    });
    ASSERT_TRUE(start());
    ASSERT_NE(helmapp::theApp.GetMainFrame(), nullptr);

    // Step 2: the title block and the countersign block drawn and saved by
    // drafthost, then CSTAMP on them.
    ASSERT_NO_FATAL_FAILURE(draw(titleBlockScript));
    ASSERT_NO_FATAL_FAILURE(draw("seal.scr"));
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(fs::exists(work + "/" + stampPrefix + "_A" + std::to_string(k) + ".dxf"));
    ASSERT_NO_FATAL_FAILURE(startHost());
    ASSERT_NO_FATAL_FAILURE(createTemplate(stampPrefix));

    // Step 3: the project and its designer.
    const int projectId = addProject();
    ASSERT_GT(projectId, 0);
    ASSERT_NO_FATAL_FAILURE(makeMeTheDesigner(projectId));

    // Step 4: the floor plan drawn by script, opened, the frame placed.
    ASSERT_NO_FATAL_FAILURE(draw("plan.scr"));
    const std::string plan = work + "/plan.dxf";
    ASSERT_EQ(ed().openDocument(plan), cad::RTNORM);
    const size_t drawn = ed().database()->modelSpace()->entities.size();
    ASSERT_NO_FATAL_FAILURE(stamp());
    const std::string adminName = column("SELECT firstname FROM users WHERE userid = 1").at(0);
    EXPECT_EQ(shownInStamp["设计人"], adminName);
    EXPECT_EQ(shownInStamp["项目名称"], kProject);
    EXPECT_EQ(shownInStamp["项目编号"], kNumber);

    // FSTAMP opened and closed without a check-in changes no value.
    const std::string before = work + "/before.dxf";
    cad::writeDxfFile(*ed().database(), before);
    const Texts placed = frameValues(before);
    ASSERT_FALSE(placed.empty());
    // The frame's texts show the values of the dialog, each where its
    // attribute's text was; no attribute without a text takes another's.
    for (const char* value : {kProject, kNumber, "一层平面图", "建施-01", "建施", "1:100"})
        EXPECT_EQ(std::count(placed.begin(), placed.end(), std::string("text ") + value), 1) << value;
    EXPECT_EQ(std::count(placed.begin(), placed.end(), "text " + adminName), 1);
    EXPECT_EQ(std::count(placed.begin(), placed.end(), "text 未定义"), 0);
    // The labels stand once, and no placeholder is left under its value.
    for (const char* label : {"工程名称:", "工程编号:", "设计:", "图名:", "图号:", "比例:", "图别:"})
        EXPECT_EQ(std::count(placed.begin(), placed.end(), std::string("text ") + label), 1) << label;
    for (const char* placeholder : {"项目名称", "项目编号", "设计人", "图名", "图号", "图别"})
        EXPECT_EQ(std::count(placed.begin(), placed.end(), std::string("text ") + placeholder), 0) << placeholder;
    // The same FSTAMP from a script stops at its dialog, which nobody can
    // answer there: the command and the dialog named, nothing stored.
    {
        const std::string script = work + "/fstamp.scr";
        zt::WriteFile(script, "FSTAMP\nQSAVE\n");
        std::string out;
        const int rc = zt::RunProgram({"/bin/sh", "-c", "exec \"$1\" --release 2000 --no-registered --load \"$2\" "
                                       "--open \"$3\" --script \"$4\" 2>&1 >/dev/null", "sh",
                                       zt::BinDir() + "drafthost", zt::BinDir() + "Sigil2000.so", before, script},
                                      &out);
        EXPECT_EQ(rc, 1) << out;
        EXPECT_EQ(out.rfind("drafthost: FSTAMP: dialog 为文件选图框", 0), 0u) << out;
        EXPECT_EQ(count("drfiles"), 0);
    }
    driver_->QueueDialog("CCheckinDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    ASSERT_EQ(ed().runCommand("FSTAMP"), cad::RTNORM) << ed().history();
    const std::string after = work + "/after.dxf";
    cad::writeDxfFile(*ed().database(), after);
    EXPECT_EQ(frameValues(after), placed);
    EXPECT_EQ(count("drfiles"), 0);

    // Step 5: the check-in.
    const Texts messages = checkIn();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "1 图框入库");
    ASSERT_EQ(count("drfiles"), 1);
    const int fid = std::stoi(column("SELECT fid FROM drfiles").at(0));

    // The stored frame holds every entity of the drawing inside the frame:
    // all that was drawn, and the frame.
    const std::string stored = storedFrame(fid);
    ASSERT_FALSE(stored.empty());
    const std::string working = work + "/working.dxf";
    cad::writeDxfFile(*ed().database(), working);
    EXPECT_EQ(entityCensus(stored), entityCensus(working));
    EXPECT_EQ(ed().database()->modelSpace()->entities.size(), drawn + 1);
    // The values: the project's own, the designer, and those typed.
    const Texts values = row("SELECT a1, a2, a5, a6, a7, a8, a17 FROM drattributes WHERE fid = ?", 7, {fid});
    EXPECT_EQ(values, (Texts{kProject, kNumber, adminName, "建施", "建施-01", "一层平面图", "1:100"}));
    // Its name: the project, the kind and the title of the drawing, and its id.
    EXPECT_EQ(column("SELECT name FROM drfiles WHERE fid = ?", {fid}),
              Texts{std::string(kProject) + "_建施_一层平面图_" + std::to_string(fid)});

    // The drawing was saved with the frame naming its stored drawing; opened
    // again and checked in again, it is a new version of the same drawing.
    ASSERT_EQ(ed().openDocument(plan), cad::RTNORM);
    bool namesFid = false;
    for (const std::string& a : frameValues(plan)) namesFid |= a == "File=" + std::to_string(fid);
    EXPECT_TRUE(namesFid);
    const Texts again = checkIn(true);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), "1 图框入库");
    EXPECT_EQ(count("drfiles"), 1);
    EXPECT_EQ(column("SELECT version FROM drfilehistory WHERE fid = ? ORDER BY version", {fid}), (Texts{"0", "1"}));

    // Step 6: the project in Helmdesk's tree lists the drawing.
    select(projectId);
    auto& stats = *helmapp::theApp.GetMainFrame()->GetView2();
    ASSERT_EQ(stats.m_gridStats.GetRowCount(), 2);
    EXPECT_EQ(stats.m_gridStats.GetItemText(1, 2), "建施-01");
    EXPECT_EQ(stats.m_gridStats.GetItemText(1, 3), "一层平面图");
}

// Where the frame's title block and countersign lie against its outer
// border, in the drawing's coordinates: "outer x0 y0 x1 y1", then a line
// per nested block with its extents.
Texts frameGeometry(const std::string& path) {
    return lines(ezdxf(
        "from ezdxf import bbox\n"
        "d=ezdxf.readfile(sys.argv[1])\n"
        "for r in d.modelspace().query('INSERT'):\n"
        "  if not r.dxf.name.startswith('_TOLVA_'): continue\n"
        "  outer=None\n"
        "  for e in r.virtual_entities():\n"
        "    if e.dxftype()=='POLYLINE' and outer is None:\n"
        "      p=[v.dxf.location for v in e.vertices]\n"
        "      outer=1; print('outer %.0f %.0f %.0f %.0f' % (min(q.x for q in p), min(q.y for q in p), max(q.x for q in p), max(q.y for q in p)))\n"
        "    elif e.dxftype()=='INSERT':\n"
        "      b=bbox.extents(e.virtual_entities())\n"
        "      print('%s %.0f %.0f %.0f %.0f' % (e.dxf.name[:7], b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y))\n",
        {path}));
}

TEST_P(ReadmeRoadTest, TheSameTemplateInTheIntelliCadHostGivesTheSameFrameAndRows) {
    ASSERT_NO_FATAL_FAILURE(drawnTitleBlockInHost());
    ASSERT_NO_FATAL_FAILURE(createTemplate("STAMP"));
    const int projectId = addProject();
    ASSERT_GT(projectId, 0);
    ASSERT_NO_FATAL_FAILURE(makeMeTheDesigner(projectId));
    ASSERT_NO_FATAL_FAILURE(draw("plan.scr"));
    const std::string plan = work + "/plan.dxf", tesselPlan = work + "/plan_tessel.dxf";
    fs::copy_file(plan, tesselPlan);

    // The other host's frame and check-in of the drawing, to compare with.
    ASSERT_EQ(ed().openDocument(plan), cad::RTNORM);
    ASSERT_NO_FATAL_FAILURE(stamp());
    const Texts sigilDone = checkIn();
    ASSERT_FALSE(sigilDone.empty());
    ASSERT_EQ(sigilDone.back(), "1 图框入库");
    const int sigilFid = std::stoi(column("SELECT fid FROM drfiles").at(0));
    host->modules().unload("Sigil2000.so");
    host.reset();

    // The IntelliCAD-style host with the other module, on the same template.
    cad::HostOptions opt;
    opt.release = cad::Release::IntelliCAD;
    opt.registered = false;
    opt.headless = true;
    host = std::make_unique<cad::Host>(opt);
    ASSERT_EQ(ed().openDocument(tesselPlan), cad::RTNORM);
    // The module serves the commands queued when it is loaded, then goes.
    const auto runTessel = [&] { return host->modules().load(zt::BinDir() + "Tessel.so"); };
    driver_->ClearMessages();
    driver_->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::TreeCtrl>(tessel::IDC_STAMP_PROJECTS);
        ui::HTREEITEM found = nullptr;
        for (ui::HTREEITEM i = tree.GetRootItem(); i && !found; i = tree.GetNextItemInOrder(i))
            if (tree.GetItemText(i) == kProject) found = i;
        ASSERT_TRUE(found);
        tree.UserClick(found);
        d.PressButton(tessel::IDC_STAMP_SIZE_A0 + 1);
        d.Item<ui::ListBox>(tessel::IDC_STAMP_VARIANTS)->SetCurSel(0);
        d.PressButton(tessel::IDC_STAMP_LYING);
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_CORNER)->SetCurSel(0);
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_FIRST)->SetWindowText("1");
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_SECOND)->SetWindowText("100");
        auto& grid = *d.Item<ui::GridCtrl>(tessel::IDC_STAMP_GRID);
        const std::pair<const char*, const char*> typed[] = {{"图名", "一层平面图"}, {"图号", "建施-01"}, {"图别", "建施"}};
        for (const auto& [name, value] : typed) {
            int r = -1;
            for (int i = 1; i < grid.GetRowCount(); ++i)
                if (grid.GetItemText(i, 0) == name) r = i;
            ASSERT_GE(r, 1) << name;
            grid.UserEdit(r, 1, value);
        }
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("STAMP\n");
    ed().input().pushPoint({84100, 0, 0});
    ASSERT_EQ(runTessel(), cad::RTNORM) << ed().history();
    for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
    EXPECT_TRUE(driver_->MessageTexts().empty()) << driver_->MessageTexts().front();

    driver_->QueueDialog("CFrameCheckinDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST);
        for (int r = 0; r < list->GetItemCount(); ++r) list->SetCheck(r, true);
        d.PressButton(ui::IDOK);
    });
    // The same drawing number as the other host's drawing: checked in all the same.
    driver_->Answers({ui::IDOK, ui::IDYES, ui::IDOK});
    ed().input().pushScript("FSTAMP\n");
    ASSERT_EQ(runTessel(), cad::RTNORM) << ed().history();
    for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
    const Texts done = driver_->MessageTexts();
    ASSERT_FALSE(done.empty()) << ed().history();
    EXPECT_EQ(done.back(), "入库图框数：1") << done.front();
    ASSERT_EQ(count("drfiles"), 2);
    const int fid = std::stoi(column("SELECT fid FROM drfiles WHERE fid <> ?", {sigilFid}).at(0));

    // The stored frame: its title block and countersign inside its outer border.
    const std::string stored = storedFrame(fid);
    ASSERT_FALSE(stored.empty());
    const Texts geometry = frameGeometry(stored);
    ASSERT_EQ(geometry.size(), 3u) << ::testing::PrintToString(geometry);
    double outer[4] = {};
    ASSERT_EQ(std::sscanf(geometry[0].c_str(), "outer %lf %lf %lf %lf", &outer[0], &outer[1], &outer[2], &outer[3]), 4)
        << geometry[0];
    EXPECT_EQ(geometry[0], "outer 0 0 84100 59400");
    for (size_t i = 1; i < geometry.size(); ++i) {
        char name[16] = {};
        double b[4] = {};
        ASSERT_EQ(std::sscanf(geometry[i].c_str(), "%15s %lf %lf %lf %lf", name, &b[0], &b[1], &b[2], &b[3]), 5)
            << geometry[i];
        EXPECT_TRUE(b[0] >= outer[0] && b[1] >= outer[1] && b[2] <= outer[2] && b[3] <= outer[3]) << geometry[i];
    }
    EXPECT_EQ(geometry[1].rfind("_TSEAS_", 0), 0u) << geometry[1];
    EXPECT_EQ(geometry[2].rfind("_TSEAL_", 0), 0u) << geometry[2];

    // The rows: those of the other host's check-in in every column both
    // fill, but for what is the drawing's own (its id, name, source, bar
    // code, times, sizes) and the host's CAD version.
    std::vector<std::pair<std::string, std::string>> columns;
    for (const char* c : {"fileext", "filetype", "shelftype", "pid", "spec", "wstage", "lastversion", "create_by",
                          "cowner", "filestateid", "paperstyleid", "englihtname", "msgid"})
        columns.emplace_back("drfiles", c);
    // (Not nextuid: the other host's dialog offers a recipient, none chosen
    // giving -1; this host's check-in has none to offer.)
    for (const char* c : {"version", "currentuid", "wid", "comment", "remark", "dwgsize", "security", "oid"})
        columns.emplace_back("drfilehistory", c);
    columns.emplace_back("drattributes", "sid");
    columns.emplace_back("drattributes", "pid");
    for (const std::string& id : column("SELECT id FROM attributes WHERE required <> 90 ORDER BY id"))
        columns.emplace_back("drattributes", "a" + id);
    std::map<std::string, std::string> mine;
    int compared = 0;
    for (const auto& [table, name] : columns) {
        const std::string sql = "SELECT " + name + " FROM " + table + " WHERE fid = ?";
        const Texts theirs = row(sql, 1, {sigilFid}), ours = row(sql, 1, {fid});
        if (theirs.size() != 1 || ours.size() != 1) continue;  // no such column
        mine[table + "." + name] = ours[0];
        const auto filled = [](const std::string& v) { return !v.empty() && v != "NULL"; };
        if (!filled(theirs[0]) || !filled(ours[0])) continue;
        ++compared;
        EXPECT_EQ(ours[0], theirs[0]) << table << "." << name;
    }
    EXPECT_GT(compared, 15);
    // The template shows no bar code: the code is stored all the same.
    for (const std::string& id : column("SELECT id FROM attributes WHERE required = 90")) {
        const Texts codes = row("SELECT a" + id + " FROM drattributes WHERE fid = ?", 1, {fid});
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_NE(codes[0], "NULL");
        EXPECT_FALSE(codes[0].empty());
    }
    EXPECT_EQ(mine.at("drfiles.wstage"), "1");
    EXPECT_EQ(mine.at("drfilehistory.wid"), "1");
    host.reset();
}

TEST_P(ReadmeRoadTest, TheTitleBlockDrawnWithARectangle) { walk("titleblock.scr", "STAMP"); }

// In 产生新图框 on the drawn title block, "<==" moves on to the next attribute
// still without a text and offers the text named as it, or none: a second
// "<==" binds what the user chose, never the neighbour of the text just
// taken. A name typed into the list of texts selects that text. The stored
// template holds the texts bound.
TEST_P(ReadmeRoadTest, EachArrowBindsTheTextTheUserChose) {
    ASSERT_NO_FATAL_FAILURE(drawnTitleBlockInHost());
    struct Case {
        const char* attribute;  // the row clicked
        const char* text;       // the text the user picks for it
        bool typed;             // picked by typing its name, else by a click
        const char* next;       // the row selected after "<=="
        const char* offered;    // the text then selected, "" for none
    } cases[] = {
        {"设计人", "设计人", false, "图别", "图别"},
        {"项目编号", "项目编号", true, "子项名称", ""},
        {"图号", "图号", true, "图名", "图名"},
    };
    ASSERT_NO_FATAL_FAILURE(createTemplate("STAMP", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::CNewTemplateDlg::IDC_ATTRIBUTES);
        auto& values = *d.Item<ui::ListBox>(sigil::CNewTemplateDlg::IDC_VALUE_LIST);
        for (const Case& c : cases) {
            ASSERT_TRUE(list.UserClick(rowNamed(list, c.attribute))) << c.attribute;
            if (c.typed) {
                ASSERT_TRUE(values.UserSelect(0));
                values.UserType(c.text);
            } else {
                ASSERT_TRUE(values.UserSelect(values.FindStringExact(-1, c.text))) << c.text;
            }
            ASSERT_EQ(values.GetText(values.GetCurSel()), c.text) << "typed: " << c.typed;
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
            EXPECT_EQ(list.GetItemText(rowNamed(list, c.attribute), 1), c.text);
            EXPECT_EQ(list.GetItemText(list.GetNextSelectedItem(), 0), c.next) << c.attribute;
            EXPECT_EQ(values.GetCurSel() < 0 ? "" : values.GetText(values.GetCurSel()), c.offered) << c.attribute;
            // The second arrow takes what is offered, or nothing.
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
            EXPECT_EQ(list.GetItemText(rowNamed(list, c.next), 1), c.offered) << c.next;
        }
    }));
    const auto sid = column("SELECT sid FROM stemplates WHERE sname = ?", {std::string(kTemplate)});
    ASSERT_EQ(sid.size(), 1u);
    std::map<std::string, std::string> bound;
    auto c = dbops::Conn::PerCall();
    const auto rows = dbops::stmt::Rows(
        c, "SELECT a.name, s.dvalue FROM stattribute s, attributes a WHERE s.aid = a.id AND s.sid = ?",
        {std::stoi(sid[0])}, 2);
    ASSERT_TRUE(rows);
    for (const auto& r : *rows) bound[dbops::stmt::Text(r[0])] = dbops::stmt::Text(r[1]);
    EXPECT_EQ(bound, (std::map<std::string, std::string>{
                         {"设计人", "设计人"}, {"图别", "图别"}, {"项目编号", "项目编号"}, {"图号", "图号"}, {"图名", "图名"}}));
}

// The walked project moved out by Helmdesk's own engine: its member save in
// the form, a check-in of its drawing by FSTAMP, an exchange message and a
// review check-in through Vaultdb.so are each refused with the one text and
// write nothing; the import then brings the catalog back row for row.
TEST_P(ReadmeRoadTest, AMovedOutProjectRefusesEveryWriterUntilImported) {
    ASSERT_NO_FATAL_FAILURE(walk("titleblock.scr", "STAMP"));
    const int projectId = std::stoi(column("SELECT id FROM projects WHERE name = ?", {std::string(kProject)}).at(0));
    const int fid = std::stoi(column("SELECT fid FROM drfiles").at(0));
    helm::SetSchemaDir(zt::BinDir() + "schema");
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    ht::CatalogDump before = ht::DumpCatalog(server, server.catalog);
    before.erase("zunro_log");
    std::string moved;
    ASSERT_EQ(helm::MoveOutProjects(nullptr, moved, {projectId}, false), 1);
    struct Drop {
        const helm::MainServer& server;
        const std::string& name;
        ~Drop() { helm::DropCatalog(server, name); }
    } drop{server, moved};
    ASSERT_EQ(column("SELECT md_status FROM projects WHERE id = ?", {projectId}), Texts{"1"});
    ht::CatalogDump out = ht::DumpCatalog(server, server.catalog);
    out.erase("zunro_log");

    // Helmdesk: the member save, and a change of the project in its dialog
    // (whose failure the log keeps, as it keeps every attempt).
    ASSERT_NO_FATAL_FAILURE(saveMeAsTheDesigner(projectId));
    EXPECT_EQ(saved, Texts{dbops::kMovedOutRefusal});
    driver_->ClearMessages();
    withDialog(helmapp::ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        d.SetDlgItemText(helmapp::CProjectDlg::IDC_RECEIVED, "1");
        driver_->Answer(ui::IDOK);
        d.PressButton(helmapp::CProjectDlg::IDC_SAVE);
        d.PressButton(helmapp::CProjectDlg::IDC_CLOSE);
    });
    EXPECT_EQ(driver_->MessageTexts(), Texts{dbops::kMovedOutRefusal});
    EXPECT_EQ(count("zunro_log", "projname = ? AND operate = '修改项目' AND state = '失败'", {std::string(kProject)}),
              1);
    const auto withoutLog = [&] {
        ht::CatalogDump d = ht::DumpCatalog(server, server.catalog);
        d.erase("zunro_log");
        return d;
    };

    // The stamp module: a new version of the stored drawing.
    ASSERT_EQ(ed().openDocument(work + "/plan.dxf"), cad::RTNORM);
    const Texts told = checkIn(true);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::string("0 图框入库\n1 个图框未入库：\n第 1 个图框：") + dbops::kMovedOutRefusal);

    // Vaultdb.so as another workstation loads it: the exchange message and
    // the review check-in (the reviewer's marked copy of the drawing) fail.
    const std::string file = work + "/marked.dxf";
    zt::WriteFile(file, "0\nEOF\n");
    // Each answered as Vaultdb answers a failed write.
    EXPECT_EQ(ht::VaultdbInChild([&](zt::RuntimeLibrary& lib) { return ht::SendExchangeMessage(lib, file, projectId) == 1; }),
              1 << 8);
    EXPECT_EQ(ht::VaultdbInChild([&](zt::RuntimeLibrary& lib) {
                  std::vector<vaultdb::AuditNoteItem> notes{{"remark", "t1", 0}};
                  return lib.bind<InsertFlieToDataBase_t>("InsertFlieToDataBase")("marked.dxf", file, 9, fid, -1, 1,
                                                                                  &notes) == 1;
              }),
              1 << 8);
    EXPECT_EQ(withoutLog(), out);

    // The import takes it all back.
    ASSERT_EQ(helm::ImportProjects(nullptr, moved), 1);
    EXPECT_EQ(withoutLog(), before);
}

TEST_P(ReadmeRoadTest, TheTitleBlockDrawnWithLines) { walk("titleblock_lines.scr", "STAMPL"); }

ZT_INSTANTIATE_ENGINES(ReadmeRoadTest);

}  // namespace
