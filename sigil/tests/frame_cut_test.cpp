// Cutting frames out of a drawing and saving the source drawing: the files
// written, read back by the host and by an independent reader, the copies of
// referenced files under their systematic names, and the working drawing
// left exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad/dxf.h"
#include "cad/entities/curves.h"
#include "cad/layouts.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "drawing_ops.h"
#include "frame_cut.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "module.h"
#include "reference_clip.h"
#include "sheetguard_binding.h"
#include "sigil_support.h"
#include "source_drawing.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "ui/test_driver.h"
#include "win/registry.h"
#include "workstation.h"

namespace {

namespace fs = std::filesystem;
using sigiltest::InsertFrame;

// Block name of the frames cut in these tests. SetUp gives the block a 400 x 300 rectangle with
// its corner at the origin, so for a frame at {0, 0} anything that spans x = 400 crosses the
// border.
constexpr const char* kFrameBlock = "_TOLVA_12_1_40000_30000";

// Read in binary so that files can be compared byte for byte. A path that cannot be opened gives
// an empty string, not a failure.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The number of errors ezdxf's audit finds, and the layouts it sees.
std::string ezdxfErrors(const std::string& path) {
    std::string out;
    // Prints one line such as "0 ['Layout1', 'Model']". The layout names are sorted, so their
    // order in the file does not matter. Callers compare the whole line, or just its first two
    // characters "0 ", which a count of 10 would not match.
    zt::RunPython({"-c",
                   "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                   "print(len(a.errors), sorted(d.layouts.names()))",
                   path},
                  &out);
    return out;
}

// The database takes ownership, and the pointer returned is only borrowed. Tests that reopen the
// drawing keep the entity's handle instead.
cad::Line* addLine(cad::Database& db, cad::BlockTableRecord* space, cad::Point3d a, cad::Point3d b,
                   const std::string& layer = "0") {
    auto l = std::make_unique<cad::Line>();
    l->start = a;
    l->end = b;
    l->layer = layer;
    return static_cast<cad::Line*>(db.appendEntity(space, std::move(l)));
}

// The reference finds its block by name. For "part", which measures 100 x 50, a reference at {350,
// 100} covers 350..450 by 100..150.
cad::BlockReference* addReference(cad::Database& db, cad::BlockTableRecord* space, const std::string& name,
                                  cad::Point3d at) {
    auto r = std::make_unique<cad::BlockReference>();
    r->name = name;
    r->position = at;
    return static_cast<cad::BlockReference*>(db.appendEntity(space, std::move(r)));
}

// An image of 100 x 100 pixels, one drawing unit each, its lower left corner at `at`.
cad::RasterImage* addImage(cad::Database& db, cad::BlockTableRecord* space, const std::string& file, cad::Point3d at) {
    // The definition goes into the dictionary before the image is made, because the image links to
    // it by the handle it has once it is in the database. The key is fixed, so a test adds one
    // image per drawing. The file need not exist.
    auto def = std::make_unique<cad::ImageDefinition>();
    def->fileName = file;
    def->imageSize = {100, 100};
    auto* dict = db.subDictionary(db.namedObjects(), "ACAD_IMAGE_DICT");
    cad::DbObject* d = db.addToDictionary(dict, "PHOTO", std::move(def));
    auto img = std::make_unique<cad::RasterImage>();
    img->position = at;
    img->imageSize = {100, 100};
    img->imageDef = d->handle;
    return static_cast<cad::RasterImage*>(db.appendEntity(space, std::move(img)));
}

cad::Viewport* addViewport(cad::Database& db, cad::BlockTableRecord* space, cad::Point3d center, double size,
                           cad::Point3d viewCenter, double viewHeight) {
    auto vp = std::make_unique<cad::Viewport>();
    vp->center = center;
    // The viewport is square, so viewHeight is also the width of model space it shows: size 100
    // with viewCenter {5000, 0} and viewHeight 100 shows x 4950..5050 and y -50..50 at scale 1.
    vp->width = vp->height = size;
    vp->viewCenter = viewCenter;
    vp->viewHeight = viewHeight;
    return static_cast<cad::Viewport*>(db.appendEntity(space, std::move(vp)));
}

class FrameCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are set first, since TempFolder is asked for its path further down. The
        // module state is global, so it is reset here to keep one test's values out of the next.
        sigiltest::UseFolders(dir.path());
        sigil::State() = sigil::ModuleState{};
        sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
        // The offset at which the file name starts in modulePath, which is the length of the
        // folder put in front of it.
        sigil::State().fileNamePos = zt::BinDir().size();
        ASSERT_TRUE(sigil::LoadSheetguard());
        temp = sigiltest::TempFolder();
        // The referenced drawing: a 100 x 50 rectangle.
        cad::Database part;
        // Four lines that close the rectangle. Tests later count them: a bound "part" must hold
        // four entities.
        for (auto [a, b] : {std::pair{cad::Point3d{0, 0}, cad::Point3d{100, 0}}, {{100, 0}, {100, 50}},
                            {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}}})
            addLine(part, part.modelSpace(), a, b);
        cad::writeDxfFile(part, dir.file("part.dxf"));
        // The content does not matter, because the tests only look at whether the file is found
        // and copied, never at its pixels.
        std::ofstream(dir.file("photo.png"), std::ios::binary) << "not really a picture";
        ASSERT_EQ(ed().newDocument(), cad::RTNORM);
        sigiltest::AddFrameBlock(db(), kFrameBlock, {0, 0}, {400, 300}, {});
        // The block "part" now stores the full path of part.dxf. Tests compare xrefPath with that
        // path to see that a cut has not redirected the working drawing to a copy.
        ASSERT_TRUE(cad::attachXref(db(), "part", dir.file("part.dxf")));
    }
    // GoogleTest also calls this after a fatal failure in SetUp, so it runs even when
    // LoadSheetguard did not succeed.
    void TearDown() override {
        sigil::FreeSheetguard();
        sigil::State() = sigil::ModuleState{};
    }
    cad::Editor& ed() { return host.editor(); }
    // Asks the editor for the current document's database at each call, so after saveAndReopen it
    // gives the reopened one. Do not hold the reference across that call.
    cad::Database& db() { return *ed().database(); }

    // A frame at the origin whose Box attribute already holds its box, as
    // the frame commands leave it.
    sigil::FrameRecord placeFrame(cad::BlockTableRecord* space, const std::string& layout, cad::Point3d at = {}) {
        // The frame is inserted with an empty Box attribute. FrameBoxForCut is expected to return
        // false at this stage, and the box it fills in is handed to WriteFrameBox all the same.
        // With the attribute settled here, tests can demand that a cut leaves the drawing's saved
        // form unchanged.
        auto* ref = InsertFrame(db(), space, kFrameBlock, at, {{"Box", ""}});
        sigil::ExtentsBox box;
        EXPECT_FALSE(sigil::FrameBoxForCut(box, ref->id()));
        EXPECT_TRUE(sigil::WriteFrameBox(box, ref->id()));
        sigil::FrameRecord r;
        // The record holds an object id, which is good only for the database it came from. Tests
        // that reopen the drawing replace it through idOf.
        r.blockRefId = ref->id();
        r.layoutName = layout;
        return r;
    }
    // Saves and reopens the working drawing, as a user's drawing is when a
    // check-in starts; returns the ids of the entities of space by handle.
    void saveAndReopen() {
        // Handles are stored in the file and survive this, while object ids and entity pointers
        // taken earlier belong to the previous database. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        ASSERT_EQ(ed().saveAs(dir.file("work.dxf")), cad::RTNORM);
        ASSERT_EQ(ed().openDocument(dir.file("work.dxf")), cad::RTNORM);
    }
    cad::ObjectId idOf(cad::Handle h) { return db().idOf(h); }

    // Declared first and so destroyed last: the folder outlives the host and the documents it has
    // open. The order of these members matters.
    zt::TempDir dir{"sigil-cut"};
    cad::Host host{cad::HostOptions{}};
    // Collects the texts of the messages shown, which the failure tests read through MessageTexts
    // and reset with ClearMessages.
    ui::TestDriver driver;
    std::string temp;
};

