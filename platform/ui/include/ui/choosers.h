#pragma once
// Colour and folder choosers. They are modal dialogs like the others: under a
// TestDriver their class name finds the handler, which sets the choice
// (SetColor, Choose) and presses IDOK or IDCANCEL.
#include <string>

#include "ui/dialog.h"

namespace ui {

class ColorDialog : public Dialog {
public:
    explicit ColorDialog(COLORREF initial = 0, Wnd* parent = nullptr);
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF c) { m_color = c; }

protected:
    void CreateControls() override;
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
    // IDOK when a folder was chosen, 0 otherwise, so that callers testing the
    // result for truth read a cancel as false.
    int DoModal() override;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    // OK takes only an existing folder, below the root when one is set.
    void OnOK() override;
    int RunModalLoop() override;
    bool acceptable(const std::string& folder) const;
};

}  // namespace ui
