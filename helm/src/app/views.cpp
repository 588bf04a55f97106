#include "views.h"

#include <QFrame>
#include <QTreeWidget>

namespace helmapp {

bool CLeftView::Create(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    Attach(tree, 0, nullptr, true);
    return true;
}

// The tree, its deletion and its printing are filled in with the project tree.
void CLeftView::FillProjectTree() {}
void CLeftView::OnDeleteProject() {}
void CLeftView::OnPrintProjectInfo() {}

bool CHelmView::Create(QWidget* parent) {
    auto* form = new QFrame(parent);
    form->setFrameShape(QFrame::StyledPanel);
    Attach(form, 0, nullptr, true);
    return true;
}

// The form view's commands come with the project form.
void CHelmView::OnUserManage() {}
void CHelmView::OnProjectRoleManage() {}
void CHelmView::OnProjectStatus() {}
void CHelmView::OnProjectQuery() {}
void CHelmView::ShowProjectLog() {}

bool CHelmView2::Create(QWidget* parent) {
    auto* form = new QFrame(parent);
    form->setFrameShape(QFrame::StyledPanel);
    Attach(form, 0, nullptr, true);
    return true;
}

}  // namespace helmapp
