// The title-block finder beside the module: the texts beside the keywords of
// every title block of a saved drawing.
#include <cstdlib>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/text.h"
#include "folio_support.h"
#include "shell/login_values.h"
#include "testing/fixtures.h"
#include "testing/runtime_library.h"

namespace {

std::string item(folio::getTextItem_t get, int block, int keyword) {
    char* text = nullptr;
    if (get(block, keyword, &text) != 1 || !text) return "<none>";
    std::string out = text;
    std::free(text);
    return out;
}

TEST(Finder, EveryTitleBlockGivesTheTextsBesideItsKeywords) {
    zt::TempDir dir{"folio-finder"};
    const std::string path = dir.path() + "/blocks.dxf";
    {
        cad::Database db;
        // Two blocks 1000 apart. Each value stands 20 to the right of its keyword, the first one
        // also 0.5 higher, and still counts as beside it; the text 300 to the right must stay out
        // of the block.
        for (double x : {0.0, 1000.0}) {
            foliotest::AddText(db, "图号", x, 0);
            foliotest::AddText(db, x == 0 ? "S-01" : "S-02", x + 20, 0.5);
            foliotest::AddText(db, "设计", x, -10);
            foliotest::AddText(db, x == 0 ? "张三" : "李四", x + 20, -10);
            foliotest::AddText(db, "远处", x + 300, -10);
        }
        foliotest::AddText(db, "无关", 500, 500);
        cad::writeDxfFile(db, path);
    }
    zt::RuntimeLibrary finder(foliotest::PluginPath(folio::kFinderFile));
    auto setKeyText = finder.bind<folio::setKeyText_t>("setKeyText");
    auto setFileName = finder.bind<folio::setFileName_t>("setFileName");
    auto dosearch = finder.bind<folio::dosearch_t>("dosearch");
    auto get = finder.bind<folio::getTextItem_t>("getTextItem");
    const char* keywords[] = {"图号", "设计", "审核"};
    setKeyText(3, keywords);
    setFileName(path.c_str());
    ASSERT_EQ(dosearch(), 2);
    // 审核 is searched for but stands in no block, hence the empty text. Keyword -1 asks for all
    // texts of the block joined by blanks; block 2 and keyword 3 are one past the end.
    struct Case {
        int block, keyword;
        const char* want;
    } cases[] = {
        {0, 0, "S-01"}, {0, 1, "张三"}, {0, 2, ""}, {0, -1, "图号 S-01 设计 张三"},
        {1, 0, "S-02"}, {1, 1, "李四"}, {1, -1, "图号 S-02 设计 李四"}, {2, 0, "<none>"}, {0, 3, "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(item(get, c.block, c.keyword), c.want) << c.block << "/" << c.keyword;
    // A file that cannot be read counts as no blocks, not the two found before.
    setFileName((dir.path() + "/missing.dxf").c_str());
    EXPECT_EQ(dosearch(), 0);
}

}  // namespace
