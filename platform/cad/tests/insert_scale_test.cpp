// The scale factors of a block reference in the file: one group each for x,
// y and z, read back by the host and by ezdxf alike.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "test_util.h"

using namespace cad;

namespace {

// One row pairs a scale and an angle in degrees with the JSON text expected from ezdxf. That text
// holds rotation and scale side by side, so a single substring search checks both values.
struct ScaleCase {
    Vector3d scale;
    double degrees;
    const char* ezdxf;  // how ezdxf reports scale and rotation
};

// The tests pair row i with the i-th handle, so the order here is also the order of the references
// in the drawing. The rows cover the unit scale, three unlike factors, y alone, a mirrored x and a
// negative z.
const ScaleCase kScales[] = {
    {{1, 1, 1}, 0, "\"rotation\": 0.0, \"scale\": [1.0, 1.0, 1.0]"},
    {{2, 0.5, 3}, 90, "\"rotation\": 90.0, \"scale\": [2.0, 0.5, 3.0]"},
    {{1, 4, 1}, 0, "\"rotation\": 0.0, \"scale\": [1.0, 4.0, 1.0]"},
    {{-1, 1, 1}, 45, "\"rotation\": 45.0, \"scale\": [-1.0, 1.0, 1.0]"},
    {{1, 1, -2.5}, 0, "\"rotation\": 0.0, \"scale\": [1.0, 1.0, -2.5]"},
};

// Appends the handles to refs in the order of kScales. Callers pass an empty vector, otherwise
// refs[i] and kScales[i] would no longer belong together.
std::unique_ptr<Database> drawingOfReferences(std::vector<Handle>& refs) {
    auto db = std::make_unique<Database>();
    BlockTableRecord* b = db->addBlock("DOOR");
    auto l = std::make_unique<Line>();
    l->end = {1, 2, 0};
    db->appendEntity(b, std::move(l));
    for (const ScaleCase& c : kScales) {
        auto r = std::make_unique<BlockReference>();
        r->name = "DOOR";
        r->scale = c.scale;
        // The entity holds radians while the table and the file use degrees: 90 becomes pi/2.
        r->rotation = c.degrees * kPi / 180;
        // The pointer r is empty after the move, so the handle is taken from the stored entity
        // that appendEntity returns.
        refs.push_back(db->appendEntity(std::move(r))->handle);
    }
    return db;
}

// The groups of the record that carries the handle, as "code=value" lines.
std::vector<std::string> recordOf(const std::string& text, Handle h) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Group codes may be padded with leading spaces. On a blank line find_first_not_of gives npos,
    // and std::min turns that into the line's length, so substr yields an empty string instead of
    // throwing. Blank lines stay in the list, which keeps codes and values paired.
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(std::min(l.find_first_not_of(' '), l.size())));
    std::vector<std::string> out;
    // Stepping by two keeps i on group codes. A record matches if its first group after the 0 is a
    // 5 with the wanted handle, so a mere mention of that handle under another code is passed
    // over.
    for (size_t i = 0; i + 3 < lines.size(); i += 2) {
        if (lines[i] != "0" || lines[i + 2] != "5" || lines[i + 3] != handleToString(h)) continue;
        // The copy begins with the 5 group and ends at the next code 0. Only codes are compared,
        // so a value of "0", such as the layer name, does not end the record.
        for (size_t k = i + 2; k + 1 < lines.size() && lines[k] != "0"; k += 2)
            out.push_back(lines[k] + "=" + lines[k + 1]);
    }
    return out;
}

// Compares whole "code=value" strings, so "42=0.5" is not found in a group "42=0.55".
bool has(const std::vector<std::string>& groups, const std::string& g) {
    return std::find(groups.begin(), groups.end(), g) != groups.end();
}

