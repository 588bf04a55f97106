/*
 * Keeps the values typed into attribute fields as a bar-separated text per attribute in the
 * current user's registry, dialog numbers in a registry key named after the module, and last
 * values as records in the working drawing. The typed history runs through one shared state:
 * BeginTypedValues stores what is pending for the old edit, then loads the next attribute's
 * entries. MarkTypedValueChanged has to come before SaveTypedValue, which otherwise writes
 * nothing. The registry numbers and drawing records do not touch that state.
 */
#include "typed_values.h"

#include <algorithm>
#include <cctype>

#include "build.h"
#include "cad/database.h"
#include "cad/editor.h"
#include "ui/wnd.h"
#include "win/gbk.h"
#include "win/registry.h"

namespace sigil {

namespace {

namespace reg = win::reg;

constexpr size_t kNameBytes = 300;
constexpr size_t kValueBytes = 299;
constexpr size_t kKeptEntries = 20;

struct History {
    std::vector<std::string> entries;
    bool changed = false;
    // Not owned. SaveTypedValue reads its text, so the edit must outlive the next BeginTypedValues
    // call when a change is pending.
    ui::Wnd* edit = nullptr;
    std::string name;
};
History g_history;

// The section keeps its case; only the module name is lowered. The lambda takes unsigned char
// because tolower is undefined for negative values.
std::string profileKey(const std::string& section) {
    std::string app = ThisBuild().moduleName;
    std::transform(app.begin(), app.end(), app.begin(), [](unsigned char c) { return std::tolower(c); });
    return "software\\Local AppWizard-Generated Applications\\" + app + "\\" + section;
}

cad::Database* workingDb() {
    auto* ed = cad::Editor::current();
    return ed ? ed->database() : nullptr;
}

}  // namespace

void BeginTypedValues(const std::string* attributeName, ui::Wnd* edit) {
    // Must run first: it still needs the old edit, name and entries that the next lines replace.
    SaveTypedValue();
    g_history.entries.clear();
    g_history.changed = false;
    g_history.name.clear();
    g_history.edit = edit;
    if (attributeName) {
        LoadTypedValues(*attributeName);
        // Cut exactly as LoadTypedValues cuts it, so a long name is read and written under the
        // same registry value.
        g_history.name = win::gbkTruncate(*attributeName, kNameBytes);
    }
}

void LoadTypedValues(const std::string& attributeName) {
    g_history.entries.clear();
    auto data = reg::QueryString(reg::Hive::CurrentUser, kTypedValuesKey, win::gbkTruncate(attributeName, kNameBytes));
    if (!data) return;
    size_t pos = 0;
    // The bound includes size() so that a text ending in a bar finishes on an empty piece, which
    // is dropped: "b||a|" loads as b, a.
    while (pos <= data->size()) {
        const size_t bar = data->find('|', pos);
        const std::string piece = data->substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        if (!piece.empty()) g_history.entries.push_back(piece);
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
}

void SaveTypedValue() {
    if (!g_history.changed || !g_history.edit || g_history.name.empty()) return;
    const std::string text = win::gbkTruncate(g_history.edit->GetWindowText(), kValueBytes);
    if (text.empty()) return;
    // A text already listed is not written again, so a new order from MoveTypedValueToFront is not
    // stored by this call either.
    if (std::find(g_history.entries.begin(), g_history.entries.end(), text) != g_history.entries.end()) return;
    std::string data = text;
    for (size_t i = 0; i < g_history.entries.size() && i < kKeptEntries; ++i) data += "|" + g_history.entries[i];
    reg::CreateKey(reg::Hive::CurrentUser, kTypedValuesKey);
    reg::SetString(reg::Hive::CurrentUser, kTypedValuesKey, g_history.name, data);
    g_history.changed = false;
}

void MarkTypedValueChanged() { g_history.changed = true; }

void MoveTypedValueToFront(int index) {
    auto& e = g_history.entries;
    if (index <= 0 || index >= static_cast<int>(e.size())) return;
    // Only the picked entry jumps; the others keep their order: index 2 of a, b, c, d gives c, a,
    // b, d.
    std::rotate(e.begin(), e.begin() + index, e.begin() + index + 1);
}

const std::vector<std::string>& TypedValueEntries() { return g_history.entries; }

int GetProfileNumber(const std::string& section, const std::string& entry, int defaultValue) {
    auto v = reg::QueryDWord(reg::Hive::CurrentUser, profileKey(section), entry);
    return v ? static_cast<int>(*v) : defaultValue;
}

bool WriteProfileNumber(const std::string& section, const std::string& entry, int number) {
    const std::string key = profileKey(section);
    // Each write reaches the disk: a value that stands already is left alone,
    // so a dialog that keeps its layout writes nothing when it closes.
    const auto stored = reg::QueryDWord(reg::Hive::CurrentUser, key, entry);
    // Compared as unsigned, the form it is stored in: -1 is held as 4294967295 and
    // GetProfileNumber casts it back.
    if (stored && *stored == static_cast<uint32_t>(number)) return true;
    return reg::CreateKey(reg::Hive::CurrentUser, key) &&
           reg::SetDWord(reg::Hive::CurrentUser, key, entry, static_cast<uint32_t>(number));
}

bool SetAttrDictValue(const std::string& attributeName, const std::string& value) {
    auto* db = workingDb();
    if (!db || attributeName.empty()) return false;
    auto* dict = db->subDictionary(db->namedObjects(), kAttrDictName, true);
    if (!dict) return false;
    auto rec = std::make_unique<cad::XRecord>();
    rec->data = {cad::Group::str(1, value)};
    // An earlier entry of the name goes with its record.
    db->addToDictionary(dict, attributeName, std::move(rec));
    return true;
}

bool GetAttrDictValue(const std::string& attributeName, std::string& value, size_t size) {
    auto* db = workingDb();
    // Size 0 is refused because size - 1 below would wrap around to a huge limit.
    if (!db || attributeName.empty() || size == 0) return false;
    auto* dict = db->subDictionary(db->namedObjects(), kAttrDictName, false);
    auto* rec = dict ? db->get<cad::XRecord>(dict->find(attributeName)) : nullptr;
    if (!rec) return false;
    std::string text;
    for (const auto& g : rec->data)
        if (g.code == 1) {
            text = g.value;
            break;
        }
    // A record without a group of code 1 gives an empty value and still true; on false the
    // caller's value is untouched.
    value = win::gbkTruncate(text, size - 1);
    return true;
}

bool SwitchEudcFont() { return false; }
bool RestoreEudcFont() { return false; }

}  // namespace sigil