// A copy's name is a prefix chosen by the image and mother flags, the bare file name, then fid,
// version and counter. Drawings end in .dxf even when the source is a .dwg, while images keep
// their own extension.
TEST(FrameCutNames, CopiesAndFramesAreNamedByTheRule) {
    struct Case {
        const char* file;
        bool image, mother;
        long fid;
        int version, counter;
        const char* name;
    };
    // A name that already follows the rule is not wrapped a second time: its old prefix and its
    // last three numbers go first. So the copy of my_plan numbered 12_0_3 becomes my_plan numbered
    // 40_2_1, with the underscore inside my_plan kept. A file without an extension keeps a bare
    // dot at the end, and a path that leaves no usable name gives an empty string.
    const Case cases[] = {
        {"/drawings/plan.dxf", false, false, 17, 0, 0, "子图外部参照_plan_17_0_0.dxf"},
        {"C:\\drawings\\plan.dwg", false, true, 12, 0, 2, "母图外部参照_plan_12_0_2.dxf"},
        {"子图外部参照_plan_12_0_3.dxf", false, false, 40, 2, 0, "子图外部参照_plan_40_2_0.dxf"},
        {"母图外部参照_my_plan_12_0_3.dxf", false, false, 40, 2, 1, "子图外部参照_my_plan_40_2_1.dxf"},
        {"/img/photo.png", true, false, 17, 0, 1, "子图外部引用图_photo_17_0_1.png"},
        {"site.survey.tif", true, true, 12, 0, 0, "母图外部引用图_site.survey_12_0_0.tif"},
        {"/img/noext", true, false, 5, 1, 0, "子图外部引用图_noext_5_1_0."},
        {"/img/..", true, false, 5, 1, 0, ""},
        {"/img/", false, false, 5, 1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sigil::SystematicCopyName(c.file, c.image, c.mother, c.fid, c.version, c.counter), c.name) << c.file;

    zt::TempDir dir{"sigil-names"};
    // This test has no fixture, so it points the module at a folder of its own before asking for
    // the temporary one.
    sigiltest::UseFolders(dir.path());
    const std::string temp = sigiltest::TempFolder();
    // Version 0 adds no suffix; any other version tested is appended, as in F17_3.dxf.
    EXPECT_EQ(sigil::FrameFilePath(17, 0), temp + "F17.dxf");
    EXPECT_EQ(sigil::FrameFilePath(17, 3), temp + "F17_3.dxf");
}

TEST_F(FrameCutTest, TheSourceDrawingAndTheDrawingsOwnFileCarryTheSourceId) {
    addReference(db(), db().modelSpace(), "part", {1000, 0});
    addImage(db(), db().modelSpace(), "/nowhere/photo.png", {2000, 0});
    std::vector<std::string> names;
    // An id of -1 is refused before anything is written, so no file of that name may appear.
    EXPECT_FALSE(sigil::SaveSourceDrawing(-1, names));
    EXPECT_FALSE(fs::exists(temp + "S-1_0.dxf"));

    // Never saved: the drawing gets a file in the temporary folder.
    ASSERT_TRUE(sigil::SaveSourceDrawing(12, names));
    // Without an argument ReadMotherId looks at the current drawing; with a database it looks at
    // that one. The id has to be in three places: the open drawing, the S12_0.dxf file and the
    // drawing's own file.
    EXPECT_EQ(sigil::ReadMotherId(), 12);
    auto source = cad::readDxfFile(temp + "S12_0.dxf");
    EXPECT_EQ(sigil::ReadMotherId(*source), 12);
    const std::string own = sigil::State().currentDrawingPath;
    // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
    // generated name is left open.
    EXPECT_EQ(own.rfind(temp + "drawing", 0), 0u) << own;
    EXPECT_EQ(ed().document()->path(), own);
    EXPECT_EQ(sigil::ReadMotherId(*cad::readDxfFile(own)), 12);
    EXPECT_EQ(ezdxfErrors(temp + "S12_0.dxf").substr(0, 2), "0 ");
    // The image's file is not where the definition says nor beside the
    // drawing: only the reference is copied.
    EXPECT_EQ(names, std::vector<std::string>{"母图外部参照_part_12_0_0.dxf"});
    // Only the written source points at the copy. The working drawing's own path is checked
    // further down, after the second save.
    EXPECT_EQ(source->block("part")->xrefPath, temp + names[0]);
    EXPECT_EQ(slurp(temp + names[0]), slurp(dir.file("part.dxf")));

    // Saved under its own name: that file carries the id, and the drawing
    // keeps pointing at its own references.
    names.clear();
    // From here on the drawing lies in the folder that also holds photo.png, which changes what
    // the collecting calls below can find.
    ASSERT_EQ(ed().saveAs(dir.file("own.dxf")), cad::RTNORM);
    ASSERT_TRUE(sigil::SaveSourceDrawing(31, names));
    EXPECT_EQ(sigil::ReadMotherId(*cad::readDxfFile(dir.file("own.dxf"))), 31);
    EXPECT_EQ(sigil::State().currentDrawingPath, dir.file("own.dxf"));
    EXPECT_EQ(db().block("part")->xrefPath, dir.file("part.dxf"));

    // The drawing without frames: copies numbered for the temporary file's id.
    names.clear();
    // One counter runs through references and images together, so the reference is numbered 0 and
    // the image 1, both after the id 5 passed in.
    ASSERT_TRUE(sigil::CollectXrefPaths(names, temp + "T5_0.dxf", 5));
    // Saved beside the image's file, the drawing finds it there.
    EXPECT_EQ(names, (std::vector<std::string>{"母图外部参照_part_5_0_0.dxf", "母图外部引用图_photo_5_0_1.png"}));
    EXPECT_EQ(cad::readDxfFile(temp + "T5_0.dxf")->block("part")->xrefPath, temp + names[0]);
    std::vector<std::string> paths;
    names.clear();
    // names receives the copies and paths the files they were made from, entry for entry. The
    // image's path is the place where the file was found, not the one its definition states.
    sigil::CollectDrawingXrefs(12, names, paths);
    EXPECT_EQ(paths, (std::vector<std::string>{dir.file("part.dxf"), dir.file("photo.png")}));
    EXPECT_EQ(db().block("part")->xrefPath, dir.file("part.dxf"));
}

// One reference inserted in model space and in paper space: two copies, one
// per insertion, numbered in the walk's order.
TEST_F(FrameCutTest, EachInsertionOfAReferenceGetsACopyOfItsOwn) {
    addReference(db(), db().paperSpace(), "part", {0, 0});
    addReference(db(), db().modelSpace(), "part", {1000, 0});
    std::vector<std::string> names, paths;
    sigil::CollectDrawingXrefs(12, names, paths);
    EXPECT_EQ(names, (std::vector<std::string>{"母图外部参照_part_12_0_0.dxf", "母图外部参照_part_12_0_1.dxf"}));
    // The same source is listed twice on purpose, so that each entry of names still has its
    // partner at the same index in paths.
    EXPECT_EQ(paths, (std::vector<std::string>{dir.file("part.dxf"), dir.file("part.dxf")}));
    for (const std::string& n : names) EXPECT_EQ(slurp(temp + n), slurp(dir.file("part.dxf"))) << n;
}

TEST_F(FrameCutTest, AModelSpaceCutWritesTheFrameWithClippedReferencesAndLeavesTheDrawingAlone) {
    const sigil::FrameRecord frame = placeFrame(db().modelSpace(), "Model");
    // Handles are taken before the drawing is reopened, as they are the only way to find these
    // entities again afterwards.
    const cad::Handle frameHandle = db().handleOf(frame.blockRefId);
    const cad::Handle xref = addReference(db(), db().modelSpace(), "part", {350, 100})->handle;  // 350..450
    const cad::Handle image = addImage(db(), db().modelSpace(), "/moved/photo.png", {-50, 50})->handle;  // -50..50
    const cad::Handle inside = addLine(db(), db().modelSpace(), {10, 10}, {20, 20})->handle;
    addLine(db(), db().modelSpace(), {390, 10}, {420, 10});  // partly inside
    // In DXF a negative colour number means the layer is switched off. The line on it lies wholly
    // inside the frame, so its layer alone keeps it out of the cut.
    db().addLayer("HIDDEN")->color = -7;
    addLine(db(), db().modelSpace(), {30, 30}, {40, 40}, "HIDDEN");
    // A boundary the user set stays.
    cad::Extents3d userClip;
    // The user's boundary ends at y = 120 and the reference itself at 150, so the two clips can be
    // told apart by the top of the extents.
    userClip.add({350, 100, 0});
    userClip.add({450, 120, 0});
    ASSERT_TRUE(cad::setReferenceClip(db(), *db().get<cad::BlockReference>(xref), userClip));
    saveAndReopen();
    sigil::FrameRecord working = frame;
    working.blockRefId = idOf(frameHandle);
    const std::string fileBefore = slurp(dir.file("work.dxf"));
    // The saved form is taken in memory as well, since the file on disk would not show a change
    // made only to the open drawing.
    const std::string formBefore = cad::writeDxf(db());

    // A stale file of an earlier run does not survive.
    std::ofstream(temp + "F17.dxf") << "stale";
    std::vector<std::string> names, paths;
    // fid 17 and version 0 give F17.dxf, and 12 is the source id written into it. Of the last two
    // numbers the first turns on clipping of external references and the second binds them.
    ASSERT_TRUE(sigil::WblockFrameToFile(working, 17, 0, names, paths, 12, 1, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"子图外部参照_part_17_0_0.dxf", "子图外部引用图_photo_17_0_1.png"}));
    // The image's definition names a folder that does not exist; the file is found beside work.dxf
    // instead.
    EXPECT_EQ(paths, (std::vector<std::string>{dir.file("part.dxf"), dir.file("photo.png")}));
    for (const std::string& n : names) EXPECT_TRUE(fs::is_regular_file(temp + n)) << n;

    EXPECT_EQ(ezdxfErrors(temp + "F17.dxf").substr(0, 2), "0 ");
    // Read back as the host opens a drawing (a second editor would become the current one).
    auto written = cad::readDxfFile(temp + "F17.dxf");
    // The extents of "part" come from the referenced drawing, so the copies in the temporary
    // folder must be loaded before anything is measured.
    EXPECT_EQ(cad::resolveXrefs(*written, temp), 0);
    cad::Database& out = *written;
    EXPECT_EQ(sigil::ReadMotherId(out), 12);
    std::vector<std::string> kinds;
    for (cad::Handle h : out.modelSpace()->entities) {
        auto* e = out.get<cad::Entity>(h);
        kinds.push_back(std::string(e->dxfName()));
        auto x = cad::geometricExtents(out, e->id());
        ASSERT_TRUE(x);
        // The frame spans exactly 0..400, so each entity written must end within it, whether it
        // was clipped or lay inside from the start.
        EXPECT_GE(x->min.x, 0);
        EXPECT_LE(x->max.x, 400);
        if (auto* ref = dynamic_cast<cad::BlockReference*>(e); ref && ref->name == "part") {
            EXPECT_TRUE(cad::referenceClip(out, *ref));
            EXPECT_EQ(out.block("part")->xrefPath, temp + names[0]);
            EXPECT_DOUBLE_EQ(x->min.x, 350);
            EXPECT_DOUBLE_EQ(x->max.y, 150);  // the frame's boundary, not the user's
        }
        if (auto* img = dynamic_cast<cad::RasterImage*>(e)) {
            EXPECT_EQ(out.get<cad::ImageDefinition>(img->imageDef)->fileName, temp + names[1]);
        }
    }
    // In order: the frame, the clipped reference, the clipped image and the line inside. The line
    // from 390 to 420 is missing because a line is not trimmed, and the one on the switched-off
    // layer is missing too.
    EXPECT_EQ(kinds, (std::vector<std::string>{"INSERT", "INSERT", "IMAGE", "LINE"}));

    // The working drawing: its file untouched, its saved form the same, the
    // user's boundary still there.
    EXPECT_EQ(slurp(dir.file("work.dxf")), fileBefore);
    EXPECT_EQ(cad::writeDxf(db()), formBefore);
    EXPECT_EQ(db().block("part")->xrefPath, dir.file("part.dxf"));
    // Still 120: the cut replaced the user's clip in the written file only.
    EXPECT_DOUBLE_EQ(cad::geometricExtents(db(), idOf(xref))->max.y, 120);
    EXPECT_FALSE(db().get<cad::RasterImage>(image)->clipping);
    (void)inside;

    // Without the cut option the crossing reference is not written; bound, it
    // is written as a block of the drawing (the working drawing keeps it a reference).
    names.clear();
    paths.clear();
    ASSERT_TRUE(sigil::WblockFrameToFile(working, 17, 3, names, paths, 12, 0, 0)) << ::testing::PrintToString(driver.MessageTexts());
    auto plain = cad::readDxfFile(temp + "F17_3.dxf");
    EXPECT_EQ(plain->modelSpace()->entities.size(), 3u);  // frame, image, line
    // Numbering starts afresh for each cut. With the reference left out, the image takes number 0,
    // where it had 1 in the first cut.
    EXPECT_EQ(names, std::vector<std::string>{"子图外部引用图_photo_17_3_0.png"});
    // Clipped and bound: the block in the written file holds the four lines of the rectangle
    // itself, while the working drawing still refers to part.dxf.
    ASSERT_TRUE(sigil::WblockFrameToFile(working, 17, 4, names, paths, 12, 1, 1));
    auto bound = cad::readDxfFile(temp + "F17_4.dxf");
    ASSERT_TRUE(bound->block("part"));
    EXPECT_FALSE(bound->block("part")->isXref());
    EXPECT_EQ(bound->block("part")->entities.size(), 4u);
    EXPECT_TRUE(db().block("part")->isXref());
    EXPECT_EQ(cad::writeDxf(db()), formBefore);
}

