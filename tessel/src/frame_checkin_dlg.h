#pragma once
// Dialog 136: the system frames of the working drawing checked into the work
// library. Every ticked frame becomes one drawing (new, a new version or an
// overwrite of the drawing it is); its contents are written out and, with the
// whole drawing as their source drawing and the drawings it references packed
// beside it, stored with their rows in one transaction. The working
// drawing keeps everything but the FILE ids (and bar codes) of the frames
// checked in.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "app.h"
#include "cad/geom.h"
#include "drawing_walk.h"
#include "frame_attr_edit_dlg.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace tessel {

enum : int {
    IDC_CHECKIN_NEW = 1047,
    IDC_CHECKIN_VERSION = 1048,
    IDC_CHECKIN_OVERWRITE = 1049,
    IDC_CHECKIN_REVIEW_NOTICE = 1135,
    IDC_CHECKIN_LIST = 1053,
    IDC_CHECKIN_ALL = 1056,
    IDC_CHECKIN_SECURITY = 1054,
    IDC_CHECKIN_STAGE = 1045,
    IDC_CHECKIN_RECEIVER = 1010,
    IDC_CHECKIN_TASK_NOTICE = 1046,
    IDC_CHECKIN_HIDDEN_OK = 1006,
};

// Border width, border height and the four margins, times the frame's scale.
using FrameGeometry = std::array<double, 6>;

// The two corners of a frame's inner border from its insertion point p, its
// base corner (1 lower right, 2 upper right, 3 lower left, 4 upper left; any
// other value counts as 1) and orientation (1 lying, else upright).
void ComputeFrameExtents(const cad::Point3d& p, int baseCorner, int orientation, const FrameGeometry& g,
                         cad::Point3d& corner1, cad::Point3d& corner2);

// The working files of a check-in: "F<id>_<time>.dxf" for a frame, "S<id>_<time>.dxf"
// for the source drawing, in the temporary folder (with its trailing '/').
std::string CheckinFileName(const std::string& folder, char kind, int id, const std::string& time,
                            const std::string& suffix = "");

class CFrameCheckinDlg : public ui::Dialog, public FrameEntryOwner {
public:
    explicit CFrameCheckinDlg(ui::Wnd* parent);
    ~CFrameCheckinDlg() override;

    std::vector<FrameEntry>& FrameEntries() override { return frames; }
    void RefreshFrameList() override;
    ui::Wnd* OwnerWindow() override { return this; }

    std::vector<EntityName> frameSet;
    std::vector<FrameEntry> frames;
    std::vector<FrameGeometry> frameGeometry;
    std::vector<int> frameKeys, frameKeyRows;
    std::vector<std::pair<int, int>> duplicateRows;
    std::vector<int> checkedRows;
    int mode = 0;
    bool modeChosen = false;
    bool hasStoredDrawings = false;
    int sourceFileId = -1;
    int checkedInCount = 0;
    bool firstFrameOfRun = false;
    std::string packedFile;
    std::string currentBlockName, titleBlockName;
    std::string designerName, userName;
    cad::Point3d frameCorner1, frameCorner2;
    void* sheetguardModule = nullptr;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool LoadFrames();
    void FillFrameList();
    void relabel(const char* label);
    void highlight(const std::vector<int>& indexes);
    void unhighlightFrames();
    void releaseResources();

    // ---- the run (frame_checkin.cpp)
    // One ticked frame through the run: where it lies, and what the run
    // changed in the working drawing for it, given back when it is not stored.
    struct FrameWork {
        size_t index = 0;
        std::string blockName, titleBlockName;
        cad::Point3d corner1, corner2;
        bool update = false;  // a stored drawing: new version or overwrite
        int sourceId = -1, version = 0;
        FrameEntry before;  // the frame's entry as the run found it
        bool barCodeWritten = false;  // into the title block's text at barCodePosition
        int barCodePosition = 0;
        std::string oldBarCode;
        bool fileWritten = false;  // fileId in the FILE attribute, oldFile before
        std::string oldFile;
        int fileId = -1;   // a new drawing: the id its rows are to take
        std::string path;  // the frame's file, cut before the catalog is written
        double kb = -1;
    };
    // The source drawing as the run stores it, exported before the catalog is written.
    struct SourceFile {
        std::string copy;
        double kb = -1;
    };
    // How the catalog's part of a run ended.
    struct RunOutcome {
        enum Kind { Committed, IdTaken, SourceTaken, VersionTaken, FrameRefused, Refused } kind = Refused;
        size_t frame = 0;  // IdTaken, VersionTaken, FrameRefused: the frame of the run
        int id = -1;       // IdTaken, SourceTaken: the id the catalog gave; VersionTaken: the version
    };
    void RunCheckin();
    // The frame's checks, its bar code and its drawing-number question: all
    // that speaks to the user, before anything is written. false: not checked in.
    bool PrepareFrame(FrameWork& w);
    // The version the run stores the frame as: 0 new, the one overwritten,
    // or the one after the newest.
    int storedVersion(const FrameWork& w) const;
    // The ids the new drawings' rows will take, written into their FILE
    // attributes; false when none can be read.
    bool AssignFileIds(std::vector<FrameWork>& ready, const std::map<size_t, int>& idSeen);
    void ClearFileIds(std::vector<FrameWork>& ready);
    // The frame's file cut into w.path; false (its reason kept) when none was written.
    bool CutFrame(const std::string& folder, FrameWork& w);
    // The rows and the prepared files of the run in one transaction, committed.
    RunOutcome StoreRun(std::vector<FrameWork>& ready, const SourceFile& source);
    void GiveBack(const FrameWork& w);
    bool WriteBarCodeText(const std::string& value, int textPosition);
    // The frame of the dialog's index written out; its path, "" when nothing was written.
    std::string WblockFrame(const std::string& folder, int fileId, size_t index);
    // The insert of the frame being checked in (currentBlockName); null without one.
    EntityName frameInsert(size_t index) const;
    void PackReferences(const std::string& folder);
    bool ExportSource(const std::string& folder, SourceFile& source);
    bool beginSource(const FrameEntry& entry);
    // The logged-in user's write right on a stored drawing, as the rights
    // library answers it: 1 writable, 0 read only, -1 unknown (no library).
    int WriteRight(int fileId) const;
    // Keeps the run's first reason for a frame not stored; false.
    bool Refuse(const char* why);
    // The module's temporary folder with its trailing '/'; "" without one.
    std::string CheckinFolder();
    // A drawing the run wrote: its references pointed at their packed
    // copies, and the run's source drawing named in it.
    void finishWritten(const std::string& path) const;
    // The source row the run's files name.
    int m_runSourceId = -1;

    ui::ListCtrl m_list;
    bool m_listFilledHere = false;
    std::string m_userId;
    // What a run that stored nothing tells the user once it is over; "" none.
    std::string m_failure;
    // Reference block name -> the name of its copy in the temporary folder.
    std::map<std::string, std::string> m_packedCopies;
};

}  // namespace tessel
