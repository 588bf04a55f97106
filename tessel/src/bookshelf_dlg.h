#pragma once
// Dialog 204: entities picked from the open drawing (no external
// references), a base point, a book name and a category on the public and/or
// the personal bookshelf; the entities are written to a drawing file and
// stored as one book.
#include <string>
#include <vector>

#include "cad/geom.h"
#include "cad/sds.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "vaultdb_exports.h"

namespace tessel {

enum : int {
    IDC_SHELF_PUBLIC_TREE = 1151,
    IDC_SHELF_PERSONAL_TREE = 1107,
    IDC_SHELF_PUBLIC = 1150,
    IDC_SHELF_PERSONAL = 1144,
    IDC_SHELF_NAME = 1003,
};

// Categories under the root in rounds: a category goes under its parent once
// the parent stands in the tree (parent 0: the root); one whose parent never
// does is left out. Every item is expanded.
void FillCategoryTree(ui::TreeCtrl& tree, ui::HTREEITEM root, const std::vector<vaultdb::CategoryItem>& categories);

// c:ZADD after its prologue.
int ZaddCommand();

class CSelBookShelfDlg : public ui::Dialog {
public:
    explicit CSelBookShelfDlg(ui::Wnd* parent);
    ~CSelBookShelfDlg() override;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The pick and the base point; false when the dialog must close.
    bool pickEntities();

    cad::sds::PickSet m_picked;
    bool m_hasPick = false;
    cad::Point3d m_base;
    ui::TreeCtrl* m_public = nullptr;
    ui::TreeCtrl* m_personal = nullptr;
    ui::HTREEITEM m_publicRoot = nullptr, m_personalRoot = nullptr;
    ui::ImageList m_images;
};

}  // namespace tessel
