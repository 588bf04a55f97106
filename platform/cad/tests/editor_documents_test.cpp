// Documents and reactors: open, read-only, save, save as, save a copy, the
// autosave timer on a manual clock, system variables and their changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "test_util.h"

namespace {

// Opens, saves and closes a small drawing in a temporary directory and compares the file on disk,
// the system variables and the events sent to reactors. Recorder turns the callbacks into text in
// the order they come, so a test can compare a whole sequence at once. Reactors and the manual
// clock are handed to the editor as plain pointers; the tests that add a Recorder remove it before
// it goes out of scope. Time passes only through the manual clock, so the autosave test never
// waits.
struct Recorder : cad::EditorReactor {
    std::vector<std::string> events;
    void dwgFileOpened(cad::Database*, const std::string& f) override { events.push_back("opened " + f); }
    void saveComplete(cad::Database*, const std::string& f) override { events.push_back("saved " + f); }
    void beginClose(cad::Database*) override { events.push_back("close"); }
    void commandWillStart(const std::string& n) override { events.push_back("start " + n); }
    void commandEnded(const std::string& n) override { events.push_back("end " + n); }
    void commandCancelled(const std::string& n) override { events.push_back("cancel " + n); }
    void sysVarChanged(const std::string& n, bool ok) override { events.push_back("var " + n + (ok ? " ok" : " refused")); }
};

// Writes a.dxf with the layer A before each test; CLAYER can be set to that layer, while other
// names are refused. The temporary directory of the host is the same directory, and the autosave
// test looks for its file there.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cadtest::tempDir();
        ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
        cad::Database db;
        db.addLayer("A");
        cad::writeDxfFile(db, dir + "/a.dxf");
    }
    std::string dir;
};

// A save in two steps: while the new file waits beside the old one the old
// file is whole; declined, nothing changes; accepted, the file is replaced
// and the document saved there.
TEST_F(DocumentsTest, ASaveInTwoStepsReplacesTheFileOnlyWhenAccepted) {
    cad::Editor ed;
    ASSERT_EQ(ed.openDocument(dir + "/a.dxf"), cad::RTNORM);
    const std::string old = cadtest::readFile(dir + "/a.dxf");
    // Makes the drawing differ from its file, so that an accepted save has to change the bytes.
    ASSERT_EQ(ed.sysvars().set("CLAYER", std::string("A")), cad::RTNORM);
    // The declined turn comes first because it must leave the file equal to old, which the
    // accepted turn then compares with once more.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        // Starts out false, so a saveAs that never calls the callback fails the check too.
        bool oldWhole = false;
        const int rc = ed.saveAs(dir + "/a.dxf", [&] {
            oldWhole = cadtest::readFile(dir + "/a.dxf") == old;
            return accept;
        });
        EXPECT_TRUE(oldWhole);
        EXPECT_EQ(rc, accept ? cad::RTNORM : cad::RTERROR);
        EXPECT_EQ(cadtest::readFile(dir + "/a.dxf") == old, !accept);
        if (accept) {
            EXPECT_FALSE(ed.document()->modified());
        }
        EXPECT_EQ(ed.database()->path, dir + "/a.dxf");
        size_t files = 0;
        // Adds one for each regular file. Only a.dxf may remain, so a new file left behind after
        // either answer would make the count 2.
        for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
        EXPECT_EQ(files, 1u) << "no file left beside it";
        // A declined file is the caller's to tell: the host's line would say
        // "Not saved" when the caller saves it next.
        EXPECT_EQ(ed.history().find("Not saved"), std::string::npos) << ed.history();
    }
    // Read back from disk: the layer set before the loop has reached the header of the replaced
    // file.
    EXPECT_EQ(cad::readDxfFile(dir + "/a.dxf")->headerVariable("$CLAYER")->groups[0].value, "A");
    // A file that cannot be written is the host's to tell.
    EXPECT_EQ(ed.saveAs(dir + "/missing/a.dxf", [] { return true; }), cad::RTERROR);
    EXPECT_NE(ed.history().find("Not saved: " + dir + "/missing/a.dxf"), std::string::npos) << ed.history();
}

