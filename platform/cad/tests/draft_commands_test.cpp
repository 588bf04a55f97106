// The drafting commands as a person types them: each case runs its lines at
// the command line through the input queue, saves the drawing and reads it
// back with ezdxf. Then undo of whole commands, QUIT's question, HELP and
// drafthost's --help.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/modules.h"
#include "host.h"
#include "test_util.h"
#include "testing/fixtures.h"
#include "testing/python.h"

namespace {

// The model spaces of the files as ezdxf reads them: for each file
// "errors=N", then one line an entity.
std::vector<std::vector<std::string>> ezdxfEntities(const std::vector<std::string>& paths) {
    std::vector<std::string> args{zt::SourcePath("platform/cad/tests") + "/ezdxf_entities.py"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::string out;
    zt::RunPython(args, &out);
    std::vector<std::vector<std::string>> files;
    for (size_t pos = 0, nl; (nl = out.find('\n', pos)) != std::string::npos; pos = nl + 1) {
        std::string line = out.substr(pos, nl - pos);
        if (files.empty() || (paths.size() > 1 && line.rfind("== ", 0) == 0)) files.emplace_back();
        if (paths.size() > 1 && line.rfind("== ", 0) == 0) continue;
        files.back().push_back(line);
    }
    EXPECT_EQ(files.size(), paths.size()) << out;
    files.resize(paths.size());
    return files;
}

// Without the audit line, which says no error.
std::vector<std::string> entitiesOf(std::vector<std::string> lines) {
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return lines;
    EXPECT_EQ(lines[0], "errors=0");
    lines.erase(lines.begin());
    return lines;
}

class DraftTest : public ::testing::Test {
protected:
    // Runs the lines at the command line; the status of the worst command.
    int type(const std::string& script) {
        ed.input().pushScript(script);
        return ed.runQueued();
    }
    // The drawing saved and read back by ezdxf, without its audit line.
    std::vector<std::string> readBack() {
        const std::string path = dir.file("out.dxf");
        cad::writeDxfFile(*ed.database(), path);
        return entitiesOf(ezdxfEntities({path})[0]);
    }
    size_t entityCount() const { return ed.database()->modelSpace()->entities.size(); }

    zt::TempDir dir{"zunro-draft"};
    // The drafthost it starts keeps its registry and temp folder here, never
    // the user's that other tests and programs share; set before the editor.
    bool isolated = (zt::IsolateProcess(dir.path()), true);
    cad::Editor ed;
};

struct DrawCase {
    const char* name;
    const char* script;
    std::vector<std::string> entities;
};

TEST_F(DraftTest, CommandsMakeTheEntitiesTheirAnswersDescribe) {
    const DrawCase cases[] = {
        {"line: relative points, Undo goes back a segment, Close", "LINE\n0,0\n10,0\n@0,10\nU\n@0,5\n@-10,0\nC\n",
         {"LINE 0 0,0 10,0", "LINE 0 10,0 10,5", "LINE 0 10,5 0,5", "LINE 0 0,5 0,0"}},
        {"line: Enter ends it", "L\n1,1\n2,2\n\n", {"LINE 0 1,1 2,2"}},
        {"pline: widths of the segments from the point on", "PLINE\n0,0\n10,0\nW\n1\n2\n@0,10\n\n",
         {"LWPOLYLINE 0 open 0,0 10,0/1-2 10,10/2-2"}},
        {"pline: Undo and Close", "PLINE\n0,0\n10,0\n10,10\n20,20\nU\n@-10,0\nC\n",
         {"LWPOLYLINE 0 closed 0,0 10,0 10,10 0,10"}},
        {"rectang: four corners, closed", "RECTANG\n10,20\n@30,-10\n",
         {"LWPOLYLINE 0 closed 10,20 40,20 40,10 10,10"}},
        {"circle: centre and radius", "CIRCLE\n5,5\n2\n", {"CIRCLE 0 5,5 r=2"}},
        {"circle: Diameter", "C\n0,0\nD\n10\n", {"CIRCLE 0 0,0 r=5"}},
        {"circle: 2P", "CIRCLE\n2P\n0,0\n10,0\n", {"CIRCLE 0 5,0 r=5"}},
        {"circle: 3P", "CIRCLE\n3P\n0,0\n10,0\n5,5\n", {"CIRCLE 0 5,0 r=5"}},
        {"arc: three points turning left", "ARC\n10,0\n0,10\n-10,0\n", {"ARC 0 0,0 r=10 0-180"}},
        {"arc: three points turning right", "ARC\n-10,0\n0,10\n10,0\n", {"ARC 0 0,0 r=10 0-180"}},
        {"arc: centre, start, end", "ARC\nC\n0,0\n10,0\n0,10\n", {"ARC 0 0,0 r=10 0-90"}},
        {"arc: start, Center, included angle clockwise", "ARC\n10,0\nC\n0,0\nA\n-90\n", {"ARC 0 0,0 r=10 270-0"}},
        {"text: each line below the last by the metrics rule", "TEXT\n10,20\n3\n0\nA\n第二行\n\n",
         {"TEXT 0 'A' 10,20 h=3 rot=0", "TEXT 0 '第二行' 10,15 h=3 rot=0"}},
        {"dtext: justified at its middle centre, turned", "DTEXT\nJ\nMC\n50,50\n2\n90\n中\n\n",
         {"TEXT 0 '中' 51,49 h=2 rot=90 align=1/2@50,50"}},
        {"text: the height is remembered", "TEXT\n0,0\n4\n\na\n\nTEXT\n0,10\n\n\nb\n\n",
         {"TEXT 0 'a' 0,0 h=4 rot=0", "TEXT 0 'b' 0,10 h=4 rot=0"}},
        {"mtext: a box and its lines", "MTEXT\n0,100\nH\n5\n@60,-30\nfirst\nsecond\n\n",
         {"MTEXT 0 'first\\Psecond' 0,100 h=5 w=60 at=1"}},
        {"mtext: justified in the middle of its box", "MTEXT\n0,0\nJ\nMC\n100,50\nx\n\n",
         {"MTEXT 0 'x' 50,25 h=2.5 w=100 at=5"}},
        {"attdef: modes, tag, prompt, value", "ATTDEF\nI\n\nname\n名称\n未定义\n5,5\n3.5\n\n",
         {"ATTDEF 0 '未定义' 5,5 h=3.5 rot=0 tag=NAME prompt='名称' flags=1"}},
        {"attdef: a constant asks no prompt", "-ATTDEF\nC\nP\n\nSCALE\n1:100\n0,0\n\n\n",
         {"ATTDEF 0 '1:100' 0,0 h=2.5 rot=0 tag=SCALE prompt='' flags=10"}},
        {"layer: made current, entities follow it", "LAYER\nM\nBorder\n\nLINE\n0,0\n1,1\n\nLA\nS\n0\n\nLINE\n0,0\n2,2\n\n",
         {"LINE Border 0,0 1,1", "LINE 0 0,0 2,2"}},
        {"move: a base point and a second point", "LINE\n0,0\n10,0\n\nCIRCLE\n0,0\n1\nMOVE\nall\n\n5,5\n@10,0\n",
         {"LINE 0 10,0 20,0", "CIRCLE 0 10,0 r=1"}},
        {"move: a displacement", "CIRCLE\n0,0\n1\nM\nall\n\nD\n3,4\n", {"CIRCLE 0 3,4 r=1"}},
    };
    // Each case in a drawing of its own, read back by one run of ezdxf.
    std::vector<std::string> files, histories;
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        ed.sysvars().set("TEXTSIZE", 2.5);
        ed.clearHistory();
        EXPECT_EQ(type(c.script), cad::RTNORM) << ed.history();
        files.push_back(dir.file(std::to_string(files.size()) + ".dxf"));
        cad::writeDxfFile(*ed.database(), files.back());
        histories.push_back(ed.history());
    }
    auto back = ezdxfEntities(files);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(entitiesOf(back[i]), cases[i].entities) << histories[i];
    }
}

