// A drawing read from its file, a piece at a time, reads as the same text in
// memory: lines across the pieces, a value longer than a piece, CRLF line
// ends, a byte-order mark, and a fault far into the file at the same line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "cad/database.h"
#include "cad/dxf.h"
#include "test_util.h"

using namespace cad;

namespace {

// Some megabytes of text, with one value of two megabytes.
std::string largeDrawing() {
    Database db;
    for (int i = 0; i < 12000; ++i) {
        auto l = std::make_unique<Line>();
        l->start = {i * 0.1, 1.0 / (i + 1), 0};
        l->end = {i * 0.2, 2.0 / (i + 3), 0};
        db.appendEntity(std::move(l));
    }
    auto t = std::make_unique<Text>();
    t->text = std::string(2 << 20, 'x') + "末";
    db.appendEntity(std::move(t));
    return writeDxf(db);
}

std::string withCrlf(const std::string& s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (char c : s) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

struct FileCase {
    const char* name;
    bool crlf, bom;
};

class DxfFileRead : public ::testing::TestWithParam<FileCase> {};

TEST_P(DxfFileRead, ReadsAsTheSameTextInMemory) {
    static const std::string lf = largeDrawing();
    std::string text = GetParam().crlf ? withCrlf(lf) : lf;
    if (GetParam().bom) text = "\xEF\xBB\xBF" + text;
    std::string dir = cadtest::tempDir();
    std::string path = dir + "/large.dxf";
    cadtest::writeFile(path, text);

    std::unique_ptr<Database> fromFile = readDxfFile(path);
    EXPECT_EQ(fromFile->path, path);
    EXPECT_EQ(writeDxf(*fromFile), lf);
    EXPECT_EQ(writeDxf(*readDxf(text)), lf);

    // A broken group code near the end: the same message, with its line, both ways.
    size_t at = text.rfind("\n  0");
    ASSERT_NE(at, std::string::npos);
    std::string broken = text;
    broken.replace(at + 1, 3, " 0x");
    cadtest::writeFile(path, broken);
    std::string inMemory, inFile;
    try {
        readDxf(broken);
    } catch (const DxfError& e) {
        inMemory = e.what();
    }
    try {
        readDxfFile(path);
    } catch (const DxfError& e) {
        inFile = e.what();
    }
    EXPECT_NE(inMemory.find("invalid group code '0x'"), std::string::npos) << inMemory;
    EXPECT_EQ(inFile, inMemory);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, DxfFileRead,
                         ::testing::Values(FileCase{"lf", false, false}, FileCase{"crlf", true, false},
                                           FileCase{"bom", false, true}, FileCase{"crlf_bom", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DxfFileRead, WhatIsNoDrawingFileCannotBeOpened) {
    std::string dir = cadtest::tempDir();
    // The reason alone: whoever shows it names the file.
    const std::pair<std::string, std::string> cases[] = {{dir + "/missing.dxf", std::strerror(ENOENT)},
                                                         {dir, "not a regular file"}};
    for (const auto& [path, why] : cases) {
        try {
            readDxfFile(path);
            ADD_FAILURE() << path;
        } catch (const DxfError& e) {
            EXPECT_EQ(std::string(e.what()), why);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
