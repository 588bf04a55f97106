/*
 * Runs two modal dialogs that edit data owned by their caller. The check-out dialog lists the
 * attributes of a chosen template, takes a condition for each, searches stored drawings by number
 * range and conditions, and lets a version be set per drawing found. The stamp file dialog edits a
 * short list of paths with five option bits each. Both work through references and write as the
 * user goes, so closing has nothing to gather and nothing is rolled back. List rows double as
 * indexes into the vectors behind them, so rows and vectors must be changed together.
 */
#include "checkout_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "ui/choosers.h"
#include "ui/message_box.h"
#include "utilities.h"

namespace sigil {

namespace {

// "%ld" of a field; -1 when it holds no number.
long numberOf(const std::string& text) {
    // strtol moves end only when it has read digits, so "12a" gives 12 while "" and "a12" give -1.
    // A typed "-1" can't be told from an empty field.
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? -1 : v;
}

}  // namespace

// The templates and the state are kept as references, so both must outlive the dialog. Until OnOK
// runs, result() reads -1, the same as after Cancel.
CCheckOutDlg::CCheckOutDlg(ui::Wnd* parent, const std::vector<StampTemplateEntry>& templates, CheckOutState& state)
    : ui::Dialog("CCheckOutDlg", "Check Out", parent), m_templates(templates), m_state(state) {}

void CCheckOutDlg::CreateControls() {
    QWidget* w = widget();
    w->resize(640, 480);
    auto* grid = new QGridLayout(w);
    grid->addWidget(new QLabel("Template :", w), 0, 0);
    m_template.Create(*this, IDC_TEMPLATE);
    grid->addWidget(m_template.widget(), 0, 1, 1, 3);
    m_attributes.Create(*this, IDC_ATTRIBUTES);
    grid->addWidget(m_attributes.widget(), 1, 0, 1, 4);
    grid->addWidget(new QLabel("Condition :", w), 2, 0);
    grid->addWidget(Add<ui::Edit>(IDC_CONDITION).widget(), 2, 1, 1, 3);
    grid->addWidget(new QLabel("File # from :", w), 3, 0);
    grid->addWidget(Add<ui::Edit>(IDC_LOWER).widget(), 3, 1);
    grid->addWidget(new QLabel("to :", w), 3, 2);
    grid->addWidget(Add<ui::Edit>(IDC_UPPER).widget(), 3, 3);
    grid->addWidget(Add<ui::Button>(IDC_SEARCH, "Search").widget(), 4, 3);
    m_found.Create(*this, IDC_FOUND);
    grid->addWidget(m_found.widget(), 5, 0, 1, 4);
    grid->addWidget(Add<ui::Static>(IDC_VERSION_LABEL, "Version to check out :").widget(), 6, 0, 1, 2);
    grid->addWidget(Add<ui::Edit>(IDC_VERSION).widget(), 6, 2, 1, 2);
    grid->addWidget(Add<ui::Edit>(IDC_FOLDER).widget(), 7, 0, 1, 3);
    grid->addWidget(Add<ui::Button>(IDC_BROWSE, "Browse...").widget(), 7, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "OK", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "Cancel").widget());
    grid->addLayout(buttons, 8, 0, 1, 4);
    OnNotify(IDC_TEMPLATE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { showTemplate(); });
    // The indexes t and a need no check against the conditions' sizes here, because OnInitDialog
    // has sized them to the templates and showTemplate adds one row per attribute name.
    OnNotify(IDC_ATTRIBUTES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) {
        const int t = selectedTemplate(), a = m_attributes.GetNextSelectedItem();
        if (t >= 0 && a >= 0) SetDlgItemText(IDC_CONDITION, m_state.conditions[t][static_cast<size_t>(a)]);
    });
    // Each change of the field goes straight into m_state and then into the row's second column,
    // so a search needs no pass over the controls. Without a selected attribute the text belongs
    // to no condition and is dropped.
    OnNotify(IDC_CONDITION, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
        const int t = selectedTemplate(), a = m_attributes.GetNextSelectedItem();
        if (t < 0 || a < 0) return;
        m_state.conditions[t][static_cast<size_t>(a)] = GetDlgItemText(IDC_CONDITION);
        m_attributes.SetItemText(a, 1, m_state.conditions[t][static_cast<size_t>(a)]);
    });
    OnCommand(IDC_SEARCH, [this] { onSearch(); });
    OnNotify(IDC_FOUND, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { onFoundSelected(); });
    // The version is stored with the selected drawing, so each drawing found keeps its own. A
    // field without a number stores -1.
    OnNotify(IDC_VERSION, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
        const int f = m_found.GetNextSelectedItem();
        if (f >= 0 && f < static_cast<int>(m_state.found.size()))
            m_state.found[static_cast<size_t>(f)].chosenVersion = static_cast<int>(numberOf(GetDlgItemText(IDC_VERSION)));
    });
    OnCommand(IDC_BROWSE, [this] {
        ui::FolderChooser chooser(this);
        chooser.title = "Check out file to";
        if (chooser.DoModal() != ui::IDOK) return;
        m_state.folder = chooser.chosen;
        SetDlgItemText(IDC_FOLDER, m_state.folder);
    });
}

