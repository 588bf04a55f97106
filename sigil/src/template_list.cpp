#include "template_list.h"

#include "utilities.h"

namespace sigil {

void AddTemplateAttr(StampTemplateEntry& entry, const std::string& name, int attributeId,
                     std::string defaultValue, std::string value, const std::string& grabList,
                     const std::string& requiredText) {
    TrimBlanks(value);
    TrimBlanks(defaultValue);
    entry.attributeIds.push_back(attributeId);
    entry.attributeNames.push_back(name);
    entry.attributeValues.push_back(value.empty() ? defaultValue : value);
    entry.handleTexts.push_back(grabList);
    entry.requiredTexts.push_back(requiredText);
}

void FreeTemplateEntry(StampTemplateEntry& entry) { entry = StampTemplateEntry{}; }

int FindTemplateIndex(const std::vector<StampTemplateEntry>& list, int count, int templateId) {
    const int n = count < static_cast<int>(list.size()) ? count : static_cast<int>(list.size());
    for (int i = 0; i < n; ++i)
        if (list[i].templateId == templateId) return i;
    return -1;
}

}  // namespace sigil
