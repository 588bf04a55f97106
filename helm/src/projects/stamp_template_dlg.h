#pragma once
// The title-block templates: the tree of library templates and of the
// projects' template sets, with deletion, renaming in the tree, and the frame
// parameters of a library template (CStampConfigDlg).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"
#include "dbops/templates/stamp_templates.h"
#include "projects/stamp_templates.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

// Starts a template tree afresh with its three images (0 a project's set, 1
// the root, 2 a library template) and its root (data -1), and reads the
// template list: the root; list empty when it cannot be read.
ui::HTREEITEM StartTemplateTree(ui::TreeCtrl& tree, ui::ImageList& images, const char* rootText,
                                std::vector<dbops::StampTemplateItem>& list);

class CStampTemplateDlg : public ui::Dialog {
public:
    enum : int { IDD = 184, IDC_TREE = 1224, IDC_MODIFY = 1211, IDC_DELETE = 1195 };
    static constexpr const char* kRootText = "图签模板结构树";

    explicit CStampTemplateDlg(ui::Wnd* parent = nullptr);

    ui::TreeCtrl& Tree() const { return *m_tree; }
    // The template a tree item stands for; nullptr for the root or none.
    const dbops::StampTemplateItem* TemplateOf(ui::HTREEITEM item) const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void FillTree();
    ui::HTREEITEM AddItem(const dbops::StampTemplateItem& t, ui::HTREEITEM parent, int image);
    void OnDeleteTemplate();
    void OnModifyTemplate();
    void OnEndLabelEditTree(ui::NotifyInfo& info);
    int Message(const std::string& text, unsigned flags);

    ui::TreeCtrl* m_tree = nullptr;
    ui::ImageList m_images;
    // Items are told apart by their template, never by their text.
    std::map<ui::HTREEITEM, dbops::StampTemplateItem> m_items;
};

class CStampConfigDlg : public ui::Dialog {
public:
    enum : int { IDD = 123, IDC_NAME = 1171 };
    // The controls of paper size r (A0..A4): left, right, top, bottom, inner,
    // outer, and the position combo box.
    static const std::array<std::array<int, 7>, 5> kControls;

    explicit CStampConfigDlg(ui::Wnd* parent = nullptr);

    int m_nSfid = 0;
    int m_nSid = 0;
    std::string m_strName;

protected:
    // The parameters and the name as the fields were filled from them.
    dbops::LoadedRecord m_loaded;
    // The parameters the fields were filled with; a paper size without a
    // stored row is empty.
    std::array<std::optional<helm::FrameParams>, 5> m_shown;

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    int Message(const std::string& text);
    // Fills the fields and the name from what is stored; false when the name cannot be read.
    bool ShowStored();
};

}  // namespace helmapp