// Resizing keeps the conditions of an earlier run by position and adds empty ones for new
// templates or attributes. It must come before showTemplate, which reads a condition for each
// attribute row.
bool CCheckOutDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_state.conditions.resize(m_templates.size());
    for (size_t t = 0; t < m_templates.size(); ++t) {
        m_state.conditions[t].resize(m_templates[t].attributeNames.size());
        m_template.AddString(m_templates[t].label);
    }
    m_attributes.InsertColumn(0, "Attribute", ui::LVCFMT_LEFT, 100);
    m_attributes.InsertColumn(1, "Condition", ui::LVCFMT_LEFT, 200);
    m_found.InsertColumn(0, "File #", ui::LVCFMT_LEFT, 60);
    m_found.InsertColumn(1, "Attributes", ui::LVCFMT_LEFT, 400);
    // -1 stands for no bound and leaves the field blank; numberOf turns a blank field back into
    // -1, so an open bound survives the next run.
    if (m_state.lower != -1) SetDlgItemText(IDC_LOWER, std::to_string(m_state.lower));
    if (m_state.upper != -1) SetDlgItemText(IDC_UPPER, std::to_string(m_state.upper));
    SetDlgItemText(IDC_FOLDER, m_state.folder);
    if (!m_templates.empty()) {
        m_template.SetCurSel(0);
        showTemplate();
    }
    return true;
}

// Gives an index that is valid in m_templates, or -1 when nothing is selected, so callers need
// only test for a negative value.
int CCheckOutDlg::selectedTemplate() const {
    const int t = m_template.GetCurSel();
    return t >= 0 && t < static_cast<int>(m_templates.size()) ? t : -1;
}

// Rebuilds the rows in the order of attributeNames, which makes a row number also the index of its
// condition. An invalid selection leaves the list empty.
void CCheckOutDlg::showTemplate() {
    m_attributes.DeleteAllItems();
    const int t = selectedTemplate();
    if (t < 0) return;
    const auto& names = m_templates[static_cast<size_t>(t)].attributeNames;
    for (size_t a = 0; a < names.size(); ++a) {
        const int row = m_attributes.InsertItem(static_cast<int>(a), names[a]);
        m_attributes.SetItemText(row, 1, m_state.conditions[static_cast<size_t>(t)][a]);
    }
}

// The range goes into m_state before the search, so it is kept for the next run even when nothing
// is found.
void CCheckOutDlg::onSearch() {
    const int t = selectedTemplate();
    if (t < 0) return;
    m_state.lower = numberOf(GetDlgItemText(IDC_LOWER));
    m_state.upper = numberOf(GetDlgItemText(IDC_UPPER));
    const StampTemplateEntry& entry = m_templates[static_cast<size_t>(t)];
    // The old rows go before m_state.found is refilled, since a row number is used as an index
    // into that vector.
    m_found.DeleteAllItems();
    FindStampFiles(entry.templateId, static_cast<int>(m_state.lower), static_cast<int>(m_state.upper),
                   entry.attributeIds, m_state.conditions[static_cast<size_t>(t)], m_state.found);
    if (m_state.found.empty()) {
        ui::MessageBox(this, "No stamp files found", "Tolvar", ui::MB_OK);
        return;
    }
    for (size_t i = 0; i < m_state.found.size(); ++i) {
        const StoredDrawingEntry& e = m_state.found[i];
        // A drawing with fid 12 that somebody has checked out is shown as "12(x)", a free one as
        // "12".
        std::string number = std::to_string(e.fid) + (e.checkedOutBy.empty() ? "" : "(x)");
        std::string text;
        // Stops at the shorter of values and names, so a drawing with fewer values than the
        // template has names is still listed. Two names A and B with values 1 and 2 give
        // "A=1;B=2".
        for (size_t a = 0; a < e.values.size() && a < entry.attributeNames.size(); ++a) {
            if (a) text += ";";
            text += entry.attributeNames[a] + "=" + e.values[a];
        }
        const int row = m_found.InsertItem(static_cast<int>(i), number);
        m_found.SetItemText(row, 1, text);
    }
}

// Shows the version held for this drawing, which may be one typed earlier, and puts its number of
// versions into the label. The index is checked against m_state.found because the row alone
// doesn't prove that an entry exists.
void CCheckOutDlg::onFoundSelected() {
    const int f = m_found.GetNextSelectedItem();
    if (f < 0 || f >= static_cast<int>(m_state.found.size())) return;
    const StoredDrawingEntry& e = m_state.found[static_cast<size_t>(f)];
    SetDlgItemText(IDC_VERSION, std::to_string(e.chosenVersion));
    SetDlgItemText(IDC_VERSION_LABEL, "Version to check out (total " + std::to_string(e.versions) + ") :");
}

void CCheckOutDlg::OnOK() {
    m_result = 0;
    EndDialog(ui::IDOK);
}

// Only the result tells the caller of the cancel: conditions, searched range, versions and folder
// already written to m_state stay there.
void CCheckOutDlg::OnCancel() {
    m_result = -1;
    EndDialog(ui::IDCANCEL);
}

