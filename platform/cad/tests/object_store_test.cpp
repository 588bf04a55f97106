// The drawing database's store of objects: handles, ids, erasing, copies,
// and the compact members every object carries.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "cad/database.h"

using namespace cad;

namespace {

std::unique_ptr<Line> lineOn(const char* layer) {
    auto l = std::make_unique<Line>();
    l->layer = layer;
    return l;
}

}  // namespace

// Random handles, erased at random: every object left is found under its
// handle and its id, none of the erased ones, and new handles stay free.
TEST(ObjectStore, HandlesAndIdsSurviveRandomErasing) {
    Database db(Database::Empty{});
    std::mt19937_64 rng(7);
    std::map<Handle, ObjectId> live;
    std::vector<ObjectId> gone;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 3000; ++i) {
            // Dense small handles collide in the index much more than a file's.
            Handle want = 1 + rng() % 20000;
            DbObject* o = db.add(std::make_unique<Line>(), 0, want);
            ASSERT_FALSE(live.count(o->handle)) << "a handle given twice";
            live[o->handle] = o->id();
        }
        for (auto it = live.begin(); it != live.end();) {
            if (rng() % 3 == 0) {
                gone.push_back(it->second);
                db.erase(it->first);
                it = live.erase(it);
            } else {
                ++it;
            }
        }
        ASSERT_EQ(db.objectCount(), live.size());
        for (auto& [h, id] : live) {
            DbObject* o = db.object(h);
            ASSERT_NE(o, nullptr) << handleToString(h);
            EXPECT_EQ(o->id(), id);
            EXPECT_EQ(db.object(id), o);
            EXPECT_EQ(db.handleOf(id), h);
        }
        for (ObjectId id : gone) EXPECT_EQ(db.object(id), nullptr);
    }
    for (int i = 0; i < 100; ++i) EXPECT_EQ(db.object(db.newHandle()), nullptr);
    EXPECT_EQ(db.allObjects().size(), live.size());
}

TEST(ObjectStore, IdsBelongToTheirDatabase) {
    Database a(Database::Empty{});
    Database b(Database::Empty{});
    DbObject* x = a.add(std::make_unique<Line>(), 0, 0x20);
    DbObject* y = b.add(std::make_unique<Line>(), 0, 0x20);
    EXPECT_NE(x->id(), y->id());
    EXPECT_EQ(a.object(y->id()), nullptr);
    EXPECT_EQ(b.object(x->id()), nullptr);
    EXPECT_EQ(a.object(ObjectId{}), nullptr);

    // A copy keeps handles and order, takes ids of its own, and owns its members.
    auto* l = static_cast<Line*>(x);
    l->xdata = {Group::str(1001, "APP"), Group::str(1000, "v")};
    l->reactors.push_back(0x99);
    auto c = a.clone();
    auto* cl = c->get<Line>(Handle{0x20});
    ASSERT_NE(cl, nullptr);
    EXPECT_NE(cl->id(), l->id());
    EXPECT_EQ(c->object(cl->id()), cl);
    l->xdata.clear();
    l->reactors.clear();
    EXPECT_EQ(cl->xdata.size(), 2u);
    EXPECT_EQ(cl->reactors.size(), 1u);
    EXPECT_TRUE(l->xdata.empty());
}

TEST(ObjectStore, NamesCompareByTextWhateverTheirSource) {
    auto a = lineOn("墙体");
    auto b = lineOn("墙体");
    std::string s = "墙体";
    EXPECT_TRUE(a->layer == b->layer);
    EXPECT_TRUE(a->layer == s);
    EXPECT_TRUE(a->layer == "墙体");
    EXPECT_TRUE(a->layer == std::string_view("墙体"));
    EXPECT_FALSE(a->layer == "墙");
    b->layer = std::string("门窗");
    EXPECT_FALSE(a->layer == b->layer);
    EXPECT_EQ(b->layer.str(), "门窗");
    Name empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty == "");
    EXPECT_EQ(Line().layer.str(), "0");
    EXPECT_EQ(Line().linetype.str(), "ByLayer");
}
