#pragma once
// The look of new redline annotations, kept per workstation in section
// AUDITPARAM of the module's config.ini, and dialog 197 "设置" that edits it.
#include <QPixmap>
#include <string>

#include "dbops/review/annotation_rules.h"
#include "ui/dialog.h"

namespace folio {

using AuditParam = dbops::AnnotationStyle;

// The seven keys, a missing one giving its default.
AuditParam LoadAuditParam();
// Writes the seven keys in their order ("%d" and "%.3f").
void SaveAuditParam(const AuditParam& p);

// The picture of a leader shape on its button, 61 x 61, normal or selected.
QPixmap ShapePicture(int shape, bool selected);

class CAuditStyleDlg : public ui::Dialog {
public:
    enum : int {
        IDC_STYLE = 1104,
        IDC_POSITION = 1001,
        IDC_HEIGHT = 1139,
        IDC_DISTANCE = 1003,
        IDC_WIDTH = 1140,
        IDC_ARROW = 1005,
    };
    static constexpr int kShapeButtons[6] = {1143, 1121, 1122, 1123, 1124, 1125};
    explicit CAuditStyleDlg(ui::Wnd* parent = nullptr);

    const AuditParam& param() const { return m_param; }
    int shape() const { return m_param.pictureType; }
    // Which image a shape button shows: true the selected one.
    bool ShowsSelected(int shape) const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void ChooseShape(int shape);
    AuditParam m_param;
};

}  // namespace folio
