/*
 * Drives a check-in step by step through the library's exports and reads the result back for
 * comparison. SetUp logs user 1 in and adds project 1, on which the other helpers build. walkRoad
 * stores a source drawing first, since its id goes into the frames and its reference file's id
 * into their index rows. The loaders fetch contents through a scratch file in the temporary
 * folder, while counts and snapshot take rows to compare before and after a call. server_ is
 * filled by the first distributed walk, so distributed loads need such a walk before them.
 */
#include "checkin_support.h"

#include <gtest/gtest.h>

namespace vt {

void CheckinTest::SetUp() {
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(1), 1);
    exec("insert into projects (id, name, db_status) values (1, 'P1', 0)");
}

vaultdb::CheckinFrameRecord CheckinTest::frame(const std::string& number) const {
    vaultdb::CheckinFrameRecord r;
    r.pid = 1;
    r.sid = 3;
    // Attributes 7 and 8, the drawing number and the drawing name, are the ones the tests read
    // back as columns a7 and a8 of drattributes.
    r.attrs = {{1, 11, 1, "项目名称", "P1"}, {6, 16, 6, "图别", ""}, {8, 18, 8, "图名", "N3"}, {7, 17, 7, "图号", number}};
    return r;
}

int CheckinTest::fileToDB(vaultdb::CheckinFrameRecord record, int wstage, int srcfid, const char* cad,
                          ui::Wnd* parent) {
    // As the IntelliCAD module hands a frame over: its entry, ids as text.
    vaultdb::FrameEntry entry;
    entry.projectKey = std::to_string(record.pid);
    entry.templateId = record.sid;
    entry.paperCode = "23";
    for (const auto& a : record.attrs) entry.attributes.push_back({a.aid, a.handle, a.required, a.name, a.value});
    // A user id that is not positive goes over as an empty string, so a check-in with nobody
    // logged in names no user at all.
    const int uid = VT_BIND(lib(), ReadUID)();
    return VT_BIND(lib(), fileToDB)(std::move(entry), wstage, uid > 0 ? std::to_string(uid) : std::string(), cad,
                                    srcfid, parent);
}

int CheckinTest::insertXref(int id, int version, int kind, std::vector<vaultdb::XrefFileItem>& items) {
    return VT_BIND(lib(), InsertXrefToDatabase)(id, version, kind, items);
}

std::string CheckinTest::sourceFile() {
    const std::string path = files.file("whole.dxf");
    zt::WriteFile(path, kSourceContent);
    return path;
}

std::string CheckinTest::frameContent(size_t k) const {
    // The three bytes need their explicit length because they begin with a NUL, where a plain C
    // string would end. They show whether binary content comes back unchanged, and k keeps the
    // frames apart.
    return "frame " + std::to_string(k) + std::string("\0\x01\xff", 3) + "\n0\nEOF\n";
}

std::string CheckinTest::frameFile(size_t k) {
    const std::string path = files.file("frame" + std::to_string(k) + ".dxf");
    zt::WriteFile(path, frameContent(k));
    return path;
}

std::string CheckinTest::refFile() {
    const std::string path = files.file("AB12_3_4_5.dxf");
    zt::WriteFile(path, kRefContent);
    return path;
}

// ASSERT_ macros need a void function, so a failed step here is recorded and the walk goes on with
// the ids it got.
CheckinTest::Road CheckinTest::walkRoad(bool distributed) {
    Road road;
    std::string server;
    if (distributed) {
        // The server is made once and remembered; a second distributed walk must not insert the
        // dbconfig row with id 1 again.
        if (server_.empty()) {
            EXPECT_TRUE(catalog().addDistributedServer("store1"));
            server_ = catalog().distributedServerName("store1");
            exec("insert into dbconfig (id, serverip, servername) values (1, ?, 'store one')", {server_});
            EXPECT_TRUE(VT_BIND(lib(), WriteSetupdesk)("dbLink", "1"));
        }
        server = server_;
        exec("update projects set db_status = 1, db_sn = ? where id = 1", {server});
    } else {
        exec("update projects set db_status = 0, db_sn = NULL where id = 1");
    }
    // The source drawing goes to the project's server.
    road.sourceId = VT_BIND(lib(), createDrSrcFile)("1", "1", "-1");
    EXPECT_GT(road.sourceId, 0);
    // The table text must be exactly "drsrcfiles": with another spelling the id is taken for a
    // drawing's.
    EXPECT_TRUE(VT_BIND(lib(), writeFileToDbtab)(road.sourceId, sourceFile().c_str(), "drsrcfiles", 3));

    // Kind 1 stores the file itself and fills in xrefId, which the frames below pass on.
    std::vector<vaultdb::XrefFileItem> refs{{"..\\refs\\AB12_3_4_5.dxf", refFile(), "", 1, 0, 0}};
    EXPECT_EQ(insertXref(road.sourceId, 0, 1, refs), 1);
    road.xrefId = refs[0].xrefId;
    EXPECT_GT(road.xrefId, 0);

    for (size_t k = 0; k < 2; ++k) {
        const int fid = fileToDB(frame("D-" + std::to_string(k + 1)), 2, road.sourceId, "2004", nullptr);
        EXPECT_GT(fid, 0);
        road.fids.push_back(fid);
        EXPECT_TRUE(VT_BIND(lib(), writeFileToDbtab)(fid, frameFile(k).c_str(), "DrFileHistory", 1));
        // A frame adds just an index row to the file already stored: it hands in the known xrefId
        // with kind 0 and gets an optimizeId of its own.
        std::vector<vaultdb::XrefFileItem> index{{"..\\refs\\AB12_3_4_5.dxf", "AB12_3_4_5.dxf", "", 1, road.xrefId, 0}};
        EXPECT_EQ(insertXref(fid, 0, 0, index), 1);
        EXPECT_GT(index[0].optimizeId, 0);
    }
    return road;
}

