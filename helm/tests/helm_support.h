#pragma once
// A system catalog on one engine with this process pointed into it, the
// program's helper objects created on it, and a driver answering message boxes.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "admin/catalogs.h"
#include "testing/data_layer_test.h"
#include "testing/runtime_library.h"
#include "ui/test_driver.h"

namespace adodb {
class Connection;
}  // namespace adodb

namespace helm {
struct MainServer;
}  // namespace helm

namespace ht {

// The helpers run their statements on a connection of the test's own.
class HelmTest : public zt::DataLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The storage servers 3 (10.0.0.3 存储甲, remark 旧) and 4 (10.0.0.4
    // 存储乙) alone, and no project.
    void seedStorageServers();

    std::unique_ptr<ui::TestDriver> driver_;
};

// Sessions opened while it lives wait that long for a lock held elsewhere,
// not the program's 10 s; afterwards the 10 s are back.
class ShortLockWait {
public:
    explicit ShortLockWait(int ms = 200);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

// The clock that the move-outs and imports read held at a moment that the
// test moves on itself (a child process forked meanwhile has it too); the
// system clock again once it goes.
class HeldRunClock {
public:
    explicit HeldRunClock(std::chrono::system_clock::time_point at = std::chrono::system_clock::now());
    ~HeldRunClock();
    HeldRunClock(const HeldRunClock&) = delete;
    HeldRunClock& operator=(const HeldRunClock&) = delete;
    void advance(std::chrono::seconds by) { at_ += by; }
    std::chrono::system_clock::time_point now() const { return at_; }
    long long seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(at_.time_since_epoch()).count();
    }

private:
    std::chrono::system_clock::time_point at_;
};

// Another workstation's session that holds the catalog's write lock (on the
// server, the tables' lock in the given mode: EXCLUSIVE lets reads pass and
// makes writers wait) until it is let go or goes.
class OtherWorkstationLock {
public:
    OtherWorkstationLock(zt::EngineKind engine, const std::vector<std::string>& tables,
                         const std::string& mode = "EXCLUSIVE");
    ~OtherWorkstationLock();
    OtherWorkstationLock(const OtherWorkstationLock&) = delete;
    OtherWorkstationLock& operator=(const OtherWorkstationLock&) = delete;
    void letGo();
    // The texts of the first column as that workstation reads them while it
    // holds the lock (it sees only what others have committed).
    std::vector<std::string> texts(const std::string& sql);

private:
    std::shared_ptr<adodb::Connection> holder_;
};

// Another workstation adding a named row as the program's writers do: the
// name found free under the table's writer lock, the row inserted under a new
// id, and the transaction left open until Commit (the end rolls it back), so
// that this workstation writes while the other has not committed.
class PendingNamedInsert {
public:
    // taken: a query that gives a row while the name is taken; insert: the
    // statement with the new id as its one parameter.
    PendingNamedInsert(const std::string& table, const std::string& idColumn, const std::string& taken,
                       const std::string& insert);
    ~PendingNamedInsert();
    PendingNamedInsert(const PendingNamedInsert&) = delete;
    PendingNamedInsert& operator=(const PendingNamedInsert&) = delete;
    // Whether the row is inserted, waiting for Commit.
    bool pending() const { return pending_; }
    bool Commit();

private:
    struct Held;
    std::unique_ptr<Held> held_;
    bool pending_ = false;
};

// Where a picture for a person to look at goes: <name>_<engine>.png in the
// artifact folder (ZUNRO_ARTIFACT_DIR, or artifacts/helm), made if missing.
std::string ArtifactFile(const std::string& name, zt::EngineKind engine);

// The dialog's picture at that size as <name>_<engine>.png in the artifact
// folder, for a person to look at.
bool SaveDialogPicture(ui::Dialog& d, const std::string& name, zt::EngineKind engine, int width, int height);

// Every row of every table of a catalog, as texts (a BLOB by its bytes).
using CatalogDump = std::map<std::string, std::multiset<std::string>>;
CatalogDump DumpCatalog(const helm::MainServer& server, const std::string& catalog);

// Runs body in a child process (no session of the pool crosses the fork)
// and returns its wait status: body's result as the exit code, or the
// signal that ended it.
int RunInChild(const std::function<int()>& body);
// Vaultdb.so loaded afresh in a child process, as another workstation runs
// it, with user 1 logged in: the wait status of write's answer (exit code 0
// true, 1 false, 2 when the library cannot be loaded).
int VaultdbInChild(const std::function<bool(zt::RuntimeLibrary&)>& write);
// An import of source run in a child process and killed at its atReport-th
// progress report; its wait status.
int KilledImport(const std::string& source, int atReport);
// A move-out of ids run in a child process and killed once its short write
// committed, before its copy takes its name (the second report of its end);
// its wait status.
int KilledMoveOutAfterCommit(const std::vector<int>& ids);

// Projects moved out by the move-out itself, into a catalog of their own that
// goes when the object does; moved() false when the move-out did not move them.
class MovedOutProjects {
public:
    explicit MovedOutProjects(const std::vector<int>& ids);
    ~MovedOutProjects();
    MovedOutProjects(const MovedOutProjects&) = delete;
    MovedOutProjects& operator=(const MovedOutProjects&) = delete;
    bool moved() const { return moved_; }
    const std::string& catalog() const { return catalog_; }

private:
    std::string catalog_;
    bool moved_ = false;
};

// Drawing contents that fill many pages of a catalog: n bytes of a fixed
// pseudo-random sequence of the seed.
std::vector<unsigned char> DrawingBytes(int seed, size_t n);
// Eight drawings of 1 MB each in project 5, fids first + 1 to first + 8:
// contents of many pages each, as drawings are.
void AddPagedDrawings(const std::function<void(const std::string&, const adodb::Params&)>& exec, int first);
// The size and free pages of an embedded catalog, read on a connection of
// its own. Settled first (the pool drained, the log folded into the file)
// unless another workstation's lock would keep that waiting.
struct EmbeddedPages {
    long bytes = 0, pageSize = 0;
    int freePages = 0;
    long freeBytes() const { return freePages * pageSize; }
};
EmbeddedPages ReadEmbeddedPages(const helm::MainServer& server, bool settle = true);
// Random bytes written over a run of content where the file holds it (inside
// the BLOB's pages, leaving the pages' own links alone), as a damaged disk
// leaves it; false when the content is not found in the file.
bool DamageInFile(const std::string& file, const std::vector<unsigned char>& content, size_t at);

// A command's standard output (its errors dropped).
std::string CommandOutput(const std::string& cmd);
// The page count of a PDF file (pdfinfo), -1 when it cannot be read.
int PdfPages(const std::string& pdf);
// The text of a PDF file, or of one page (pdftotext -layout).
std::string PdfText(const std::string& pdf, int page = 0);
// The heights in points of the words of a PDF file, smallest first (the word
// boxes of pdftotext -bbox: a font's size from its ascent to its descent).
std::vector<double> PdfWordHeights(const std::string& pdf);

}  // namespace ht
