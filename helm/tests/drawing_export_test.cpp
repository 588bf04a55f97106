// The drawing export run without a window: the tree it writes, the bytes of
// each file against the database's own client, the lists beside the files,
// the counters and the report, the filters, and the failures it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "admin/system_settings.h"
#include "export_fixture.h"
#include "helm_support.h"
#include "projects/drawing_export.h"
#include "testing/fixtures.h"
#include "testing/python.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Each test gets its own instance, and so a fresh database setup and an empty temporary folder. A
// test fills the catalog, runs an export into root_, then compares the tree, the log table and the
// recorded message boxes with fixed expectations.
class DrawingExportTest : public HelmTest {
protected:
    void SetUp() override {
        HelmTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before going on.
        if (IsSkipped()) return;
        // The slash at the end matters: file() and the expected texts append relative paths to
        // root_ by plain concatenation.
        root_ = out_.path() + "/";
        // Set after HelmTest::SetUp, which replaces g_sysSettings with a fresh object. The first
        // test looks for this name as operator_name in the log.
        helm::g_sysSettings.m_strUserName = "管理员";
    }

    // The fixture's projects, project 20's contents on a listed storage server.
    void seed() {
        // A failed ASSERT in this helper leaves seed() only; the calling test goes on and fails
        // later on missing rows.
        ASSERT_TRUE(catalog_->addDistributedServer("store1"));
        server_ = catalog_->distributedServerName("store1", true);
        // Two writers are passed: the first goes to the main catalog, the second to the storage
        // server, which gets nothing but the content of drawing 201.
        SeedExportProjects([this](const std::string& s, const adodb::Params& p) { exec(s, p); },
                           [this](const std::string& s, const adodb::Params& p) { execOnServer(server_, s, p); });
        // Comes after the seeding because project 20's row does not exist before it.
        storeProjectOn(20, server_);
    }

    // allSpecialties is needed beside the list 1 to 4: it lets through drawings whose spec is
    // NULL, such as N3, or is a number not listed, such as the 9 used in a later test.
    helm::ExportFilter allFiles() const {
        helm::ExportFilter f;
        f.specialties = {1, 2, 3, 4};
        f.allSpecialties = true;
        return f;
    }

    // Counts and exports the projects under the root.
    bool run(helm::DrawingExport& e, const std::vector<int>& projects) {
        // Counting comes first, since the report and the progress total are later compared with
        // counters filled here. A test with another root or another export method repeats these
        // calls itself, in the same order.
        e.CountProjectFiles(projects);
        e.StartRun();
        return e.ExportProjects(root_, projects);
    }