// A cut copies only what may lie in its frame: what meets the frame's window
// by its box, with every reference to another drawing and every image
// whatever its place (the cut clips them before it looks), in model-space
// order behind the frame; nothing far from the frame is copied.
TEST_F(FrameCutTest, ACutCopiesWhatMeetsItsFrameAndTheReferencesItClips) {
    const sigil::FrameRecord frame = placeFrame(db().modelSpace(), "Model");
    const sigil::FrameRecord other = placeFrame(db().modelSpace(), "Model", {5000, 0});
    const cad::Handle crossing = addLine(db(), db().modelSpace(), {390, 10}, {420, 10})->handle;
    addLine(db(), db().modelSpace(), {5010, 10}, {5020, 20});  // in the other frame
    const cad::Handle farXref = addReference(db(), db().modelSpace(), "part", {9000, 9000})->handle;
    const cad::Handle farImage = addImage(db(), db().modelSpace(), dir.file("photo.png"), {-9000, 0})->handle;
    const cad::Handle inside = addLine(db(), db().modelSpace(), {10, 10}, {20, 20})->handle;
    auto* frameBlock = db().block(kFrameBlock);
    ASSERT_NE(frameBlock, nullptr);
    cad::Extents3d window;
    window.add({0, 0, 0});
    window.add({400, 300, 0});
    // Built after the last entity is added, so that the index covers them all.
    const sigil::FrameCutIndex index(db());
    std::vector<cad::Handle> picked;
    for (cad::ObjectId id : index.candidates(frame.blockRefId, window)) picked.push_back(db().handleOf(id));
    // The second frame and the line in it are missing, as both lie near x = 5000. The far
    // reference and image are there despite their distance, and the line from 390 to 420 is there
    // because it touches the window.
    EXPECT_EQ(picked, (std::vector<cad::Handle>{db().handleOf(frame.blockRefId), crossing, farXref, farImage, inside}));
    // The frame asked for comes first because of its id, not its place: this one lies outside the
    // window passed in.
    EXPECT_EQ(index.candidates(other.blockRefId, window).front(), other.blockRefId);

    // The cut through the index writes what the frame holds.
    std::vector<std::string> names, paths;
    // The index only narrows the choice. The line that crosses the border was a candidate, yet it
    // is not written, since the cut keeps a line only when it lies wholly inside.
    ASSERT_TRUE(sigil::WblockFrameToFile(frame, 18, 0, names, paths, 12, 0, 0, &index));
    auto written = cad::readDxfFile(temp + "F18.dxf");
    int lines = 0;
    for (cad::Handle h : written->modelSpace()->entities)
        if (auto* line = written->get<cad::Line>(h)) {
            ++lines;
            EXPECT_EQ(line->start, (cad::Point3d{10, 10, 0}));
        }
    EXPECT_EQ(lines, 1);
}

