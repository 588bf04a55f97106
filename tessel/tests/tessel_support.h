#pragma once
// The module in drafthost as IntelliCAD, headless: a copy of Tessel.so in a
// folder of its own (with the real Vaultdb.so, a stand-in, or nothing beside
// it), a system catalog on the engine, the logged-in user and speciality in
// the registry store, and the test driver answering the message boxes.
#include <functional>
#include <memory>
#include <string>

#include "cad/editor.h"
#include "host.h"
#include "testing/engine_test.h"
#include "testing/fixtures.h"
#include "testing/held_catalog.h"
#include "ui/test_driver.h"
#include "ui/tree_ctrl.h"

namespace tt {

// The tree under the item as "name(child,child)" text.
std::string TreeText(const ui::TreeCtrl& tree, ui::HTREEITEM item);

enum class Beside { Vaultdb, Nothing, NoIsDatabaseConnect, NoSendZmsg };

// Another workstation's transaction holding the write lock on a table,
// taken by take() part of the way along a road; meanwhile the writers of
// this process wait for a lock only briefly.
class OtherWorkstationLock : public zt::HeldCatalog {
public:
    using HeldCatalog::HeldCatalog;
    void take(const std::string& table) { ASSERT_TRUE(HeldCatalog::take(table)); }
};

class TesselTest : public zt::SystemCatalogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder with Tessel.so and what lies beside it; the module's path.
    std::string installModule(Beside beside);
    // A host of the IntelliCAD release, made afresh.
    cad::Host& newHost();
    cad::Editor& ed() { return host_->editor(); }
    // Queues the script, loads the module and runs until the input is used
    // up (the module is unloaded then); the load's result.
    int run(const std::string& script, const std::string& module);
    // The logged-in user ("" none) and the workstation's speciality (nullptr: no value).
    void login(const std::string& uid);
    void speciality(const char* text);
    // Runs work in a child process, which arm() readies to kill itself at
    // the point it watches; fails unless the child was killed there.
    void killedAt(const std::function<void()>& arm, const std::function<void()>& work);
    // content as a binary literal of the engine's SQL.
    std::string blobLiteral(const std::string& content) const;
    // The project moved out (1) or imported back (0) as the move-out and the
    // import write it: under the freeze's pass, from another workstation.
    void setMovedOut(int projectId, int status);

    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<cad::Host> host_;
    zt::TempDir dir{"zunro-tessel"};
};

}  // namespace tt
