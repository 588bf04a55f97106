// Look-ups without casts: the kind every object carries, the hashed index of
// record names, and the writer that formats its groups itself and writes a
// file a piece at a time.
#include <gtest/gtest.h>
#include <vector>
#include <charconv>
#include <random>

#include <cmath>
#include <limits>

#include "cad/database.h"
#include "cad/dxf.h"
#include "test_util.h"

using namespace cad;

namespace {

std::unique_ptr<DbObject> made(const char* dxfName) {
    const ObjectSpec* s = findSpec(dxfName);
    return s ? s->make() : nullptr;
}

// What kindCast answers for o is what dynamic_cast answers, for every class.
template <class T>
void expectCastAgrees(DbObject& o) {
    EXPECT_EQ(static_cast<void*>(kindCast<T>(&o)), static_cast<void*>(dynamic_cast<T*>(&o)))
        << o.dxfName() << " as " << typeid(T).name();
}
template <class... T>
void expectCastsAgree(DbObject& o) {
    (expectCastAgrees<T>(o), ...);
}

void checkAllCasts(DbObject& o) {
    expectCastsAgree<DbObject, Entity, SymbolTable, SymbolTableRecord, LayerTableRecord, TextStyleTableRecord,
                     LinetypeTableRecord, AppIdTableRecord, VportTableRecord, ViewTableRecord, UcsTableRecord,
                     DimStyleTableRecord, BlockTableRecord, Dictionary, XRecord, GroupObject, Layout,
                     ImageDefinition, ImageDefinitionReactor, Line, Circle, Arc, PointEntity, Text, Attribute,
                     AttributeDefinition, MText, BlockReference, Vertex2d, SequenceEnd, Polyline2d, LwPolyline,
                     Spline, Hatch, RasterImage, Viewport, RawObject>(o);
}

std::string blockName(int i) { return "Detail-" + std::to_string(i); }

}  // namespace

// Every modelled type, made from its description, copied, and raw objects of
// both sorts: the kind tag gives the answers of the cast it replaces.
TEST(ObjectKinds, AgreeWithTheCastsForEveryType) {
    const char* types[] = {"TABLE",    "LAYER",  "STYLE",      "LTYPE",      "APPID",   "VPORT",   "VIEW",
                           "UCS",      "DIMSTYLE", "BLOCK_RECORD", "DICTIONARY", "XRECORD", "GROUP",   "LAYOUT",
                           "IMAGEDEF", "IMAGEDEF_REACTOR", "LINE", "CIRCLE", "ARC", "POINT", "TEXT",
                           "ATTRIB",   "ATTDEF", "MTEXT",      "INSERT",     "VERTEX",  "SEQEND",  "POLYLINE",
                           "LWPOLYLINE", "SPLINE", "HATCH",    "IMAGE",      "VIEWPORT", "SPATIAL_FILTER"};
    for (const char* t : types) {
        SCOPED_TRACE(t);
        std::unique_ptr<DbObject> o = made(t);
        ASSERT_NE(o, nullptr);
        checkAllCasts(*o);
        std::unique_ptr<DbObject> copy = o->clone();
        EXPECT_EQ(copy->kind(), o->kind());
        checkAllCasts(*copy);
    }
    RawObject rawEntity("ELLIPSE", true), rawObject("DICTIONARYVAR", false);
    checkAllCasts(rawEntity);
    checkAllCasts(rawObject);

    // An attribute given its definition's text stays an attribute, and a
    // text copied out of an attribute is a text.
    AttributeDefinition def;
    def.text = "A1";
    Attribute att;
    static_cast<Text&>(att) = static_cast<const Text&>(def);
    EXPECT_EQ(att.kind(), ObjectKind::Attribute);
    EXPECT_EQ(att.text, "A1");
    checkAllCasts(att);
    Text sliced(att);
    EXPECT_EQ(sliced.kind(), ObjectKind::Text);
    checkAllCasts(sliced);
}

