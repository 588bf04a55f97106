#pragma once
// The module's application object and its module-wide state: the host's
// main window, the frame list and review context of the working drawing.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cad/sds.h"
#include "ui/wnd.h"
#include "vaultdb_exports.h"

namespace framekit {
struct FrameReading;
}

namespace tessel {

using FrameEntry = vaultdb::FrameEntry;
using FrameAttribute = vaultdb::FrameAttribute;

// The module's own file, the key to its folder.
inline constexpr const char* kModuleFile = "Tessel.dll";

// One frame insert that carries a file id, or the review context's drawing.
struct ReferenceItem {
    int id = 0;
    int kind = 0;
    double x = 0, y = 0, z = 0;
};

// A frame block that a catalogue template or a drawn catalogue uses, with
// the page block it came in (empty for a template's frame) and its scale.
struct CatalogueBlock {
    std::string blockName;
    std::string pageBlock;
    double scale = 100;
};

class CTesselApp {
public:
    CTesselApp();
    ~CTesselApp();

    int hasFrames = 0;
    FrameEntry templateEntry;
    std::vector<FrameEntry> frameList;
    std::vector<CatalogueBlock> catalogueBlocks;
    int reviewId = -1;
    int reviewKind = -1;  // -1 not found, 0 dictionary, 1 frame FILE, 2 review reference
    int designDrawing = -1;
    std::vector<ReferenceItem> referenceList;
    cad::sds::PickSet frameInsertSet;

    // The state belongs to one drawing: when another one is open (or made
    // current) everything starts afresh, so that no frame or review id of one
    // drawing is checked into another.
    void FollowDrawing();
    // Back to the start values.
    void Reset();

    // ---- frame list (frames.cpp)
    void LoadDrawingFrames();
    // The values the frame that insert is carries into templateEntry; the
    // insert is null for a frame the drawing does not insert.
    void ReadTitleBlockTexts(cad::sds::EntityName insert);
    void CopyFrame();
    bool CopyFrameBlocks(const std::string& oldFrame, const std::string& newFrame, const std::string& oldTitle,
                         const std::string& newTitle, const std::string& oldSeal, const std::string& newSeal,
                         const cad::Point3d& offset);

    // ---- review references (review_references.cpp)
    bool FindReviewContext();
    enum class ScanMode { Check, Count };
    // Check: -1 when a referenced file is missing, else 0. Count: the number
    // of whole-drawing references (id of the last into referenceId), -2 when
    // the drawing holds a system frame.
    int ScanReviewReferences(ScanMode mode, int& referenceId);
    void UpdateReviewReferences();
    void DeleteReviewReferenceBlocks();

private:
    std::string drawingKey_;
};

CTesselApp& TheApp();

// The host's main window: parent of the dialogs, owner of the message boxes.
ui::Wnd* MainWnd();
void SetMainWindow(void* hostWindow);

// "_TOLVA_<template>_<running>_<third>_<fourth>" split from the right; false
// for a name of another kind.
bool SplitFrameBlockName(const std::string& name, int& templateId, int& running, int& third, int& fourth);
// The block holding a frame block's title-block texts: its nested title
// block, or the frame block itself for a frame of the stamp module; "" for a
// name of another kind.
std::string TitleBlockOf(const std::string& frameBlock);
// The frame the insert is, read as either module placed it; false when it is
// no frame insert.
bool ReadFrameOf(cad::sds::EntityName insert, framekit::FrameReading& out);
// Every attribute that a title-block text shows (the bar code aside) has its
// value in the frame.
bool FrameValuesWhole(const FrameEntry& entry);

// Paper codes (frames.cpp).
std::string PaperCodeForSize(int longSide, int shortSide);
int NearestPaperCode(int shortSide, int longSide);
// The paper class digit of a frame of these block-name numbers (sides × 100).
std::string PaperDigit(int third, int fourth);
// The two-digit number of the sheet the frame block is drawn for, nearest
// standard sheet of its border at its own scale, whichever module placed it
// (the stamp module's at its template's placement scale); "" when the block
// has no border. The placement scales read are kept in scales, when given,
// by template id for the frames that follow.
using TemplateScales = std::map<int, std::pair<long, long>>;
std::string FramePaperCode(const std::string& frameBlock, int templateId, int running,
                           TemplateScales* scales = nullptr);

// Attaches the file as the external reference block name; true when attached.
bool AttachReviewReference(const std::string& path, const std::string& blockName);

}  // namespace tessel