    // The BLOB as the engine's own command-line client prints it, in hex.
    std::string clientHex(const std::string& column, const std::string& from) {
        const bool pg = GetParam() == zt::EngineKind::Postgres;
        // Postgres encodes to lower-case hex, so upper() brings it to the form that SQLite's hex()
        // and fileHex give; without it equal bytes would compare as different.
        std::string out = catalog_->clientQuery(pg ? "SELECT upper(encode(" + column + ", 'hex')) " + from
                                                   : "SELECT hex(" + column + ") " + from);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        // The line end printed by the client has been cut off, so a query without rows gives an
        // empty string, which the caller checks for.
        return out;
    }
    static std::string fileHex(const std::string& path) {
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        // The loop variable is unsigned so that bytes from 0x80 up index the table correctly: 0xE6
        // gives 14 and 6, thus "E6". As a signed char the shift could give a negative index.
        for (unsigned char c : zt::ReadFile(path)) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
    std::string file(const std::string& rel) const { return root_ + rel; }

    zt::TempDir out_{"zunro-export"};
    std::string root_, server_;
};

const Texts kWrittenTree = {
    "分院/",
    "分院/Files/",
    "分院/Files/detail.txt",
    "分院/互提资料/",
    "分院/项目图档/",
    "分院/项目图档/图档备份说明.xls",
    "分院/项目图档/建筑/",
    "分院/项目图档/建筑/远程.dxf",
    "分院/项目文档/",
    "分院/项目文档/公共/",
    "分院/项目文档/公共/规范.pdf",
    "总院楼/",
    "总院楼/Files/",
    "总院楼/Files/detail.txt",
    "总院楼/互提资料/",
    "总院楼/互提资料/501_提资.dxf",
    "总院楼/互提资料/501_条件.dxf",
    "总院楼/门诊部/",
    "总院楼/门诊部/Files/",
    "总院楼/门诊部/Files/detail.txt",
    "总院楼/门诊部/互提资料/",
    "总院楼/门诊部/项目图档/",
    "总院楼/门诊部/项目图档/图档备份说明.xls",
    "总院楼/门诊部/项目图档/建筑/",
    "总院楼/门诊部/项目图档/建筑/A_B_C.dxf",
    "总院楼/门诊部/项目文档/",
    "总院楼/门诊部/项目文档/公共/",
    "总院楼/门诊部/项目文档/公共/规范.pdf",
    "总院楼/项目图档/",
    "总院楼/项目图档/N3.dxf",
    "总院楼/项目图档/图档备份说明.xls",
    "总院楼/项目图档/建筑/",
    "总院楼/项目图档/建筑/N1.dxf",
    "总院楼/项目图档/建筑/ref1.dxf",
    "总院楼/项目图档/结构/",
    "总院楼/项目图档/结构/N2.dxf",
    "总院楼/项目文档/",
    "总院楼/项目文档/ABC.doc",
    "总院楼/项目文档/公共/",
    "总院楼/项目文档/公共/规范.pdf",
    "总院楼/项目文档/合同/",
    "总院楼/项目文档/合同/补充/",
    "总院楼/项目文档/合同/补充/协议.doc",
    "总院楼/项目文档/说明.doc",
};

// Exports a parent, its child and a project on a storage server in one run, then checks from the
// outside in: names, bytes, readability, list files, counters, report and log.
TEST_P(DrawingExportTest, OneRunWritesTheTreeTheFilesTheListsAndTheLog) {
    seed();
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    ASSERT_TRUE(run(e, {10, 11, 20})) << e.m_failure;

    // The tree, sorted by path (folders end in '/'), std::sort by bytes.
    Texts expected = kWrittenTree;
    // TreeBelow returns its paths sorted by bytes, so the hand-written list, which is grouped for
    // reading, is sorted the same way on a copy.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TreeBelow(root_), expected);

    // Each file holds its BLOB exactly, as the engine's client reads it.
    const std::vector<std::tuple<std::string, std::string, std::string>> contents = {
        {"总院楼/项目图档/建筑/N1.dxf", "fblob", "FROM drfilehistory WHERE fid = 101 AND version = 2"},
        {"总院楼/项目图档/结构/N2.dxf", "fblob", "FROM drfilehistory WHERE fid = 102 AND version = 1"},
        {"总院楼/项目图档/N3.dxf", "fblob", "FROM drfilehistory WHERE fid = 103 AND version = 1"},
        {"总院楼/项目图档/建筑/ref1.dxf", "fblob", "FROM drfilexref WHERE id = 901"},
        {"总院楼/门诊部/项目图档/建筑/A_B_C.dxf", "fblob", "FROM drfilehistory WHERE fid = 111"},
        {"总院楼/项目文档/说明.doc", "fblob", "FROM drfilehistory WHERE fid = 105"},
        {"总院楼/项目文档/ABC.doc", "srcfblob", "FROM drsrcfiles WHERE id = 9"},
        {"总院楼/项目文档/公共/规范.pdf", "fblob", "FROM docfiles WHERE fid = 301"},
        {"总院楼/项目文档/合同/补充/协议.doc", "fblob", "FROM docfiles WHERE fid = 302"},
        {"总院楼/互提资料/501_提资.dxf", "fblob", "FROM intermsg_files WHERE id = 601"},
        {"总院楼/互提资料/501_条件.dxf", "srcfblob", "FROM drsrcfiles WHERE id = 9"},
    };
    for (const auto& [rel, column, from] : contents) {
        const std::string hex = clientHex(column, from);
        // An empty answer means the query found no content; comparing it with the file would prove
        // nothing about the export.
        ASSERT_FALSE(hex.empty()) << from;
        EXPECT_EQ(fileHex(file(rel)), hex) << rel;
    }
    // Project 20's drawing comes from its storage server, not the main catalog.
    EXPECT_EQ(zt::ReadFile(file("分院/项目图档/建筑/远程.dxf")), DxfText(2011));

    // ezdxf opens every drawing written.
    for (const std::string& rel : kWrittenTree) {
        // The length test guards the subtraction, which would wrap around for shorter names. The
        // exchange folder is left out because 501_条件.dxf holds the text "source 9" and is no
        // drawing despite its extension.
        if (rel.size() < 4 || rel.compare(rel.size() - 4, 4, ".dxf") != 0 || rel.find("互提资料") != std::string::npos)
            continue;
        std::string out;
        EXPECT_EQ(zt::RunPython({zt::SourcePath("platform/cad/tests") + "/ezdxf_check.py", file(rel)},
                                &out),
                  0)
            << rel << ": " << out;
        // The exit status alone is not enough; the script's output must also show an empty list of
        // errors.
        EXPECT_NE(out.find("\"errors\": []"), std::string::npos) << rel << ": " << out;
    }

    // The .xls is plain text with tabs. N1 and N2 share srcfid 3, so only the first of them fills
    // the left column and N2's row starts with a tab; N3, with srcfid 5, opens a new group.
    EXPECT_EQ(zt::ReadFile(file("总院楼/项目图档/图档备份说明.xls")),
              "当前文件夹下所导出的图档均为最新版本图（子图）。\n\n子图名称\n\nN1\tN1\n\tN2\nN3\tN3\n");
    // The list keeps the name as stored, A/B:C, while the file on disk is called A_B_C.dxf.
    EXPECT_EQ(zt::ReadFile(file("总院楼/门诊部/项目图档/图档备份说明.xls")),
              "当前文件夹下所导出的图档均为最新版本图（子图）。\n\n子图名称\n\nA/B:C\tA/B:C\n");
    const std::string p = root_ + "总院楼/";
    // The two numbers mean different things by kind. Drawings and checked-in documents give fid
    // and version, a document made from a source gives 0 and the source id 9, catalogue documents
    // give 0 and their fid, exchanged files give 0 and the message id 501. The reference drawing
    // ref1.dxf is not listed.
    EXPECT_EQ(zt::ReadFile(file("总院楼/Files/detail.txt")),
              "原系统文件名\t项目号\t版本\n" +
                  p + "项目图档/建筑/N1.dxf\t101\t2\n" +
                  p + "项目图档/结构/N2.dxf\t102\t1\n" +
                  p + "项目图档/N3.dxf\t103\t1\n" +
                  p + "项目文档/说明.doc\t105\t1\n" +
                  p + "项目文档/ABC.doc\t0\t9\n" +
                  p + "项目文档/公共/规范.pdf\t0\t301\n" +
                  p + "项目文档/合同/补充/协议.doc\t0\t302\n" +
                  p + "互提资料/501_提资.dxf\t0\t501\n" +
                  p + "互提资料/501_条件.dxf\t0\t501\n");

    const helm::ExportCounters& c = e.m_counters;
    // Five drawings are 101, 102, 103, 111 and 201. Six documents are 105 and 106, 302, and 301
    // three times, because its catalogue with PID 0 shows up in each project. The reference
    // drawing is not counted.
    EXPECT_EQ((std::vector<int>{c.countDrawings, c.countDocuments, c.countExchange}), (std::vector<int>{5, 6, 2}));
    EXPECT_EQ((std::vector<int>{c.foundDrawings, c.foundDocuments, c.foundExchange}), (std::vector<int>{5, 6, 2}));
    // Documents are saved under two counters: 105 and 106 make 2, three copies of 301 and one of
    // 302 make 4. With 5 drawings and 2 exchanged files the total is the 13 of the report.
    EXPECT_EQ((std::vector<int>{c.savedDrawings, c.savedDocuments, c.savedCatalogueDocuments, c.savedExchange}),
              (std::vector<int>{5, 2, 4, 2}));
    EXPECT_EQ(e.ReportText(), "本次备份符合您指定的条件的图、文档共有13个\n实际备份13个\n\n图档导出操作成功!!!");
    // The bar ends full: eight steps a project and one a file.
    EXPECT_EQ(progress.steps, c.preCount() + 8 * 3);

    // The child project gets a log row of its own beside its parent's, and each row names the full
    // target folder.
    for (const char* folder : {"总院楼/", "总院楼/门诊部/", "分院/"})
        EXPECT_EQ(count("zunro_log", "operate = ? AND state = '成功' AND operator_name = '管理员'",
                        {std::string("系统数据复制至") + root_ + folder}),
                  1)
            << folder;
}

// One drawing that cannot be put in place does not stop the run: it is noted in m_failedFiles, the
// export goes on and still returns true. Compare the document case further down, which ends the
// run.
TEST_P(DrawingExportTest, ADrawingTheMainServerCannotGiveIsReportedAndTheOthersAreWritten) {
    seed();
    // A folder where N2 would go: the file cannot replace it.
    fs::create_directories(file("总院楼/项目图档/结构/N2.dxf"));
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    ASSERT_TRUE(run(e, {10}));
    EXPECT_EQ(e.m_failedFiles, Texts{file("总院楼/项目图档/结构/N2.dxf")});
    EXPECT_TRUE(fs::is_regular_file(file("总院楼/项目图档/建筑/N1.dxf")));
    EXPECT_TRUE(fs::is_regular_file(file("总院楼/项目图档/N3.dxf")));
    // N1 and N3 are saved; N2 is found but not saved.
    EXPECT_EQ(e.m_counters.savedDrawings, 2);
    // Only project 10 is exported, not its child: 3 drawings, 4 documents and 2 exchanged files
    // make 9 found. Without N2 that leaves 8.
    EXPECT_EQ(e.ReportText(), "本次备份符合您指定的条件的图、文档共有9个\n实际备份8个\n\n因正在使用等原因未完成备份的共1个."
                              "\n\n备份失败的文件名列表如下:\n    " +
                                  file("总院楼/项目图档/结构/N2.dxf") + "\n");
    // The failure appears in the report alone; no message box interrupts the run.
    EXPECT_TRUE(driver_->Messages().empty());
}

TEST_P(DrawingExportTest, AStoppedStorageServerEndsTheExportWithItsMessage) {
    seed();
    // Both places must name the stopped server. If only the project's db_sn changed, the name
    // would be missing from dbconfig, which is the case of the next test and gives the same
    // message.
    exec("UPDATE dbconfig SET serverip = ? WHERE id = 3", {catalog_->downServerName()});
    exec("UPDATE projects SET db_sn = ? WHERE id = 20", {catalog_->downServerName()});
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    EXPECT_FALSE(run(e, {20}));
    EXPECT_EQ(driver_->MessageTexts(), Texts{"无法连接分布式服务器！请检查服务器是否启动！"});
    EXPECT_EQ(driver_->Messages()[0].caption, "提示信息");
    // The progress display is taken away exactly once when the run is given up.
    EXPECT_EQ(progress.hides, 1);
    EXPECT_FALSE(fs::exists(file("分院/项目图档/建筑/远程.dxf")));
    // A project whose export broke off leaves no success row in the log.
    EXPECT_EQ(count("zunro_log", "operate LIKE '系统数据复制至%'"), 0);
}

// The storage server is up and holds the drawing here; the missing dbconfig row alone makes the
// export refuse, with the same message as for a server that is down.
TEST_P(DrawingExportTest, AServerThatDbconfigDoesNotListIsNeverAsked) {
    seed();
    exec("DELETE FROM dbconfig");
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    EXPECT_FALSE(run(e, {20}));
    EXPECT_EQ(driver_->MessageTexts(), Texts{"无法连接分布式服务器！请检查服务器是否启动！"});
}

// The first drawing keeps the plain name and later ones get a number before the extension, in the
// order of their fids: 101, 107, 108. None overwrites another, and the contents show which is
// which.
TEST_P(DrawingExportTest, FilesOfOneRunWithOneNameAllStay) {
    seed();
    // A second drawing named N1 of the same specialty, and a third.
    for (int fid : {107, 108}) {
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid) VALUES (?, 'N1', 'dxf', 10, 1, 1, 3)",
             {fid});
        exec("INSERT INTO drattributes (fid, pid) VALUES (?, 10)", {fid});
        exec("INSERT INTO drfilehistory (fid, version, actdate, fblob) VALUES (?, 1, ?, ?)",
             {fid, dbops::DateParam("2004-04-01 09:00:00"), BlobOf(DxfText(fid))});
    }
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    ASSERT_TRUE(run(e, {10}));
    // 1012 stands for drawing 101 in version 2, its last one; version 1 was seeded with 1011.
    EXPECT_EQ(zt::ReadFile(file("总院楼/项目图档/建筑/N1.dxf")), DxfText(1012));
    EXPECT_EQ(zt::ReadFile(file("总院楼/项目图档/建筑/N1 (2).dxf")), DxfText(107));
    EXPECT_EQ(zt::ReadFile(file("总院楼/项目图档/建筑/N1 (3).dxf")), DxfText(108));
    // N1, N2 and N3 from the fixture and the two added here.
    EXPECT_EQ(e.m_counters.savedDrawings, 5);
}

