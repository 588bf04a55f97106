#pragma once
// The list dialogs of named sets (roles, role groups): one row per set with
// its name and description and the set's id as item data, and "新增",
// "删除" and "属性" that the logged-in user's rights enable. A failed delete
// says so and the list shows what the database holds.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui


namespace helmapp {

struct NamedEntry {
    int id = 0;
    std::string name;
    std::string remark;
};

struct NamedListLayout {
    int listId = 0;
    int newId = 1194, deleteId = 1195, propertiesId = 0;
    int newRight = 0, deleteRight = 0, propertiesRight = 0;
    std::string deleteFailed;  // shown when the database refused a delete
};

// The editor of one named set: name and description over the list of its
// members, with three buttons beside the list and OK/Cancel below.
struct NamedSetLayout {
    const char* nameLabel;
    int nameId, nameLimit;
    int descId, descLimit;
    const char* listLabel;
    int listId;
    struct Button {
        int id;
        const char* text;
    } buttons[3];
};
ui::ListCtrl* layOutNamedSet(ui::Dialog& dlg, const NamedSetLayout& l);
// 1 when the role exists, 0 when not, -1 when the database cannot be asked.
int roleExists(int roleId);

class CNamedListDlg : public ui::Dialog {
public:
    // Reloads the list.
    void FillList();
    ui::ListCtrl& List() const { return *m_list; }

protected:
    CNamedListDlg(std::string className, std::string caption, NamedListLayout layout, ui::Wnd* parent);
    ~CNamedListDlg() override;

    void CreateControls() override;
    bool OnInitDialog() override;

    // -1 when the sets cannot be read.
    virtual int LoadEntries(std::vector<NamedEntry>& entries) = 0;
    virtual void OnNew() = 0;
    // true when the list is to be filled again.
    virtual bool OnProperties(int id) = 0;
    // A message that refuses the delete; "" lets it go on.
    virtual std::string DeleteRefusal(int) { return {}; }
    // 0 deleted, else failed.
    virtual int DeleteEntry(int id) = 0;

    bool HasRight(int right) const;

private:
    int SelectedId() const;
    void OnDelete();
    void OnDoubleClick(int row);

    NamedListLayout m_layout;
    ui::ListCtrl* m_list = nullptr;
};

}  // namespace helmapp