TEST_F(DocumentsTest, OpenSaveAsAndCopyTellTheReactors) {
    cad::Editor ed;
    Recorder rec;
    ed.addReactor(&rec);
    ASSERT_EQ(ed.openDocument(dir + "/a.dxf"), cad::RTNORM);
    EXPECT_EQ(*ed.sysvars().getString("DWGPREFIX"), dir + "/");
    EXPECT_EQ(*ed.sysvars().getString("DWGNAME"), "a.dxf");
    EXPECT_EQ(*ed.sysvars().getInt("DWGTITLED"), 1);
    EXPECT_EQ(ed.sysvars().set("CLAYER", std::string("A")), cad::RTNORM);
    // The drawing has no layer NOPE, and ACADVER cannot be set. Both refusals still reach the
    // reactor, as the two refused events in the list below.
    EXPECT_EQ(ed.sysvars().set("CLAYER", std::string("NOPE")), cad::RTERROR);
    EXPECT_EQ(ed.sysvars().set("ACADVER", std::string("1")), cad::RTERROR);
    EXPECT_EQ(ed.saveCopy(dir + "/copy.dxf"), cad::RTNORM);
    EXPECT_EQ(*ed.sysvars().getString("DWGNAME"), "a.dxf") << "a copy keeps the name";
    // The empty answer accepts the default of the first question, and the path answers the next
    // one.
    EXPECT_EQ(ed.command({"saveas", "", dir + "/b.dxf"}), cad::RTNORM) << ed.history();
    EXPECT_EQ(*ed.sysvars().getString("DWGNAME"), "b.dxf");
    EXPECT_EQ(cad::readDxfFile(dir + "/b.dxf")->headerVariable("$CLAYER")->groups[0].value, "A");
    // The name of a system variable typed as a command sets it, and off is stored as 0.
    EXPECT_EQ(ed.command({"cmdecho", "off"}), cad::RTNORM);
    EXPECT_EQ(*ed.sysvars().getInt("CMDECHO"), 0);
    ed.closeDocument();
    // The first close belongs to the drawing the editor started with, which the open replaces. The
    // copy is saved by a direct call and so has no start and end around it, unlike SAVEAS. Typing
    // cmdecho reports the variable alone, without command events.
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              "close", "opened " + dir + "/a.dxf", "var CLAYER ok", "var CLAYER refused",
                              "var ACADVER refused", "saved " + dir + "/copy.dxf", "start SAVEAS", "saved " + dir + "/b.dxf",
                              "end SAVEAS", "var CMDECHO ok", "close"}));
    ed.removeReactor(&rec);
}

// The drawing is opened read-only by the flag, not by the mode of its file. Saving it under
// another name gives it a file of its own, after which qsave works. The failed open at the end
// must leave c.dxf as the current drawing.
TEST_F(DocumentsTest, ReadOnlyDrawingsRefuseQsave) {
    cad::Editor ed;
    ASSERT_EQ(ed.openDocument(dir + "/a.dxf", true), cad::RTNORM);
    EXPECT_EQ(ed.command({"qsave"}), cad::RTERROR);
    EXPECT_EQ(ed.saveAs(dir + "/c.dxf"), cad::RTNORM);
    EXPECT_EQ(ed.command({"qsave"}), cad::RTNORM);
    EXPECT_EQ(ed.openDocument(dir + "/missing.dxf"), cad::RTERROR);
    EXPECT_EQ(*ed.sysvars().getString("DWGNAME"), "c.dxf") << "a failed open keeps the drawing";
}

