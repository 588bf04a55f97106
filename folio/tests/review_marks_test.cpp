// What the review reads and writes in a drawing without the database: the
// names of review references and frames, the dictionary marks, the row keys,
// and the node arrays the trees are built from.
#include <gtest/gtest.h>

#include "cad/database.h"
#include "cad/entities/insert.h"
#include "cad/objects.h"
#include "controls/node_arrays.h"
#include "review/com_xref_dlg.h"
#include "review/review_marks.h"

namespace {

// Each name goes through the three recognisers. A design reference needs the ending _999,
// updateDwg's test also takes _1999, and a frame needs something after _TOLVA, in either case of
// letters. An id is compared only where the name is accepted, so the zeros in the refused rows are
// not checked.
TEST(ReviewMarks, BlockNamesAreRecognisedByTheirRules) {
    struct Case {
        const char* name;
        bool design;
        long fid;
        bool updatable;
        long updateId;
        bool frame;
    } cases[] = {
        {"_Strakvel_12_999", true, 12, true, 12, false},
        {"_strakvel_12_999", true, 12, true, 12, false},  // the prefix ignores case
        {"_STRAKVEL_12_3", false, 0, false, 0, false},
        {"_Strakvel_70000_999", true, 70000, true, 70000, false},
        {"_Strakvel_12999", false, 0, false, 0, false},  // no '_' before the number
        {"_Strakvel_5_1999", false, 0, true, 5, false},  // updateDwg's wider ending
        {"_Strakvel_3_9", false, 0, false, 0, false},
        {"_tolva_A3", false, 0, false, 0, true},
        {"_TOLVA", false, 0, false, 0, false},
        {"PLAIN_999", false, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        long fid = -1, id = -1;
        EXPECT_EQ(folio::IsDesignReference(c.name, &fid), c.design) << c.name;
        if (c.design) {
            EXPECT_EQ(fid, c.fid) << c.name;
        }
        EXPECT_EQ(folio::IsUpdatableDesignReference(c.name, &id), c.updatable) << c.name;
        if (c.updatable) {
            EXPECT_EQ(id, c.updateId) << c.name;
        }
        EXPECT_EQ(folio::IsSystemFrame(c.name), c.frame) << c.name;
    }
    EXPECT_EQ(folio::ReviewBlockName(12, 999), "_Strakvel_12_999");
    EXPECT_EQ(folio::ReviewFileName("/t/tolvar/", 3, 9), "/t/tolvar/_Strakvel_3_9.dxf");
}

TEST(ReviewMarks, DictionaryMarksAreOneGroupTwoNumberEach) {
    cad::Database db;
    EXPECT_FALSE(folio::ReadReviewMark(db, folio::kReviewLevelKey));
    folio::WriteReviewMark(db, folio::kReviewLevelKey, 9);
    folio::WriteReviewMark(db, folio::kReviewLevelKey, 10);  // replaces
    folio::WriteReviewMark(db, folio::kReviewRecordKey, 70000);
    EXPECT_EQ(folio::ReadReviewMark(db, folio::kReviewLevelKey), 10);
    EXPECT_EQ(folio::ReadReviewMark(db, folio::kReviewRecordKey), 70000);
    // Looks behind the reading function: the level sits under REQUIRED as a single group 2 holding
    // the text "10", so the second write replaced the 9 instead of adding to it.
    auto* rec = db.get<cad::XRecord>(db.namedObjects()->find("REQUIRED"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->data, (std::vector<cad::Group>{cad::Group::str(2, "10")}));
    // An entry without a group-2 item counts as absent.
    auto bare = std::make_unique<cad::XRecord>();
    bare->data.push_back(cad::Group::integer(90, 4));
    db.addToDictionary(db.namedObjects(), "UIDREQUIRE", std::move(bare));
    EXPECT_FALSE(folio::ReadReviewMark(db, folio::kReviewerKey));
    // Clears all three keys, the entry without group 2 among them; find gives 0 for a key that is
    // gone.
    folio::RemoveReviewMarks(db);
    for (const char* key : {"REQUIRED", "UIDREQUIRE", "VOVUZ_ERAVEDEDI"}) EXPECT_EQ(db.namedObjects()->find(key), 0u);
    EXPECT_FALSE(folio::RemoveReviewMark(db, folio::kReviewLevelKey));
    folio::RegisterReviewApp(db);
    // The second call covers a drawing that has the name registered already.
    folio::RegisterReviewApp(db);
    EXPECT_TRUE(db.findRecord(cad::TableKind::AppId, "Zunro"));
}

TEST(ReviewMarks, AFramesFileIdIsItsFileAttribute) {
    cad::Database db;
    db.addBlock("_TOLVA_A3");
    auto frame = std::make_unique<cad::BlockReference>();
    frame->name = "_TOLVA_A3";
    auto* ref = static_cast<cad::BlockReference*>(db.appendEntity(std::move(frame)));
    EXPECT_FALSE(folio::FrameFileId(db, *ref));
    // NAME is passed over although its text is a number. " file " matches once trimmed and with
    // case ignored, and its 42 wins over the later FILE with 7.
    for (auto [tag, text] : {std::pair{"NAME", "12"}, {" file ", "42"}, {"FILE", "7"}}) {
        auto a = std::make_unique<cad::Attribute>();
        a->tag = tag;
        a->text = text;
        db.appendAttribute(ref, std::move(a));
    }
    EXPECT_EQ(folio::FrameFileId(db, *ref), 42);  // the first FILE, tag trimmed
}

// The key is read from its end: 校对_王五_70000_9 gives number 9 and id 70000, and what stands before
// may hold underscores itself. plan_a_999 fails because a is no number, 12_999 because no name is
// left in front.
TEST(ReviewMarks, RowKeysSplitAtTheirLastTwoFieldsAndStayWide) {
    struct Case {
        const char* key;
        bool ok;
        long id;
        int number;
    } cases[] = {{"校对_王五_70000_9", true, 70000, 9}, {"plan_a_999", false, 0, 0}, {"plan_12_999", true, 12, 999},
                 {"12_999", false, 0, 0}, {"a_b_c", false, 0, 0}};
    for (const Case& c : cases) {
        long id = -1;
        int number = -1;
        EXPECT_EQ(folio::SplitReviewKey(c.key, id, number), c.ok) << c.key;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.key;
            EXPECT_EQ(number, c.number) << c.key;
        }
    }
    // 70000 and 65536 need more than 16 bits; cut to 16 they would come back as 4464 and 0.
    for (auto [id, number] : {std::pair{70000L, 9}, {65536L, 11}, {12L, 999}}) {
        const auto key = folio::CComXrefDlg::UnpackKey(folio::CComXrefDlg::PackKey(id, number));
        EXPECT_EQ(key.id, id);
        EXPECT_EQ(key.number, number);
    }
}

TEST(NodeArrays, NodesStandByParentCodeTheLaterFirstAndIdsOnce) {
    folio::CProjectNodeArray a;
    int id = 1;
    // Ids 1 to 4 arrive with parents 5, 0, 5, 3. Each goes in by parent code, ahead of its equals:
    // 1, then 2 1, then 2 3 1, then 2 4 3 1. Node 9 with parent -1 later takes the front.
    for (int parent : {5, 0, 5, 3}) {
        folio::ProjectNode n;
        n.id = id++;
        n.parentCode = parent;
        n.name = "n" + std::to_string(n.id);
        EXPECT_TRUE(a.Add(n));
    }
    folio::ProjectNode again;
    again.id = 3;
    again.parentCode = -7;
    again.name = "other";
    // Id 3 is taken, so the node is refused despite its other parent and name, and the name read
    // below is still n3.
    EXPECT_FALSE(a.Add(again));
    folio::ProjectNode below;
    below.id = 9;
    below.parentCode = -1;
    a.Add(below);
    std::vector<int> ids;
    for (int i = 0; i < a.GetCount(); ++i) ids.push_back(a.GetAt(i).id);
    EXPECT_EQ(ids, (std::vector<int>{9, 2, 4, 3, 1}));  // -1, 0, 3, second 5, first 5
    EXPECT_EQ(a.GetAt(3).name, "n3");

    // Tree items: a node's own item, and its children's parent item.
    auto* h = reinterpret_cast<ui::HTREEITEM>(0x100);
    // No node has id 5, yet two have parent code 5; they stand at 3 and 4 and take h as their
    // parent item. The repeated call must change nothing.
    a.SetTreeItem(5, h);
    a.SetTreeItem(5, h);
    EXPECT_EQ(a.GetAt(3).hParentItem, h);
    EXPECT_EQ(a.GetAt(4).hParentItem, h);
    EXPECT_EQ(a.GetAt(3).hItem, ui::TVI_ROOT);
    auto* own = reinterpret_cast<ui::HTREEITEM>(0x200);
    a.SetTreeItem(3, own);
    ui::HTREEITEM out = nullptr;
    a.GetTreeItem(3, &out);
    EXPECT_EQ(out, own);
    // An unknown id leaves the output as it was, so a caller has to set it beforehand.
    a.GetTreeItem(77, &out);
    EXPECT_EQ(out, own);  // untouched

    folio::CRegionNodeArray r;
    folio::RegionNode region;
    region.id = 4;
    region.x = 1.5;
    region.y = 2.5;
    r.Add(region);
    double x = -1, y = -1;
    r.GetInsertPoint(8, &x, &y);
    EXPECT_EQ(x, -1);
    r.GetInsertPoint(4, &x, &y);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2.5);
    r.RemoveAll();
    EXPECT_EQ(r.GetCount(), 0);
    // RemoveAll forgets the ids too, so 4 can be added again.
    EXPECT_TRUE(r.Add(region));
}

}  // namespace
