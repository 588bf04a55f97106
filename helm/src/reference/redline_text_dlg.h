#pragma once
// The redline annotation texts "红线批注管理": the stock phrases of the
// reviewers, grouped in categories.
#include "reference/category_list_dlg.h"

namespace helmapp {

class CRedlineTextDlg : public CCategoryListDlg {
public:
    enum : int {
        IDD = 292,
        IDC_CATEGORIES = 1483,
        IDC_TEXTS = 1484,
        IDC_ADD_CATEGORY = 3,
        IDC_MODIFY_CATEGORY = 4,
        IDC_DELETE_CATEGORY = 5,
        IDC_ADD_TEXT = 9,
        IDC_MODIFY_TEXT = 10,
        IDC_DELETE_TEXT = 11
    };
    CRedlineTextDlg();

    // The category whose texts are shown and to which new texts go.
    static int s_nCurContentType;
};

}  // namespace helmapp