TEST_F(DraftTest, AnswersACommandCannotUseEndItWithoutAnEntity) {
    const std::pair<const char*, int> cases[] = {
        {"RECTANG\n0,0\n@10,0\n", cad::RTERROR},       // no area
        {"CIRCLE\n3P\n0,0\n5,0\n10,0\n", cad::RTERROR},  // on one line
        {"CIRCLE\n0,0\n-2\n", cad::RTERROR},             // a negative radius
        {"ARC\nC\n0,0\n0,0\n", cad::RTERROR},            // no radius
        {"TEXT\nS\nNoSuchStyle\n", cad::RTERROR},
        {"LAYER\nS\nNoSuchLayer\n", cad::RTERROR},
        {"LAYER\nM\nbad*name\n", cad::RTERROR},
        {"ATTDEF\n\n\n", cad::RTCAN},                    // no tag
        {"LINE\n0,0\n^C\n", cad::RTCAN},
        {"PLINE\n0,0\n\n", cad::RTNORM},                 // one point is no polyline
        {"TEXT\n0,0\n\n\n\n", cad::RTNORM},              // no text
    };
    for (auto [script, status] : cases) {
        SCOPED_TRACE(script);
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        EXPECT_EQ(type(script), status) << ed.history();
        EXPECT_EQ(entityCount(), 0u);
    }
}