// Renames through the plain member, erases, an erase taken back under the same
// handle and the copy an undo step keeps: the index answers as a walk of the
// table would, in a table large enough that only the index can be quick.
TEST(RecordIndex, FollowsRenamesErasesAndRestores) {
    Database db;
    std::vector<BlockTableRecord*> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back(db.addBlock(blockName(i)));
    EXPECT_EQ(db.block("DETAIL-17"), blocks[17]) << "names compare without ASCII case";
    EXPECT_EQ(db.addBlock("detail-17"), blocks[17]) << "an existing name is not added twice";

    // Renamed: gone under the old name, found under the new one.
    blocks[5]->name = "Renamed";
    EXPECT_EQ(db.block(blockName(5)), nullptr);
    EXPECT_EQ(db.block("RENAMED"), blocks[5]);
    // Two names swapped: each found under the other's.
    blocks[1]->name = blockName(2);
    blocks[2]->name = blockName(1);
    EXPECT_EQ(db.block(blockName(1)), blocks[2]);
    EXPECT_EQ(db.block(blockName(2)), blocks[1]);
    // A rename after the look-ups have settled is still seen.
    EXPECT_EQ(db.block(blockName(100)), blocks[100]);
    blocks[100]->name = "Later";
    EXPECT_EQ(db.block(blockName(100)), nullptr);
    EXPECT_EQ(db.block("later"), blocks[100]);

    // Erased: not found, and the name can be taken by a new record.
    const Handle erased = blocks[7]->handle;
    auto kept = db.clone();  // what an undo step holds
    auto copy = blocks[7]->clone();
    db.erase(erased);
    EXPECT_EQ(db.block(blockName(7)), nullptr);
    EXPECT_EQ(db.block(blockName(8)), blocks[8]);
    EXPECT_EQ(kept->block(blockName(7))->handle, erased) << "the copy kept before the erase";
    // Taken back under its handle, as oops and entdel bring objects back.
    DbObject* back = db.add(std::move(copy), db.table(TableKind::BlockRecord)->handle, erased);
    db.table(TableKind::BlockRecord)->records.push_back(back->handle);
    ASSERT_EQ(back->handle, erased);
    EXPECT_EQ(db.block(blockName(7)), back);
    db.erase(erased);
    BlockTableRecord* fresh = db.addBlock(blockName(7));
    EXPECT_NE(fresh->handle, erased);
    EXPECT_EQ(db.block(blockName(7)), fresh);

    // The same answers after a save and a load, under the same handles.
    const std::string dir = cadtest::tempDir();
    writeDxfFile(db, dir + "/library.dxf");
    auto loaded = readDxfFile(dir + "/library.dxf");
    for (int i = 0; i < 3000; ++i) {
        const BlockTableRecord* now = db.block(blockName(i));
        const BlockTableRecord* read = loaded->block(blockName(i));
        ASSERT_EQ(now == nullptr, read == nullptr) << blockName(i);
        if (!now) continue;
        EXPECT_EQ(read->handle, now->handle);
        EXPECT_EQ(loaded->get<BlockTableRecord>(now->handle), read);
    }
    EXPECT_EQ(loaded->block("renamed")->handle, blocks[5]->handle);
    std::filesystem::remove_all(dir);
}

// A file naming one record twice (a layer in two cases, a block twice): the
// first one read is the record, and a look-up finds it under either spelling.
TEST(RecordIndex, DuplicateNamesOnReadKeepTheFirst) {
    Database src;
    LayerTableRecord* walls = src.addLayer("Walls");
    walls->color = 3;
    LayerTableRecord* second = src.addLayer("Walls2");
    second->color = 5;
    BlockTableRecord* a = src.addBlock("Door");
    src.appendEntity(a, std::make_unique<Line>());
    BlockTableRecord* b = src.addBlock("Door2");
    src.appendEntity(b, std::make_unique<Circle>());
    std::string text = writeDxf(src);
    // Rename the second of each in the file text only.
    auto rename = [&](const std::string& from, const std::string& to) {
        for (size_t at = text.find("\n" + from + "\n"); at != std::string::npos;
             at = text.find("\n" + from + "\n", at + 1))
            text.replace(at + 1, from.size(), to);
    };
    rename("Walls2", "WALLS");
    rename("Door2", "door");
    auto db = readDxf(text);
    LayerTableRecord* layer = db->layer("walls");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->color, 3);
    EXPECT_EQ(layer->handle, walls->handle);
    EXPECT_EQ(db->layer("WALLS"), layer);
    BlockTableRecord* door = db->block("DOOR");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->handle, a->handle);
    size_t named = 0;
    for (Handle h : db->table(TableKind::Layer)->records) named += sameName(db->get<LayerTableRecord>(h)->name, "walls");
    EXPECT_EQ(named, 1u);
}