TEST_F(FrameCutTest, AFailedCutLeavesNoFileBehind) {
    // The block reference has a box that can be worked out but no attribute to store it in, so the
    // cut fails at the refresh.
    auto* ref = InsertFrame(db(), db().modelSpace(), kFrameBlock, {0, 0});  // no Box attribute
    sigil::FrameRecord frame;
    frame.blockRefId = ref->id();
    frame.layoutName = "Model";
    std::ofstream(temp + "F8_2.dxf") << "stale";
    std::vector<std::string> names, paths;
    EXPECT_FALSE(sigil::WblockFrameToFile(frame, 8, 2, names, paths, 1, 1, 0));
    // The stale file goes even though the cut fails, so an old result cannot be taken for a new
    // one.
    EXPECT_FALSE(fs::exists(temp + "F8_2.dxf"));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"刷新图框范围属性值失败"});

    driver.ClearMessages();
    // A plain line has no frame box at all. This fails at an earlier step and shows a different
    // message.
    frame.blockRefId = addLine(db(), db().modelSpace(), {0, 0}, {1, 1})->id();  // no frame
    EXPECT_FALSE(sigil::WblockFrameToFile(frame, 8, 2, names, paths, 1, 1, 0));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"取图框范围失败"});
    EXPECT_TRUE(names.empty());
}

