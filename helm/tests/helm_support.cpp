/*
 * Supports the helm tests with the things a plain unit test lacks: the application's global
 * connection and settings, recorded dialogs, processes that die in the middle of work, locks held
 * by someone else, and looks into PDF files and database pages. Several helpers are objects that
 * hold a state for as long as they live, such as a clock, a lock or a moved-out catalog, and undo
 * it in their destructor, so they belong in a local scope. The child-process helpers share one
 * function that forks and hands back the raw wait status.
 */
#include "helm_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <stdexcept>
#include <filesystem>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "admin/catalogs.h"
#include "admin/db_connection.h"
#include "admin/project_move.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "dataaccess/connection_settings.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "people/rights.h"
#include "ui/dialog.h"

namespace ht {

void HelmTest::SetUp() {
    zt::DataLayerTest::SetUp();
    if (IsSkipped()) return;
    driver_ = std::make_unique<ui::TestDriver>();
    // Quit request and settings are globals that outlive a test, so both are reset here, or an
    // earlier test would influence this one.
    helm::ClearQuitRequest();
    ASSERT_TRUE(helm::g_dbConnection.Create());
    helm::g_sysSettings = helm::CSystemSettings();
}

// Undoes SetUp backwards: the application's connections are closed before the base class takes
// down the data layer they use.
void HelmTest::TearDown() {
    helm::g_dbConnection.Destroy();
    // The rights database is opened on demand, so it may not be open at all.
    if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
    driver_.reset();
    zt::DataLayerTest::TearDown();
}

void HelmTest::seedStorageServers() {
    exec("DELETE FROM dbconfig");
    exec("DELETE FROM projects");
    exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES "
         "(3, '10.0.0.3', '存储甲', '旧'), (4, '10.0.0.4', '存储乙', '')");
}

bool SaveDialogPicture(ui::Dialog& d, const std::string& name, zt::EngineKind engine, int width, int height) {
    d.widget()->resize(width, height);
    // Lets the resize and the layout it causes take effect before the picture is taken.
    QApplication::processEvents();
    return d.widget()->grab().save(QString::fromStdString(ArtifactFile(name, engine)));
}

std::string ArtifactFile(const std::string& name, zt::EngineKind engine) {
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    // An empty variable counts as not set; the fallback is relative to the working directory. The
    // engine's name is part of the file name, so runs on two engines do not overwrite each other.
    std::filesystem::path dir = env && *env ? env : "artifacts/helm";
    std::filesystem::create_directories(dir);
    return (dir / (name + "_" + zt::EngineName(engine) + ".png")).string();
}

// Turns each row into one line of text, "column=value|" for all fields, so two catalogs can be
// compared as a whole. Blobs go in with all their bytes.
CatalogDump DumpCatalog(const helm::MainServer& server, const std::string& catalog) {
    auto text = [](const adodb::Variant& v) -> std::string {
        if (v.IsNull()) return "NULL";
        if (v.vt() == adodb::VT_ARRAY_UI1) return "blob:" + std::string(v.AsBytes().begin(), v.AsBytes().end());
        return dbops::stmt::Text(v);
    };
    CatalogDump d;
    auto c = helm::OpenCatalog(server, catalog);
    for (const std::string& t : helm::ListTables(*c)) {
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT * FROM " + t, c);
        // Creates the entry before the loop, so an empty table still appears in the dump.
        auto& rows = d[t];
        for (; !rs->adoEOF(); rs->MoveNext()) {
            std::string line;
            for (long i = 0; i < rs->FieldCount(); ++i)
                line += rs->Fields(i).Name() + "=" + text(rs->Fields(i).Value()) + "|";
            rows.insert(line);
        }
        rs->Close();
    }
    c->Close();
    return d;
}

// Returns the status as waitpid gives it, not the exit code: look at it with WIFEXITED and
// WIFSIGNALED. On Linux an exit code of 2 reads as 512 and a SIGKILL as 9; -1 means that fork or
// wait failed.
int RunInChild(const std::function<int()>& body) {
    // The child would inherit open pooled connections and share them with the parent, so the pool
    // is emptied before the fork.
    adodb::DrainPool();
    const pid_t child = fork();
    // _exit skips destructors and exit handlers, which belong to the parent's test run.
    if (child == 0) _exit(body());
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return status;
}

// The child exits with 0 if write succeeded, 1 if it did not, and 2 if the library did not load or
// did not accept user 1.
int VaultdbInChild(const std::function<bool(zt::RuntimeLibrary&)>& write) {
    return RunInChild([&] {
        zt::RuntimeLibrary lib(zt::BinDir() + "Vaultdb.so");
        // Its declaration lies with its records, which the support does not include.
        if (!lib.loaded() || lib.bind<int (*)(int)>("WriteUID")(1) != 1) return 2;
        return write(lib) ? 0 : 1;
    });
}

