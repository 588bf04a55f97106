// Drawings built to hang or corrupt the host: blocks that insert each other
// many times, huge arrays, handles at the end of their range, files cut off.
// Each opens (or is refused) within the work budget and keeps its content.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <stdexcept>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "test_util.h"

using namespace cad;

namespace {

std::string corpusFile(const std::string& name) {
    return cadtest::readFile(zt::SourcePath("platform/cad/fuzz/corpus") + "/" + name);
}

// Rendering needs a QApplication, and Qt allows one per process, so an existing one is kept. The
// platform has to be set before the constructor reads it. QApplication holds argc by reference and
// uses argv for as long as it lives, hence the statics; the application itself is left alive until
// the process ends.
void ensureHostileApp() {
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "hostile_drawings_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Takes the first block reference in model space order and skips entities of other types; nullptr
// when there is none, so callers check before use.
BlockReference* onlyReference(const Database& db) {
    for (Handle h : db.modelSpace()->entities) {
        if (auto* r = db.get<BlockReference>(h)) return r;
    }
    return nullptr;
}

struct BlockCase {
    const char* file;
    size_t blocks;  // block definitions besides the two layouts
    bool cyclic;    // a block inserts itself: the reader says so
};

class BlockGraphs : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockGraphs, OpenAndEveryWalkStaysWithinOneBudget) {
    ensureHostileApp();
    std::unique_ptr<Database> db = readDxf(corpusFile(GetParam().file));
    // Asked before any walk: at this point only the reader can have set the flag. The walks below
    // set it for the acyclic drawings too, so this check can't move further down.
    EXPECT_EQ(db->walkCut(), GetParam().cyclic);
    BlockReference* ref = onlyReference(*db);
    ASSERT_NE(ref, nullptr);
    EXPECT_LE(ref->rows, 32767);
    EXPECT_LE(ref->columns, 32767);

    WalkBudget budget;
    std::optional<Extents3d> ext = geometricExtents(*db, *ref, &budget);
    ASSERT_TRUE(ext);
    // What was walked counts: the first line of the block lies at the origin.
    EXPECT_TRUE(ext->contains(Extents3d{{0, 0, 0}, {1, 1, 0}}));
    // All the drawings, the acyclic ones included, are too large for the default budget, so the
    // extents above come from a partial walk.
    EXPECT_TRUE(budget.cut());
    EXPECT_LE(budget.spent(), budget.total());

    // A fresh, much smaller budget: explode has to stop within 500 units and still hand back the
    // pieces it reached, not an empty result.
    WalkBudget small(500);
    EXPECT_FALSE(explode(*db, ref->id(), &small).empty());
    EXPECT_LE(small.spent(), small.total());

    // A finite box wide enough for whatever the partial extents came to. The count of 1 also shows
    // that the reference is taken as one entity, however much is nested in it, and that explode
    // left no pieces in model space.
    Extents3d everything{{-1e300, -1e300, -1e300}, {1e300, 1e300, 1e300}};
    EXPECT_EQ(entitiesInside(*db, *db->modelSpace(), everything).size(), 1u);

    // The picture is drawn incompletely and says so; the database remembers it.
    QImage img = renderImage(*db, {160, 120});
    EXPECT_FALSE(img.isNull());
    EXPECT_TRUE(db->walkCut());