// Puts path parts that lead upwards into each name the export builds a path from: parent project,
// project, specialty and drawing. seed() is not called, so these rows are the only projects.
TEST_P(DrawingExportTest, AProjectNamedToClimbOutStaysInsideTheRoot) {
    exec("INSERT INTO projects (id, name, organizer, pstatus) VALUES (12, '../x', 1, 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (12, 0, '../x')");
    exec("INSERT INTO projects (id, name, organizer, pstatus) VALUES (13, '..', 1, 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (13, 12, '..')");
    exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid) VALUES (121, '../../y', 'dxf', 13, 1, 1, 0)");
    exec("INSERT INTO drattributes (fid, pid) VALUES (121, 13)");
    exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (121, 1, ?)", {BlobOf(DxfText(121))});
    exec("INSERT INTO specialities (id, name) VALUES (9, '../建筑')");
    // Specialty 9 is outside the list in allFiles; the drawing is exported because allSpecialties
    // is set.
    exec("UPDATE drfiles SET spec = 9 WHERE fid = 121");
    RecordingProgress progress;
    helm::ExportFilter f = allFiles();
    helm::DrawingExport e(f, progress);
    // Only the child is asked for, yet its parent's folder is part of the path, so both project
    // names go through the cleaning.
    ASSERT_TRUE(run(e, {13}));
    // Slashes become underscores, so "../x" turns into ".._x", and a name of just ".." becomes
    // "_".
    EXPECT_TRUE(fs::is_regular_file(file(".._x/_/项目图档/.._建筑/.._.._y.dxf"))) << ::testing::PrintToString(TreeBelow(root_));
    for (const std::string& rel : TreeBelow(out_.path())) EXPECT_EQ(rel.rfind("../", 0), std::string::npos) << rel;
    EXPECT_EQ(TreeBelow(root_)[0], ".._x/");
}