int KilledImport(const std::string& source, int atReport) {
    int reports = 0;
    return RunInChild([&] {
        helm::ImportProjects(
            [&](int, int) {
                // SIGKILL cannot be caught, so nothing is cleaned up or rolled back by the dying
                // process. If the import makes fewer reports than atReport, the child ends
                // normally with status 0, which tells the caller that nothing was killed.
                if (++reports == atReport) std::raise(SIGKILL);
            },
            source);
        return 0;
    });
}

int KilledMoveOutAfterCommit(const std::vector<int>& ids) {
    int ends = 0;
    return RunInChild([&] {
        std::string name;
        helm::MoveOutProjects(
            [&](int done, int total) {
                // ends goes up only on reports where done equals total; the process dies at the
                // second of these, not at the first.
                if (done == total && ++ends == 2) std::raise(SIGKILL);
            },
            name, ids, false);
        return 0;
    });
}

MovedOutProjects::MovedOutProjects(const std::vector<int>& ids) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    moved_ = helm::MoveOutProjects(nullptr, catalog_, ids, false) == 1;
}

MovedOutProjects::~MovedOutProjects() {
    helm::MainServer server;
    // Goes by the catalog's name and not by moved_, so a catalog named by a move that failed is
    // dropped too.
    if (!catalog_.empty() && helm::ReadMainServer(server)) helm::DropCatalog(server, catalog_);
}

// Returns standard output only. Error output and exit status are dropped, so a tool that is not
// installed looks like one that printed nothing.
std::string CommandOutput(const std::string& cmd) {
    std::string out;
    if (FILE* f = popen((cmd + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

int PdfPages(const std::string& pdf) {
    std::smatch m;
    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    // No page count in the output, for instance because the file could not be read, gives -1.
    if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) return -1;
    return std::stoi(m[1]);
}

std::string PdfText(const std::string& pdf, int page) {
    // A page of 0 or less means the whole document; otherwise first and last page are the same.
    const std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return CommandOutput("pdftotext -layout" + range + " '" + pdf + "' -");
}

std::vector<double> PdfWordHeights(const std::string& pdf) {
    const std::string html = CommandOutput("pdftotext -bbox '" + pdf + "' -");
    // Captures the upper and lower edge of each word; their difference is the height. The results
    // are sorted, so the smallest is in front and the largest at the back.
    const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">");
    std::vector<double> heights;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        heights.push_back(std::stod((*it)[2]) - std::stod((*it)[1]));
    std::sort(heights.begin(), heights.end());
    return heights;
}

// Adds ids first + 1 to first + 8, each with 1 MiB. The content depends only on i, so a test can
// make it again with DrawingBytes(i, 1 << 20).
void AddPagedDrawings(const std::function<void(const std::string&, const adodb::Params&)>& exec, int first) {
    for (int i = 1; i <= 8; ++i) {
        const auto bytes = DrawingBytes(i, 1 << 20);
        exec("INSERT INTO drfiles (fid, name, pid, srcfid) VALUES (?, ?, 5, 0)", {first + i, "D" + std::to_string(i)});
        exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)",
             {first + i, adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()))});
    }
}

EmbeddedPages ReadEmbeddedPages(const helm::MainServer& server, bool settle) {
    if (settle) adodb::DrainPool();
    auto c = helm::OpenCatalog(server, server.catalog);
    // Moves what is still in the write-ahead log into the database file and cuts the log to zero.
    // The pool is drained first because other open connections could keep the checkpoint from
    // finishing.
    if (settle) c->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    auto value = [&](const char* pragma) {
        auto rs = adodb::Recordset::Create();
        rs->Open(std::string("PRAGMA ") + pragma, c);
        const long v = rs->Fields(0L).Value().AsI4();
        rs->Close();
        return v;
    };
    EmbeddedPages pages;
    pages.pageSize = value("page_size");
    pages.bytes = value("page_count") * pages.pageSize;
    pages.freePages = static_cast<int>(value("freelist_count"));
    c->Close();
    return pages;
}

std::vector<unsigned char> DrawingBytes(int seed, size_t n) {
    // The standard fixes this generator's sequence, so one seed gives the same bytes on each run.
    std::mt19937 gen(static_cast<unsigned>(seed));
    std::vector<unsigned char> out(n);
    for (auto& b : out) b = static_cast<unsigned char>(gen());
    return out;
}

