// The rights library as the module binds it: loaded beside the module, each
// export looked up by name, nothing called through a missing one.
#include <gtest/gtest.h>

#include "module.h"
#include "sheetguard_binding.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace {

class SheetguardBindingTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO stemplates (sid, sname, tag, sfid) VALUES (1, '标准图框', 0, 5);"
            "INSERT INTO stemplates (sid, sname, tag, sfid) VALUES (2, '新图框', 0, 6);"
            "INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (1, 5, 0, 1);"
            "INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (2, 6, 0, 0)");
        sigil::State() = sigil::ModuleState{};
        // The module as it lies among what ships, the library beside it.
        sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
        sigil::State().fileNamePos = zt::BinDir().size();
    }
    void TearDown() override {
        sigil::FreeSheetguard();
        sigil::State() = sigil::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    std::string pick(const std::string& templateName, std::string start = {}) {
        driver.QueueDialog("CTitleCharDlg", [](ui::Dialog& d) {
            EXPECT_TRUE(d.PressButton(2000 + 32));
            EXPECT_TRUE(d.PressButton(ui::IDOK));
        });
        sigil::CallGetCADString(start, templateName);
        return start;
    }
    ui::TestDriver driver;
};

TEST_P(SheetguardBindingTest, ThePickerGivesTheFormOfTheTemplatesTextType) {
    void* handle = sigil::LoadSheetguard();
    ASSERT_TRUE(handle);
    EXPECT_EQ(sigil::LoadSheetguard(), handle);
    EXPECT_EQ(pick("标准图框"), "%%128");
    EXPECT_EQ(pick("新图框"), "\\U+0080");
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();

    // Unloaded, nothing is called and the text stays as it was.
    sigil::FreeSheetguard();
    std::string text = "kept";
    sigil::CallGetCADString(text, "标准图框");
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(driver.Dialogs().size() == 2u);
}

TEST_P(SheetguardBindingTest, TheIntersectionReplacesTheSecondCornersWithTruncatedCoordinates) {
    using P = cad::Point3d;
    const std::vector<P> first{{0, 0, 0}, {10.9, 0, 0}, {10.9, 10.9, 0}, {0, 10.9, 0}};
    std::vector<P> second{{5.7, 5.2, 0}, {20, 5, 0}, {20.9, 20.5, 0}, {5, 20, 0}};
    const std::vector<P> before = second;
    sigil::CallGetIntersectionRect(first, second);  // not loaded: nothing happens
    EXPECT_EQ(second, before);

    ASSERT_TRUE(sigil::LoadSheetguard());
    sigil::CallGetIntersectionRect(first, second);
    EXPECT_EQ(second, (std::vector<P>{{5, 10, 0}, {10, 10, 0}, {10, 5, 0}, {5, 5, 0}}));

    // Freeing empties the rights list with the library.
    sigil::RightsList().push_back(new sheetguard::FileRightsRecord);
    sigil::FreeSheetguard();
    EXPECT_TRUE(sigil::RightsList().empty());
    EXPECT_FALSE(sigil::FindSheetguardExport("GetIntersectionRect"));
}

ZT_INSTANTIATE_ENGINES(SheetguardBindingTest);

}  // namespace