struct NameCase {
    const char* name;
    // Also selects the function under test: with an extension ExportDrawingFileName is called,
    // without one ExportDocumentFileName.
    const char* ext;  // nullptr: a document
    const char* file;
};

TEST(DrawingExportNames, FileAndFolderNamesAreOneSafeComponent) {
    // The two kinds differ on purpose of the table: drawings put "_" for each forbidden character,
    // documents drop slashes, backslashes and colons but keep "*". A drawing named ".." with an
    // empty extension gives "...", since the dot before the extension is still added. A document
    // name that is empty, or ends up as "..", becomes "_".
    const NameCase cases[] = {
        {"A/B:C", "dxf", "A_B_C.dxf"},
        {"a*b?c<d>e|f\"g\\h", "dxf", "a_b_c_d_e_f_g_h.dxf"},
        {"..", "", "..."},
        {"A/B:C.doc", nullptr, "ABC.doc"},
        {"a\\b*c.doc", nullptr, "ab*c.doc"},
        {"..", nullptr, "_"},
        {"../", nullptr, "_"},
        {"\t说明\n.doc", nullptr, "说明.doc"},
        {"", nullptr, "_"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(c.ext ? helm::ExportDrawingFileName(c.name, c.ext) : helm::ExportDocumentFileName(c.name), c.file)
            << c.name;
    // Folder names lose outer blanks and control characters and get "_" for separators. The last
    // literal is split in two because "\x01b" would be read as one character with the hex value
    // 1b.
    const std::pair<const char*, const char*> folders[] = {
        {"../x", ".._x"}, {"..", "_"}, {".", "_"}, {" 建筑 ", "建筑"}, {"a\\b/c", "a_b_c"}, {"a\x01" "b", "ab"}};
    for (const auto& [name, part] : folders) EXPECT_EQ(helm::ExportFolderPart(name), part) << name;
}

// Drawings of project 30 checked in at these times; the filter keeps some.
struct DateCase {
    const char* label;
    helm::ExportDateColumn column;
    helm::ExportDateRelation relation;
    // Before and After get the same value in both; the two differ only for Between.
    win::DateTime first, second;
    // Drawing names without extension; a set, so the order of the files does not matter.
    std::set<std::string> kept;
};

// The times sit at the edges of days. d1 at 18:00 on May 1 lies after the filter's 15:30, yet
// passes both Before and After May 1, so the time of day in the filter is ignored. For Between, d4
// at 23:59 on May 10 is in and d5 at midnight of May 11 is out.
TEST_P(DrawingExportTest, TheDateFilterKeepsWholeDays) {
    exec("INSERT INTO projects (id, name, organizer, pstatus) VALUES (30, '日期', 1, 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (30, 0, '日期')");
    const std::pair<const char*, const char*> checkedIn[] = {{"d1", "2004-05-01 18:00:00"}, {"d2", "2004-05-02 09:00:00"},
                                                            {"d3", "2004-04-30 12:00:00"}, {"d4", "2004-05-10 23:59:00"},
                                                            {"d5", "2004-05-11 00:00:00"}};
    int fid = 3000;
    for (const auto& [name, at] : checkedIn) {
        ++fid;
        // All five get one creation date in 2003, so the Created cases keep all or none, whatever
        // the check-in times are.
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid, create_date) "
             "VALUES (?, ?, 'dxf', 30, 1, 1, 0, ?)",
             {fid, name, dbops::DateParam("2003-01-01 00:00:00")});
        exec("INSERT INTO drattributes (fid, pid) VALUES (?, 30)", {fid});
        exec("INSERT INTO drfilehistory (fid, version, actdate, fblob) VALUES (?, 1, ?, ?)",
             {fid, dbops::DateParam(at), BlobOf(DxfText(fid))});
    }
    const win::DateTime may1{2004, 5, 1, 15, 30}, may10{2004, 5, 10};
    using C = helm::ExportDateColumn;
    using R = helm::ExportDateRelation;
    const DateCase cases[] = {
        {"之前 5-1", C::LastCheckIn, R::Before, may1, may1, {"d1", "d3"}},
        {"之后 5-1", C::LastCheckIn, R::After, may1, may1, {"d1", "d2", "d4", "d5"}},
        {"5-1 与 5-10", C::LastCheckIn, R::Between, may1, may10, {"d1", "d2", "d4"}},
        {"创建时间之前 5-1", C::Created, R::Before, may1, may1, {"d1", "d2", "d3", "d4", "d5"}},
        {"创建时间之后 5-1", C::Created, R::After, may1, may1, {}},
    };
    for (const DateCase& c : cases) {
        // A new folder for each case; files left by an earlier case would otherwise be counted as
        // kept.
        zt::TempDir out("zunro-export-date");
        RecordingProgress progress;
        helm::ExportFilter f = allFiles();
        f.useDate = true;
        f.column = c.column;
        f.relation = c.relation;
        f.first = c.first;
        f.second = c.second;
        helm::DrawingExport e(f, progress);
        e.CountProjectFiles({30});
        e.StartRun();
        ASSERT_TRUE(e.ExportProjects(out.path() + "/", {30})) << c.label;
        std::set<std::string> kept;
        // TreeBelow gives an empty list for a folder that does not exist, which suits the case
        // that keeps nothing. The four characters cut off are ".dxf".
        for (const std::string& rel : TreeBelow(out.path() + "/日期/项目图档/建筑"))
            kept.insert(rel.substr(0, rel.size() - 4));
        EXPECT_EQ(kept, c.kept) << c.label;
    }
}