// Reals with few decimals take a way of their own to the same text as the
// shortest form of std::to_chars: short decimals of every length, the range's
// edges, values just off a short decimal, and arbitrary doubles around it.
TEST(DxfWriter, ShortDecimalsFormatAsTheShortestText) {
    const auto expected = [](double v) {
        char buf[kRealTextSize];
        char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        std::string text(buf, end);
        if (text.find_first_of(".en") == std::string::npos) text += ".0";
        return text;
    };
    std::vector<double> values = {1e-3, 0.0015, 99999.999999999, 1e5, 12.5, 0.1, 0.3, 2.675, 1e-2, 0.00999,
                                  1e6, 1200000, 123456, 1e13, 99999999999999, 1e14, 200010, 0.30000000000000004};
    for (double edge : {1e-3, 1e5, 1.0, 0.1, 10.0, 1e14, 1e13})
        for (double toward : {0.0, 1e300}) values.push_back(std::nextafter(edge, toward));
    std::mt19937_64 random(76);
    std::uniform_int_distribution<int> digits(1, 12);
    std::uniform_int_distribution<int> decimals(0, 14);
    std::uniform_real_distribution<double> anywhere(-2e14, 2e14), near(-2e5, 2e5);
    const auto power = [](int k) {
        double p = 1;
        for (; k > 0; --k) p *= 10;
        return p;
    };
    for (int i = 0; i < 300000; ++i) {
        // A decimal of up to twelve digits with up to fourteen behind the point.
        std::uniform_int_distribution<long long> mantissa(1, static_cast<long long>(power(digits(random))) - 1);
        const double v = static_cast<double>(mantissa(random)) / power(decimals(random));
        values.push_back(v);
        values.push_back(-v);
        values.push_back(std::nextafter(v, 1e300));
        values.push_back(anywhere(random));
        values.push_back(near(random));
        // Whole numbers with trailing zeros, where the exponent form can be shorter.
        values.push_back(static_cast<double>(mantissa(random) % 100000) * power(decimals(random)));
    }
    int wrong = 0;
    for (double v : values) {
        if (v == 0) continue;
        char buf[kRealTextSize];
        const std::string got(buf, formatReal(v, buf));
        if (got != expected(v) && ++wrong <= 5) ADD_FAILURE() << got << " for " << expected(v);
    }
    EXPECT_EQ(wrong, 0);
}

// Group codes and reals as the writer formats them itself: the code right
// aligned in three places, reals shortest and read back to the same double,
// angles to fifteen digits.
TEST(DxfWriter, FormatsCodesAndRealsAsBefore) {
    struct Case {
        double v;
        const char* text;
    };
    const Case reals[] = {{0.0, "0.0"},       {-0.0, "0.0"},     {1.0, "1.0"},          {-2.0, "-2.0"},
                          {0.1, "0.1"},       {1e22, "1e+22"},   {123456789.0, "123456789.0"},
                          {1.5e-7, "1.5e-07"}, {std::numeric_limits<double>::infinity(), "0.0"},
                          {std::nan(""), "0.0"}};
    for (const Case& c : reals) {
        EXPECT_EQ(formatReal(c.v), c.text) << c.v;
        char buf[kRealTextSize];
        EXPECT_EQ(std::string(buf, formatReal(c.v, buf)), c.text);
    }
    for (double v : {1.0 / 3, 2.0 / 3 * 1e300, 4.9e-324, 12345.678901234567}) {
        const Group g = Group::real(10, v);
        EXPECT_EQ(g.asReal(), v) << g.value;
    }

    std::string out;
    DxfSink sink(out);
    sink.integer(0, 1);
    sink.integer(70, -5);
    sink.real(1040, 2.5);
    sink.integer(1071, 123456789012LL);
    sink.str(1999, "x");
    sink.integer(-3, 0);
    EXPECT_EQ(out, "  0\n1\n 70\n-5\n1040\n2.5\n1071\n123456789012\n1999\nx\n -3\n0\n");

    Database db;
    auto arc = std::make_unique<Arc>();
    arc->startAngle = 30 * kPi / 180;
    arc->endAngle = 1.0;  // 57.2957795130823 degrees to fifteen digits
    db.appendEntity(std::move(arc));
    const std::string text = writeDxf(db);
    EXPECT_NE(text.find(" 50\n30.0\n"), std::string::npos);
    EXPECT_NE(text.find(" 51\n57.2957795130823\n"), std::string::npos);
}

// A file larger than the writer's piece of a megabyte: written a piece at a time, it holds
// the same bytes as the text made in memory, and ezdxf reads it.
TEST(DxfWriter, AFileWrittenInPiecesIsTheWholeText) {
    Database db;
    for (int i = 0; i < 12000; ++i) {
        auto t = std::make_unique<Text>();
        t->position = {i * 1.5, i * 0.25, 0};
        t->text = "房间 " + std::to_string(i);
        db.appendEntity(std::move(t));
    }
    const std::string dir = cadtest::tempDir();
    const std::string path = dir + "/pieces.dxf";
    writeDxfFile(db, path);
    const std::string file = cadtest::readFile(path);
    EXPECT_GT(file.size(), size_t{3} << 19);  // more than one piece
    EXPECT_EQ(file, writeDxf(db));
    const std::string json = cadtest::ezdxfCheck(path);
    EXPECT_NE(json.find("\"errors\": []"), std::string::npos) << json.substr(0, 2000);
    EXPECT_NE(json.find("\"fixes\": []"), std::string::npos) << json.substr(0, 2000);
    EXPECT_NE(json.find("房间 11999"), std::string::npos);
    std::filesystem::remove_all(dir);
}
