#pragma once
// The stock phrases of redline annotations and their categories: each call
// opens a connection of its own, and each write is one transaction.
#include <string>
#include <vector>

namespace helm {

struct RedlineEntry {
    int id = 0;
    std::string name;
};

enum class RedlineWrite { Done, Duplicate, NoCategory, Failed };

// Names are kept as typed, 1 to 249 bytes.
inline constexpr size_t kRedlineNameLimit = 250;

// The categories by name (ascending or descending) or, with byName false, by id.
bool LoadRedlineCategories(bool byName, bool ascending, std::vector<RedlineEntry>& out);
// The texts of one category by text or, with byName false, by id.
bool LoadRedlineTexts(int category, bool byName, bool ascending, std::vector<RedlineEntry>& out);
// The proposal for a new category (category < 0) or a new text of the
// category: "批注类别%d" / "批注名称%d" with the smallest number no entry
// carries; "" when that cannot be read.
std::string DefaultRedlineName(int category);
// A new category under the next id; Duplicate when one has the name.
RedlineWrite AddRedlineCategory(const std::string& name, int* id = nullptr);
// A new text of a stored category; Duplicate when the category has the text,
// NoCategory when no category has the id.
RedlineWrite AddRedlineText(int category, const std::string& name, int* id = nullptr);
bool RenameRedlineCategory(int id, const std::string& name);
bool RenameRedlineText(int id, const std::string& name);
// The categories with all their texts.
bool DeleteRedlineCategories(const std::vector<int>& ids);
bool DeleteRedlineTexts(const std::vector<int>& ids);

}  // namespace helm