TEST_F(FrameCutTest, ALayoutCutKeepsTheFramesSheetAndWhatItsViewportsShow) {
    cad::BlockTableRecord* sheet = db().paperSpace();
    addViewport(db(), sheet, {200, 150}, 600, {200, 150}, 600);  // the layout's own
    const sigil::FrameRecord frame = placeFrame(sheet, "Layout1");
    const cad::Handle frameHandle = db().handleOf(frame.blockRefId);
    // Covers x 550..650 on the sheet, wholly off the frame. It is hidden and its status set to 0
    // in the written file, but not erased.
    const cad::Handle outside = addViewport(db(), sheet, {600, 150}, 100, {10000, 10000}, 1000)->handle;
    // Covers 350..450 on the sheet and is cut back to 350..400, which leaves a width of 50 and a
    // centre of 375. The reference placed at {-50, -50} in model space is what it shows.
    const cad::Handle crossing = addViewport(db(), sheet, {400, 150}, 100, {0, 0}, 100)->handle;
    // Wholly on the frame and so unchanged. It shows x 4950..5050 of model space, which is why the
    // line from 4960 to 4970 is kept.
    const cad::Handle insideVp = addViewport(db(), sheet, {100, 150}, 100, {5000, 0}, 100)->handle;
    InsertFrame(db(), sheet, kFrameBlock, {500, 400}, {{"Box", ""}});  // a second frame
    const cad::Handle paperXref = addReference(db(), sheet, "part", {350, 10})->handle;
    addLine(db(), sheet, {500, 500}, {510, 510});  // off the frame
    const cad::Handle paperLine = addLine(db(), sheet, {10, 10}, {20, 10})->handle;
    const cad::Handle seenXref = addReference(db(), db().modelSpace(), "part", {-50, -50})->handle;
    addReference(db(), db().modelSpace(), "part", {20000, 20000});
    const cad::Handle seenLine = addLine(db(), db().modelSpace(), {4960, 0}, {4970, 0})->handle;
    addLine(db(), db().modelSpace(), {9000, 9000}, {9010, 9010});
    // A further layout with a frame of its own, which must be absent from the written file and
    // still present in the working drawing.
    cad::Layout* other = cad::createLayout(db(), "Sheet2");
    InsertFrame(db(), cad::layoutBlock(db(), *other), kFrameBlock, {0, 0});
    saveAndReopen();
    sigil::FrameRecord working = frame;
    working.blockRefId = idOf(frameHandle);
    // Neither tab is the one the frame is on, so the cut has to work from a layout that is not
    // current and leave CTAB as it found it.
    for (const char* active : {"Sheet2", "Model"}) {
        ed().sysvars().set("CTAB", std::string(active));
        // Taken after CTAB is set, so that the change of tab itself is not counted as a
        // difference.
        const std::string formBefore = cad::writeDxf(db());
        std::vector<std::string> names, paths;
        ASSERT_TRUE(sigil::WblockFrameToFile(working, 40, 1, names, paths, 12, 1, 0));
        EXPECT_EQ(ed().sysvars().getString("CTAB"), active);
        EXPECT_EQ(cad::writeDxf(db()), formBefore) << active;
        // One reference on the sheet and one seen through a viewport, each with its own copy. The
        // reference at 20000 is shown by no viewport and gets none.
        EXPECT_EQ(names, (std::vector<std::string>{"子图外部参照_part_40_1_0.dxf", "子图外部参照_part_40_1_1.dxf"}));
    }
    EXPECT_EQ(ezdxfErrors(temp + "F40_1.dxf"), "0 ['Layout1', 'Model']\n");

    auto written = cad::readDxfFile(temp + "F40_1.dxf");
    EXPECT_EQ(cad::resolveXrefs(*written, temp), 0);
    cad::Database& out = *written;
    EXPECT_EQ(cad::activePaperLayout(out), "Layout1");
    // Handles are the same in the written file as in the working drawing, so the entities can be
    // looked up directly.
    auto vp = [&](cad::Handle h) { return out.get<cad::Viewport>(h); };
    ASSERT_TRUE(vp(outside) && vp(crossing) && vp(insideVp));
    EXPECT_EQ(vp(outside)->invisible, 1);
    EXPECT_EQ(vp(outside)->status, 0);
    EXPECT_DOUBLE_EQ(vp(crossing)->width, 50);  // 350..400
    EXPECT_TRUE(cad::isEqual(vp(crossing)->center, {375, 150}));
    EXPECT_DOUBLE_EQ(vp(insideVp)->width, 100);
    EXPECT_EQ(vp(insideVp)->invisible, 0);
    std::set<cad::Handle> paper(out.paperSpace()->entities.begin(), out.paperSpace()->entities.end());
    std::set<cad::Handle> model(out.modelSpace()->entities.begin(), out.modelSpace()->entities.end());
    EXPECT_EQ(paper.size(), 7u);  // 4 viewports, the frame, the reference, the line inside
    EXPECT_TRUE(paper.count(frameHandle) && paper.count(paperXref) && paper.count(paperLine));
    EXPECT_EQ(model, (std::set<cad::Handle>{seenXref, seenLine}));
    auto* clipped = out.get<cad::BlockReference>(paperXref);
    EXPECT_TRUE(cad::referenceClip(out, *clipped));
    // The reference on the sheet would reach 450 and is clipped at the frame's edge.
    EXPECT_DOUBLE_EQ(cad::geometricExtents(out, clipped->id())->max.x, 400);
    // A reference in model space stays whole even with clipping on, because the viewport already
    // limits what is seen of it.
    EXPECT_FALSE(cad::referenceClip(out, *out.get<cad::BlockReference>(seenXref)));
    EXPECT_EQ(out.block("part")->xrefPath.rfind(temp, 0), 0u);

    // The working drawing still has every layout, viewport and reference as it was.
    EXPECT_TRUE(db().layout("Sheet2"));
    EXPECT_DOUBLE_EQ(db().get<cad::Viewport>(crossing)->width, 100);
    EXPECT_FALSE(cad::referenceClip(db(), *db().get<cad::BlockReference>(paperXref)));
}

