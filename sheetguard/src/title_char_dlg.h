#pragma once
// Dialog 1012 "图签字符对话框": picture buttons for the special characters of
// the title-block font; each press appends the character's code to the text.
#include <array>
#include <string>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace sheetguard {

class CCharButton : public ui::Button {
public:
    std::string m_code;     // "%%169"
    std::string m_unicode;  // "\U+00A9"
    std::string m_description;
    int m_textType = -1;
    // What a press appends: the code, or the Unicode form for text type 0.
    const std::string& Form() const { return m_textType != 0 ? m_code : m_unicode; }
};

class CTitleCharDlg : public ui::Dialog {
public:
    enum : int {
        IDC_TEXT = 1032,
        IDC_CLEAR = 1021,
        IDC_TIPS = 1039,
        IDC_FIRST_CHAR = 2000,
        kCharCount = 57,
    };

    CTitleCharDlg();

    int m_textType = -1;
    std::string m_text;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnCancel() override;

private:
    void OnCharPressed(int index);
    void ShowTip(const std::string& text);

    std::array<CCharButton, kCharCount> m_buttons;
};

// The string-table text of character k: code, Unicode form and description,
// each followed by a line feed.
std::string CharEntryText(int k);

}  // namespace sheetguard