TEST_F(DraftTest, UndoTakesBackWholeCommandsNewestFirst) {
    ASSERT_EQ(type("LINE\n0,0\n10,0\n10,10\n0,10\n\nRECTANG\n0,0\n5,5\n"), cad::RTNORM);
    ASSERT_EQ(entityCount(), 4u);
    // Commands that change nothing are no steps: U goes past them.
    ASSERT_EQ(type("ZOOM\nE\nREGEN\nHELP\nU\n"), cad::RTNORM);
    EXPECT_EQ(readBack(), (std::vector<std::string>{"LINE 0 0,0 10,0", "LINE 0 10,0 10,10", "LINE 0 10,10 0,10"}));
    ASSERT_EQ(type("U\n"), cad::RTNORM);
    EXPECT_EQ(entityCount(), 0u) << "the three segments of one LINE go together";
    ed.clearHistory();
    ASSERT_EQ(type("U\n"), cad::RTNORM);
    EXPECT_NE(ed.history().find("Everything has been undone"), std::string::npos);

    // A cancelled command is a step too, with what it drew before the cancel.
    ASSERT_EQ(type("CIRCLE\n0,0\n1\nLINE\n0,0\n1,0\n2,0\n^C\n"), cad::RTCAN);
    ASSERT_EQ(entityCount(), 3u);
    ASSERT_EQ(type("UNDO\n1\n"), cad::RTNORM);
    EXPECT_EQ(readBack(), std::vector<std::string>{"CIRCLE 0 0,0 r=1"});

    // MOVE and LAYER come back as they were; UNDO takes a count.
    ASSERT_EQ(type("MOVE\nall\n\n0,0\n5,0\nLAYER\nM\nTB\n\nLINE\n0,0\n0,9\n\n"), cad::RTNORM);
    EXPECT_EQ(ed.sysvars().getString("CLAYER"), "TB");
    ASSERT_EQ(type("UNDO\n2\n"), cad::RTNORM);
    EXPECT_EQ(ed.sysvars().getString("CLAYER"), "0");
    EXPECT_EQ(ed.database()->layer("TB"), nullptr);
    EXPECT_EQ(readBack(), std::vector<std::string>{"CIRCLE 0 5,0 r=1"});
    ASSERT_EQ(type("U\n"), cad::RTNORM);
    EXPECT_EQ(readBack(), std::vector<std::string>{"CIRCLE 0 0,0 r=1"});
    EXPECT_TRUE(ed.document()->modified());

    // What is drawn after an undo is kept under the drawing's own name.
    ASSERT_EQ(type("CIRCLE\n1,1\n1\n"), cad::RTNORM);
    ASSERT_EQ(ed.saveAs(dir.file("after.dxf")), cad::RTNORM);
    auto back = cad::readDxfFile(dir.file("after.dxf"));
    EXPECT_EQ(back->modelSpace()->entities.size(), 2u);

    // Another drawing starts without steps.
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    EXPECT_EQ(ed.undoSteps(), 0u);
}

