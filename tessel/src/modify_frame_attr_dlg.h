#pragma once
// Dialog 141: the title-block texts of the frames already in the drawing,
// changed with their height, line spacing and width; ticked values also go
// to the other selected frames or to every frame of the drawing.
#include <string>
#include <vector>

#include "app.h"
#include "drawing_walk.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace tessel {

enum : int {
    IDC_MODIFY_ALL = 1134,
    IDC_MODIFY_SELECTED = 1136,
    IDC_MODIFY_LIST = 1057,
    IDC_MODIFY_NAME = 1066,
    IDC_MODIFY_TEXT = 1058,
    IDC_MODIFY_HEIGHT = 1059,
    IDC_MODIFY_SPACING = 1065,
    IDC_MODIFY_WIDTH = 1060,
    IDC_MODIFY_TAKE_TEXT = 1172,
    IDC_MODIFY_REMARK_SWITCH = 1062,
    IDC_MODIFY_FETCH = 1067,
    IDC_MODIFY_REMARK = 1063,
};

struct TitleTextItem {
    std::string text, remark;
    double height = 0, spacing = 1, width = 0;
};

// Writes the text (and, with an item, its sizes) into text number index of
// the title block; false when the block has no such text.
bool WriteTitleText(const std::string& block, int index, const std::string& value, const TitleTextItem* item);
// Whether the title block has a text number index to show a value in.
bool HasTitleText(const std::string& block, int index);

// The check of the four boxes: "" when they pass, else the message.
std::string CheckTextBoxes(const std::string& spacing, double height, double width);

class CModifyFrameAttrDlg : public ui::Dialog {
public:
    explicit CModifyFrameAttrDlg(ui::Wnd* parent);
    // The frames to show instead of asking for a selection (the copies of ZCOPY).
    void UseFrames(std::vector<EntityName> frames) {
        m_given = std::move(frames);
        m_useGiven = true;
    }

    struct FoundFrame {
        EntityName insert;
        std::string titleBlock;
        int templateId = -1;
        int running = -1;
    };

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool collectFrames(const std::vector<EntityName>& picked);
    void loadTexts();
    void fillRows(const std::vector<FrameAttribute>& attributes);
    void onRowClicked(int row);
    bool storeBoxes(bool quiet);
    void onTakeText();
    void onFetch();
    bool rowTakesValue(int row);
    FrameEntry* currentEntry();
    void applyToFrame(const FoundFrame& f, int attributeId, int textIndex, const std::string& value);

    ui::ListCtrl m_list;
    std::vector<FoundFrame> m_frames;  // the current one last
    std::vector<TitleTextItem> m_items;
    int m_clickedRow = -1;
    bool m_remarkShown = false;
    std::vector<EntityName> m_given;
    bool m_useGiven = false;
};

}  // namespace tessel