// Entities kept as read go by where they lie, as the modelled ones do: on the
// sheet a leader across the frame's border stays and one off it goes; in
// model space one across what a viewport shows stays and one far off goes.
TEST_F(FrameCutTest, ALayoutCutTakesTheEntitiesKeptAsReadThatCrossIt) {
    cad::BlockTableRecord* sheet = db().paperSpace();
    addViewport(db(), sheet, {200, 150}, 600, {200, 150}, 600);  // the layout's own
    const sigil::FrameRecord frame = placeFrame(sheet, "Layout1");
    const cad::Handle frameHandle = db().handleOf(frame.blockRefId);
    addViewport(db(), sheet, {100, 150}, 100, {5000, 0}, 100);
    // Builds a LEADER from plain DXF groups, as a kind the library does not model. Group 67 is 1
    // for paper space, 76 gives the number of vertices, and each vertex repeats 10, 20 and 30.
    auto leader = [&](cad::BlockTableRecord* space, cad::Point3d p, cad::Point3d q) {
        using G = cad::Group;
        auto o = std::make_unique<cad::RawObject>("LEADER", true);
        o->groups = {G::str(100, "AcDbEntity"), G::integer(67, space == sheet ? 1 : 0), G::str(8, "0"),
                     G::str(100, "AcDbLeader"), G::integer(76, 2), G::real(10, p.x), G::real(20, p.y), G::real(30, 0),
                     G::real(10, q.x), G::real(20, q.y), G::real(30, 0)};
        cad::DbObject* added = db().add(std::move(o), space->handle);
        // The object is added with the space as its owner, but it has to be put in the space's
        // entity list by hand, since appendEntity is not used here.
        space->entities.push_back(added->handle);
        return added->handle;
    };
    const cad::Handle acrossBorder = leader(sheet, {390, 100}, {450, 100});
    leader(sheet, {500, 500}, {510, 520});
    // Runs from 5040 to 5100 across the right edge of the view at 5050, so only part of it is
    // visible, which is enough to keep it.
    const cad::Handle acrossView = leader(db().modelSpace(), {5040, 0}, {5100, 0});
    leader(db().modelSpace(), {9000, 9000}, {9010, 9010});
    saveAndReopen();
    sigil::FrameRecord working = frame;
    working.blockRefId = idOf(frameHandle);
    std::vector<std::string> names, paths;
    ASSERT_TRUE(sigil::WblockFrameToFile(working, 41, 0, names, paths, 12, 1, 0));
    EXPECT_EQ(ezdxfErrors(temp + "F41.dxf"), "0 ['Layout1', 'Model']\n");

    auto written = cad::readDxfFile(temp + "F41.dxf");
    // Picks out the leaders by handle, passing over the other entities of the space.
    auto leaders = [&](const cad::BlockTableRecord& space) {
        std::set<cad::Handle> out;
        for (cad::Handle h : space.entities)
            if (auto* o = written->get<cad::RawObject>(h); o && o->dxfName() == "LEADER") out.insert(h);
        return out;
    };
    EXPECT_EQ(leaders(*written->paperSpace()), std::set<cad::Handle>{acrossBorder});
    EXPECT_EQ(leaders(*written->modelSpace()), std::set<cad::Handle>{acrossView});
}

