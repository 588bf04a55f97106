// Erasing objects one by one and several at once: the same drawing is left,
// with every owner's list in its order, the parts gone with their entity,
// and a write-block with oops bringing back what it took.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/editor.h"

using namespace cad;

namespace {

// A space of lines and references with attributes, a layer table, a dictionary.
struct Drawing {
    Database db;
    std::vector<Handle> lines, refs, attribs, records, entries;
    Handle dict = 0;

    Drawing() {
        db.addBlock("B");
        for (int i = 0; i < 12; ++i) {
            if (i % 4 == 3) {
                auto r = std::make_unique<BlockReference>();
                r->name = "B";
                auto* ref = static_cast<BlockReference*>(db.appendEntity(std::move(r)));
                for (int k = 0; k < 3; ++k) {
                    auto a = std::make_unique<Attribute>();
                    a->tag = "T" + std::to_string(k);
                    attribs.push_back(db.appendAttribute(ref, std::move(a))->handle);
                }
                refs.push_back(ref->handle);
            } else {
                auto l = std::make_unique<Line>();
                l->end = {double(i), 0, 0};
                lines.push_back(db.appendEntity(std::move(l))->handle);
            }
        }
        for (int i = 0; i < 4; ++i) records.push_back(db.addLayer("L" + std::to_string(i))->handle);
        Dictionary* d = db.subDictionary(db.namedObjects(), "TEST");
        dict = d->handle;
        for (int i = 0; i < 4; ++i)
            entries.push_back(db.addToDictionary(d, "K" + std::to_string(i), std::make_unique<XRecord>())->handle);
    }

    // Every list an erase changes, and which objects live.
    std::string state() const {
        std::string s;
        for (Handle h : db.modelSpace()->entities) s += handleToString(h) + " ";
        s += "| ";
        for (Handle h : db.table(TableKind::Layer)->records) s += handleToString(h) + " ";
        s += "| ";
        for (auto& [k, h] : db.get<Dictionary>(dict)->entries) s += k + "=" + handleToString(h) + " ";
        s += "| ";
        for (const auto* list : {&lines, &refs, &attribs, &records, &entries})
            for (Handle h : *list) s += db.object(h) ? "1" : "0";
        s += " " + std::to_string(db.objectCount());
        for (Handle r : refs)
            if (auto* ref = db.get<BlockReference>(r)) {
                s += " [";
                for (Handle a : ref->attributes) s += handleToString(a) + " ";
                s += "]";
            }
        return s;
    }
};

TEST(DatabaseErase, SeveralAtOnceLeaveWhatOneByOneLeaves) {
    struct Case {
        const char* what;
        std::vector<int> picks;  // indexes into lines + refs + attribs + records + entries, as one list
    };
    const Case cases[] = {
        {"some lines", {0, 2, 5}},
        {"every line and reference", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"given twice, out of order", {5, 1, 5, 0}},
        {"a reference with its attributes", {9, 12, 13}},
        {"attributes before their reference", {13, 14, 10}},
        {"attributes only", {12, 16, 20}},
        {"records and dictionary entries", {21, 23, 25, 28}},
        {"a mix", {20, 3, 22, 26, 11, 0}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing one, batch;
        auto all = [](const Drawing& d) {
            std::vector<Handle> v;
            for (const auto* list : {&d.lines, &d.refs, &d.attribs, &d.records, &d.entries}) v.insert(v.end(), list->begin(), list->end());
            return v;
        };
        const std::vector<Handle> a = all(one), b = all(batch);
        ASSERT_EQ(a, b) << "two drawings built alike";
        std::vector<Handle> picked;
        for (int i : c.picks) {
            one.db.erase(a[static_cast<size_t>(i)]);
            picked.push_back(b[static_cast<size_t>(i)]);
        }
        batch.db.erase(picked);
        EXPECT_EQ(batch.state(), one.state());
        // The layer look-up forgets an erased record.
        for (int i = 0; i < 4; ++i) {
            const std::string name = "L" + std::to_string(i);
            EXPECT_EQ(batch.db.layer(name) != nullptr, one.db.layer(name) != nullptr) << name;
        }
    }
}

TEST(DatabaseErase, WriteBlockAndOopsKeepTheOtherEntitiesInOrder) {
    Editor ed;
    Database* db = ed.database();
    std::vector<ObjectId> ids;
    for (int i = 0; i < 30; ++i) {
        auto l = std::make_unique<Line>();
        l->start = {double(i), 0, 0};
        l->end = {double(i), 1, 0};
        ids.push_back(ed.addEntity(std::move(l))->id());
    }
    SelectionSet taken{ids[3], ids[17], ids[4], ids[29], ids[17]};
    const std::vector<Handle> before = db->modelSpace()->entities;
    ed.eraseForOops(taken);
    std::vector<Handle> rest;
    for (size_t i = 0; i < before.size(); ++i)
        if (i != 3 && i != 4 && i != 17 && i != 29) rest.push_back(before[i]);
    EXPECT_EQ(db->modelSpace()->entities, rest);
    EXPECT_EQ(ed.oops(), 4) << "a duplicate in the selection comes back once";
    // Back under their handles, after the others, in the selection's order.
    std::vector<Handle> back = rest;
    for (size_t i : {3u, 17u, 4u, 29u}) back.push_back(before[i]);
    EXPECT_EQ(db->modelSpace()->entities, back);
    for (Handle h : back) EXPECT_NE(db->get<Line>(h), nullptr);
}

}  // namespace
