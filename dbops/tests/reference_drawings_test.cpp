// Reference drawings and their filter bases, layer categories of a drawing's
// layers: what is read, what one store writes and what a failed one leaves.
#include <gtest/gtest.h>

#include <fstream>

#include "base_support.h"
#include "dbops/templates/standard_layers.h"
#include "dbops/xrefs/reference_drawings.h"
#include "testing/fixtures.h"

namespace {

using bt::CatalogTest;
using Names = std::vector<std::string>;
using Ids = std::vector<unsigned>;

class ReferenceDrawings : public CatalogTest {
protected:
    // The stream is a temporary and is closed at the end of its statement, so the content is on
    // disk before the path is returned. Binary mode keeps the bytes as given.
    std::string file(const std::string& name, const std::string& content) {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Adds up the rows a drawing has in all three tables: the drawing, its layers and its applied
    // bases. A sum of 0 means that a store left nothing behind.
    int rowsOf(int xrefId) {
        return count("xr_cadxref", "id = ?", {xrefId}) + count("xr_xreflayermanager", "xrefid = ?", {xrefId}) +
               count("xr_xrefdelgistid", "xrefid = ?", {xrefId});
    }
    zt::TempDir dir{"dbops-xrefs"};
};

TEST_P(ReferenceDrawings, FilterBasesSplitIntoTheDefaultAndTheRest) {
    // A new catalog holds the default basis alone.
    exec("UPDATE xr_gist SET name = ' 删除图框 ' WHERE number = 'XG000000'");
    // The earlier entry in bases shows that names are added to the list; the stored spaces around
    // the default's name are trimmed on reading.
    Names bases{"kept"}, defaults;
    ASSERT_TRUE(dbops::GetXrefGistList(conn(), 0, bases, defaults));
    EXPECT_EQ(bases, Names{"kept"});
    EXPECT_EQ(defaults, Names{"删除图框"});

    exec("UPDATE xr_gist SET name = '删除图框' WHERE number = 'XG000000'");
    exec("INSERT INTO xr_gist (id, name, number) VALUES (2, '删除标注', 'XG000001')");
    exec("INSERT INTO xr_gist (id, name, number) VALUES (3, '删除文字', 'XG000002')");
    // Drawing 40 applied basis 3 alone. For it that basis is the default, and XG000000 moves to
    // the rest.
    exec("INSERT INTO xr_xrefdelgistid (id, xrefid, xrefversion, gistid) VALUES (1, 40, 0, 3)");
    struct Case {
        int xrefId;
        Names bases, defaults;
    } cases[] = {
        {0, {"删除标注", "删除文字"}, {"删除图框"}},
        {40, {"删除图框", "删除标注"}, {"删除文字"}},
        {41, {"删除图框", "删除标注", "删除文字"}, {}},  // a drawing that applied none
    };
    for (const Case& c : cases) {
        Names b, d;
        ASSERT_TRUE(dbops::GetXrefGistList(conn(), c.xrefId, b, d));
        // The order of the other bases is left open, so both sides are sorted before they are
        // compared.
        std::sort(b.begin(), b.end());
        Names want = c.bases;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(b, want) << c.xrefId;
        EXPECT_EQ(d, c.defaults) << c.xrefId;
    }

    Names numbers;
    Ids ids;
    // Numbers and ids run parallel and follow the order of the names asked for, not the order of
    // the ids. A name without a row is passed over, so the results can be shorter than the input.
    ASSERT_TRUE(dbops::GetXrefGist(conn(), {"删除标注", "no such basis", "删除图框"}, numbers, ids));
    EXPECT_EQ(numbers, (Names{"XG000001", "XG000000"}));
    EXPECT_EQ(ids, (Ids{2, 1}));
}

TEST_P(ReferenceDrawings, AStoreWritesEveryRowAndTheFileOrNothing) {
    // These two rows set the highest keys: drawing 6 and layer row 9. New drawings therefore start
    // at 7 and new layer rows at 10.
    exec("INSERT INTO xr_cadxref (id, version, name) VALUES (6, 0, 'older')");
    exec("INSERT INTO xr_xreflayermanager (id, xrefid, xrefversion, layername, layertype) VALUES (9, 6, 0, 'A', 1)");
    dbops::XrefRecord r;
    r.projectId = 7;
    r.regionId = 2;
    r.specialtyId = 1;
    r.name = "plan";
    r.insertX = 10.12345;
    r.insertY = -3.5;
    r.layerNames = {"0", "WALL"};
    // The types pair with layerNames by position: "0" has type 0 and "WALL" has type 5.
    r.layerTypes = {0, 5};
    r.gistIds = {1};
    r.path = file("copy.dxf", "drawing-bytes");

    int first = 0, second = 0;
    ASSERT_TRUE(dbops::InsertCADXref(conn(), r, &first));
    ASSERT_TRUE(dbops::InsertCADXref(conn(), r, &second));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(row("SELECT version, name, pid, regionid, specid FROM xr_cadxref WHERE id = 7", 5),
              (Names{"0", "plan", "7", "2", "1"}));
    // The point as it was shown: three decimals.
    const Names point = row("SELECT insertpntx, insertpnty FROM xr_cadxref WHERE id = 7", 2);
    ASSERT_EQ(point.size(), 2u);
    // 10.12345 is stored as 10.123.
    EXPECT_DOUBLE_EQ(std::stod(point[0]), 10.123);
    EXPECT_DOUBLE_EQ(std::stod(point[1]), -3.5);
    EXPECT_EQ(column("SELECT layername FROM xr_xreflayermanager WHERE xrefid = 8 ORDER BY id"), (Names{"0", "WALL"}));
    EXPECT_EQ(column("SELECT layertype FROM xr_xreflayermanager WHERE xrefid = 8 ORDER BY id"), (Names{"0", "5"}));
    EXPECT_EQ(column("SELECT id FROM xr_xreflayermanager WHERE xrefid = 7 ORDER BY id"), (Names{"10", "11"}));
    EXPECT_EQ(column("SELECT gistid FROM xr_xrefdelgistid WHERE xrefid = 8"), Names{"1"});
    EXPECT_EQ(count("xr_cadxref", "id = 8 AND fblob IS NOT NULL"), 1);

    // A missing file, and a key that is taken: nothing of either stays.
    dbops::XrefRecord missing = r;
    missing.path = dir.path() + "/none.dxf";
    int untouched = -5;
    EXPECT_FALSE(dbops::InsertCADXref(conn(), missing, &untouched));
    // The caller's id is written on success only; here it keeps its -5.
    EXPECT_EQ(untouched, -5);
    // 7 and 8 are taken, so 9 is the id the failed store would have got. No row in any of the
    // three tables carries it.
    EXPECT_EQ(rowsOf(9), 0);
    dbops::XrefRecord taken = r;
    // A record with its own xrefId asks for that key instead of the next one, and 6 is taken.
    taken.xrefId = 6;
    EXPECT_FALSE(dbops::InsertCADXref(conn(), taken));
    // The two rows are the older drawing and its layer from the start of the test; no layer or
    // basis of the refused record joined them.
    EXPECT_EQ(rowsOf(6), 2);

    // Without layers and bases only the drawing row and its file.
    dbops::XrefRecord bare;
    bare.path = r.path;
    int third = 0;
    ASSERT_TRUE(dbops::InsertCADXref(conn(), bare, &third));
    EXPECT_EQ(rowsOf(third), 1);
}

TEST_P(ReferenceDrawings, TheListGivesEachDrawingOnceAtItsHighestVersion) {
    exec("INSERT INTO xr_cadxref (id, version, name, insertpntx, insertpnty, pid, regionid, specid) "
         "VALUES (3, 0, 'first', 1, 2, 7, 2, 1)");
    // This higher version replaces "first" in the list. It also carries spaces, which are trimmed,
    // and a NULL coordinate, which is read as 0.
    exec("INSERT INTO xr_cadxref (id, version, name, insertpntx, insertpnty, pid, regionid, specid) "
         "VALUES (3, 1, ' second ', 5.5, NULL, 7, 2, 1)");
    exec("INSERT INTO xr_cadxref (id, version, name, pid, regionid, specid) VALUES (4, 0, 'other region', 7, 9, 1)");
    Ids ids{99};
    Names names;
    std::vector<double> xs, ys;
    ASSERT_TRUE(dbops::GetCADXrefList(conn(), 7, 2, 1, ids, names, xs, ys));
    // Ids are added behind the 99. Drawing 4 lies in region 9 and is left out.
    EXPECT_EQ(ids, (Ids{99, 3}));
    EXPECT_EQ(names, Names{"second"});
    EXPECT_EQ(xs, std::vector<double>{5.5});
    EXPECT_EQ(ys, std::vector<double>{0.0});
}

TEST_P(ReferenceDrawings, LayerCategoriesOfLayersAndOfNames) {
    Names names, remarks;
    Ids ids;
    // With no stored category the list still holds one entry, the unknown category with id 0.
    ASSERT_TRUE(dbops::GetLayerTypeList(conn(), names, ids, remarks));
    EXPECT_EQ(names, Names{"未知类别图层"});
    EXPECT_EQ(remarks, Names{"没有对应类别的图层"});
    EXPECT_EQ(ids, Ids{0});

    exec("INSERT INTO xr_layertype (id, name, remark) VALUES (5, '建筑', 'a')");
    exec("INSERT INTO xr_layertype (id, name, remark) VALUES (2, '结构 ', 'b')");
    exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (1, 'WALL', 5, 1)");
    exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (2, 'WALL', 2, 1)");
    exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (3, 'DOOR', 5, 3)");
    exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (4, 'LOST', 8, 3)");
    Names types;
    ASSERT_TRUE(dbops::GetLayerTypeOfLayer(conn(), {"WALL", "DOOR", "none", "LOST"}, types));
    // The results match the input by position. "none" has no layer row and LOST points to type 8,
    // which has no category row; both get the unknown category. WALL has two rows, and the name of
    // type 2 is expected.
    EXPECT_EQ(types, (Names{"结构", "建筑", "未知类别图层", "未知类别图层"}));
    Names none;
    ASSERT_TRUE(dbops::GetLayerTypeOfLayer(conn(), {}, none));
    EXPECT_TRUE(none.empty());

    Ids typeIds;
    ASSERT_TRUE(dbops::GetLayerTypeId(conn(), {"建筑", "未知类别图层", "建筑"}, typeIds));
    // A repeated name gives a repeated id, so the ids stay in step with the names; the unknown
    // category has id 0 without needing a row.
    EXPECT_EQ(typeIds, (Ids{5, 0, 5}));

    Names all, allRemarks;
    Ids allIds;
    ASSERT_TRUE(dbops::GetLayerTypeList(conn(), all, allIds, allRemarks));
    EXPECT_EQ(all.back(), "未知类别图层");
    // Two stored categories and the unknown one, which is put at the end.
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(allIds.back(), 0u);
}

TEST_P(ReferenceDrawings, ReadersFailWhenTheirTableIsMissing) {
    exec("DROP TABLE xr_gist");
    exec("DROP TABLE xr_layertype");
    Names a, b, c;
    Ids ids;
    EXPECT_FALSE(dbops::GetXrefGistList(conn(), 0, a, b));
    EXPECT_FALSE(dbops::GetXrefGist(conn(), {"x"}, a, ids));
    EXPECT_FALSE(dbops::GetLayerTypeList(conn(), a, ids, c));
    EXPECT_TRUE(a.empty());  // the unknown category is not added after a failure
    EXPECT_FALSE(dbops::GetLayerTypeId(conn(), {"x"}, ids));
}

ZT_INSTANTIATE_ENGINES(ReferenceDrawings);

}  // namespace