TEST_F(DraftTest, ZoomWindowPreviousAndPanMoveTheEditorsView) {
    ed.setScreenSize(800, 400);
    ASSERT_EQ(type("ZOOM\nW\n0,0\n100,20\n"), cad::RTNORM);
    EXPECT_TRUE(cad::isEqual(ed.view().center, {50, 10, 0}));
    EXPECT_DOUBLE_EQ(ed.view().height, 50) << "the window's width fits the screen's shape";
    ASSERT_EQ(type("ZOOM\n0,0\n10,40\n-PAN\n0,0\n5,5\n"), cad::RTNORM);
    EXPECT_DOUBLE_EQ(ed.view().height, 40);
    EXPECT_TRUE(cad::isEqual(ed.view().center, {0, 15, 0}));
    ASSERT_EQ(type("ZOOM\nP\nZ\nP\n"), cad::RTNORM);
    EXPECT_TRUE(cad::isEqual(ed.view().center, {50, 10, 0}));
    EXPECT_DOUBLE_EQ(ed.view().height, 50);
    ASSERT_EQ(type("ZOOM\n2x\n"), cad::RTNORM);
    EXPECT_DOUBLE_EQ(ed.view().height, 25);
}

// QUIT with a changed drawing asks to save it: on the command line, or
// through the window's question.
TEST_F(DraftTest, QuitAsksToSaveAChangedDrawing) {
    struct Case {
        const char* name;
        std::optional<cad::Editor::SaveAnswer> asked;  // the window's answer; none: the typed one
        const char* typed;
        int status;
        bool quit, saved;
    };
    using A = cad::Editor::SaveAnswer;
    const Case cases[] = {
        {"typed Yes saves and quits", std::nullopt, "Y\n", cad::RTNORM, true, true},
        {"Enter saves and quits", std::nullopt, "\n", cad::RTNORM, true, true},
        {"typed No quits without saving", std::nullopt, "N\n", cad::RTNORM, true, false},
        {"typed Cancel stays", std::nullopt, "C\n", cad::RTNORM, false, false},
        {"Escape stays, cancelled", std::nullopt, "^C\n", cad::RTCAN, false, false},
        {"asked: save", A::Save, "", cad::RTNORM, true, true},
        {"asked: discard", A::Discard, "", cad::RTNORM, true, false},
        {"asked: cancel", A::Cancel, "", cad::RTNORM, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("q.dxf");
        std::filesystem::remove(path);
        cad::Editor e;
        ASSERT_EQ(e.saveAs(path), cad::RTNORM);
        const auto savedSize = std::filesystem::file_size(path);
        int asked = 0;
        if (c.asked) {
            e.askSaveChanges = [&](const std::string& name) {
                ++asked;
                EXPECT_EQ(name, "q.dxf");
                return *c.asked;
            };
        }
        e.input().pushScript(std::string("CIRCLE\n0,0\n10\nEXIT\n") + c.typed);
        EXPECT_EQ(e.runQueued(), c.status) << e.history();
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(e.quitRequested(), c.quit);
        EXPECT_EQ(e.document()->modified(), !c.saved);
        EXPECT_EQ(std::filesystem::file_size(path) != savedSize, c.saved);
        if (c.saved) {
            EXPECT_EQ(cad::readDxfFile(path)->modelSpace()->entities.size(), 1u);
        }
    }

    // An unchanged drawing goes without a question; an untitled one that is
    // to be saved asks for its name.
    cad::Editor clean;
    clean.input().pushScript("QUIT\n");
    EXPECT_EQ(clean.runQueued(), cad::RTNORM);
    EXPECT_TRUE(clean.quitRequested());
    EXPECT_EQ(clean.history().find("是否将改动保存到"), std::string::npos);
    cad::Editor untitled;
    const std::string named = dir.file("named.dxf");
    untitled.input().pushScript("LINE\n0,0\n1,1\n\nQUIT\nYes\n\n" + named + "\n");
    EXPECT_EQ(untitled.runQueued(), cad::RTNORM) << untitled.history();
    EXPECT_TRUE(untitled.quitRequested());
    EXPECT_EQ(cad::readDxfFile(named)->modelSpace()->entities.size(), 1u);
}

// NEW, OPEN and CLOSE put another drawing in the place of a changed one only
// after the same question: Yes saves it first, No gives it up, Cancel keeps
// it open with its change (the command ends, nothing failed; Escape cancels
// it); an unchanged drawing goes without a question.
TEST_F(DraftTest, NewOpenAndCloseAskToSaveAChangedDrawing) {
    struct Case {
        const char* command;  // with the answers it asks for after the question
        const char* answer;
        int status;
        bool replaced, saved;
    };
    const std::string other = dir.file("other.dxf");
    {
        cad::Database db;
        auto line = std::make_unique<cad::Line>();
        line->end = {5, 5, 0};
        db.appendEntity(std::move(line));
        cad::writeDxfFile(db, other);
    }
    const std::string open = "OPEN\n" + other + "\n";
    const Case cases[] = {
        {"NEW\n\n", "Yes", cad::RTNORM, true, true},   {"NEW\n\n", "No", cad::RTNORM, true, false},
        {"NEW\n\n", "Cancel", cad::RTNORM, false, false}, {open.c_str(), "Y", cad::RTNORM, true, true},
        {open.c_str(), "N", cad::RTNORM, true, false},    {open.c_str(), "C", cad::RTNORM, false, false},
        {"CLOSE\n", "", cad::RTNORM, true, true},         {"CLOSE\n", "No", cad::RTNORM, true, false},
        {"CLOSE\n", "Cancel", cad::RTNORM, false, false}, {"CLOSE\n", "^C", cad::RTCAN, false, false},
    };
    for (const Case& c : cases) {
        const std::string command = c.command;
        SCOPED_TRACE(command.substr(0, command.find('\n')) + " " + c.answer);
        const std::string path = dir.file("q.dxf");
        std::filesystem::remove(path);
        cad::Editor e;
        ASSERT_EQ(e.saveAs(path), cad::RTNORM);
        e.input().pushScript("CIRCLE\n0,0\n10\n");
        ASSERT_EQ(e.runQueued(), cad::RTNORM);
        const std::string question = command.substr(0, command.find('\n') + 1);
        // Kept open, the drawing hears nothing of the command's own prompts.
        e.input().pushScript(question + c.answer + "\n" + (c.replaced ? command.substr(question.size()) : ""));
        EXPECT_EQ(e.runQueued(), c.status) << e.history();
        EXPECT_NE(e.history().find("是否将改动保存到 q.dxf？ [是(Y)/否(N)/取消(C)] <是>:"), std::string::npos) << e.history();
        ASSERT_TRUE(e.document());
        EXPECT_EQ(e.document()->path() != path, c.replaced);
        if (!c.replaced) {
            EXPECT_TRUE(e.document()->modified());
            EXPECT_EQ(e.database()->modelSpace()->entities.size(), 1u) << "the change is kept";
        }
        EXPECT_EQ(cad::readDxfFile(path)->modelSpace()->entities.size(), c.saved ? 1u : 0u);
        if (command.rfind("OPEN", 0) == 0 && c.replaced) {
            EXPECT_EQ(e.document()->path(), other);
        }
    }

    // Unchanged (just saved), each goes at once; the drawing it brings in is
    // unchanged too, until something is drawn in it.
    for (const std::string& command : std::vector<std::string>{"NEW\n\n", open, "CLOSE\n"}) {
        SCOPED_TRACE(command);
        cad::Editor e;
        ASSERT_EQ(e.saveAs(dir.file("clean.dxf")), cad::RTNORM);
        e.input().pushScript("LINE\n0,0\n1,1\n\nQSAVE\n" + command);
        EXPECT_EQ(e.runQueued(), cad::RTNORM) << e.history();
        EXPECT_EQ(e.history().find("是否将改动保存到"), std::string::npos) << e.history();
        EXPECT_NE(e.document()->path(), dir.file("clean.dxf"));
        EXPECT_FALSE(e.document()->modified());
        e.input().pushScript("LINE\n0,0\n1,1\n\n");
        EXPECT_EQ(e.runQueued(), cad::RTNORM) << e.history();
        EXPECT_TRUE(e.document()->modified());
    }
}

// The host ends its session at QUIT: nothing after it runs.
TEST_F(DraftTest, TheHostStopsAtQuit) {
    cad::HostOptions opt;
    opt.registered = false;
    cad::Host host(opt);
    host.editor().input().pushScript("LINE\n0,0\n1,1\n\nQUIT\nN\nCIRCLE\n0,0\n1\n");
    EXPECT_EQ(host.runQueued(), 0);
    EXPECT_TRUE(host.editor().quitRequested());
    EXPECT_EQ(host.editor().database()->modelSpace()->entities.size(), 1u);
}

TEST_F(DraftTest, HelpListsTheHostsAndTheLoadedModulesCommands) {
    ::setenv("ZUNRO_REGISTRY_DIR", dir.path().c_str(), 1);
    ::setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
    cad::Host host({});
    ASSERT_EQ(host.modules().load(zt::BuildDir() + "test-modules/cadtest_setting_a.so"), cad::RTNORM);
    host.editor().clearHistory();
    ASSERT_EQ(host.editor().command({"HELP"}), cad::RTNORM);
    const std::string& h = host.editor().history();
    for (const char* name : {" LINE", " PLINE", " RECTANG", " CIRCLE", " ARC", " TEXT", " DTEXT", " MTEXT", " ATTDEF",
                             " MOVE", " ERASE", " U ", " UNDO", " ZOOM", " -PAN", " -LAYER", " QUIT", " HELP", " EXIT"})
        EXPECT_NE(h.find(name), std::string::npos) << name << "\n" << h;
    const size_t module = h.find("Commands of the module SETTING_A:\n");
    ASSERT_NE(module, std::string::npos) << h;
    EXPECT_NE(h.find("SHOWA", module), std::string::npos);
    EXPECT_EQ(h.find("SHOWA"), h.find("SHOWA", module)) << "a module's command is listed as the module's";
}

TEST_F(DraftTest, DrafthostHelpPrintsItsUsageAndCommands) {
    int status = -1;
    const std::string out = cadtest::commandOutput(zt::BinDir() + "drafthost --help 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("usage: drafthost"), 0u) << out;
    EXPECT_NE(out.find("--script FILE"), std::string::npos);
    EXPECT_NE(out.find(" RECTANG"), std::string::npos);
    EXPECT_EQ(out.find("unknown argument"), std::string::npos);
    // The commands are the list HELP shows in the window before a module
    // loads, the loader's own among them.
    cad::HostOptions bare;
    bare.registered = false;
    cad::Host host(bare);
    const std::string listing = host.editor().commandListing();
    ASSERT_GE(out.size(), listing.size());
    EXPECT_EQ(out.substr(out.size() - listing.size()), listing) << out;
    for (const char* name : {" APPLOAD", " ARXLOAD", " ARXUNLOAD"}) EXPECT_NE(listing.find(name), std::string::npos) << name;
}

// A FIFO handed to drafthost as the drawing or the script: refused at once
// with its message (the open does not wait for a writer), and the program ends.
TEST_F(DraftTest, DrafthostRefusesAFifoToOpenOrRun) {
    const std::string fifo = dir.path() + "/pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {" --headless --open ", "Cannot open %s: not a regular file\n"},
        {" --headless --script ", "Cannot read the script %s: not a regular file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string out = cadtest::commandOutput(zt::BinDir() + "drafthost" + c.args + "'" + fifo + "' 2>&1", &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
        std::string says = c.says;
        says.replace(says.find("%s"), 2, fifo);
        EXPECT_NE(out.find(says), std::string::npos) << out;
    }
}

// A script that ends on a question (the save question of QUIT or NEW, SAVEAS's
// replace question) ends the run with the question on standard error, and what the
// question guarded is as it was; answered, the same script runs through.
TEST_F(DraftTest, AScriptEndingOnAQuestionSaysItOnStandardError) {
    struct Case {
        const char* name;
        const char* script;
        int status;
        const char* error;  // all of standard error
        bool replaced;      // old.dxf now holds the line
    } cases[] = {
        {"QUIT's save question", "LINE\n0,0\n1,1\n\nQUIT\n", 1,
         "drafthost: QUIT: 是否将改动保存到 Drawing1.dxf？ [是(Y)/否(N)/取消(C)] <是>: no line of the script is left to "
         "answer it\n",
         false},
        {"SAVEAS's replace question", "LINE\n0,0\n1,1\n\nSAVEAS\n\nold.dxf\n", 1,
         "drafthost: SAVEAS: A drawing with this name already exists. Do you want to replace it? [Yes/No] <N>: no "
         "line of the script is left to answer it\n",
         false},
        {"NEW's save question", "LINE\n0,0\n1,1\n\nNEW\n", 1,
         "drafthost: NEW: 是否将改动保存到 Drawing1.dxf？ [是(Y)/否(N)/取消(C)] <是>: no line of the script is left to "
         "answer it\n",
         false},
        {"both answered", "LINE\n0,0\n1,1\n\nSAVEAS\n\nold.dxf\nY\nQUIT\n", 0, "", true},
        // Cancel is an answer: the drawing stays open, nothing failed.
        {"QUIT answered Cancel", "LINE\n0,0\n1,1\n\nQUIT\nCancel\n", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cad::Database old;
        cad::writeDxfFile(old, dir.file("old.dxf"));
        cadtest::writeFile(dir.file("run.scr"), c.script);
        const std::string cmd = "cd '" + dir.path() + "' && " + zt::BinDir() +
                                "drafthost --no-registered --script run.scr >out.txt 2>err.txt";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << cadtest::readFile(dir.file("out.txt"));
        EXPECT_EQ(cadtest::readFile(dir.file("err.txt")), c.error);
        EXPECT_EQ(cad::readDxfFile(dir.file("old.dxf"))->modelSpace()->entities.size(), c.replaced ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(dir.file("Drawing1.dxf")));
    }
}

// SAVEAS writes the format it was given, through drafthost: R14 as AC1014
// without the layouts R2000 brought (and says which it leaves out), 2004 as
// AC1018 in the release that offers it, the others as AC1015; Dxf writes
// the release's own and says so; a release refuses a later one's format with
// a word and asks again; a later QSAVE keeps the format. ezdxf reads each
// file without an audit error, and the host reads it back as the version it
// was written in.
TEST_F(DraftTest, SaveAsWritesTheFormatItWasGiven) {
    struct Case {
        const char* name;
        const char* release;
        const char* script;  // after a line from 0,0 to 1,1
        const char* acadver;
        int entities;
        const char* said;  // on the command line
    } cases[] = {
        {"R14", "2000", "SAVEAS\nR14\nout.dxf\n", "AC1014", 1, "[R14/2000/Dxf/Template] <2000>:"},
        {"2000", "2000", "SAVEAS\n2000\nout.dxf\n", "AC1015", 1, ""},
        {"Enter", "2000", "SAVEAS\n\nout.dxf\n", "AC1015", 1, ""},
        {"Dxf", "2000", "SAVEAS\nDxf\nout.dxf\n", "AC1015", 1, "Dxf writes an AutoCAD 2000 DXF file."},
        {"R14, then QSAVE", "2000", "SAVEAS\nr14\nout.dxf\nLINE\n2,2\n3,3\n\nQSAVE\n", "AC1014", 2, ""},
        {"R14, then 2000", "2000", "SAVEAS\nR14\nout.dxf\nSAVEAS\n2000\n\n", "AC1015", 1, ""},
        {"R14, then Enter", "2000", "SAVEAS\nR14\nout.dxf\nSAVEAS\n\n\n", "AC1014", 1, ""},
        {"R14 of two layouts", "2000", "-LAYOUT\nNew\nPlan\nSAVEAS\nR14\nout.dxf\n", "AC1014", 1,
         "Layouts left out of the AutoCAD R14 file, which has one paper space: Plan."},
        {"2004 refused, then 2000", "2000", "SAVEAS\n2004\n2000\nout.dxf\n", "AC1015", 1,
         "This release cannot write AutoCAD 2004 files: save as R14/2000."},
        {"2004", "2004", "SAVEAS\n2004\nout.dxf\n", "AC1018", 1, "[R14/2000/2004/Dxf/Template] <2000>:"},
        {"2004, then QSAVE", "2004", "SAVEAS\n2004\nout.dxf\nLINE\n2,2\n3,3\n\nQSAVE\n", "AC1018", 2, ""},
        {"2004, then Enter", "2004", "SAVEAS\n2004\nout.dxf\nSAVEAS\n\n\n", "AC1018", 1,
         "Current file format: AutoCAD 2004 DXF\nEnter file format [R14/2000/2004/Dxf/Template] <2004>:"},
        {"Dxf in 2004", "2004", "SAVEAS\nDxf\nout.dxf\n", "AC1018", 1, "Dxf writes an AutoCAD 2004 DXF file."},
        {"Template in 2004", "2004", "SAVEAS\nTemplate\nout.dxf\n", "AC1018", 1,
         "Template writes an AutoCAD 2004 DXF file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("out.dxf"));
        cadtest::writeFile(dir.file("run.scr"), std::string("LINE\n0,0\n1,1\n\n") + c.script + "QUIT\n");
        const std::string cmd = "cd '" + dir.path() + "' && " + zt::BinDir() + "drafthost --no-registered --release " +
                                c.release + " --script run.scr >out.txt 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cadtest::readFile(dir.file("out.txt"));
        const std::string said = cadtest::readFile(dir.file("out.txt"));
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        const std::string text = cadtest::readFile(dir.file("out.dxf"));
        const size_t at = text.find("$ACADVER");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.substr(text.find('\n', text.find('\n', at) + 1) + 1, 6), c.acadver);
        const bool r14 = std::string(c.acadver) == "AC1014";
        EXPECT_EQ(text.find("\nLAYOUT\n") == std::string::npos, r14);
        EXPECT_EQ(text.find("AcDbLayout") == std::string::npos, r14);
        const auto lines = entitiesOf(ezdxfEntities({dir.file("out.dxf")})[0]);
        ASSERT_EQ(lines.size(), size_t(c.entities));
        EXPECT_EQ(lines[0], "LINE 0 0,0 1,1");
        const auto back = cad::readDxfFile(dir.file("out.dxf"));
        EXPECT_EQ(back->readVersion, std::stoi(std::string(c.acadver).substr(2)));
        EXPECT_EQ(back->modelSpace()->entities.size(), size_t(c.entities));
        // Read back, the drawing has its layouts again for its next save.
        EXPECT_NE(back->layout("Model"), nullptr);
    }
}

// The example script a person runs to draw a title block: RECTANG, LINE and
// TEXT through the real program, saved where it runs, and again over it.
TEST_F(DraftTest, TheTitleBlockExampleDrawsAndSavesThroughDrafthost) {
    const std::string script = zt::SourcePath("platform/cad/drafthost/examples") + "/title_block.scr";
    const std::string cmd = "cd '" + dir.path() + "' && " + zt::BinDir() + "drafthost --script '" + script + "' >log.txt 2>&1";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cadtest::readFile(dir.file("log.txt"));
        auto lines = entitiesOf(ezdxfEntities({dir.file("title_block.dxf")})[0]);
        ASSERT_EQ(lines.size(), 1u + 6u + 8u) << cadtest::readFile(dir.file("log.txt"));
        EXPECT_EQ(lines[0], "LWPOLYLINE TITLE closed 0,0 180,0 180,56 0,56");
        EXPECT_EQ(lines[1], "LINE TITLE 0,14 180,14");
        EXPECT_EQ(lines[4], "LINE TITLE 25,0 25,56");
        EXPECT_EQ(lines[7], "TEXT TITLE '项目名称' 3,46.5 h=5 rot=0");
        EXPECT_EQ(lines[14], "TEXT TITLE '日期' 93,4.5 h=5 rot=0");
    }
}

}  // namespace
