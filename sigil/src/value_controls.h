#pragma once
// The value controls under a frame dialog's attribute list: a combo with the
// attribute's earlier values and up to three edits more, one per further part
// of a composite value, side by side.
#include <string>

namespace ui {
class Edit;
class Wnd;
}  // namespace ui

namespace sigil {

// The first control is a combo in the placement and check-in dialogs and a
// plain edit in the frame editor.
struct ValueControls {
    ui::Wnd* value = nullptr;
    ui::Edit* parts[3] = {nullptr, nullptr, nullptr};
};

// "[a],[b]" shown as "a b"; a value without brackets as it is.
std::string ValueWithoutBrackets(const std::string& value);
// The value into the controls: with more than one part (at most four) each
// bracketed part into a control of its own, the edits not needed hidden.
void ShowValueParts(const ValueControls& controls, const std::string& value, int parts);
// The value the controls hold, in bracket form while a part edit is shown.
std::string ComposeValueParts(const ValueControls& controls);
// The focus into the first value control with its whole text selected.
void FocusValueText(const ValueControls& controls);
// Where the picker's text goes in the first control: at its caret (before
// the character the caret stands at, a selection kept as it is) or after its
// last character.
enum class CharacterPlace { AtCaret, AtEnd };
// The special characters the picker of the rights library gives for the
// template name, put into the first control's text with the caret after
// them; false when none came.
bool InsertSpecialCharacter(const ValueControls& controls, const std::string& templateName, CharacterPlace place);

}  // namespace sigil