TEST_F(FrameCutTest, OnlyRegularFilesAreCopiedAndCopiesStayInTheTemporaryFolder) {
    // Three stored paths are tried: a symbolic link to a real drawing, a folder, and a Windows
    // path to a .dwg. Only the last leads to a regular file.
    fs::create_symlink(dir.file("part.dxf"), dir.file("link.dxf"));
    db().addBlock("linked")->flags = 4;
    db().block("linked")->xrefPath = dir.file("link.dxf");
    db().addBlock("up")->flags = 4;
    db().block("up")->xrefPath = dir.file("..");
    db().addBlock("back")->flags = 4;
    db().block("back")->xrefPath = "..\\..\\part.dwg";  // found as part.dxf beside the drawing
    std::vector<cad::ObjectId> ids;
    for (const char* name : {"linked", "up", "back"}) ids.push_back(addReference(db(), db().modelSpace(), name, {})->id());
    sigil::ReferenceFileList list;
    int counter = 0;
    // The counter is passed by reference and moves on only when a file is copied. The first two
    // references leave it at 0, so the third gets number 0 and the counter ends at 1. The last
    // argument is the folder searched for files beside the drawing.
    for (cad::ObjectId id : ids) sigil::CollectReferencedFile(db(), id, list, 3, 0, counter, false, dir.path());
    EXPECT_EQ(list.newNames, std::vector<std::string>{"子图外部参照_part_3_0_0.dxf"});
    EXPECT_EQ(list.referencedPaths, std::vector<std::string>{dir.file("part.dxf")});
    EXPECT_EQ(counter, 1);
    std::vector<std::string> inTemp;
    // Lists the whole temporary folder, so a copy made under an unexpected name would show up as
    // well.
    for (auto& f : fs::directory_iterator(temp)) inTemp.push_back(f.path().filename().string());
    EXPECT_EQ(inTemp, std::vector<std::string>{"子图外部参照_part_3_0_0.dxf"});
}

}  // namespace

namespace {

TEST_F(FrameCutTest, CustomEntitiesAreWrittenAsTheirPiecesAndTheExplodeEnds) {
    // References declared as a custom class; the block holds a line and a
    // reference to itself, so each piece explodes into another.
    db().classes.push_back({cad::Group::str(1, "INSERT"), cad::Group::str(2, "AcDbCustomInsert"),
                            cad::Group::integer(90, 1)});
    cad::BlockTableRecord* nest = db().addBlock("NEST");
    addLine(db(), nest, {0, 0}, {5, 0});
    // Exploding a NEST reference gives one line and another NEST reference 10 units higher, which
    // could go on without end.
    addReference(db(), nest, "NEST", {0, 10});
    const sigil::FrameRecord frame = placeFrame(db().modelSpace(), "Model");
    addReference(db(), db().modelSpace(), "NEST", {50, 50});
    const std::string formBefore = cad::writeDxf(db());
    std::vector<std::string> names, paths;
    ASSERT_TRUE(sigil::WblockFrameToFile(frame, 9, 0, names, paths, 1, 0, 0));
    auto written = cad::readDxfFile(temp + "F9.dxf");
    std::vector<std::string> kinds;
    for (cad::Handle h : written->modelSpace()->entities) kinds.push_back(std::string(written->object(h)->dxfName()));
    std::vector<std::string> expected{"INSERT"};
    // Each level adds one line, and the limit on depth stops the chain. The reference left over at
    // the end is not written, so the single INSERT is the frame.
    expected.insert(expected.end(), sigil::kMaxExplodeDepth, "LINE");
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(cad::writeDxf(db()), formBefore);  // the pieces never reach the working drawing
}

}  // namespace

namespace {

// Binding turns "part" into an ordinary block when the first reference is handled. The second must
// still be clipped, although its block no longer counts as external by then.
TEST_F(FrameCutTest, EveryReferenceToABoundDrawingIsClippedAsTheFirst) {
    const sigil::FrameRecord frame = placeFrame(db().modelSpace(), "Model");
    addReference(db(), db().modelSpace(), "part", {350, 100});
    addReference(db(), db().modelSpace(), "part", {350, 200});
    std::vector<std::string> names, paths;
    ASSERT_TRUE(sigil::WblockFrameToFile(frame, 21, 0, names, paths, 12, 1, 1));
    EXPECT_TRUE(names.empty());  // bound: nothing refers to a file any more
    auto written = cad::readDxfFile(temp + "F21.dxf");
    EXPECT_FALSE(written->block("part")->isXref());
    // Counted so that the test cannot pass merely because the loop met no reference to "part".
    int clipped = 0;
    for (cad::Handle h : written->modelSpace()->entities)
        if (auto* ref = written->get<cad::BlockReference>(h); ref && ref->name == "part") {
            EXPECT_TRUE(cad::referenceClip(*written, *ref));
            EXPECT_DOUBLE_EQ(cad::geometricExtents(*written, ref->id())->max.x, 400);
            ++clipped;
        }
    EXPECT_EQ(clipped, 2);
    EXPECT_TRUE(db().block("part")->isXref());
}

}  // namespace

