#pragma once
// Dialog 164 "红线批注" with the six leader shapes drawn point by point
// through the resbuf face, the annotation's red text beside the leader's
// shoulder, grouped with it, and the change of an existing annotation's text.
#include <string>
#include <vector>

#include "review/annotations.h"
#include "reviewui/leader_shapes.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace tessel {

class CRedlineDlg : public ui::Dialog, public reviewui::LeaderShapes {
public:
    enum : int { IDC_TYPES = 1121, IDC_REMARKS = 1012, IDC_TEXT = 1122, IDC_SET_STYLE = 1108 };
    explicit CRedlineDlg(ui::Wnd* parent = nullptr);

    void LoadAuditParam();
    // Each asks its points and the text point: false when the user cancelled,
    // with nothing of it left in the drawing.
    bool DrawArrowLeader() override;
    bool DrawRectLeader() override;
    bool DrawRectLeader2() override;
    bool DrawRoundLeader() override;
    bool DrawRoundCrossLeader() override;
    bool DrawCrossLeader() override;
    // The routine of the style's picture type; false for an unknown type.
    bool DrawLeader();

    // Modify mode: the annotation's MTEXT, its data list with the extended
    // data, and its text with CR LF line breaks.
    void SetModify(EntityName text, const ResBuf& data, const std::string& currentText);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    EntityName polyline(const std::vector<cad::Point3d>& pts, bool head = false, double headWidth = 0);
    void erase(EntityName& e);
    void eraseSlots();
    bool twoPoints(const char* first, const char* second, bool corner, cad::Point3d& p1, cad::Point3d& p2);
    // The text point from the leader start L; false on cancel.
    bool textPoint(const cad::Point3d& from);
    bool shapeLeader(std::vector<cad::Point3d> pts, const cad::Point3d& L, bool head = false, double headWidth = 0);
    bool ellipse(const char* first, const char* second, bool cross);
    EntityName& leaderSlot() { return m_param.pictureType >= 3 ? m_slots[1] : m_slots[0]; }
    void listRemarks();
    void okCreate(const std::string& text);
    void okModify(const std::string& text);

    AuditParam m_param;
    ui::ListCtrl* m_types = nullptr;
    ui::ListCtrl* m_remarks = nullptr;
    bool m_modify = false;
    std::string m_currentText;
    ResBuf m_data;
    EntityName m_slots[4];
    EntityName m_text;
    std::string m_stamp;
    cad::Point3d m_T, m_E;
    int m_attachment = 7;
    int m_direction = 0;
};

}  // namespace tessel
