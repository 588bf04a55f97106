// entnext and entlast over a drawing: the order of the spaces and of the
// parts of complex entities, block definitions walked on their own, deleted
// and erased entities left out, and a walk that changes what it walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/sds.h"
#include "test_util.h"

namespace sds = cad::sds;
using cad::RTERROR;
using cad::RTNORM;

namespace {

class SdsWalk : public cadtest::NewDrawingTest {
protected:
    cad::Database& db() { return *ed.database(); }

    cad::Entity* line(cad::BlockTableRecord* b, const std::string& layer) {
        auto l = std::make_unique<cad::Line>();
        l->layer = layer;
        l->end = {1, 1, 0};
        return db().appendEntity(b, std::move(l));
    }
    cad::BlockReference* insert(cad::BlockTableRecord* b, const std::string& layer, std::vector<std::string> tags) {
        auto r = std::make_unique<cad::BlockReference>();
        r->name = "B";
        r->layer = layer;
        auto* ref = static_cast<cad::BlockReference*>(db().appendEntity(b, std::move(r)));
        for (const std::string& tag : tags) {
            auto a = std::make_unique<cad::Attribute>();
            a->tag = tag;
            a->text = tag;
            a->layer = layer;
            db().appendAttribute(ref, std::move(a));
        }
        return ref;
    }
    cad::Polyline2d* polyline(cad::BlockTableRecord* b, const std::string& layer, int vertices) {
        auto p = std::make_unique<cad::Polyline2d>();
        p->layer = layer;
        auto* pl = static_cast<cad::Polyline2d*>(db().appendEntity(b, std::move(p)));
        for (int k = 0; k < vertices; ++k) {
            auto v = std::make_unique<cad::Vertex2d>();
            v->layer = layer;
            db().appendVertex(pl, std::move(v));
        }
        return pl;
    }