// A drawing file made read-only after it was opened: every save of the host
// over it fails and leaves it as it was; a writable one keeps its mode.
TEST_F(DocumentsTest, ASaveOverAFileKeepsItsModeAndNeverReplacesAReadOnlyOne) {
    const std::string path = dir + "/a.dxf";
    // One way to save and the file mode it meets. The field saved is checked twice: against the
    // return code and against whether the bytes of the file changed.
    struct Case {
        const char* what;
        mode_t mode;
        std::function<int(cad::Editor&)> save;
        bool saved;
    } cases[] = {
        {"qsave, read-only", 0444, [](cad::Editor& ed) { return ed.command({"qsave"}); }, false},
        {"save as, read-only", 0444, [&](cad::Editor& ed) { return ed.saveAs(path); }, false},
        {"save a copy, owner-read", 0400, [&](cad::Editor& ed) { return ed.saveCopy(path); }, false},
        {"qsave, private", 0600, [](cad::Editor& ed) { return ed.command({"qsave"}); }, true},
        {"qsave, group-writable", 0664, [](cad::Editor& ed) { return ed.save(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cad::Editor ed;
        ASSERT_EQ(ed.openDocument(path), cad::RTNORM);
        // The position in the array makes the layer name new for each case, Added0 to Added4. The
        // cases share one file, so an allowed save always has something new to write.
        ed.database()->addLayer("Added" + std::to_string(&c - cases));
        // Changed only after the open, so the editor has loaded the drawing from a writable file
        // and meets the new mode when it saves.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const std::string before = cadtest::readFile(path);
        EXPECT_EQ(c.save(ed) == cad::RTNORM, c.saved);
        // Holds for refused and for allowed saves: a file with new content must still have the
        // mode the old one had, such as 0600.
        EXPECT_EQ(std::filesystem::status(path).permissions(), static_cast<std::filesystem::perms>(c.mode));
        EXPECT_EQ(cadtest::readFile(path) != before, c.saved);
        // Makes the file writable again, so the next case starts from the same state.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
}

TEST_F(DocumentsTest, AutosaveWritesASvFileAfterSavetimeMinutesOfChanges) {
    cad::Editor ed;
    cad::ManualClock clock;
    ed.setClock(&clock);
    Recorder rec;
    ed.addReactor(&rec);
    ASSERT_EQ(ed.openDocument(dir + "/a.dxf"), cad::RTNORM);
    ed.sysvars().set("SAVETIME", 2);
    clock.advance(std::chrono::minutes(5));
    EXPECT_FALSE(ed.pollTimers()) << "nothing changed";
    ed.addEntity(std::make_unique<cad::Line>());
    // The time runs from the change, not from the open. Five minutes have passed already, yet 119
    // seconds after the line was added nothing is due; one second more makes the two minutes of
    // SAVETIME.
    clock.advance(std::chrono::seconds(119));
    EXPECT_FALSE(ed.pollTimers());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(ed.pollTimers());
    std::string sv = cad::Editor::autosaveName(dir, "a.dxf");
    EXPECT_EQ(sv, dir + "/a_autosave.sv$");
    EXPECT_TRUE(std::filesystem::exists(sv));
    EXPECT_EQ(*ed.sysvars().getString("SAVEFILE"), sv);
    // Reactors hear of an autosave through the same callback as of a save, with the path of the
    // autosave file.
    EXPECT_EQ(rec.events.back(), "saved " + sv);
    EXPECT_EQ(*ed.sysvars().getString("DWGNAME"), "a.dxf");
    EXPECT_EQ(*ed.sysvars().getInt("DBMOD"), 1) << "an autosave is no save";
    clock.advance(std::chrono::minutes(10));
    // DBMOD is still 1 here, so being modified is not enough: a further autosave needs a change
    // made after the last one.
    EXPECT_FALSE(ed.pollTimers()) << "no change since the autosave";
    ed.sysvars().set("SAVETIME", 0);
    ed.addEntity(std::make_unique<cad::Line>());
    clock.advance(std::chrono::minutes(10));
    EXPECT_FALSE(ed.pollTimers()) << "SAVETIME 0 turns it off";
    ed.removeReactor(&rec);
}

// The layer A shows that the content comes from the template. The new drawing still has no name of
// its own, hence DWGTITLED 0, though the opened event carries the path of the template.
TEST_F(DocumentsTest, NewDrawingFromATemplate) {
    cad::Editor ed;
    Recorder rec;
    ed.addReactor(&rec);
    ASSERT_EQ(ed.newDocument(dir + "/a.dxf"), cad::RTNORM);
    EXPECT_NE(ed.database()->layer("A"), nullptr);
    EXPECT_EQ(*ed.sysvars().getInt("DWGTITLED"), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"close", "opened " + dir + "/a.dxf"}));
    ed.removeReactor(&rec);
}

}  // namespace
