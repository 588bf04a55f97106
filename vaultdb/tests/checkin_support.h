#pragma once
// The check-in fixture: a logged-in user, project 1, small drawing files, and
// the road of a check-in through the library's exports, on the main catalog or
// on a distributed storage server.
#include <map>
#include <string>
#include <vector>

#include "frame_support.h"
#include "testing/fixtures.h"

namespace vt {

inline constexpr const char* kSourceContent = "source drawing\n0\nEOF\n";
inline constexpr const char* kRefContent = "reference\n0\nEOF\n";

class CheckinTest : public EngineTest {
protected:
    void SetUp() override;

    struct Road {
        int sourceId = 0;
        std::vector<int> fids;
        int xrefId = 0;
    };
    // A source drawing with one reference file and two frames numbered D-1
    // and D-2, each with its version 0 and its reference index row.
    Road walkRoad(bool distributed);
    // Empties the drawing tables of the main catalog.
    void wipeDrawings();

    // A frame of project 1: project name P1, an empty drawing type, drawing
    // name N3 and the drawing number.
    vaultdb::CheckinFrameRecord frame(const std::string& number) const;
    int fileToDB(vaultdb::CheckinFrameRecord record, int wstage, int srcfid, const char* cad, ui::Wnd* parent);
    int insertXref(int id, int version, int kind, std::vector<vaultdb::XrefFileItem>& items);

    std::string sourceFile();
    std::string frameFile(size_t k);
    std::string frameContent(size_t k) const;
    std::string refFile();

    // The stored contents ("" without): a version, a source drawing (from the
    // storage server with distributed), a reference file.
    std::string storedVersion(int fid, int version, bool distributed);
    std::string storedSource(int id, bool distributed);
    std::string storedXref(int id);

    // A literal of the engine for binary content.
    std::string blobLiteral(const std::string& content) const;
    // The temp folder the library writes into, with its trailing '/'.
    std::string tempFolder();

    // Row counts of drfiles, drattributes, drfilehistory.
    std::vector<std::string> counts();
    // Every row of the drawing tables as text.
    std::map<std::string, std::vector<std::string>> snapshot();

    std::string server_;  // the storage server, once made
    zt::TempDir files;
};

// The number as the question shows it: without blanks around it.
std::string Trimmed(const std::string& text);

}  // namespace vt