TEST(InsertScale, EachAxisHasItsGroupAndRoundTrips) {
    std::vector<Handle> refs;
    auto db = drawingOfReferences(refs);
    std::string text = writeDxf(*db);
    std::unique_ptr<Database> back = readDxf(text);
    for (size_t i = 0; i < refs.size(); ++i) {
        const ScaleCase& c = kScales[i];
        SCOPED_TRACE(i);
        std::vector<std::string> groups = recordOf(text, refs[i]);
        // A factor of 1 is left out of the file. For {1, 4, 1} the 42 group must be there and the
        // 43 group must not.
        EXPECT_EQ(has(groups, "42=" + formatReal(c.scale.y)), c.scale.y != 1);
        EXPECT_EQ(has(groups, "43=" + formatReal(c.scale.z)), c.scale.z != 1);
        for (const char* legacy : {"51=", "61="}) {
            // rfind with position 0 can match at the start of the string only, so this is a prefix
            // test that ignores the value.
            for (const std::string& g : groups) EXPECT_NE(g.rfind(legacy, 0), 0u) << g;
        }
        auto* r = back->get<BlockReference>(refs[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->scale, c.scale);
        // The angle goes through degrees and back, so it is compared with a tolerance, while the
        // scale above must come back exactly.
        EXPECT_NEAR(r->rotation, c.degrees * kPi / 180, 1e-12);
        EXPECT_TRUE(r->extras.empty());
    }
    // Writing the drawing that was read must give the same text again, which also covers groups
    // not checked one by one above.
    EXPECT_EQ(writeDxf(*back), text);
}

TEST(InsertScale, EzdxfReadsTheSameScaleAndFindsNothingToFix) {
    std::vector<Handle> refs;
    auto db = drawingOfReferences(refs);
    std::string dir = cadtest::tempDir();
    std::string path = dir + "/doors.dxf";
    writeDxfFile(*db, path);
    std::string json = cadtest::ezdxfCheck(path);
    EXPECT_NE(json.find("\"errors\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("\"fixes\": []"), std::string::npos) << json;
    for (size_t i = 0; i < refs.size(); ++i) {
        std::string entity = "\"handle\": \"" + handleToString(refs[i]) + "\"";
        size_t at = json.find(entity);
        // Stops here if the handle is absent, because the substr below would throw on npos.
        ASSERT_NE(at, std::string::npos) << json;
        // Keys are sorted: the handle, then layer, name, rotation and scale, then the type.
        std::string item = json.substr(at, json.find("\"type\"", at) - at);
        // The slice ends before this entity's type, so the scale of a later reference cannot
        // satisfy the search.
        EXPECT_NE(item.find(kScales[i].ezdxf), std::string::npos) << item;
    }
    std::filesystem::remove_all(dir);
}

// A drawing as earlier versions of the host saved it: the y and z scale
// under 51 and 61.
const std::string kEarlierSave =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n20\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\nDOOR\n70\n0\n"
        "10\n0.0\n20\n0.0\n30\n0.0\n3\nDOOR\n1\n\n0\nENDBLK\n5\n21\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n"
        "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n"
        "2\nDOOR\n10\n1.0\n20\n2.0\n30\n0.0\n41\n2.0\n51\n0.5\n61\n3.0\n0\nENDSEC\n0\nEOF\n";

// Such drawings keep their scale, and the next save writes it where DXF has it.
TEST(InsertScale, EarlierSavesKeepTheirScale) {
    std::unique_ptr<Database> db = readDxf(kEarlierSave);
    auto* r = db->get<BlockReference>(0x30);
    ASSERT_NE(r, nullptr);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(r->scale, (Vector3d{2, 0.5, 3}));
    EXPECT_TRUE(r->extras.empty());
    // Handle 0x30 is the "30" after the INSERT's group 5, since handles are hexadecimal text.
    // Finding it again in the new text shows that the handle survives the save.
    std::vector<std::string> groups = recordOf(writeDxf(*db), 0x30);
    EXPECT_TRUE(has(groups, "41=2.0") && has(groups, "42=0.5") && has(groups, "43=3.0"));
    EXPECT_FALSE(has(groups, "51=0.5") || has(groups, "61=3.0"));
}

TEST(InsertScale, OpenedAndSavedInTheEditorOthersReadTheScale) {
    std::string dir = cadtest::tempDir();
    ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
    std::string path = dir + "/doors.dxf";
    cadtest::writeFile(path, kEarlierSave);
    {
        // The inner scope destroys the editor before the saved file is read back.
        Editor ed;
        ASSERT_EQ(ed.openDocument(path), RTNORM);
        EXPECT_EQ(ed.command({"qsave"}), RTNORM) << ed.history();
        ed.closeDocument();
    }
    std::vector<std::string> groups = recordOf(cadtest::readFile(path), 0x30);
    EXPECT_TRUE(has(groups, "42=0.5") && has(groups, "43=3.0"));
    std::string json = cadtest::ezdxfCheck(path);
    EXPECT_NE(json.find("\"scale\": [2.0, 0.5, 3.0]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"errors\": []"), std::string::npos) << json;
    std::filesystem::remove_all(dir);
}

TEST(DxfSave, ReplacesTheDrawingWholeAndAFailedSaveLeavesIt) {
    std::string dir = cadtest::tempDir();
    std::string path = dir + "/plan.dxf";
    cadtest::writeFile(path, "old drawing");
    std::vector<Handle> refs;
    auto db = drawingOfReferences(refs);
    // The drawing's own path differs from the target, so a write that took over the target path
    // would show up below.
    db->path = dir + "/own.dxf";
    writeDxfFile(*db, path);
    EXPECT_EQ(cadtest::readFile(path), writeDxf(*db));
    EXPECT_EQ(db->path, dir + "/own.dxf") << "a write leaves the drawing's own path as it was";
    size_t files = 0;
    // The comparison adds 1 for each entry other than plan.dxf. own.dxf is never written, so the
    // count must be 0.
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.path() != path;
    EXPECT_EQ(files, 0u) << "a temp file was left beside the drawing";

    // A folder that cannot be written to: the save fails, says so, and the
    // drawing there is as it was.
    if (::geteuid() != 0) {
        ::chmod(dir.c_str(), 0555);
        // Mode 0555 still lets the folder be listed and entered but allows no new entry in it.
        // Root is not held by these bits, hence the check of the user id.
        EXPECT_THROW(writeDxfFile(*db, path), DxfError);
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(cadtest::readFile(path), writeDxf(*db));
    }
    // A missing parent folder makes the save fail for root as well.
    EXPECT_THROW(writeDxfFile(*db, dir + "/missing/plan.dxf"), DxfError);
    std::filesystem::remove_all(dir);
}

}  // namespace
