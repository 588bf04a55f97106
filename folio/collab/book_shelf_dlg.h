#pragma once
// ZADD's bookshelf dialog: the user's personal shelf and the public shelf as
// category trees, the book's name, and the book stored on the chosen
// shelves from the module's temporary drawing.
#include <string>
#include <vector>

#include "query/query_pattern.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace folio {

// One category placed in a shelf tree.
struct ShelfCategoryItem {
    int cid = 0;
    ui::HTREEITEM hItem = nullptr;
    std::string strCategory;
};

// The file name a typed book name is stored under: trimmed, with ".dxf"
// appended unless it ends so (any case). "" when it is empty or names a
// folder part or "..", which would leave the temporary folder.
std::string BookFileName(const std::string& typed);

// Places categories (ordered by parent, then id) under root in passes: a
// category goes in once its parent (0: the root) is placed; those whose
// parent never is are left out. The placed ones in placing order.
std::vector<ShelfCategoryItem> PlaceCategories(ui::TreeCtrl& tree, ui::HTREEITEM root,
                                               std::vector<CategoryItem> categories);
// The item below parent (depth first, a child's subtree before the child)
// whose data is the value; null when none.
ui::HTREEITEM FindTreeItemByData(const ui::TreeCtrl& tree, ui::HTREEITEM parent, std::intptr_t data);

class CSelBookShelfDlg : public ui::Dialog {
public:
    enum {
        IDD = 105,
        IDC_NAME = 1002,
        IDC_PERSONAL_CHECK = 1004,
        IDC_PUBLIC_CHECK = 1005,
        IDC_PUBLIC_TREE = 1049,
        IDC_PERSONAL_TREE = 1050
    };
    static constexpr int kPublicShelf = 2;
    static constexpr int kPersonalShelf = 3;
    static constexpr int kPublicRight = 148;

    explicit CSelBookShelfDlg(ui::Wnd* parent = nullptr);

    void FillShelfTree(int userId, int type, std::vector<ShelfCategoryItem>& placed);
    void GetSelectedCategoryIds(int& publicId, int& personalId) const;
    void OnPersonalCheck();
    void OnPublicCheck();

    ui::TreeCtrl* m_treePersonal = nullptr;
    ui::TreeCtrl* m_treePublic = nullptr;
    std::string m_strFilePath;
    std::vector<ShelfCategoryItem> m_publicCats;
    std::vector<ShelfCategoryItem> m_personalCats;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void tell(const std::string& text, const char* caption = "提示");
    ui::ImageList m_images;
};

}  // namespace folio
