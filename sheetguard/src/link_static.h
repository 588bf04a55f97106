#pragma once
// A static text that works as a link: link colour, red while the mouse is
// over it, a tooltip, the pointing hand, and a click that reaches the dialog
// as the command of the link's id.
#include <memory>
#include <string>

#include "ui/controls.h"

class QFont;
class QObject;

namespace sheetguard {

class CLinkStatic : public ui::Static {
public:
    CLinkStatic();
    ~CLinkStatic() override;

    ui::COLORREF m_linkColour = ui::RGB(0, 0, 238);
    ui::COLORREF m_hoverColour = ui::RGB(255, 0, 0);
    bool m_hover = false;
    int m_underline = -1;  // 1 always, 0 never, -1 while hovering
    bool m_fitToText = true;
    std::string m_tipText;

    // Makes the static a link; call once its window exists.
    void PreSubclassWindow();
    void SetTipText(const std::string& text);
    void SetUnderline(int mode);
    bool IsUnderlined() const;
    void FitToText();

    // What the mouse does, for the window's events and for tests.
    void OnMouseEnter();
    void OnMouseLeave();
    void OnClicked();

private:
    void setUnderlinedFont(bool underlined);
    std::unique_ptr<QObject> m_filter;
};

}  // namespace sheetguard
