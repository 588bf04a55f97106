#pragma once
// Colour and folder choosers. They are modal dialogs like the others: under a
// TestDriver their class name finds the handler, which sets the choice and
// ends them with IDOK.
#include <string>

#include "ui/dialog.h"

namespace ui {

class ColorDialog : public Dialog {
public:
    explicit ColorDialog(COLORREF initial = 0, Wnd* parent = nullptr);
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF c) { m_color = c; }

protected:
    int RunModalLoop() override;

private:
    COLORREF m_color;
};

// Chooses an existing folder below an optional root, starting at a folder.
class FolderChooser : public Dialog {
public:
    explicit FolderChooser(Wnd* parent = nullptr, std::string className = "CFolderDialog");
    std::string title;   // "打开" when empty
    std::string root;    // browsing stays below it when set
    std::string start;   // selected when the chooser opens
    std::string chosen;  // the result after IDOK
    void Choose(const std::string& folder) { chosen = folder; }

protected:
    int RunModalLoop() override;
};

}  // namespace ui
