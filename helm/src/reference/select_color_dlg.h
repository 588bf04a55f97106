#pragma once
// The colour chooser "选择颜色": four palettes, a colour field and a preview
// of the colour the field names.
#include <string>

#include <QImage>

#include "ui/dialog.h"

namespace helmapp {

// The image of one swatch, 14 x 10 pixels.
QImage SwatchImage(int swatch);

// A palette bitmap whose cells of 14 x 11 pixels are colours: a click puts
// the cell's colour text into the parent's colour field.
class CColorPaletteCtrl : public ui::Wnd {
public:
    void Create(ui::Dialog& parent, int id);
    // The colour text of the point (client coordinates) of this palette.
    std::string TextAt(int x, int y) const;
    // A left click at the point, as the user makes it.
    void UserClick(int x, int y);
    QImage Bitmap() const;
};

// Shows the swatch image of a colour.
class CSwatchPreview : public ui::Wnd {
public:
    void Create(ui::Dialog& parent, int id);
    void SetSwatch(int swatch);  // -1 shows nothing
    int GetSwatch() const { return m_swatch; }

private:
    int m_swatch = -1;
};

class CSelectColorDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 280,
        IDC_UPPER = 1470,
        IDC_LOWER = 1471,
        IDC_STANDARD = 1472,
        IDC_GRAY = 1473,
        IDC_COLOR = 1474,
        IDC_PREVIEW = 1475
    };
    CSelectColorDlg();
    // In: the current colour text. Out, after IDOK: a valid colour text without outer blanks.
    std::string m_strColor;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnUpdateColorEdit();
    CSwatchPreview* m_preview = nullptr;
};

}  // namespace helmapp
