#pragma once
// Who holds each function of a project: the functions in one list, the
// holders of the chosen one in the other. Every change is written at once.
#include <vector>

#include "dbops/org/lists.h"
#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}

namespace helmapp {

class CProjectRightsDlg : public ui::Dialog {
public:
    enum : int { ID_MENU_CHOOSE = 32822, ID_MENU_LIKE_CURRENT = 32821, ID_MENU_REMOVE_ALL = 32823 };

    explicit CProjectRightsDlg(ui::Wnd* parent = nullptr);

    int m_projectId = -1;
    int m_functionId = -1;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    // The one selected function's id; -1 when not exactly one is selected.
    int SelectedFunction() const;
    void ShowHolders(const std::vector<dbops::IdNameItem>& users);
    void OnFunctionClick();
    // List 1369 filled with the function's stored holders, as a click shows them.
    void ShowStoredHolders(int functionId);
    // Lets the user choose the holders of the function; withMessages for the
    // double click, which tells why it cannot start.
    void ChooseHolders(int readFunction, int writeFunction, bool withMessages);
    void OnLikeCurrent();
    void OnRemoveAll();

    ui::ListCtrl* m_listFunctions = nullptr;
    ui::ListCtrl* m_listUsers = nullptr;
    std::vector<dbops::IdNameItem> m_working;
};

}  // namespace helmapp
