#pragma once
// The module's record of a title-block template a user may put on drawings,
// with its attributes and the values a new frame starts with.
#include <string>
#include <vector>

#include "dbops/drawings/rows.h"

namespace sigil {

using FileStateEntry = dbops::FileStateEntry;

struct StampTemplateEntry {
    std::string description;  // STemplates.Description
    // The display label of a listed template (indentation, name, project
    // number where the setting asks for it); the name of one being created.
    std::string label;
    int templateId = 0;
    // One element per attribute in each.
    std::vector<int> attributeIds;
    std::vector<std::string> attributeNames;
    std::vector<std::string> attributeValues;  // what a new frame starts with
    std::vector<std::string> handleTexts;      // the attribute's grab list
    std::vector<std::string> requiredTexts;    // Attributes.Required as text
    // Set once the placement dialog has filled the values.
    unsigned char defaultsApplied = 0;
    // The file state chosen for frames of the template.
    std::string paperStyleName;
    int paperStyleId = 0;
    std::string paperStyleEnglish;
    // The file states a frame may carry; none unless ShowPaperSype is on.
    std::vector<FileStateEntry> fileStates;
    std::string englishName;

    int attributeCount() const { return static_cast<int>(attributeIds.size()); }
    int fileStateCount() const { return static_cast<int>(fileStates.size()); }
};

// Appends an attribute: value and default are trimmed of blanks and tabs, and
// the default stands in for an empty value.
void AddTemplateAttr(StampTemplateEntry& entry, const std::string& name, int attributeId,
                     std::string defaultValue, std::string value, const std::string& grabList,
                     const std::string& requiredText);
// Removes the attribute at index from every per-attribute list; an index
// out of range is ignored.
void RemoveTemplateAttr(StampTemplateEntry& entry, int index);
// Moves the attribute at from, with all its fields, to stand just before the
// attribute now at before (the end when before is the count). Indexes out of
// range are ignored.
void MoveTemplateAttr(StampTemplateEntry& entry, int from, int before);
// The fields SetTemplateAttrField replaces.
enum TemplateAttrField { kAttrName = 0, kAttrGrabList = 1, kAttrValue = 2 };
// Replaces one field of the attribute at index; an empty text clears it. An
// index or field out of range is ignored.
void SetTemplateAttrField(StampTemplateEntry& entry, int index, int field, const std::string& text);
// Empties the entry.
void FreeTemplateEntry(StampTemplateEntry& entry);
// The largest label of all the entry's grab lists, 0 without one: a frame
// block must hold that many texts and one more.
int MaxGrabLabel(const StampTemplateEntry& entry);

// The index of the first entry of that template id among the first count;
// -1 when there is none or count is below 1.
int FindTemplateIndex(const std::vector<StampTemplateEntry>& list, int count, int templateId);

// The module's template list, the one the frame commands offer; its size is
// its count. It lives while the module is loaded and is emptied at unload.
std::vector<StampTemplateEntry>& ModuleTemplateList();
// Moves the entry to the end of the module's list when that list holds a
// template; otherwise frees it, so that an empty list stays empty and the next
// frame command loads the list afresh. The entry is empty afterwards.
void AppendTemplateEntry(StampTemplateEntry& entry);
// The index in the module's list of the entry with that template id, or -1.
int FindTemplateIndexById(int templateId);

}  // namespace sigil