    // "TYPE layer" (an attribute by its tag) of the entity.
    static std::string label(sds::EntityName e) {
        sds::ResBuf l;
        if (sds::entget(e, l) != RTNORM) return "?";
        const std::string type = l.find(0)->text();
        if (type == "ATTRIB") return type + " " + l.find(2)->text();
        if (type == "SEQEND" || type == "VERTEX") return type;
        return type + " " + l.find(8)->text();
    }
    // The walk from e on (the drawing's first entity when e is null).
    static std::vector<std::string> walkFrom(sds::EntityName e) {
        std::vector<std::string> out;
        sds::EntityName next;
        for (int guard = 0; guard < 1000 && sds::entnext(e, next) == RTNORM; ++guard) {
            out.push_back(label(next));
            e = next;
        }
        return out;
    }

};

using Labels = std::vector<std::string>;

TEST_F(SdsWalk, ModelSpaceThenPaperSpaceEachComplexEntityWithItsParts) {
    db().addBlock("B");
    line(db().modelSpace(), "m1");
    insert(db().modelSpace(), "m2", {"T1", "T2"});
    insert(db().modelSpace(), "m3", {});
    polyline(db().modelSpace(), "m4", 2);
    line(db().modelSpace(), "m5")->erased = true;  // taken out by a write-block, waiting for oops
    line(db().modelSpace(), "m6");
    line(db().paperSpace(), "p1");
    const Labels all{"LINE m1", "INSERT m2", "ATTRIB T1", "ATTRIB T2", "SEQEND", "INSERT m3",
                     "POLYLINE m4", "VERTEX", "VERTEX", "SEQEND", "LINE m6", "LINE p1"};
    EXPECT_EQ(walkFrom({}), all);

    // From every entity the walk goes on as from the start, wherever it begins.
    sds::EntityName e{}, next;
    for (size_t k = 0; k < all.size(); ++k) {
        ASSERT_EQ(sds::entnext(e, next), RTNORM);
        EXPECT_EQ(walkFrom(next), Labels(all.begin() + static_cast<long>(k) + 1, all.end())) << all[k];
        e = next;
    }
    sds::EntityName last;
    ASSERT_EQ(sds::entlast(last), RTNORM);
    EXPECT_EQ(label(last), "LINE p1");
    EXPECT_EQ(last, e);
    EXPECT_EQ(sds::entnext(e, next), RTERROR) << "the walk ends there";

    // The erased line has no next; back in the drawing it is walked again.
    cad::Entity* m5 = nullptr;
    for (cad::Handle h : db().modelSpace()->entities)
        if (auto* l = db().get<cad::Line>(h); l && l->layer == "m5") m5 = l;
    ASSERT_TRUE(m5);
    EXPECT_EQ(sds::entnext(m5->id(), next), RTERROR);
    m5->erased = false;
    EXPECT_EQ(walkFrom({}), (Labels{"LINE m1", "INSERT m2", "ATTRIB T1", "ATTRIB T2", "SEQEND", "INSERT m3",
                                    "POLYLINE m4", "VERTEX", "VERTEX", "SEQEND", "LINE m5", "LINE m6", "LINE p1"}));
}

TEST_F(SdsWalk, DeletedEntitiesAreLeftOutAndComeBackInTheirPlace) {
    db().addBlock("B");
    line(db().modelSpace(), "m1");
    cad::BlockReference* ref = insert(db().modelSpace(), "m2", {"T1"});
    line(db().modelSpace(), "m3");
    const sds::EntityName name = ref->id();
    sds::EntityName first, next;
    ASSERT_EQ(sds::entnext({}, first), RTNORM);
    ASSERT_EQ(sds::entdel(name), RTNORM);
    EXPECT_EQ(walkFrom({}), (Labels{"LINE m1", "LINE m3"}));
    EXPECT_EQ(sds::entnext(name, next), RTERROR) << "a deleted entity has no next";
    EXPECT_EQ(walkFrom(first), (Labels{"LINE m3"}));
    ASSERT_EQ(sds::entdel(name), RTNORM);
    EXPECT_EQ(walkFrom({}), (Labels{"LINE m1", "INSERT m2", "ATTRIB T1", "SEQEND", "LINE m3"}));
    // Its old name walks on from its place.
    EXPECT_EQ(walkFrom(name), (Labels{"ATTRIB T1", "SEQEND", "LINE m3"}));
    // An empty drawing has no first entity.
    for (const char* layer : {"m1", "m2", "m3"})
        for (cad::Handle h : db().modelSpace()->entities)
            if (auto* e = db().get<cad::Entity>(h); e && e->layer == layer) {
                ASSERT_EQ(sds::entdel(e->id()), RTNORM);
                break;
            }
    EXPECT_EQ(sds::entnext({}, next), RTERROR);
    EXPECT_EQ(sds::entlast(next), RTERROR);
}

TEST_F(SdsWalk, ABlockDefinitionIsWalkedOnItsOwn) {
    cad::BlockTableRecord* b = db().addBlock("B");
    cad::BlockTableRecord* inner = db().addBlock("INNER");
    line(inner, "i1");
    cad::Entity* b1 = line(b, "b1");
    auto r = std::make_unique<cad::BlockReference>();
    r->name = "INNER";
    r->layer = "b2";
    auto* ref = static_cast<cad::BlockReference*>(db().appendEntity(b, std::move(r)));
    auto a = std::make_unique<cad::Attribute>();
    a->tag = "T";
    db().appendAttribute(ref, std::move(a));
    line(b, "b3");
    line(db().modelSpace(), "m1");
    EXPECT_EQ(walkFrom(b1->id()), (Labels{"INSERT b2", "ATTRIB T", "SEQEND", "LINE b3"}));
    EXPECT_EQ(walkFrom({}), (Labels{"LINE m1"})) << "the drawing's walk keeps to its spaces";
}

TEST_F(SdsWalk, AWalkThatChangesTheDrawingGoesOnFromWhereItIs) {
    db().addBlock("B");
    for (int k = 0; k < 4; ++k) insert(db().modelSpace(), "m" + std::to_string(k), {"FILE", "NAME"});
    // Each FILE attribute rewritten as it is met, and a line added before the
    // walk's place: the walk meets every attribute once and then the new line.
    std::vector<std::string> seen;
    sds::EntityName e{}, next;
    bool added = false;
    while (sds::entnext(e, next) == RTNORM && seen.size() < 100) {
        seen.push_back(label(next));
        sds::ResBuf l;
        ASSERT_EQ(sds::entget(next, l), RTNORM);
        if (l.find(0)->text() == "ATTRIB" && l.find(2)->text() == "FILE") {
            l.set(sds::Item(1, std::string("7")));
            ASSERT_EQ(sds::entmod(l), RTNORM);
        }
        if (!added && seen.size() == 5) {
            ASSERT_EQ(sds::entmake({{0, "LINE"}, {8, "added"}, {10, cad::Point3d{}}, {11, cad::Point3d{1, 0, 0}}}),
                      RTNORM);
            added = true;
        }
        e = next;
    }
    Labels expected;
    for (int k = 0; k < 4; ++k)
        for (const char* part : {"INSERT m", "ATTRIB FILE", "ATTRIB NAME", "SEQEND"})
            expected.push_back(std::string(part) + (part[0] == 'I' ? std::to_string(k) : ""));
    expected.push_back("LINE added");
    EXPECT_EQ(seen, expected);
}

}  // namespace
