/*
 * Fixture plumbing that lets a test load a private copy of the Tessel module into an in-process
 * CAD host. Set-up registers a user and a specialty in the registry and creates the dialog driver;
 * a test then installs a module, queues input and dialogs, and runs it. The host is kept between
 * runs until a new one replaces it, so drawing and queued input carry over. Other helpers change a
 * project's status in the database or check that work dies at a chosen point.
 */
#include "tessel_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "adodb/adodb.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/freeze.h"

#include "ui/app.h"
#include "win/registry.h"

namespace tt {

// Depth-first and recursive: a leaf gives its bare text, a parent adds its children in
// parentheses. A root R with children A and D, where A holds B, gives "R(A(B),D)".
std::string TreeText(const ui::TreeCtrl& tree, ui::HTREEITEM item) {
    std::string out = tree.GetItemText(item);
    ui::HTREEITEM child = tree.GetChildItem(item);
    if (!child) return out;
    out += "(";
    for (bool first = true; child; child = tree.GetNextSiblingItem(child), first = false)
        out += (first ? "" : ",") + TreeText(tree, child);
    return out + ")";
}

namespace fs = std::filesystem;
namespace reg = win::reg;

void TesselTest::SetUp() {
    SystemCatalogTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::EnsureApplication();
    driver = std::make_unique<ui::TestDriver>();
    login("1");
    speciality("1");
}

void TesselTest::TearDown() {
    host_.reset();
    driver.reset();
    SystemCatalogTest::TearDown();
}

std::string TesselTest::installModule(Beside beside) {
    // Numbers the folders m1, m2 and so on, because copy_file throws when its target already
    // exists.
    static int made = 0;
    const std::string folder = dir.file("m" + std::to_string(++made));
    fs::create_directories(folder);
    fs::copy_file(zt::BinDir() + "Tessel.so", folder + "/Tessel.so");
    std::string source;
    switch (beside) {
    case Beside::Vaultdb: source = zt::BinDir() + "Vaultdb.so"; break;
    case Beside::NoIsDatabaseConnect: source = zt::BuildDir() + "test-modules/tesseltest_no_isdatabaseconnect.so"; break;
    case Beside::NoSendZmsg: source = zt::BuildDir() + "test-modules/tesseltest_no_sendzmsg.so"; break;
    case Beside::Nothing: break;
    }
    // Whichever variant was chosen takes the same file name beside the module; Nothing leaves the
    // folder without it.
    if (!source.empty()) fs::copy_file(source, folder + "/Vaultdb.so");
    return folder + "/Tessel.so";
}

cad::Host& TesselTest::newHost() {
    host_.reset();
    cad::HostOptions opt;
    opt.release = cad::Release::IntelliCAD;
    opt.registered = false;
    opt.headless = true;
    host_ = std::make_unique<cad::Host>(opt);
    return *host_;
}

int TesselTest::run(const std::string& script, const std::string& module) {
    if (!host_) newHost();
    // Queued before the load, so the input is already waiting when the module starts.
    ed().input().pushScript(script);
    return host_->modules().load(module);
}

void TesselTest::login(const std::string& uid) {
    if (uid.empty())
        reg::DeleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID");
    else
        reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", uid);
}

// Only null removes the key; unlike in login, an empty string is stored as a value.
void TesselTest::speciality(const char* text) {
    if (!text)
        reg::DeleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty");
    else
        reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty", "", text);
}

std::string TesselTest::blobLiteral(const std::string& content) const {
    return zt::BlobLiteral(GetParam(), content);
}

void TesselTest::setMovedOut(int projectId, int status) {
    std::string cs;
    ASSERT_EQ(dataaccess::BuildConnectString(cs), 1);
    const adodb::ConnectionPtr c = adodb::Connection::Create();
    c->Open(cs + ";Workstation ID=admin");
    c->BeginTrans();
    {
        dataaccess::FreezePass pass(*c);
        c->Execute("UPDATE projects SET md_status = ? WHERE id = ?", {status, projectId});
    }
    c->CommitTrans();
    c->Close();
}

void TesselTest::killedAt(const std::function<void()>& arm, const std::function<void()>& work) {
    // Runs before the fork, so that the child does not inherit pooled connections.
    adodb::DrainPool();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        arm();
        work();
        _exit(3);  // never killed: the point was not passed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that reaches _exit(3) ended normally, so this fails and prints the raw wait status,
    // 768 on Linux (3 * 256).
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace tt