// allSpecialties stays at its default here, so N3, which has no specialty, is left out along with
// N1.
TEST_P(DrawingExportTest, TheSpecialtyFilterKeepsTheChosenOnes) {
    seed();
    RecordingProgress progress;
    helm::ExportFilter f;
    f.specialties = {2};
    helm::DrawingExport e(f, progress);
    ASSERT_TRUE(run(e, {10}));
    EXPECT_TRUE(fs::is_regular_file(file("总院楼/项目图档/结构/N2.dxf")));
    EXPECT_FALSE(fs::exists(file("总院楼/项目图档/建筑/N1.dxf")));
    EXPECT_FALSE(fs::exists(file("总院楼/项目图档/N3.dxf")));
    EXPECT_EQ(e.m_counters.foundDrawings, 1);

    // A filter without a single specialty is turned down with a message before anything is
    // exported. The message list holds this one text, so the first run above raised none.
    helm::ExportFilter none;
    helm::DrawingExport e2(none, progress);
    EXPECT_FALSE(run(e2, {10}));
    EXPECT_EQ(driver_->MessageTexts(), Texts{"请选择至少一项专业！"});
    EXPECT_EQ(driver_->Messages()[0].caption, "信息");
}

// An empty project counts as a success but leaves less behind: the three folders and the drawing
// list are made, while Files/detail.txt and the log row are missing. Without seed() there is no
// shared catalogue either, whose document would otherwise be exported here.
TEST_P(DrawingExportTest, ProjectsWithoutFilesStillGetTheirFoldersAndList) {
    exec("INSERT INTO projects (id, name, organizer, pstatus) VALUES (40, '空', 1, 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (40, 0, '空')");
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    ASSERT_TRUE(run(e, {40}));
    EXPECT_EQ(TreeBelow(root_), (Texts{"空/", "空/互提资料/", "空/项目图档/", "空/项目图档/图档备份说明.xls", "空/项目文档/"}));
    EXPECT_EQ(count("zunro_log", "operate LIKE '系统数据复制至%'"), 0);
    EXPECT_EQ(e.ReportText(), "本次备份符合您指定的条件的图、文档共有0个\n实际备份0个\n\n图档导出操作成功!!!");
}

