#pragma once
// Dialog 200 "红线批注" with the drawing of a redline annotation: the six
// leader shapes on the editor's prompts, the text point and its layout, the
// annotation text with its stock remarks, and the edit of an existing text
// with the refit of its end stroke.
#include <string>
#include <vector>

#include "cad/editor.h"
#include "cad/entities/polylines.h"
#include "review/audit_style.h"
#include "reviewui/leader_shapes.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace folio {

class CRedlineDlg : public ui::Dialog, public reviewui::LeaderShapes {
public:
    enum : int { IDC_TYPES = 1121, IDC_STOCK = 1146, IDC_TEXT = 1147, IDC_STYLE_BUTTON = 1148 };
    explicit CRedlineDlg(ui::Wnd* parent = nullptr);

    void LoadAuditParam();
    // Each draws its leader and takes the text point: false when the reviewer
    // cancelled, with nothing of it left in the drawing.
    bool DrawArrowLeader() override;
    bool DrawRectLeader() override;
    bool DrawRectLeader2() override;
    bool DrawRoundLeader() override;
    bool DrawRoundCrossLeader() override;
    bool DrawCrossLeader() override;
    // The leader of the configured shape; false for another value too.
    bool DrawConfiguredLeader();

    // Edit mode: the contents and the text entity of an existing annotation.
    void SetExisting(std::string contents, cad::ObjectId text);

    const AuditParam& param() const { return m_param; }
    void SetParam(const AuditParam& p) { m_param = p; }
    int attachment() const { return m_attachment; }
    int direction() const { return m_direction; }
    const cad::Point3d& textPoint() const { return m_textPoint; }
    const std::string& stamp() const { return m_stamp; }
    // The entities drawn for the annotation (occupied slots), then the text.
    std::vector<cad::ObjectId> DrawnEntities() const;
    cad::ObjectId TextEntity() const { return m_text; }

    // The rule that gives the attachment and the text's direction from the
    // angle of the text point seen from the direction base.
    static void LayoutByAngle(double angle, int flag, int& attachment, int& direction);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    cad::Editor* editor() const;
    cad::LwPolyline* addPolyline(const std::vector<cad::Point3d>& pts, bool arrowHead = false, double headWidth = 0);
    cad::Entity* entity(cad::ObjectId id) const;
    void erase(cad::ObjectId& id);
    void eraseDrawn();
    // Asks the text point from the anchor (rubber band from `from`); fills
    // m_textPoint, attachment, direction and T; false on cancel.
    bool takeTextPoint(const cad::Point3d& from, const cad::Point3d& base, const cad::Point3d& fallback);
    // Adds the leader polyline: its points, then p3 and T.
    void addLeader(std::vector<cad::Point3d> pts);
    bool twoCorners(const char* first, const char* second, bool rectangle, cad::Point3d& p1, cad::Point3d& p2);
    bool drawRectangle(bool diagonals);
    bool drawEllipse(const char* first, const char* second, bool cross);
    cad::LwPolyline* leaderPolyline() const;
    void loadStock();
    void redraw();
    bool validText(std::string& joined);
    void okNew(const std::string& joined);
    void okEdit(const std::string& joined);

    AuditParam m_param;
    ui::ListCtrl* m_types = nullptr;
    ui::ListCtrl* m_stock = nullptr;
    std::string m_existing;
    bool m_edit = false;
    cad::ObjectId m_text;
    std::string m_stamp;
    int m_attachment = 0;
    int m_direction = 0;
    cad::ObjectId m_slots[4];
    cad::Point3d m_textPoint;  // p3
    cad::Point3d m_textT;      // T
};

}  // namespace folio