void CheckinTest::wipeDrawings() {
    for (const char* t : {"drfiles", "drattributes", "drfilehistory", "drsrcfiles", "drfilexref", "drxrefoptimize"})
        exec(std::string("delete from ") + t);
}

std::string CheckinTest::storedVersion(int fid, int version, bool distributed) {
    const std::string path = files.file("out.bin");
    std::error_code ec;
    // The loaders share out.bin, so the result of an earlier load is removed first and cannot be
    // mistaken for this one.
    std::filesystem::remove(path, ec);
    if (!VT_BIND(lib(), LoadFileFromDatabase2)("DrFileHistory", "fid", "version", "fblob", fid, version,
                                               path.c_str(), distributed, server_.c_str()))
        return "";
    return zt::ReadFile(path);
}

std::string CheckinTest::storedSource(int id, bool distributed) {
    const std::string path = files.file("out.bin");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!VT_BIND(lib(), LoadFileFromDatabase1)("DrSrcFiles", "id", "srcfblob", id, path.c_str(), distributed,
                                               server_.c_str()))
        return "";
    return zt::ReadFile(path);
}

std::string CheckinTest::storedXref(int id) {
    const std::string path = files.file("out.bin");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!VT_BIND(lib(), LoadFileFromDatabase1)("DrFilexref", "id", "fblob", id, path.c_str(), false, ""))
        return "";
    return zt::ReadFile(path);
}

std::string CheckinTest::blobLiteral(const std::string& content) const {
    return zt::BlobLiteral(catalog().kind(), content);
}

std::string CheckinTest::tempFolder() {
    std::string folder;
    EXPECT_GT(VT_BIND(lib(), GetZTempPath)(1024, folder), 0);
    return folder;
}

std::vector<std::string> CheckinTest::counts() {
    std::vector<std::string> out;
    for (const char* t : {"drfiles", "drattributes", "drfilehistory"})
        out.push_back(column(std::string("select count(*) from ") + t).at(0));
    return out;
}

std::map<std::string, std::vector<std::string>> CheckinTest::snapshot() {
    // Each query must select four columns, the number passed to GetRecordsetValue below, and needs
    // its order by, or equal tables could compare as different. Source drawings and file contents
    // are not part of the picture.
    const std::map<std::string, std::string> queries = {
        {"drfiles", "select fid, name, lastversion, wstage from drfiles order by fid"},
        {"drattributes", "select fid, sid, a7, a8 from drattributes order by fid"},
        {"drfilehistory", "select fid, version, remark, dwgsize from drfilehistory order by fid, version"},
        {"drfilexref", "select id, fid, flag, filepath from drfilexref order by id"},
        {"drxrefoptimize", "select id, xrefid, flag, name from drxrefoptimize order by id"},
    };
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [table, sql] : queries) {
        std::vector<std::string> rows;
        EXPECT_TRUE(VT_BIND(lib(), GetRecordsetValue)(4, sql, rows)) << sql;
        out[table] = rows;
    }
    return out;
}

std::string Trimmed(const std::string& text) {
    // A text of nothing but blanks and tabs has no first character to keep and ends here. For "d-1
    // " the first kept position is 0 and the last 2, which gives three characters.
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

}  // namespace vt
