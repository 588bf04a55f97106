/*
 * Fills the catalogs with a small set of projects whose contents are all different, so that a test
 * can tell from the bytes alone which row a file came from. The seeding goes through two
 * callbacks, one for the main catalog and one for the storage server, and opens no connection
 * itself. A separate function lists what an export left on disk, in a fixed order that can be
 * compared directly. The ids and numbers used here are repeated in the tests' expected paths,
 * lists and counters, so a change on one side needs the same on the other.
 */
#include "export_fixture.h"

#include <algorithm>
#include <filesystem>

#include "dbops/sql/statements.h"

namespace ht {

// The line runs from the origin to (n, 1, 0); group code 11 carries the end's x. Different n
// therefore give different bytes.
std::string DxfText(int n) {
    return "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n" + std::to_string(n) +
           ".0\n 21\n1.0\n 31\n0.0\n  0\nENDSEC\n  0\nEOF\n";
}

adodb::Variant BlobOf(const std::string& bytes) {
    return adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()));
}

// Expects these ids to be free in both places; they are fixed, not allocated.
void SeedExportProjects(const ExecFn& exec, const ExecFn& onServer) {
    auto at = [](const char* t) { return dbops::DateParam(t); };
    exec("INSERT INTO users (userid, firstname, loginname, priority) VALUES (45, '王工', 'wanggong', 0)", {});
    // The parent goes into project_levels only; 0 marks a project at the top.
    for (auto [id, parent, name, organizer] : std::vector<std::tuple<int, int, const char*, int>>{
             {10, 0, "总院楼", 45}, {11, 10, "门诊部", 45}, {20, 0, "分院", 1}}) {
        exec("INSERT INTO projects (id, name, organizer, manager, pstatus, db_status) VALUES (?, ?, ?, 1, 0, 0)",
             {id, name, organizer});
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)", {id, parent, name});
    }
    // Drawings: fid, name, project, specialty (0: none), last version, source.
    struct Drawing {
        int fid;
        const char* name;
        int project, spec, version, source;
    };
    const Drawing drawings[] = {{101, "N1", 10, 1, 2, 3}, {102, "N2", 10, 2, 1, 3}, {103, "N3", 10, 0, 1, 5},
                                {111, "A/B:C", 11, 1, 1, 7}, {201, "远程", 20, 1, 1, 8}};
    for (const Drawing& d : drawings) {
        // A spec of 0 in the table above is stored as NULL, which is how N3 comes to have no
        // specialty.
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid, create_date, archive_date) "
             "VALUES (?, ?, 'dxf', ?, ?, ?, ?, ?, ?)",
             {d.fid, d.name, d.project, d.spec ? adodb::Variant(d.spec) : adodb::Variant::Null(), d.version,
              d.source, at("2004-03-01 10:00:00"), at("2004-03-02 10:00:00")});
        exec("INSERT INTO drattributes (fid, pid) VALUES (?, ?)", {d.fid, d.project});
        // Each version gets its own content, fid times 10 plus version: 1011 and 1012 for N1.
        // Project 20 gets NULL here, so an export that asks the wrong server cannot pass.
        for (int v = 1; v <= d.version; ++v)
            exec("INSERT INTO drfilehistory (fid, version, actdate, fblob) VALUES (?, ?, ?, ?)",
                 {d.fid, v, at("2004-04-01 09:00:00"),
                  d.project == 20 ? adodb::Variant::Null() : BlobOf(DxfText(d.fid * 10 + v))});
    }
    onServer("INSERT INTO drfilehistory (fid, version, fblob) VALUES (201, 1, ?)", {BlobOf(DxfText(2011))});
    // A reference drawing of N1's latest version.
    exec("INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (1, 101, 2, 901, 'ref1.dxf', 0)", {});
    // Its id 901 is the xrefid of the row above, and version 2 matches N1's last version.
    exec("INSERT INTO drfilexref (id, fid, version, type, flag, fblob) VALUES (901, 101, 2, 'dxf', 0, ?)",
         {BlobOf(DxfText(901))});
    // Library documents of project 10: one as checked in, one made from a source.
    exec("INSERT INTO drfiles (fid, name, fileext, pid, lastversion, srcfid) VALUES (105, '说明.doc', 'doc', 10, 1, 0)", {});
    // srcfid 9 points to the source stored below. The document's own content, "document 106",
    // differs from "source 9", which shows the one that was exported.
    exec("INSERT INTO drfiles (fid, name, fileext, pid, lastversion, srcfid) VALUES (106, 'A/B:C.doc', 'doc', 10, 1, 9)", {});
    for (int fid : {105, 106})
        exec("INSERT INTO drfilehistory (fid, version, actdate, fblob) VALUES (?, 1, ?, ?)",
             {fid, at("2004-04-01 09:00:00"), BlobOf("document " + std::to_string(fid))});
    exec("INSERT INTO drsrcfiles (id, srcfblob) VALUES (9, ?)", {BlobOf("source 9")});
    // Catalogues: one for every project (PID 0), two levels of project 10's.
    exec("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (1, 0, 0, '公共')", {});
    exec("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (2, 10, 0, '合同')", {});
    // Its parent is catalogue 2, giving the nested folder 合同/补充, where document 302 lies.
    exec("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (3, 10, 2, '补充')", {});
    exec("INSERT INTO docfiles (fid, cid, name, created_date, fblob) VALUES (301, 1, '规范.pdf', ?, ?)",
         {at("2004-04-01 09:00:00"), BlobOf("catalogue 301")});
    exec("INSERT INTO docfiles (fid, cid, name, created_date, fblob) VALUES (302, 3, '协议.doc', ?, ?)",
         {at("2004-04-01 09:00:00"), BlobOf("catalogue 302")});
    // Exchanged files of project 10: as sent, and one replaced by its source.
    exec("INSERT INTO intermsg (id, pid, srcuid, sendtime) VALUES (501, 10, 1, ?)", {at("2004-04-01 09:00:00")});
    exec("INSERT INTO intermsg_files (id, msgid, filename, fileid, flag, fblob) VALUES (601, 501, '提资.dxf', 101, 0, ?)",
         {BlobOf(DxfText(601))});
    // With flag 1 the fileid 9 names the source whose bytes are exported; "sent 602" must not
    // appear in the file.
    exec("INSERT INTO intermsg_files (id, msgid, filename, fileid, flag, fblob) VALUES (602, 501, '条件.dxf', 9, 1, ?)",
         {BlobOf("sent 602")});
}

std::vector<std::string> TreeBelow(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    // A missing folder gives an empty list instead of the exception the iterator would throw.
    if (!fs::is_directory(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) rel += "/";
        out.push_back(rel);
    }
    // The file system returns entries in no particular order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ht