    // The drawing keeps its content through a save.
    std::unique_ptr<Database> again = readDxf(writeDxf(*db));
    EXPECT_EQ(again->modelSpace()->entities.size(), db->modelSpace()->entities.size());
    // The 2 are the layouts' own block records: the chain of 25 blocks must come back as 27
    // records.
    EXPECT_EQ(again->table(TableKind::BlockRecord)->records.size(), GetParam().blocks + 2);
    // A cut made by a walk is not saved with the drawing. For the doubling chain the flag is true
    // before the save and false again after the reread.
    EXPECT_EQ(again->walkCut(), GetParam().cyclic);
}

INSTANTIATE_TEST_SUITE_P(Hostile, BlockGraphs,
                         ::testing::Values(BlockCase{"block_self_twice.dxf", 1, true},
                                           BlockCase{"block_chain_doubling.dxf", 25, false},
                                           BlockCase{"insert_huge_array.dxf", 1, false}));

TEST(HostileInEditor, OpenSaysWhatIsLeftOutAndRefusesACutFile) {
    struct Case {
        const char* file;
        int opened;
        const char* said;
    };
    const Case cases[] = {
        {"block_self_twice.dxf", RTNORM, "insert themselves"},
        {"block_chain_doubling.dxf", RTNORM, "extents leave some of them out"},
        {"no_eof.dxf", RTERROR, "without 0 / EOF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Editor ed;
        int r = ed.openDocument(zt::SourcePath("platform/cad/fuzz/corpus") + "/" + c.file, true);
        EXPECT_EQ(r, c.opened);
        if (r == RTNORM) {
            ed.zoomExtents();
            // Still usable: a window and a crossing selection run to their end.
            Point3d lo{-1e6, -1e6, 0}, hi{1e6, 1e6, 0};
            // Each mode starts with an empty set, so a count of 1 can't be left over from the mode
            // before.
            for (const char* mode : {"W", "C"}) {
                SelectionSet got;
                EXPECT_EQ(ed.ssget(mode, &lo, &hi, nullptr, got), RTNORM) << mode;
                EXPECT_EQ(got.size(), 1u) << mode;
            }
        }
        // Searched last, so a message from the open, the zoom or the selections counts. A refused
        // file skips those steps, and its message has to come from the open alone.
        EXPECT_NE(ed.history().find(c.said), std::string::npos) << ed.history();
    }
}

TEST(WalkBudget, CycleIsCutOnTheFirstReturnAndDepthIsBounded) {
    Database db;
    BlockTableRecord* a = db.addBlock("A");
    auto line = std::make_unique<Line>();
    line->end = {1, 1, 0};
    db.appendEntity(a, std::move(line));
    auto self = std::make_unique<BlockReference>();
    self->name = "A";
    db.appendEntity(a, std::move(self));
    auto top = std::make_unique<BlockReference>();
    top->name = "A";
    Entity* ref = db.appendEntity(std::move(top));

    WalkBudget budget;
    ASSERT_TRUE(geometricExtents(db, *ref, &budget));
    // One pass through A, the reference back into A refused: a handful of
    // units, not the whole budget.
    EXPECT_TRUE(budget.cut());
    EXPECT_LT(budget.spent(), 10u);
    EXPECT_TRUE(db.walkCut());
}

TEST(Handles, SeedAtTheEndOfTheRangeIsIgnoredAndNothingIsLost) {
    std::unique_ptr<Database> db = readDxf(corpusFile("handseed_near_max.dxf"));
    ASSERT_NE(db->get<Line>(0x1A), nullptr);
    ASSERT_NE(db->get<Line>(0x2B), nullptr);
    EXPECT_LE(db->handseed(), Database::kMaxHandle);
    // The seed has to lie above the highest handle in use, or the next new object would collide
    // with a line already read.
    EXPECT_GT(db->handseed(), Handle{0x2B});

    Entity* added = db->appendEntity(std::make_unique<Line>());
    Handle fresh = added->handle;
    EXPECT_NE(fresh, Handle{0x1A});
    EXPECT_NE(fresh, Handle{0x2B});

    std::unique_ptr<Database> again = readDxf(writeDxf(*db));
    for (Handle h : {Handle{0x1A}, Handle{0x2B}, fresh}) {
        SCOPED_TRACE(h);
        EXPECT_NE(again->get<Line>(h), nullptr);
    }
    EXPECT_EQ(again->modelSpace()->entities.size(), 3u);
}

TEST(Handles, AddNeverReplacesALiveObjectAndTheRangeEndsInAnError) {
    Database db;
    Entity* first = db.appendEntity(std::make_unique<Line>());
    Handle taken = first->handle;
    // Asks for a handle that is already in use: the circle is added under another one, and the
    // line stays reachable under its own.
    DbObject* second = db.add(std::make_unique<Circle>(), db.modelSpace()->handle, taken);
    EXPECT_NE(second->handle, taken);
    EXPECT_EQ(db.object(taken), first);

    // The seed may be raised to the maximum itself, but no handle can be drawn from there; one
    // step beyond, raising it throws too. Neither failure disturbs the objects already stored.
    db.raiseHandseed(Database::kMaxHandle);
    EXPECT_THROW(db.newHandle(), std::overflow_error);
    EXPECT_THROW(db.raiseHandseed(Database::kMaxHandle + 1), std::overflow_error);
    EXPECT_EQ(db.object(taken), first);
}

TEST(Handles, AHandleBeyondTheRangeReadIsReplacedByAFreeOne) {
    std::string text = corpusFile("handseed_near_max.dxf");
    // Swaps the four characters of the first line's handle, line breaks included. If the corpus
    // file lost that handle, find would give npos and replace would throw, so the test can't pass
    // on an unchanged text.
    text.replace(text.find("\n1A\n"), 4, "\nFFFFFFFFFFFFFFF0\n");
    std::unique_ptr<Database> db = readDxf(text);
    // Both lines are still there: the one with the unusable handle is kept under another, not
    // dropped.
    EXPECT_EQ(db->modelSpace()->entities.size(), 2u);
    EXPECT_LE(db->handseed(), Database::kMaxHandle);
    EXPECT_EQ(db->object(Handle{0xFFFFFFFFFFFFFFF0}), nullptr);
}

struct EndCase {
    const char* name;
    // Held by value, since several cases are built from temporary strings.
    std::string text;
    bool reads;
};

TEST(DxfEnd, FileIsReadOnlyToItsClosingEofAndAByteOrderMarkIsSkipped) {
    const std::string whole = corpusFile("minimal_line.dxf");
    const std::string bom = "\xEF\xBB\xBF";
    // Cuts in front of the group code 0 as well as EOF, so the text ends cleanly after its last
    // section and only the end marker is absent.
    const std::string cut = whole.substr(0, whole.find("0\nEOF"));
    const EndCase cases[] = {
        {"whole", whole, true},
        {"byte-order mark", bom + whole, true},
        {"cut after a section", cut, false},
        {"cut in a section", whole.substr(0, whole.find("ENDSEC")), false},
        {"byte-order mark and cut", bom + cut, false},
        {"empty", "", false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reads) {
            std::unique_ptr<Database> db = readDxf(c.text);
            EXPECT_EQ(db->modelSpace()->entities.size(), 1u);
        } else {
            EXPECT_THROW(readDxf(c.text), DxfError);
        }
    }
    // The loop above already requires this text to throw; here only the message is checked, which
    // has to name the absent EOF.
    try {
        readDxf(cut);
    } catch (const DxfError& e) {
        EXPECT_NE(std::string(e.what()).find("EOF"), std::string::npos);
    }
}

}  // namespace
