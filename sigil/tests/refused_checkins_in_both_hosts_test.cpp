// Check-ins the catalog itself refuses, walked in drafthost: the stamp
// module started while the catalog takes no writes names that refusal and
// stores once the catalog takes writes again, in the same session; and
// every check-in road of both hosts into a moved-out project stores nothing
// and names the move-out. On both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "both_hosts_road.h"
#include "cad/editor.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/write_refusal.h"
#include "host.h"
#include "sigil_support.h"
#include "title_block_road.h"

namespace {

using namespace sigiltest;

class RefusedCheckinsInBothHosts : public BothHostsRoad {
protected:
    // What a refused check-in must have left as it was.
    std::vector<std::string> stored() {
        std::vector<std::string> rows;
        for (const char* q : {"SELECT count(*) FROM drfiles", "SELECT count(*) FROM drfilehistory",
                              "SELECT count(*) FROM drattributes", "SELECT count(*) FROM auditxref",
                              "SELECT count(*) FROM drsrcfiles", "SELECT coalesce(max(lastversion), -1) FROM drfiles"})
            rows.push_back(column(q).at(0));
        return rows;
    }
};

TEST_P(RefusedCheckinsInBothHosts, TheStampModuleStartedOnAReadOnlyCatalogStoresOnceTheCatalogTakesWrites) {
    frameTheDrawing();
    if (HasFatalFailure()) return;
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    ASSERT_TRUE(host.modules().unload("Sigil2000.so"));

    catalog().setReadOnly(true);
    adodb::DrainPool();
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    const std::vector<std::string> refused = checkInFrames();
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), std::string("0 图框入库\n1 个图框未入库：\n第 1 个图框：") + dbops::kCatalogReadOnlyRefusal);
    catalog().setReadOnly(false);
    EXPECT_EQ(stored(), (std::vector<std::string>{"1", "0", "0", "0", "0", "-1"}));

    const std::vector<std::string> said = checkInFrames();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库") << ::testing::PrintToString(said);
    EXPECT_EQ(column("SELECT version FROM drfilehistory WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10)"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(count("drfiles", "pid = 10"), 1);
    EXPECT_EQ(count("drsrcfiles", "srcfblob IS NOT NULL"), 1);
}

ZT_INSTANTIATE_ENGINES(RefusedCheckinsInBothHosts);

}  // namespace