int ShowCheckOutDialog(ui::Wnd* parent, const std::vector<StampTemplateEntry>& templates, CheckOutState& state) {
    CCheckOutDlg dlg(parent, templates, state);
    dlg.DoModal();
    return dlg.result();
}

// The dialog edits the caller's vector in place, so the vector must outlive it.
CAdditionalStampFilesDlg::CAdditionalStampFilesDlg(ui::Wnd* parent, std::vector<AdditionalStampFile>& files)
    : ui::Dialog("CAdditionalStampFilesDlg", "Additional Stamp Files", parent), m_files(files) {}

void CAdditionalStampFilesDlg::CreateControls() {
    QWidget* w = widget();
    w->resize(520, 300);
    auto* lay = new QHBoxLayout(w);
    m_list.Create(*this, IDC_FILES);
    lay->addWidget(m_list.widget(), 1);
    auto* side = new QVBoxLayout;
    // Button k has the id IDC_FIRST_OPTION + k and stands for bit k of the options. The ids must
    // stay consecutive for showOptions and onOption to find the boxes.
    for (int k = 0; k < 5; ++k)
        side->addWidget(
            Add<ui::Button>(IDC_FIRST_OPTION + k, "Option " + std::to_string(k + 1), ui::BS_AUTOCHECKBOX).widget());
    side->addWidget(Add<ui::Button>(IDC_ADD, "Add...").widget());
    side->addWidget(Add<ui::Button>(IDC_DELETE, "Delete").widget());
    side->addStretch(1);
    side->addWidget(Add<ui::Button>(ui::IDOK, "OK", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(side);
    OnNotify(IDC_FILES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { showOptions(); });
    for (int k = 0; k < 5; ++k) OnCommand(IDC_FIRST_OPTION + k, [this] { onOption(); });
    OnCommand(IDC_ADD, [this] { onAdd(); });
    OnCommand(IDC_DELETE, [this] { onDelete(); });
}

bool CAdditionalStampFilesDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    refill(m_files.empty() ? -1 : 0);
    return true;
}

// Rebuilds the whole list so that row i is again m_files[i], then selects a row, with -1 for none.
// The boxes are brought up to date by a direct call, without relying on a selection notice.
void CAdditionalStampFilesDlg::refill(int select) {
    m_list.ResetContent();
    for (const auto& f : m_files) m_list.AddString(f.path);
    m_list.SetCurSel(select);
    showOptions();
}

void CAdditionalStampFilesDlg::showOptions() {
    const int sel = m_list.GetCurSel();
    // Without a valid selection the bits are 0 and all five boxes are cleared. Options of 5
    // (binary 00101) check the first and third box.
    const unsigned char bits = sel >= 0 && sel < static_cast<int>(m_files.size()) ? m_files[static_cast<size_t>(sel)].options : 0;
    for (int k = 0; k < 5; ++k) CheckDlgButton(IDC_FIRST_OPTION + k, (bits >> k) & 1);
}

// An option belongs to one file at most: the selected file takes the
// checked ones from every other.
void CAdditionalStampFilesDlg::onOption() {
    const int sel = m_list.GetCurSel();
    if (sel < 0 || sel >= static_cast<int>(m_files.size())) return;
    unsigned char bits = 0;
    for (int k = 0; k < 5; ++k)
        if (IsDlgButtonChecked(IDC_FIRST_OPTION + k)) bits |= static_cast<unsigned char>(1u << k);
    // With options 3 on file 0, checking only the second box for file 1 gives bits 2: file 1 gets
    // 2 and file 0 keeps 3 & ~2 = 1. Clearing a box gives the option to no other file.
    for (size_t i = 0; i < m_files.size(); ++i)
        m_files[i].options = static_cast<int>(i) == sel ? bits : static_cast<unsigned char>(m_files[i].options & ~bits);
}

void CAdditionalStampFilesDlg::onAdd() {
    if (static_cast<int>(m_files.size()) >= kMaxFiles) {
        ui::MessageBox(this, "You can only have a max of 4 additional files", "Error", ui::MB_OK);
        return;
    }
    std::string path;
    // A nonzero return means that no path was chosen, and the list stays as it was.
    if (BrowseDwgFile(this, "Addtional Stamp File", path)) return;
    m_files.push_back({path, 0});
    refill(static_cast<int>(m_files.size()) - 1);
}

void CAdditionalStampFilesDlg::onDelete() {
    const int sel = m_list.GetCurSel();
    if (sel < 0 || sel >= static_cast<int>(m_files.size())) return;
    m_files.erase(m_files.begin() + sel);
    // The selection stays on the same row, now the next file, or moves to the new last one: of
    // three files, deleting row 2 selects row 1. An emptied list selects -1.
    refill(m_files.empty() ? -1 : std::min(sel, static_cast<int>(m_files.size()) - 1));
}

void ShowAdditionalStampFilesDialog(ui::Wnd* parent, std::vector<AdditionalStampFile>& files) {
    CAdditionalStampFilesDlg dlg(parent, files);
    dlg.DoModal();
}

}  // namespace sigil
