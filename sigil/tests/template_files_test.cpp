// The twenty template files: their names, the placement record as written and
// read, and the round trip through STFiles on both engines, its fetch
// stepping a bar in the host's window.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QProgressBar>
#include <QWidget>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "host.h"
#include "sigil_support.h"
#include "template_files.h"
#include "win/registry.h"
#include "ui/app.h"
#include "workstation.h"

namespace {

namespace fs = std::filesystem;
using sigil::TemplateFileKind;

using sigiltest::TempFolder;
using zt::ReadFile;
using zt::WriteFile;

TEST(TemplateFileNames, NamedByTemplateKindAndPaper) {
    EXPECT_EQ(sigil::TemplateDrawingFileName(TemplateFileKind::TitleBlock, 12, 3), "S12_3.stp");
    EXPECT_EQ(sigil::TemplatePlacementFileName(TemplateFileKind::TitleBlock, 12, 3), "S12_3.pt");
    EXPECT_EQ(sigil::TemplateDrawingFileName(TemplateFileKind::Countersign, 12, 3), "L12_3.stp");
    EXPECT_EQ(sigil::TemplatePlacementFileName(TemplateFileKind::Countersign, 12, 0), "L12_0.pt");
}

class PlacementRecordTest : public ::testing::Test {
protected:
    void SetUp() override { zt::IsolateProcess(dir.path()); }
    zt::TempDir dir{"sigil-pt"};
};

TEST_F(PlacementRecordTest, FieldCountDecidesTheScale) {
    struct Case {
        const char* text;
        bool failsWithScale;
        sigil::ExtentsBox box;  // from a start box of 7, 7, 7, 7
        long numerator, denominator;  // from a start scale of 9 : 99
    };
    const Case cases[] = {
        {"0.000000 841.000000 -120.500000 300.250000 100 1\r\n", false, {0, 841, -120.5, 300.25}, 1, 100},
        {"1 2 3 4 50 2\n", false, {1, 2, 3, 4}, 2, 50},
        // Five fields: the numerator is 1.
        {"1 2 3 4 50\n", false, {1, 2, 3, 4}, 1, 50},
        {"1 2 3 4 100.5 3\n", false, {1, 2, 3, 4}, 1, 100},
        // Four fields fill the box but give no scale.
        {"1 2 3 4\n", true, {1, 2, 3, 4}, 9, 99},
        {"1 2\n", true, {1, 2, 7, 7}, 9, 99},
        {"", true, {7, 7, 7, 7}, 9, 99},
        {"x 1 2 3 4 5\n", true, {7, 7, 7, 7}, 9, 99},
        // Fields may stand on lines of their own.
        {"1\n2\n3\n4\n5\n6\n", false, {1, 2, 3, 4}, 6, 5},
    };
    const std::string path = dir.file("r.pt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path, c.text);
        sigil::ExtentsBox box{7, 7, 7, 7};
        sigil::TemplateScale scale{9, 99};
        EXPECT_EQ(sigil::ReadPlacementRecord(path, box, &scale), c.failsWithScale);
        EXPECT_EQ(box.minX, c.box.minX);
        EXPECT_EQ(box.maxX, c.box.maxX);
        EXPECT_EQ(box.minY, c.box.minY);
        EXPECT_EQ(box.maxY, c.box.maxY);
        EXPECT_EQ(scale.numerator, c.numerator);
        EXPECT_EQ(scale.denominator, c.denominator);
        // Without a scale only a file that cannot be opened fails.
        sigil::ExtentsBox other{7, 7, 7, 7};
        EXPECT_FALSE(sigil::ReadPlacementRecord(path, other, nullptr));
        EXPECT_EQ(other.maxY, c.box.maxY);
    }
    sigil::ExtentsBox box{7, 7, 7, 7};
    sigil::TemplateScale scale;
    EXPECT_TRUE(sigil::ReadPlacementRecord(dir.file("missing.pt"), box, &scale));
    EXPECT_TRUE(sigil::ReadPlacementRecord(dir.file("missing.pt"), box, nullptr));
    EXPECT_EQ(box.minX, 7);
}

TEST_F(PlacementRecordTest, WrittenFilesReadBack) {
    cad::Database drawing;
    auto text = std::make_unique<cad::Text>();
    text->text = "设计人";
    drawing.appendEntity(std::move(text));
    const sigil::ExtentsBox box{-10.25, 410.5, 3, 60.125};
    // A side file is no save of the working drawing: the SaveAs marker is
    // left as it was found, or the user's next save would count as the module's.
    for (const char* found : {"1", "0"}) {
        win::reg::SetString(win::reg::Hive::LocalMachine, sigil::kSaveAsKey, "", found);
        sigil::WriteTemplateFiles(12, TemplateFileKind::TitleBlock, 3, drawing, box, {1, 50});
        EXPECT_EQ(sigil::ReadSaveAsFlag(), std::atoi(found));
    }

    const std::string folder = TempFolder();
    EXPECT_EQ(ReadFile(folder + "S12_3.pt"), "-10.250000 410.500000 3.000000 60.125000 50 1\n");
    auto back = cad::readDxfFile(folder + "S12_3.stp");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->modelSpace()->entities.size(), 1u);
    auto* t = back->get<cad::Text>(back->modelSpace()->entities[0]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "设计人");

