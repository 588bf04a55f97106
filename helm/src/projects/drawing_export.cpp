/*
 * Copies the files of projects out of the database into a folder tree, with a list of the drawings
 * and a detail list of what was written. ExportProjects takes the projects in turn: exportProject
 * makes the folders, selectFiles fills the row lists in Run, and four methods then write one file
 * per row. Run keeps the connections and the answers already asked for, so they serve the whole
 * run. CountProjectFiles has to come before the export, as its counts decide whether files are
 * written at all. Counters, written paths and failures gather in the object, and ReportText puts
 * them into words.
 */
#include "projects/drawing_export.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "admin/system_settings.h"
#include "adodb/sync_batch.h"
#include "dataaccess/blob_transfer.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/projects/moved_out.h"
#include "dbops/projects/tree.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "projects/project_tree.h"
#include "ui/message_box.h"
#include "win/files.h"
#include "win/paths.h"

namespace helm {

namespace stmt = dbops::stmt;

namespace {

constexpr const char* kDrawingFolder = "项目图档";
constexpr const char* kDocumentFolder = "项目文档";
constexpr const char* kExchangeFolder = "互提资料";
constexpr const char* kDrawingList = "图档备份说明.xls";
constexpr const char* kDetailFile = "detail.txt";
// Put in only when a list's text is empty, so a list carried on from the disk keeps a single
// heading.
constexpr const char* kDetailHeader = "原系统文件名\t项目号\t版本\n";

// The first moment of the day offset days after the date's day.
win::DateTime dayStart(const win::DateTime& d, int offset) {
    using namespace std::chrono;
    // Counting in days carries over month and year ends: 28 February 2004 with offset 2 is 1 March
    // 2004. The time of day in d plays no part.
    const sys_days day = sys_days(year_month_day(year(d.year), month(unsigned(d.month)), std::chrono::day(unsigned(d.day)))) +
                         days(offset);
    const year_month_day ymd(day);
    win::DateTime t;
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    t.hour = t.minute = t.second = t.millisecond = 0;
    return t;
}

std::string dropControls(const std::string& s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}

std::string safePart(std::string s) {
    // Controls go before the trim, since a control in front of a blank would shield that blank
    // from it. Empty, "." and ".." become "_", because as path parts they would name the folder
    // itself or its parent.
    s = dbops::TrimWhiteSpace(dropControls(s));
    if (s.empty() || s == "." || s == "..") return "_";
    return s;
}

// A folder level: made when missing; an existing one must be a real folder,
// never a link that leads out of the tree.
bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder does not count as one.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string text(const adodb::Variant& v) { return stmt::Text(v); }
int num(const adodb::Variant& v) { return stmt::IntOf(v); }

// The part of the drawing selections that every use shares: the project's
// drawings joined with their latest version.
const char* const kDrawingsOfProject =
    " FROM DrFiles f JOIN DrAttributes a ON a.fid = f.fid"
    " JOIN DrFileHistory h ON h.fid = f.fid AND h.version = f.LastVersion"
    " WHERE f.FileExt = ? AND a.pid = ?";
// Its parameters come in the order project, extension, the reverse of kDrawingsOfProject; the
// lists bound to it must follow.
const char* const kLibraryOfProject =
    " FROM DrFiles f JOIN DrFileHistory h ON h.fid = f.fid AND h.version = f.LastVersion"
    " WHERE f.PID = ? AND f.FileExt <> ?";

}  // namespace

// Returns the condition text and appends its values in the order of their question marks, so the
// caller must bind them at the place where the text stands. Without the date filter the text is
// empty and values is left as it was.
std::string ExportDateCondition(const ExportFilter& filter, const std::string& column,
                                std::vector<win::DateTime>& values) {
    if (!filter.useDate) return {};
    const win::DateTime a = dayStart(filter.first, 0);
    // Whole days are compared, with the upper end left out. Before 5 March 2004 becomes "< 6 March
    // 00:00", so the 5th itself is included; between 5 and 7 March becomes ">= 5 March and < 8
    // March", which takes in all of the 7th.
    switch (filter.relation) {
    case ExportDateRelation::Before:
        values.push_back(dayStart(a, 1));
        return " AND (" + column + " < ?)";
    case ExportDateRelation::After:
        values.push_back(a);
        return " AND (" + column + " >= ?)";
    case ExportDateRelation::Between:
        values.push_back(a);
        values.push_back(dayStart(filter.second, 1));
        return " AND (" + column + " >= ? AND " + column + " < ?)";
    }
    return {};
}

std::string ExportDrawingFileName(const std::string& name, const std::string& ext) {
    bool replaced = false;
    // The extension is joined on first, so the cleaning sees the whole file name.
    return safePart(dbops::CleanDocumentName(name + "." + ext, replaced));
}

std::string ExportDocumentFileName(const std::string& name) {
    // Separators and colons are dropped, not replaced: "a/b:c.doc" becomes "abc.doc".
    std::string out;
    for (char c : name)
        if (c != '\\' && c != '/' && c != ':') out += c;
    return safePart(out);
}

std::string ExportFolderPart(const std::string& name) {
    // A separator inside a name becomes "_", so that one name stays one folder level: "A/B" gives
    // "A_B".
    std::string out = name;
    for (char& c : out)
        if (c == '\\' || c == '/') c = '_';
    return safePart(out);
}

// --- the run -----------------------------------------------------------------

struct DrawingExport::Run {
    std::unique_ptr<dbops::Conn> conn;
    // Connections by server name, entered by contentServer and used by readContent; they stay open
    // until the run object goes.
    std::map<std::string, std::unique_ptr<dataaccess::CAdoDatabase>> servers;
    std::map<int, std::string> specialtyNames;
    // The storage server of each project ("" the main one).
    std::map<int, std::string> projectServers;
    // The rows of the project being exported.
    std::vector<stmt::Row> drawings, library, catalogue, exchange;
    // The project's drawings whose latest version links reference files:
    // the others need no question of their own.
    std::set<int> linking;
    // The folders made (or found) so far.
    std::set<std::string> folders;
    // The detail lists written in this run: their files take their names
    // only when the run's files do.
    std::map<std::string, std::string> detailTexts;

