// Every dialog the module's commands open in the host, and every box they
// show, reads whole at the platform's default font.
#include <gtest/gtest.h>

#include <string>

#include "tessel_support.h"
#include "testing/fit_watch.h"

namespace {

class TesselDialogFit : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO department (id, name, pid) VALUES (2, '建筑设计一所', 1)");
        sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (2, '张三丰', 2, 0)");
        module = installModule(tt::Beside::Vaultdb);
    }
    std::string module;
};

TEST_P(TesselDialogFit, EveryCommandsDialogShowsItsTextsWhole) {
    newHost();
    zt::FitWatch watch(*driver);
    // Each command once, its dialogs cancelled and its prompts answered
    // by an empty line.
    for (const char* command : {"ZMSG", "Zlist", "Cstamp", "Stamp", "Mstamp", "Fstamp", "mkLayers", "auStyle",
                                "mkAudit", "shAudit", "comXref"})
        run(std::string(command) + "\n\n\n\n", module);
    watch.Report();
    EXPECT_GE(watch.seen().size(), 3u);
}

ZT_INSTANTIATE_ENGINES(TesselDialogFit);

}  // namespace