    sigil::ExtentsBox read;
    sigil::TemplateScale scale;
    ASSERT_FALSE(sigil::ReadPlacementRecord(folder + "S12_3.pt", read, &scale));
    EXPECT_EQ(read.minX, box.minX);
    EXPECT_EQ(read.maxY, box.maxY);
    EXPECT_EQ(scale.numerator, 1);
    EXPECT_EQ(scale.denominator, 50);
}

class TemplateFilesTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        folder = TempFolder();
        ASSERT_FALSE(folder.empty());
        sql("DELETE FROM stemplates");
        sql("DELETE FROM stfiles");
        // Master 12 made the set in row 40; project template 13 shares it.
        sql("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (12, 'master', 0, 40, 0)");
        sql("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (13, 'copy', 1, 40, 5)");
        sql("INSERT INTO stfiles (id) VALUES (40)");
    }
    // A content of its own for every file, binary bytes included.
    static std::string content(const std::string& name, int k) {
        std::string s = name + '\0' + std::string(static_cast<size_t>(k) * 1000 + 1, static_cast<char>(0xB0 + k));
        return s + "\r\n";
    }
    static std::vector<std::string> names(int sid, int k) {
        const std::string tail = std::to_string(sid) + "_" + std::to_string(k);
        return {"S" + tail + ".stp", "S" + tail + ".pt", "L" + tail + ".stp", "L" + tail + ".pt"};
    }
    std::string folder;
};

TEST_P(TemplateFilesTest, TwentyFilesRoundTripThroughSTFiles) {
    for (int k = 0; k < 5; ++k)
        for (const auto& n : names(12, k)) WriteFile(folder + n, content(n, k));
    {
        auto c = dbops::Conn::PerCall();
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(sigil::SaveTemplateFilesToDb(c.db(), 12, 40));
    }
    for (int k = 0; k < 5; ++k)
        for (const auto& n : names(12, k)) fs::remove(folder + n);

    // Fetched under the id asked for, whatever the set's row id.
    WriteFile(folder + "S13_2.stp", "older");
    ASSERT_TRUE(sigil::ReadStampTemplateFiles(13));
    for (int k = 0; k < 5; ++k) {
        const auto stored = names(12, k);
        const auto fetched = names(13, k);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ReadFile(folder + fetched[i]), content(stored[i], k)) << fetched[i];
    }
    // In the host's window the fetch shows its five steps along the bottom.
    ui::EnsureApplication();
    cad::Host host{cad::HostOptions{}};
    QWidget main;
    main.resize(400, 300);
    main.show();
    host.modules().setMainWindow(&main);
    sigiltest::BarWatch watch(&main);
    ASSERT_TRUE(sigil::ReadStampTemplateFiles(12));
    host.modules().setMainWindow(nullptr);
    EXPECT_EQ(ReadFile(folder + "L12_4.pt"), content("L12_4.pt", 4));
    EXPECT_EQ(watch.range, (std::pair<int, int>{0, 5}));
    EXPECT_EQ(watch.steps.size(), 5u);
    EXPECT_EQ(watch.steps.back().first, 5);
    EXPECT_EQ(main.findChild<QProgressBar*>(), nullptr);
}

TEST_P(TemplateFilesTest, TransfersStopAtTheFirstFailure) {
    // The A2 countersign drawing is missing: everything before it is stored.
    for (int k = 0; k < 5; ++k)
        for (const auto& n : names(12, k))
            if (n != "L12_2.stp") WriteFile(folder + n, content(n, k));
    {
        auto c = dbops::Conn::PerCall();
        EXPECT_FALSE(sigil::SaveTemplateFilesToDb(c.db(), 12, 40));
        EXPECT_FALSE(sigil::SaveTemplateFilesToDb(c.db(), 12, 41));  // no such row
    }
    auto c = dbops::Conn::PerCall();
    const auto stored = dbops::stmt::Rows(c, "SELECT spt2, lstp2, lpt2 FROM stfiles WHERE id = 40", {}, 3);
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_FALSE((*stored)[0][0].IsNull());
    EXPECT_TRUE((*stored)[0][1].IsNull());
    EXPECT_TRUE((*stored)[0][2].IsNull());

    // Fetching: a template without a row fails at once; a set row that is
    // missing fails at its first file.
    EXPECT_FALSE(sigil::ReadStampTemplateFiles(99));
    sql("UPDATE stemplates SET sfid = 77 WHERE sid = 13");
    EXPECT_FALSE(sigil::ReadStampTemplateFiles(13));
}

ZT_INSTANTIATE_ENGINES(TemplateFilesTest);

}  // namespace
