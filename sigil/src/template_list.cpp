/*
 * Edits the attributes of a template entry and keeps the module's list of entries. An entry stores
 * its attributes as five parallel vectors, so adding, removing or moving one touches all five, and
 * the length of attributeIds stands for the length of each. Lookups scan the list from the front
 * by template id.
 */
#include "template_list.h"

#include <algorithm>

#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "utilities.h"
#include "workstation.h"

namespace sigil {

void AddTemplateAttr(StampTemplateEntry& entry, const std::string& name, int attributeId,
                     std::string defaultValue, std::string value, const std::string& grabList,
                     const std::string& requiredText) {
    // Trimming comes before the emptiness test, so a value of blanks alone also gives way to the
    // default.
    TrimBlanks(value);
    TrimBlanks(defaultValue);
    entry.attributeIds.push_back(attributeId);
    entry.attributeNames.push_back(name);
    entry.attributeValues.push_back(value.empty() ? defaultValue : value);
    entry.handleTexts.push_back(grabList);
    entry.requiredTexts.push_back(requiredText);
}

void RemoveTemplateAttr(StampTemplateEntry& entry, int index) {
    if (index < 0 || index >= entry.attributeCount()) return;
    // A generic lambda, because the ids are ints and the other lists strings; leaving one list out
    // would shift its fields against the rest.
    const auto at = [index](auto& v) { v.erase(v.begin() + index); };
    at(entry.attributeIds);
    at(entry.attributeNames);
    at(entry.attributeValues);
    at(entry.handleTexts);
    at(entry.requiredTexts);
}

void MoveTemplateAttr(StampTemplateEntry& entry, int from, int before) {
    const int n = entry.attributeCount();
    // Placing an attribute before itself or before its direct successor changes nothing, so both
    // cases stop here.
    if (from < 0 || from >= n || before < 0 || before > n || before == from || before == from + 1) return;
    const auto move = [from, before](auto& v) {
        auto item = std::move(v[static_cast<size_t>(from)]);
        v.erase(v.begin() + from);
        // Once the item is erased, later positions drop by one. Moving 1 before 3 in a, b, c, d
        // leaves a, c, d and inserts at 2, which gives a, c, b, d.
        v.insert(v.begin() + (before > from ? before - 1 : before), std::move(item));
    };
    move(entry.attributeIds);
    move(entry.attributeNames);
    move(entry.attributeValues);
    move(entry.handleTexts);
    move(entry.requiredTexts);
}

void SetTemplateAttrField(StampTemplateEntry& entry, int index, int field, const std::string& text) {
    if (index < 0 || index >= entry.attributeCount()) return;
    std::vector<std::string>* slots = nullptr;
    switch (field) {
        case kAttrName: slots = &entry.attributeNames; break;
        case kAttrGrabList: slots = &entry.handleTexts; break;
        case kAttrValue: slots = &entry.attributeValues; break;
        default: return;
    }
    (*slots)[static_cast<size_t>(index)] = text;
}

void FreeTemplateEntry(StampTemplateEntry& entry) { entry = StampTemplateEntry{}; }

int MaxGrabLabel(const StampTemplateEntry& entry) {
    // Starting at 0 covers an entry without labels; the lists "3,12" and "7" give 12.
    int most = 0;
    for (const auto& grabList : entry.handleTexts)
        for (const auto& label : dbops::SplitText(grabList, ',')) most = std::max(most, dbops::AtoiLike(label));
    return most;
}

int FindTemplateIndex(const std::vector<StampTemplateEntry>& list, int count, int templateId) {
    // The smaller of count and the list's size bounds the scan, so a count that is too large
    // cannot run past the end.
    const int n = count < static_cast<int>(list.size()) ? count : static_cast<int>(list.size());
    for (int i = 0; i < n; ++i)
        if (list[i].templateId == templateId) return i;
    return -1;
}

std::vector<StampTemplateEntry>& ModuleTemplateList() {
    // One list is created at the first call and shared by all callers; appending can reallocate it
    // and invalidate references to its entries.
    static std::vector<StampTemplateEntry> list;
    return list;
}

void AppendTemplateEntry(StampTemplateEntry& entry) {
    auto& list = ModuleTemplateList();
    // A move still leaves plain numbers such as templateId in the source, hence the reset that
    // follows in both cases.
    if (!list.empty()) list.push_back(std::move(entry));
    FreeTemplateEntry(entry);
}

int FindTemplateIndexById(int templateId) {
    const auto& list = ModuleTemplateList();
    return FindTemplateIndex(list, static_cast<int>(list.size()), templateId);
}

}  // namespace sigil
