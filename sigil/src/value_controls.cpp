/*
 * Moves an attribute value between its bracketed text form and a row of up to four controls.
 * ShowValueParts spreads the parts and sets which edits are visible; ComposeValueParts relies on
 * that visibility to decide whether to write brackets again. InsertSpecialCharacter edits only the
 * first control's text, using the caret of the underlying Qt line edit.
 */
#include "value_controls.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

#include "frames.h"
#include "sheetguard_binding.h"
#include "ui/controls.h"

namespace sigil {

namespace {
constexpr size_t kPartSize = 1024;
}

std::string ValueWithoutBrackets(const std::string& value) {
    if (CountBracketParts(value) < 1) return value;
    std::string shown, part;
    size_t pos = 0;
    while (auto next = NextBracketPart(value, pos, part, kPartSize)) {
        // The blank is added only once something is shown, so an empty start gets no leading
        // blank.
        if (!shown.empty()) shown += ' ';
        shown += part;
        pos = *next;
    }
    return shown;
}

void ShowValueParts(const ValueControls& controls, const std::string& value, int parts) {
    // One value control and three edits make four; the cap keeps k - 1 within the parts array.
    parts = std::min(4, parts);
    // All edits are hidden first, so those left from a longer value no longer count when
    // ComposeValueParts reads the row.
    for (auto* part : controls.parts) part->ShowWindow(ui::SW_HIDE);
    if (parts <= 1) {
        controls.value->SetWindowText(value);
        return;
    }
    std::string part;
    size_t pos = 0;
    for (int k = 0; k < parts; ++k) {
        // Cleared so that a control beyond the last part found shows empty text, not the part
        // before it.
        part.clear();
        if (auto next = NextBracketPart(value, pos, part, kPartSize)) pos = *next;
        if (k == 0) {
            controls.value->SetWindowText(part);
        } else {
            controls.parts[k - 1]->ShowWindow(ui::SW_SHOW);
            controls.parts[k - 1]->SetWindowText(part);
        }
    }
}

std::string ComposeValueParts(const ValueControls& controls) {
    std::string value = controls.value->GetWindowText();
    // The first edit's visibility marks a composite value. With "a" and a visible "b" the result
    // is "[a],[b]"; with it hidden, plain "a".
    if (!controls.parts[0]->IsWindowVisible()) return value;
    value = "[" + value + "]";
    for (auto* part : controls.parts)
        if (part->IsWindowVisible()) value += ",[" + part->GetWindowText() + "]";
    if (value.size() > kPartSize - 1) value.resize(kPartSize - 1);
    return value;
}

namespace {
// The line the user types into: the edit itself, or a combo's edit part.
QLineEdit* lineOf(const ValueControls& controls) {
    // Null for a combo that is not editable, so callers test the result.
    if (auto* box = qobject_cast<QComboBox*>(controls.value->widget())) return box->lineEdit();
    return qobject_cast<QLineEdit*>(controls.value->widget());
}
}  // namespace

void FocusValueText(const ValueControls& controls) {
    controls.value->SetFocus();
    if (QLineEdit* text = lineOf(controls)) text->selectAll();
}

bool InsertSpecialCharacter(const ValueControls& controls, const std::string& templateName, CharacterPlace place) {
    // Where the caret stood before the picker took the focus.
    QLineEdit* line = lineOf(controls);
    const QString text = QString::fromStdString(controls.value->GetWindowText());
    // Qt counts the caret in UTF-16 units, not UTF-8 bytes, hence the work on QString. Without a
    // line edit the text goes at the end.
    const qsizetype at = place == CharacterPlace::AtCaret && line ? std::min<qsizetype>(line->cursorPosition(), text.size())
                                                                 : text.size();
    std::string picked;
    if (LoadSheetguard()) {
        CallGetCADString(picked, templateName);
        FreeSheetguard();
    }
    if (picked.empty()) return false;
    const QString piece = QString::fromStdString(picked);
    controls.value->SetWindowText((text.left(at) + piece + text.mid(at)).toStdString());
    if (line) {
        controls.value->SetFocus();
        // The caret is set from the old position because replacing the text moves it: "x" put into
        // "ab" at 1 gives "axb" and caret 2.
        line->setCursorPosition(static_cast<int>(at + piece.size()));
    }
    return true;
}

}  // namespace sigil