namespace {

TEST_F(FrameCutTest, ClippingTouchesExternalReferencesByTheOptionsAndImagesAlways) {
    // A frame-named external drawing, a plain block, a reference wholly
    // outside the box and one crossing it, and an image crossing it.
    ASSERT_TRUE(cad::attachXref(db(), "_TOLVA_9_1_1_1", dir.file("part.dxf")));
    db().addBlock("PLAIN");
    addLine(db(), db().block("PLAIN"), {0, 0}, {1, 1});
    const cad::Handle frameXref = addReference(db(), db().modelSpace(), "_TOLVA_9_1_1_1", {10, 10})->handle;
    const cad::Handle plain = addReference(db(), db().modelSpace(), "PLAIN", {10, 10})->handle;
    const cad::Handle outside = addReference(db(), db().modelSpace(), "part", {5000, 0})->handle;
    // Placed in paper space, while the others are in model space, so the clipping has to visit
    // both.
    const cad::Handle crossing = addReference(db(), db().paperSpace(), "part", {350, 0})->handle;
    const cad::Handle image = addImage(db(), db().modelSpace(), dir.file("photo.png"), {-50, 0})->handle;
    // The order is the lower and upper x, then the lower and upper y.
    const sigil::ExtentsBox box{0, 400, 0, 300};
    struct Case {
        int cut, bind;
        size_t xrefsTouched;
        bool clipped, bound;
    };
    // Two references to "part" count as touched as soon as either option is on, and none when both
    // are off. The one wholly outside the box is clipped too, not skipped.
    for (const Case& c : {Case{0, 0, 0, false, false}, Case{1, 0, 2, true, false}, Case{0, 1, 2, false, true},
                          Case{1, 1, 2, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "cut " << c.cut << " bind " << c.bind);
        // Each case works on a clone, so a block bound in one does not arrive already bound in the
        // next.
        auto copy = db().clone();
        auto ref = [&](cad::Handle h) { return copy->get<cad::BlockReference>(h); };
        std::vector<cad::ObjectId> images, xrefs;
        sigil::ClipReferencesToRect(*copy, box, images, xrefs, c.cut, c.bind);
        EXPECT_EQ(xrefs.size(), c.xrefsTouched);
        EXPECT_EQ(images.size(), 1u);
        EXPECT_EQ(cad::referenceClip(*copy, *ref(outside)) != nullptr, c.clipped);
        EXPECT_EQ(cad::referenceClip(*copy, *ref(crossing)) != nullptr, c.clipped);
        EXPECT_EQ(!copy->block("part")->isXref(), c.bound);
        EXPECT_FALSE(cad::referenceClip(*copy, *ref(frameXref)));
        EXPECT_TRUE(copy->block("_TOLVA_9_1_1_1")->isXref());
        EXPECT_FALSE(cad::referenceClip(*copy, *ref(plain)));
        // The image shows its part inside the box whatever the options.
        auto* img = copy->get<cad::RasterImage>(image);
        // The image covers -50..50, so clipping it to the box moves its left edge to 0.
        EXPECT_DOUBLE_EQ(img->extents()->min.x, 0);
        // Takes the lists filled by ClipReferencesToRect to know what to undo, and must get the
        // same cut option. Afterwards the image reaches back to -50.
        sigil::UnclipReferences(*copy, images, xrefs, c.cut);
        EXPECT_DOUBLE_EQ(img->extents()->min.x, -50);
        EXPECT_FALSE(cad::referenceClip(*copy, *ref(crossing)));
    }
}

TEST_F(FrameCutTest, TheLayerTestFollowsTheWorkstationAndOnlyModelCutsInModelSpace) {
    const sigil::FrameRecord frame = placeFrame(db().modelSpace(), "Model");
    db().addLayer("HIDDEN")->color = -7;
    addLine(db(), db().modelSpace(), {30, 30}, {40, 40}, "HIDDEN");
    struct Case {
        const char* setting;
        size_t written;
    };
    // With no value or "0" only the frame is written; with "-1" the line on the switched-off layer
    // is written as well. The case without a value must come first, because a value once set stays
    // for the following rounds.
    for (const Case& c : {Case{nullptr, 1}, Case{"0", 1}, Case{"-1", 2}}) {
        if (c.setting) win::reg::SetString(win::reg::Hive::LocalMachine, sigil::kConfigKey, "a_FstampOnlayer", c.setting);
        std::vector<std::string> names, paths;
        // The same fid and version are used each time, so each cut replaces F30.dxf and the count
        // belongs to the current case.
        ASSERT_TRUE(sigil::WblockFrameToFile(frame, 30, 0, names, paths, 12, 1, 0));
        EXPECT_EQ(cad::readDxfFile(temp + "F30.dxf")->modelSpace()->entities.size(), c.written)
            << (c.setting ? c.setting : "none");
    }
    // "model" is no model space: the frame goes to the layout cut, which finds no such layout.
    sigil::FrameRecord lower = frame;
    // The layout name is compared with regard to case: only "Model" leads to the model-space cut.
    lower.layoutName = "model";
    std::vector<std::string> names, paths;
    EXPECT_FALSE(sigil::WblockFrameToFile(lower, 30, 0, names, paths, 12, 1, 0));
    // The loop above left an F30.dxf behind, so this shows that a failed layout cut removes an
    // earlier file too.
    EXPECT_FALSE(fs::exists(temp + "F30.dxf"));
}

}  // namespace
