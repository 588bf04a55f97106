#pragma once
// Two-level reference lists, categories holding named entries: the redline
// annotation texts and the standard layers. Each call opens a connection of
// its own, and each write is one transaction.
#include <string>
#include <vector>

namespace helm {

// Where a list lives; names are the program's own constants.
struct CategoryTables {
    const char* categoryTable;  // id, name column, remark
    const char* categoryName;
    const char* itemTable;  // id, name column, category column, [extra column], remark
    const char* itemName;
    const char* itemCategory;
    const char* itemExtra;  // nullptr: none; else an integer column written on insert
    int itemExtraDefault;
    const char* categoryPrefix;  // of the proposed names
    const char* itemPrefix;
    bool checkRename;  // a rename is refused when another entry has the name
};

extern const CategoryTables kRedlineTexts, kStandardLayers;

struct CategoryEntry {
    int id = 0;
    std::string name;
    int extra = 0;  // the extra column of an item
};

// Changed: another workstation renamed it since the list showed it; nothing written.
enum class CategoryWrite { Done, Duplicate, NoCategory, Failed, Changed };

// The categories ordered by name (ascending or descending) or, with byName
// false, by id.
bool LoadCategories(const CategoryTables& t, bool byName, bool ascending, std::vector<CategoryEntry>& out);
// The entries of one category, likewise.
bool LoadCategoryItems(const CategoryTables& t, int category, bool byName, bool ascending,
                       std::vector<CategoryEntry>& out);
// The proposal for a new category (category < 0) or a new entry of the
// category: the prefix with the smallest number no entry carries; "" when
// that cannot be read.
std::string DefaultCategoryName(const CategoryTables& t, int category);
// A new category under the next id; Duplicate when one has the name.
CategoryWrite AddCategory(const CategoryTables& t, const std::string& name, int* id = nullptr);
// A new entry of a stored category; Duplicate when the category has the
// name, NoCategory when no category has the id.
CategoryWrite AddCategoryItem(const CategoryTables& t, int category, const std::string& name, int* id = nullptr);
// Renames what the list shows as shownName; with checkRename, Duplicate when
// another category (another entry of the same category) has the name.
CategoryWrite RenameCategory(const CategoryTables& t, int id, const std::string& name, const std::string& shownName);
CategoryWrite RenameCategoryItem(const CategoryTables& t, int id, int category, const std::string& name,
                                 const std::string& shownName);
CategoryWrite SetCategoryItemExtra(const CategoryTables& t, int id, int value, int shownValue);
// The categories with all their entries.
bool DeleteCategories(const CategoryTables& t, const std::vector<int>& ids);
bool DeleteCategoryItems(const CategoryTables& t, const std::vector<int>& ids);

}  // namespace helm