// Finds 48 bytes of the content in the raw file and changes them where they lie. Returns false
// without writing if the run goes past the content's end or is not found in one piece, as when it
// crosses a database page; the caller can then try another offset.
bool DamageInFile(const std::string& file, const std::vector<unsigned char>& content, size_t at) {
    constexpr size_t kRun = 48;
    if (at + kRun > content.size()) return false;
    std::string bytes = zt::ReadFile(file);
    const std::string run(content.begin() + static_cast<long>(at), content.begin() + static_cast<long>(at + kRun));
    const size_t where = bytes.find(run);
    if (where == std::string::npos) return false;
    std::mt19937 gen(static_cast<unsigned>(at));
    // The mask lies between 1 and 255 and is never 0, so each of the 48 bytes really changes while
    // the file keeps its size.
    for (size_t i = 0; i < kRun; ++i) bytes[where + i] = static_cast<char>(bytes[where + i] ^ (1 + gen() % 255));
    zt::WriteFile(file, bytes);
    return true;
}

HeldRunClock::HeldRunClock(std::chrono::system_clock::time_point at) : at_(at) {
    // The clock refers to this object, so the destructor has to take it out again before at_ is
    // gone.
    helm::SetRunClock([this] { return at_; });
}

HeldRunClock::~HeldRunClock() { helm::SetRunClock({}); }

// The order of members counts: the transaction is built on the connection and, being declared
// last, is destroyed before it.
struct PendingNamedInsert::Held {
    dbops::Conn conn = dbops::Conn::PerCall();
    dbops::stmt::Transaction tr{conn};
};

// Leaves an insert done but not committed, so that others meet a name about to be taken. The
// insert text must have exactly one placeholder, for the new id. If the name is already in use or
// no id is given, nothing is pending and Commit returns false.
PendingNamedInsert::PendingNamedInsert(const std::string& table, const std::string& idColumn,
                                       const std::string& taken, const std::string& insert)
    : held_(std::make_unique<Held>()) {
    dbops::Conn& c = held_->conn;
    if (!held_->tr.begun() || dbops::NameTakenForWriting(c, table, taken, {}) != 0) return;
    const int id = dbops::AllocateId(c, table, idColumn);
    pending_ = id > 0 && dbops::stmt::Run(c, insert, {id});
}

// Defined here because the unique_ptr can only delete Held where its full type is known.
PendingNamedInsert::~PendingNamedInsert() = default;

bool PendingNamedInsert::Commit() {
    const bool done = pending_ && held_->tr.commit();
    // Cleared in any case, so a second call returns false and does not commit again.
    pending_ = false;
    return done;
}

ShortLockWait::ShortLockWait(int ms) {
    adodb::SetLockWaitMs(ms);
    // Drained after the new wait is set, so connections opened from here on are made under it.
    adodb::DrainPool();
}

ShortLockWait::~ShortLockWait() {
    // Puts back 10000 and not the value found at the start, so two of these objects should not be
    // nested.
    adodb::SetLockWaitMs(10000);
    adodb::DrainPool();
}

OtherWorkstationLock::OtherWorkstationLock(zt::EngineKind engine, const std::vector<std::string>& tables,
                                           const std::string& mode) {
    std::string cs;
    if (dataaccess::BuildConnectString(cs) != 1) throw std::runtime_error("no connection string");
    holder_ = adodb::Connection::Create();
    // A process of its own: what this one's actions meet is not its concern.
    holder_->Open(cs + ";Workstation ID=other");
    // On the embedded catalog BeginTrans takes its one write lock at once.
    holder_->BeginTrans();
    // On Postgres an open transaction alone blocks no table; the named ones are locked explicitly
    // and stay so until the rollback.
    if (engine == zt::EngineKind::Postgres)
        for (const std::string& t : tables) holder_->Execute("LOCK TABLE " + t + " IN " + mode + " MODE");
}

OtherWorkstationLock::~OtherWorkstationLock() { letGo(); }

// Reads through the lock holder's own connection and so is not held up by its locks. Not to be
// called after letGo, which gives the connection up.
std::vector<std::string> OtherWorkstationLock::texts(const std::string& sql) {
    std::vector<std::string> out;
    auto rs = adodb::Recordset::Create();
    rs->Open(sql, holder_);
    for (; !rs->adoEOF(); rs->MoveNext()) out.push_back(rs->Fields(0L).Value().AsStr());
    return out;
}

void OtherWorkstationLock::letGo() {
    // Makes a second call harmless, since the destructor calls this again after a test has let go
    // early.
    if (!holder_) return;
    holder_->RollbackTrans();
    holder_.reset();
}

}  // namespace ht