    dbops::Conn& main() {
        // Made at the first use and kept. A connection that failed is kept as well, so callers
        // test ok().
        if (!conn) conn = std::make_unique<dbops::Conn>(dbops::Conn::PerCall());
        return *conn;
    }
    ~Run() {
        for (auto& [name, db] : servers)
            if (db->IsOpen()) db->Close();
    }
};

bool DrawingExport::folder(const std::string& path) {
    // Each path is tried on disk once per run; a failure is not remembered, so the next file in
    // that folder tries again.
    if (m_run->folders.count(path)) return true;
    if (!makeFolder(path)) return false;
    m_run->folders.insert(path);
    return true;
}

void DrawingExport::writeXrefs(int fid, int version, const std::string& target, bool fromSource) {
    // On the run's connection; a failure leaves the links out, as ever.
    const auto cut = target.find_last_of('/');
    dbops::Conn& c = m_run->main();
    // The links are written relative to the target's folder, so a target without a "/" is left
    // out.
    if (cut == std::string::npos || !c.ok()) return;
    dataaccess::WriteXrefLinks(c.db(), fid, version, fromSource, target.substr(0, cut), fromSource, nullptr, nullptr);
}

// Written as every exported file is: under its name once the run's files
// have reached the disk.
bool DrawingExport::saveListFile(const std::string& path, const std::string& text) {
    try {
        auto s = adodb::Stream::Create();
        s->SetType(adodb::adTypeBinary);
        s->Open();
        // The text goes out byte for byte, as binary, with no change of encoding.
        s->Write(adodb::Variant::Blob(adodb::Bytes(text.begin(), text.end())));
        s->SaveToFile(path, adodb::adSaveCreateOverWrite);
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

DrawingExport::DrawingExport(ExportFilter filter, ExportProgress& progress)
    : m_filter(std::move(filter)), m_progress(progress), m_run(std::make_unique<Run>()) {}

DrawingExport::~DrawingExport() = default;

int DrawingExport::CountProjectFiles(const std::vector<int>& projectIds) {
    dbops::Conn& c = m_run->main();
    if (!c.ok()) return 1;
    const std::string ext = dbops::kDrawingExt;
    // A count that cannot be read adds 0. The counts take no heed of the date and specialty
    // filters, and they are added to what is there, so a project passed twice counts twice.
    auto countOf = [&](const std::string& sql, const adodb::Params& params) {
        adodb::Variant v;
        return stmt::FirstValue(c, sql, params, v) == 1 ? num(v) : 0;
    };
    for (int p : projectIds) {
        m_counters.countDrawings += countOf(
            "SELECT count(*) FROM DrFiles f JOIN DrAttributes a ON a.fid = f.fid WHERE f.FileExt = ? AND a.pid = ?",
            {ext, p});
        m_counters.countDocuments +=
            countOf("SELECT count(*) FROM DrFiles WHERE PID = ? AND FileExt <> ?", {p, ext});
        m_counters.countDocuments += countOf(
            "SELECT count(*) FROM DocFiles WHERE cid IN (SELECT cid FROM DocCatalogs WHERE PID = ? OR PID = 0)",
            {p});
        m_counters.countExchange += countOf(
            "SELECT count(*) FROM intermsg_files m JOIN intermsg i ON i.id = m.msgid WHERE i.pid IN "
            "(SELECT f.PID FROM DrFiles f JOIN DrAttributes a ON a.fid = f.fid WHERE f.FileExt = ? AND a.pid = ?)",
            {ext, p});
    }
    return 1;
}

void DrawingExport::StartRun() {
    // The counts taken beforehand survive the reset, as the export still tests them; the found and
    // saved numbers start again from zero.
    const ExportCounters pre = m_counters;
    m_counters = ExportCounters();
    m_counters.countDrawings = pre.countDrawings;
    m_counters.countDocuments = pre.countDocuments;
    m_counters.countExchange = pre.countExchange;
    m_failedFiles.clear();
    m_written.clear();
    m_failure.clear();
}

bool DrawingExport::fail(const std::string& message, const std::string& caption, unsigned icon) {
    // The lines gathered so far are written first, so files already exported keep their entries.
    // The message is kept for ReportText, and the false result lets callers write "return
    // fail(...)".
    flushDetailList();
    m_failure = message;
    ui::MessageBox(nullptr, message, caption, ui::MB_OK | icon);
    return false;
}

bool DrawingExport::ExportProjects(const std::string& root, const std::vector<int>& projectIds) {
    // The files reach the disk together at the end, each file and then each
    // folder, before the export says it is done; until their contents are on
    // the disk they wait under hidden names, so a crash meanwhile leaves no
    // file under its name that is not whole.
    adodb::SyncBatch batch(root, adodb::SyncBatch::Naming::AtSync);
    for (int id : projectIds)
        if (!exportProject(root, id)) return false;
    return synced(batch);
}

bool DrawingExport::synced(adodb::SyncBatch& batch) {
    // The message appears only when Sync reports a failure.
    return batch.Sync() || fail("导出的文件未能全部写入磁盘，图档导出未完成。");
}

bool DrawingExport::ExportByOrganizer(const std::string& root, const std::vector<int>& userIds) {
    // ExportProjects opens a batch of its own inside this one for every user.
    adodb::SyncBatch batch(root, adodb::SyncBatch::Naming::AtSync);
    dbops::Conn& c = m_run->main();
    for (int user : userIds) {
        adodb::Variant name;
        if (!c.ok() || stmt::FirstValue(c, "select firstname from users where userid = ?", {user}, name) != 1)
            return fail("读取项目负责人失败，图档导出未完成。");
        // The parts are joined without a separator, so root must end in "/"; the one added here is
        // cut off again for makeFolder. Users with the same name share a folder.
        const std::string folder = root + ExportFolderPart(text(name)) + "/";
        if (!makeFolder(folder.substr(0, folder.size() - 1)))
            return fail("移出目录不是有效的路径,请检查输入的移出目录是否有误!", "提示", ui::MB_ICONWARNING);
        const auto rows = stmt::Rows(c, "select [id] from projects where organizer = ? ORDER BY id", {user}, 1);
        if (!rows) return fail("读取项目负责人的项目失败，图档导出未完成。");
        std::vector<int> ids;
        for (const auto& r : *rows) ids.push_back(num(r[0]));
        if (!ExportProjects(folder, ids)) {
            m_progress.Hide();
            return false;
        }
    }
    return synced(batch);
}

bool DrawingExport::exportProject(const std::string& root, int projectId) {
    const auto state = stmt::Rows(m_run->main(), "SELECT name, md_status FROM projects WHERE id = ?", {projectId}, 2);
    if (!state) return fail("读取项目名称失败，图档导出未完成。");
    // A project that was moved out is noted by name for the report and skipped, and the run goes
    // on with the next.
    if (!state->empty() && num((*state)[0][1]) == 1) {
        m_movedOut.push_back(text((*state)[0][0]));
        return true;
    }
    std::string names;
    if (getProjNames(projectId, names) != 1) return fail("读取项目名称失败，图档导出未完成。");
    const std::vector<std::string> parts = dbops::SplitText(names, '^');
    std::string folder = root;
    // The last name is the top folder, so the names are walked backwards: "C^B^A" gives root, then
    // A/B/C/.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        folder += ExportFolderPart(*it) + "/";
        makeFolder(folder.substr(0, folder.size() - 1));
    }
    const struct {
        const char* sub;
        const char* text;
    } levels[] = {{"", "正在创建导出目录..."},
                  {kDrawingFolder, "正在创建项目图档导出目录..."},
                  {kDocumentFolder, "正在创建项目文档导出目录..."},
                  {kExchangeFolder, "正在创建互提资料导出目录..."}};
    for (const auto& l : levels) {
        m_progress.SetText(l.text);
        const std::string path = folder + l.sub;
        // The first level has an empty sub and is the project folder itself, whose closing "/"
        // must be cut; the other paths have none.
        makeFolder(*l.sub ? path : folder.substr(0, folder.size() - 1));
        m_progress.SetText(std::string(l.text) + "完成");
        if (&l == &levels[2]) m_progress.PumpMessages();
        m_progress.StepIt();
    }
    // The results of makeFolder above are not looked at. This check stands for them all, since the
    // three folders cannot exist where a level above them is missing.
    if (!isFolder(folder + kDrawingFolder) || !isFolder(folder + kDocumentFolder) ||
        !isFolder(folder + kExchangeFolder))
        return fail("移出目录不是有效的路径,请检查输入的移出目录是否有误!", "提示", ui::MB_ICONWARNING);

    m_progress.SetText("正在计算要导出的文件，请稍候...");
    m_progress.PumpMessages();

    if (!selectFiles(projectId)) return false;

    // From here on the export methods and AppendDetailLine build their paths on this project's
    // folder.
    m_folder = folder;
    // With nothing counted beforehand no files are written, but the drawing list below still is.
    if (m_counters.preCount() != 0) {
        const bool written = exportProjectFiles();
        // The detail list is a help beside the files: a list that cannot be
        // written is dropped, as its lines would be.
        flushDetailList();
        // The failure was already reported through fail, so nothing is shown here.
        if (!written) return false;
        g_sysSettings.WriteSysLog(g_sysSettings.m_strUserName, "系统数据复制至" + folder, "成功");
    }
    if (!WriteDrawingList(folder + kDrawingFolder + "/", projectId))
        return fail("无法写入图档列表文件：" + folder + kDrawingFolder + "/" + kDrawingList);
    return true;
}

// The four selections of the project's files under the filters, each a step.
bool DrawingExport::selectFiles(int projectId) {
    // The specialty condition: every row chosen keeps files of no specialty too.
    std::string specialty;
    adodb::Params specialtyParams;
    if (!m_filter.allSpecialties) {
        if (m_filter.specialties.empty())
            return fail("请选择至少一项专业！", "信息", ui::MB_ICONWARNING);
        // Builds one question mark per specialty: 3 and 7 give " AND f.spec IN (?, ?)" with the
        // values 3 and 7.
        for (int s : m_filter.specialties) {
            specialty += specialty.empty() ? "?" : ", ?";
            specialtyParams.emplace_back(s);
        }
        specialty = " AND f.spec IN (" + specialty + ")";
    }
    // Indexed by the filter's column value, so the order must follow that enum.
    const char* const columns[] = {"f.create_date", "f.archive_date", "h.actdate"};
    std::vector<win::DateTime> dates;
    const std::string date = ExportDateCondition(m_filter, columns[int(m_filter.column)], dates);
    // Values follow the order of the question marks: the base ones, then the dates, then the
    // specialties. The statements must therefore put the date text before the specialty text.
    auto filtered = [&](adodb::Params base) {
        for (const auto& d : dates) base.emplace_back(adodb::Variant::Date(d));
        for (const auto& s : specialtyParams) base.push_back(s);
        return base;
    };
    const std::string ext = dbops::kDrawingExt;
    dbops::Conn& c = m_run->main();
    auto select = [&](std::vector<stmt::Row>& out, const std::string& sql, const adodb::Params& params,
                      int cols) {
        // On failure out keeps its old rows and the progress does not step; the ok chain then
        // skips the selections after it.
        const auto rows = c.ok() ? stmt::Rows(c, sql, params, cols) : std::nullopt;
        if (!rows) return false;
        out = *rows;
        m_progress.StepIt();
        return true;
    };
    const std::string drawingFilter = std::string(kDrawingsOfProject) + date + specialty;
    bool ok = select(m_run->drawings,
                     "SELECT f.FID, f.LastVersion, f.FileExt, f.Name, f.spec, f.PID" + drawingFilter + " ORDER BY f.FID",
                     filtered({ext, projectId}), 6);
    // Which of them link reference files at that version, asked once for all.
    m_run->linking.clear();
    if (ok && !m_run->drawings.empty()) {
        // Asked without the date and specialty filters, so it may hold more drawings than were
        // chosen. That does no harm, as exportDrawings only looks up the ones it exports.
        const auto links = stmt::Rows(c,
                                      "SELECT DISTINCT x.fid FROM DrXrefOptimize x JOIN DrFiles f ON f.fid = x.fid "
                                      "AND x.Version = f.LastVersion JOIN DrAttributes a ON a.fid = f.fid "
                                      "WHERE x.flag = 0 AND f.FileExt = ? AND a.pid = ?",
                                      {ext, projectId}, 1);
        ok = links.has_value();
        if (links)
            for (const stmt::Row& r : *links) m_run->linking.insert(num(r[0]));
    }
    std::vector<win::DateTime> sent;
    const std::string sentDate = ExportDateCondition(m_filter, "i.sendtime", sent);
    // The date filter applies twice here, to the drawings in the inner selection and to the
    // sending time outside it. For a range with two specialties the values are extension, project,
    // both dates, both specialties, then both dates again.
    adodb::Params exchangeParams = filtered({ext, projectId});
    for (const auto& d : sent) exchangeParams.emplace_back(adodb::Variant::Date(d));
    ok = ok && select(m_run->exchange,
                      "SELECT m.id, m.msgid, m.filename, m.fileid, m.flag FROM intermsg_files m "
                      "JOIN intermsg i ON i.id = m.msgid WHERE i.pid IN (SELECT f.PID" +
                          drawingFilter + ")" + sentDate + " ORDER BY m.id",
                      exchangeParams, 5);
    ok = ok && select(m_run->library,
                      "SELECT f.FID, f.LastVersion, f.FileExt, f.Name, f.srcfid" + std::string(kLibraryOfProject) +
                          date + specialty + " ORDER BY f.FID",
                      filtered({projectId, ext}), 5);
    std::vector<win::DateTime> created;
    const std::string createdDate = ExportDateCondition(m_filter, "d.Created_date", created);
    // Filtered by the creation date only, with no specialty. Catalogues with PID 0 belong to no
    // single project, so their files are exported with each one.
    adodb::Params catalogueParams{projectId};
    for (const auto& d : created) catalogueParams.emplace_back(adodb::Variant::Date(d));
    ok = ok && select(m_run->catalogue,
                      "SELECT d.FID, d.CID, d.Name, c.name FROM DocFiles d LEFT JOIN DocCatalogs c ON c.cid = d.cid "
                      "WHERE d.cid IN (SELECT cid FROM DocCatalogs WHERE PID = ? OR PID = 0)" +
                          createdDate + " ORDER BY d.FID",
                      catalogueParams, 4);
    return ok || fail("读取要导出的文件失败，图档导出未完成。");
}

// --- one project's files -------------------------------------------------------

std::string DrawingExport::distinctTarget(const std::string& folder, const std::string& name) {
    std::string path = folder + name;
    // Only the paths written in this run count as taken, not files found on the disk.
    if (!m_written.count(path)) return path;
    const auto point = name.find_last_of('.');
    // The number goes before the extension: a second "plan.dwg" becomes "plan (2).dwg", a third
    // "plan (3).dwg". A point in first place starts no extension, so ".cfg" becomes ".cfg (2)".
    const std::string stem = point == std::string::npos || point == 0 ? name : name.substr(0, point);
    const std::string ext = stem.size() == name.size() ? "" : name.substr(point);
    for (int n = 2;; ++n) {
        path = folder + stem + " (" + std::to_string(n) + ")" + ext;
        if (!m_written.count(path)) return path;
    }
}

bool DrawingExport::contentServer(int fid, std::string& server, bool& reachable, int project) {
    // The result tells whether the content lies on a storage server, and an empty server name
    // means the main database. reachable turns false only when that server could not be opened, so
    // callers must test it before reading.
    reachable = true;
    dbops::Conn& c = m_run->main();
    auto ask = [&](int id, bool byProject) {
        std::string name;
        return dbops::isdbLinkServer(c, id, name, byProject, false) != 0 ? name : std::string();
    };
    if (project > 0) {
        // The answer is the project's: asked once per project of the run.
        auto known = m_run->projectServers.find(project);
        if (known == m_run->projectServers.end()) known = m_run->projectServers.emplace(project, ask(project, true)).first;
        server = known->second;
    } else {
        // Without a project the question is about the file, so its answer is not kept.
        server = ask(fid, false);
    }
    if (server.empty()) return false;
    // One connection per server for the run; a closed one is opened again at the next file that
    // needs it.
    auto& db = m_run->servers[server];
    if (!db) db = std::make_unique<dataaccess::CAdoDatabase>();
    if (!db->IsOpen() && !dbops::OpenStorageServer(c, *db, server)) reachable = false;
    return true;
}

bool DrawingExport::readContent(const std::string& server, const std::string& table, const std::string& key1,
                                const std::string& key2, const std::string& column, int v1, int v2,
                                const std::string& path) {
    // A named server must have gone through contentServer first, which puts its connection into
    // the map. With an empty key2 the row is found by v1 alone and v2 is ignored.
    dataaccess::CAdoDatabase& db = server.empty() ? m_run->main().db() : *m_run->servers[server];
    return key2.empty() ? dataaccess::ReadBlobToFile(db, table, key1, column, v1, path)
                        : dataaccess::ReadBlobToFile2(db, table, key1, key2, column, v1, v2, path);
}

bool DrawingExport::serverDown() {
    m_progress.Hide();
    return fail("无法连接分布式服务器！请检查服务器是否启动！", "提示信息");
}

bool DrawingExport::exportProjectFiles() {
    m_progress.SetText("开始图文档导出...");
    // The first kind that fails stops the ones after it.
    return exportDrawings() && exportLibraryDocuments() && exportCatalogueDocuments() && exportExchangedFiles();
}

bool DrawingExport::exportDrawings() {
    if (m_counters.countDrawings == 0 || m_run->drawings.empty()) return true;
    m_counters.foundDrawings += int(m_run->drawings.size());
    dbops::Conn& c = m_run->main();
    for (const stmt::Row& r : m_run->drawings) {
        const int fid = num(r[0]), version = num(r[1]), spec = num(r[4]);
        const std::string file = ExportDrawingFileName(text(r[3]), text(r[2]));
        // Names are asked once per specialty. An id without a row is remembered as empty, and its
        // drawings go straight into the drawing folder.
        auto known = m_run->specialtyNames.find(spec);
        if (known == m_run->specialtyNames.end()) {
            const auto rows = stmt::Rows(c, "SELECT Name FROM Specialities WHERE ID = ?", {spec}, 1);
            if (!rows) return fail("读取专业名称失败，图档导出未完成。");
            known = m_run->specialtyNames.emplace(spec, rows->empty() ? "" : text((*rows)[0][0])).first;
        }
        std::string folder = m_folder + kDrawingFolder + "/";
        if (!known->second.empty()) {
            folder += ExportFolderPart(known->second) + "/";
            this->folder(folder.substr(0, folder.size() - 1));
        }
        const std::string target = distinctTarget(folder, file);
        std::string server;
        bool reachable = true;
        const bool distributed = contentServer(fid, server, reachable, num(r[5]));
        if (!reachable) return serverDown();
        // A failed read from the main database only skips this drawing, which then shows up in the
        // report; one from a storage server ends the export. The path enters m_written only after
        // success, so a failed name stays free for the next drawing.
        if (!readContent(server, "DrFileHistory", "fid", "version", "fblob", fid, version, target)) {
            m_failedFiles.push_back(target);
            if (distributed) return fail("写入文件失败：" + target);
            continue;
        }
        m_written.insert(target);
        // Drawings outside the set have no links to write, which saves a question for each of
        // them.
        if (m_run->linking.count(fid)) writeXrefs(fid, version, target, false);
        m_progress.StepIt();
        m_progress.SetText("正在导出图档:" + file);
        ++m_counters.savedDrawings;
        AppendDetailLine(target + "\t" + std::to_string(fid) + "\t" + std::to_string(version) + "\n");
    }
    return true;
}

bool DrawingExport::exportLibraryDocuments() {
    if (m_run->library.empty()) return true;
    m_counters.foundDocuments += int(m_run->library.size());
    dbops::Conn& c = m_run->main();
    const std::string folder = m_folder + kDocumentFolder + "/";
    for (const stmt::Row& r : m_run->library) {
        const int fid = num(r[0]), version = num(r[1]), source = num(r[4]);
        const std::string file = ExportDocumentFileName(text(r[3]));
        const std::string target = distinctTarget(folder, file);
        // A document with a source has its content in DrSrcFiles under the source id. The first
        // file id found for that source decides which server to ask; without one the document's
        // own id does.
        int contentOf = fid;
        if (source > 0) {
            std::vector<unsigned> made;
            if (dbops::getNeedFids(c, source, made) != 1)
                return fail("读取文档的源文件失败：" + file + "，图档导出未完成。");
            if (!made.empty()) contentOf = int(made.front());
        }
        std::string server;
        bool reachable = true;
        // Whether the server is a distributed one makes no difference here, as any failed document
        // ends the export.
        contentServer(contentOf, server, reachable);
        if (!reachable) return serverDown();
        const bool ok = source > 0
                            ? readContent(server, "DrSrcFiles", "id", "", "srcfblob", source, 0, target)
                            : readContent(server, "DrFileHistory", "fid", "version", "fblob", fid, version, target);
        if (!ok) {
            m_failedFiles.push_back(target);
            return fail("写入文件失败：" + target);
        }
        m_written.insert(target);
        if (source > 0) {
            writeXrefs(source, 0, target, true);
            // A document from a source is listed with 0 and the source id instead of its file id
            // and version.
            AppendDetailLine(target + "\t0\t" + std::to_string(source) + "\n");
        } else {
            writeXrefs(fid, version, target, false);
            AppendDetailLine(target + "\t" + std::to_string(fid) + "\t" + std::to_string(version) + "\n");
        }
        m_progress.StepIt();
        m_progress.SetText("正在导出文档:" + file);
        ++m_counters.savedDocuments;
    }
    return true;
}

bool DrawingExport::exportCatalogueDocuments() {
    if (m_run->catalogue.empty()) return true;
    m_counters.foundDocuments += int(m_run->catalogue.size());
    dbops::Conn& c = m_run->main();
    for (const stmt::Row& r : m_run->catalogue) {
        const int fid = num(r[0]), cid = num(r[1]);
        const std::string file = ExportDocumentFileName(text(r[2]));
        std::vector<std::string> names;
        // When the chain of catalogue names cannot be read, the catalogue's own name from the row
        // serves as the only level.
        if (dbops::getDocDiectory(c, names, cid) != 1) names = {text(r[3])};
        std::string folder = m_folder + kDocumentFolder + "/";
        // The names run from the outside in: A, B gives A/B/ below the document folder, each level
        // made before the next.
        for (const std::string& n : names) {
            folder += ExportFolderPart(n) + "/";
            this->folder(folder.substr(0, folder.size() - 1));
        }
        const std::string target = distinctTarget(folder, file);
        // Catalogue files are read from the main database, so contentServer is not asked.
        if (!readContent("", "DocFiles", "fid", "", "fblob", fid, 0, target)) {
            m_failedFiles.push_back(target);
            return fail("写入文件失败：" + target);
        }
        m_written.insert(target);
        m_progress.StepIt();
        m_progress.SetText("正在导出文档资料:" + file);
        ++m_counters.savedCatalogueDocuments;
        AppendDetailLine(target + "\t0\t" + std::to_string(fid) + "\n");
    }
    return true;
}

bool DrawingExport::exportExchangedFiles() {
    if (m_run->exchange.empty()) return true;
    m_counters.foundExchange += int(m_run->exchange.size());
    const std::string folder = m_folder + kExchangeFolder + "/";
    for (const stmt::Row& r : m_run->exchange) {
        const int id = num(r[0]), msg = num(r[1]), fileId = num(r[3]), flag = num(r[4]);
        // The message number in front keeps equal names of different messages apart: message 12
        // with "plan.dwg" gives "12_plan.dwg".
        const std::string file = ExportDocumentFileName(std::to_string(msg) + "_" + text(r[2]));
        const std::string target = distinctTarget(folder, file);
        // Links are asked for twice, once with fileId taken as a drawing file and once as a
        // source, and before the content is read.
        writeXrefs(fileId, 0, target, false);
        writeXrefs(fileId, 0, target, true);
        m_progress.StepIt();
        m_progress.SetText("正在导出互提资料文档:" + file);
        bool ok = readContent("", "intermsg_files", "id", "", "fblob", id, 0, target);
        // With flag 1 a second read, from DrSrcFiles, goes to the same target, and both reads must
        // succeed.
        if (ok && flag == 1) ok = readContent("", "DrSrcFiles", "id", "", "srcfblob", fileId, 0, target);
        if (!ok) {
            m_progress.SetText("导出互提资料文档:" + file + "失败");
            m_progress.PumpMessages();
            m_failedFiles.push_back(target);
            return fail("写入文件失败：" + target);
        }
        m_written.insert(target);
        ++m_counters.savedExchange;
        AppendDetailLine(target + "\t0\t" + std::to_string(msg) + "\n");
    }
    return true;
}

// --- the lists -------------------------------------------------------------------

void DrawingExport::AppendDetailLine(const std::string& line) {
    // Runs once per exported file, which keeps the progress window answering during a long export.
    m_progress.PumpMessages();
    const std::string path = m_folder + "Files/" + kDetailFile;
    if (path != m_detailPath) {
        // The old list must be written before m_detailPath changes, as flushDetailList saves to
        // that path.
        flushDetailList();
        m_detailPath = path;
        // A list of this run is not under its name yet: its text is kept here.
        const auto written = m_run->detailTexts.find(path);
        // A list already written in this run is continued from the kept text, any other from the
        // file on disk, and a missing file counts as empty.
        m_detailText = written != m_run->detailTexts.end() ? written->second
                                                           : win::ReadRegularFile(path).value_or("");
    }
    if (m_detailText.empty()) m_detailText = kDetailHeader;
    m_detailText += line;
    m_detailDirty = true;
}

bool DrawingExport::flushDetailList() {
    if (!m_detailDirty) return true;
    // Cleared before the write, so a list that failed is not tried again by the next flush until a
    // new line is added.
    m_detailDirty = false;
    const std::string folder = win::FolderOf(m_detailPath);
    // Kept before saving, so lines that come later for the same project continue this text. The
    // file is written whole each time.
    m_run->detailTexts[m_detailPath] = m_detailText;
    return this->folder(folder.substr(0, folder.size() - 1)) && saveListFile(m_detailPath, m_detailText);
}

bool DrawingExport::WriteDrawingList(const std::string& folder, int projectId) {
    dbops::Conn& c = m_run->main();
    // Takes all drawings of the project, whatever the filters chose, sorted so that those with the
    // same source stand together.
    const auto rows = c.ok() ? stmt::Rows(c,
                                          "SELECT f.Name, ISNULL(f.srcfid, 0) FROM DrFiles f JOIN DrAttributes a "
                                          "ON a.fid = f.fid WHERE f.FileExt = ? AND a.pid = ? "
                                          "ORDER BY ISNULL(f.srcfid, 0), f.FID",
                                          {std::string(dbops::kDrawingExt), projectId}, 2)
                             : std::nullopt;
    if (!rows) return false;
    std::string out = "当前文件夹下所导出的图档均为最新版本图（子图）。\n\n子图名称\n\n";
    bool first = true;
    int run = 0;
    for (const stmt::Row& r : *rows) {
        const std::string name = dropControls(text(r[0]));
        const int source = num(r[1]);
        // The first drawing of a source heads its group and stands in both columns, the others
        // only in the second. A and B from source 5 and C from source 8 give "A, A", then "blank,
        // B", then "C, C". The first flag is needed because run starts at 0, which is also the
        // value for drawings without a source.
        if (first || source != run) out += name + "\t" + name + "\n";
        else out += "\t" + name + "\n";
        first = false;
        run = source;
    }
    return saveListFile(folder + kDrawingList, out);
}

std::string DrawingExport::ReportText() const {
    // The difference between both numbers is what was chosen but not written: 10 found and 8
    // written are reported as 2 left out.
    const int found = m_counters.found(), written = m_counters.written();
    std::string list;
    for (const std::string& f : m_failedFiles) list += "    " + f + "\n";
    std::string text = "本次备份符合您指定的条件的图、文档共有" + std::to_string(found) + "个\n实际备份" +
                       std::to_string(written) + "个\n\n";
    // A run that broke off is reported as such, whatever the numbers say, and names moved-out
    // projects no more.
    if (!m_failure.empty()) {
        text += "图档导出未完成：" + m_failure + "\n";
        if (!list.empty()) text += "\n备份失败的文件名列表如下:\n" + list;
        return text;
    }
    if (!m_movedOut.empty()) {
        text += std::string(dbops::kMovedOutRefusal) +
                "\n以下项目已移出,其图档不在本数据库中,没有导出:\n";
        for (const std::string& name : m_movedOut) text += "    " + name + "\n";
        // With projects moved out the report ends here without the success sentence, even if every
        // chosen file was written.
        if (found - written < 1) return text;
        text += "\n";
    }
    if (found - written < 1) return text + "图档导出操作成功!!!";
    return text + "因正在使用等原因未完成备份的共" + std::to_string(found - written) +
           "个.\n\n备份失败的文件名列表如下:\n" + list;
}

}  // namespace helm
