#pragma once
// Small stores the frame dialogs share: the history of values typed into
// attribute fields (current user's registry), the dialog profile numbers, the
// drawing's dictionary of the last attribute values, and the private
// character font switch, which this platform has no counterpart for.
#include <string>
#include <vector>

namespace ui {
class Wnd;
}

namespace sigil {

inline constexpr const char* kTypedValuesKey = "Software\\Tolvar\\Zunro\\TypedValues";
inline constexpr const char* kAttrDictName = "DALVEC_ATTRBUTE_DICT";

// Saves the pending history, clears the loaded one and remembers the edit;
// with a name loads that attribute's history. No name and no edit only saves
// and clears, as the dialogs do when they close.
void BeginTypedValues(const std::string* attributeName, ui::Wnd* edit);
// The attribute's stored history: its entries, most recent first; a missing
// value or an empty one gives none.
void LoadTypedValues(const std::string& attributeName);
// Stores the edit's text in front of the first 20 loaded entries when the
// user changed it and it is new.
void SaveTypedValue();
void MarkTypedValueChanged();
// The entry picked from the list becomes the first; stored with the next value.
void MoveTypedValueToFront(int index);
const std::vector<std::string>& TypedValueEntries();

// The dialog profile of the module in the current user's registry.
int GetProfileNumber(const std::string& section, const std::string& entry, int defaultValue);
bool WriteProfileNumber(const std::string& section, const std::string& entry, int number);

// The last value of an attribute in the working drawing.
bool SetAttrDictValue(const std::string& attributeName, const std::string& value);
// true with the value (cut to size - 1 bytes) when the entry exists; the
// dictionary is not made by asking.
bool GetAttrDictValue(const std::string& attributeName, std::string& value, size_t size);

// No private character font to switch here: false, nothing changed.
bool SwitchEudcFont();
bool RestoreEudcFont();

}  // namespace sigil