// A document that cannot be written is fatal, unlike a drawing: the run returns false, shows a
// message, and the same path appears in the report as reason and as failed file.
TEST_P(DrawingExportTest, AFileThatCannotBeWrittenEndsTheExportAndIsReported) {
    seed();
    fs::create_directories(file("总院楼/项目文档/说明.doc"));
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    EXPECT_FALSE(run(e, {10, 11}));
    // ASSERT, because the next line indexes the first message.
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_EQ(driver_->Messages()[0].text, "写入文件失败：" + file("总院楼/项目文档/说明.doc"));
    // The drawings before it are written and listed; the child project is not reached.
    EXPECT_EQ(e.m_counters.savedDrawings, 3);
    // N3 is the last drawing of project 10, so its line shows that the list is written even though
    // the run ended early.
    EXPECT_NE(zt::ReadFile(file("总院楼/Files/detail.txt")).find("N3.dxf\t103\t1\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(file("总院楼/门诊部")));
    // The 5 found are three drawings and the two library documents; catalogue documents and
    // exchanged files had not been looked up when the run ended.
    EXPECT_EQ(e.ReportText(), "本次备份符合您指定的条件的图、文档共有5个\n实际备份3个\n\n图档导出未完成：写入文件失败：" +
                                  file("总院楼/项目文档/说明.doc") + "\n\n备份失败的文件名列表如下:\n    " +
                                  file("总院楼/项目文档/说明.doc") + "\n");
}

TEST_P(DrawingExportTest, AProjectOf1200DrawingsIsExportedWhole) {
    const bool pg = GetParam() == zt::EngineKind::Postgres;
    exec("INSERT INTO projects (id, name, organizer, pstatus) VALUES (50, '大项目', 1, 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (50, 0, '大项目')");
    // Lets the database make the numbers 1 to 1200 itself, so three statements replace 3600 single
    // inserts. The prefix works on both engines.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) ";
    // Specialties go round from 1 to 4 and sources from 0 to 6. D1 gets 1 + 1 % 4 = 2, the folder
    // 结构, and D1200 gets 1 + 0 = 1, the folder 建筑, which the paths below rely on.
    sql(numbers + "INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid) "
                  "SELECT 5000 + i, 'D' || i, 'dxf', 50, 1 + i % 4, 1, i % 7 FROM n");
    sql(numbers + "INSERT INTO drattributes (fid, pid) SELECT 5000 + i, 50 FROM n");
    // The content column is binary, and each engine has its own way to turn text into bytes.
    sql(numbers + "INSERT INTO drfilehistory (fid, version, fblob) SELECT 5000 + i, 1, " +
        (pg ? "convert_to('d' || i, 'UTF8')" : "CAST('d' || i AS BLOB)") + " FROM n");
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    ASSERT_TRUE(run(e, {50})) << e.m_failure;
    EXPECT_EQ(e.m_counters.foundDrawings, 1200);
    EXPECT_EQ(e.m_counters.savedDrawings, 1200);
    EXPECT_EQ(zt::ReadFile(file("大项目/项目图档/结构/D1.dxf")), "d1");
    EXPECT_EQ(zt::ReadFile(file("大项目/项目图档/建筑/D1200.dxf")), "d1200");
}

// While an export runs no file it writes is there under its name: a crash
// then leaves hidden files at most, never a drawing cut short under its name.
// Once the export says it is done, all are there, whole.
TEST_P(DrawingExportTest, ExportedFilesTakeTheirNamesOnlyWhenTheExportIsDone) {
    seed();
    // Uses the progress callback as a probe: whenever the export announces a text, the tree is
    // read and each file with a visible name is noted.
    struct Watching : RecordingProgress {
        std::string root;
        std::vector<std::string> namedWhileRunning;
        void SetText(const std::string& text) override {
            RecordingProgress::SetText(text);
            for (const std::string& rel : TreeBelow(root)) {
                // The search starts at the second last character to pass over the slash that ends
                // a folder: for "a/b/" it finds position 1, and the name is "b/".
                const auto slash = rel.find_last_of('/', rel.size() - 2);
                const std::string name = rel.substr(slash == std::string::npos ? 0 : slash + 1);
                if (rel.back() != '/' && name.front() != '.') namedWhileRunning.push_back(rel);
            }
        }
    } progress;
    // Must be set before the run; with an empty root TreeBelow returns nothing and the probe would
    // never notice a file.
    progress.root = root_;
    helm::DrawingExport e(allFiles(), progress);
    ASSERT_TRUE(run(e, {10, 11, 20})) << e.m_failure;
    // The list files are covered as well, since every file without a leading dot is recorded, not
    // only drawings.
    EXPECT_EQ(progress.namedWhileRunning, Texts{});
    Texts expected = kWrittenTree;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TreeBelow(root_), expected);
    EXPECT_EQ(zt::ReadFile(file("总院楼/项目图档/建筑/ref1.dxf")).empty(), false);
}

// The chosen organizer's first name becomes a folder above the project tree; parent and child keep
// their nesting below it.
TEST_P(DrawingExportTest, OrganizersGetAFolderOfTheirOwn) {
    seed();
    RecordingProgress progress;
    helm::DrawingExport e(allFiles(), progress);
    e.CountProjectFiles({10, 11});
    e.StartRun();
    ASSERT_TRUE(e.ExportByOrganizer(root_, {45}));
    EXPECT_TRUE(fs::is_regular_file(file("王工/总院楼/项目图档/建筑/N1.dxf")));
    EXPECT_TRUE(fs::is_regular_file(file("王工/总院楼/门诊部/项目图档/建筑/A_B_C.dxf")));
    // m_folder is left at the last project exported, here the child, which comes after its parent.
    EXPECT_EQ(e.m_folder, file("王工/总院楼/门诊部/"));
}

// gtest needs this to give the TEST_P cases their engine, the value GetParam() returns. The plain
// TEST on names uses no database and does not depend on it.
ZT_INSTANTIATE_ENGINES(DrawingExportTest);

}  // namespace
}  // namespace ht
