#include "shell/left_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <unordered_map>
#include <vector>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "admin/catalog_reach.h"
#include "projects/project_records.h"
#include "projects/project_tree.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/project_list.h"
#include "shell/resource.h"
#include "shell/stats_view.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace helmapp {
namespace {

constexpr int kTreeId = 0xE900;
constexpr int kImageOngoing = 0, kImageFinished = 1, kImageRoot = 2, kImageMovedOut = 3;
constexpr const char* kRootText = "项目根目录";
constexpr const char* kProjectCaption = "项目管理";

QIcon stateIcon(QColor fill) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(fill.darker(150));
    p.setBrush(fill);
    p.drawRect(2, 2, 11, 11);
    return QIcon(pm);
}

// The four state pictures, drawn once for the program: every fill gets a new
// image list of the same pictures. Never freed: pictures outlive the
// application object at exit.
const std::vector<QIcon>& stateIcons() {
    static const auto* icons =
        new std::vector<QIcon>{stateIcon(QColor(0, 160, 0)), stateIcon(QColor(128, 128, 128)),
                               stateIcon(QColor(230, 180, 40)), stateIcon(QColor(200, 60, 60))};
    return *icons;
}

// Routes the tree's Up, Down and Delete keys to the view.
class KeyFilter : public QObject {
public:
    KeyFilter(CLeftView* view, QObject* parent) : QObject(parent), m_view(view) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
            case Qt::Key_Up: m_view->OnKeyDown(CLeftView::kKeyUp); return true;
            case Qt::Key_Down: m_view->OnKeyDown(CLeftView::kKeyDown); return true;
            case Qt::Key_Delete: m_view->OnKeyDown(CLeftView::kKeyDelete); return true;
            default: break;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CLeftView* m_view;
};

int currentUser() { return helm::g_sysSettings.m_nUserId; }

}  // namespace

CLeftView::CLeftView(CHelmDoc* doc)
    : CHelmPane(doc), m_pApp(&theApp), m_pPrnPreview(std::make_unique<CPrnPreview>()) {
    OnNotify(kTreeId, ui::NM_CLICK, [this](ui::NotifyInfo&) { OnLButtonDown(); });
    OnNotify(kTreeId, ui::NM_RCLICK, [this](ui::NotifyInfo& n) {
        if (n.hItem) m_tree.SelectItem(n.hItem);
        OnRButtonDown(n.point);
    });
    OnCommand(ID_PROJECT_ADD, [this] { OnProjectAdd(); });
    OnCommand(ID_PROJECT_STATUS, [this] { OnProjectStatus(); });
    OnCommand(ID_USER_MANAGE, [this] { OnUserManage(); });
    OnCommand(ID_PROJECT_ROLE, [this] { OnProjectRoleManage(); });
    OnCommand(ID_PROJECT_LOG, [this] { OnProjectLog(); });
    OnCommand(ID_PROJECT_MODIFY, [this] { OnProjectModify(); });
    OnCommand(ID_PROJECT_QUERY, [this] { OnProjectQuery(); });
    OnCommand(ID_PROJECT_DELETE, [this] { OnProjectDelete(); });
    OnCommand(ID_DESIGN_FEE, [this] { OnDesignFee(); });
    OnCommand(32821, [this] { OnRightsLikeCurrent(); });
    // The plan and project-rights commands stay with the frame until the form
    // view carries them.
    OnCommand(ID_PRINT_PROJECT, [this] { OnPrintProjectInfo(); });
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
}

CLeftView::~CLeftView() {
    m_pPrnPreview.reset();
    m_tree.SetImageList(nullptr);
    m_pImageList.reset();
}

bool CLeftView::Create(QWidget* parent) {
    m_tree.Create(*this, kTreeId,
                  ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT |
                      ui::TVS_SHOWSELALWAYS);
    QWidget* w = m_tree.widget();
    if (!w) return false;
    // Every row is one line in one font: the view lays out thousands of
    // projects from the first row's height instead of measuring each.
    m_tree.tree()->setUniformRowHeights(true);
    if (parent) w->setParent(parent);
    Attach(w, 0, nullptr, false);
    m_pKeyFilter = new KeyFilter(this, w);
    w->installEventFilter(m_pKeyFilter);
    return true;
}

void CLeftView::OnInitialUpdate() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->LoadUserLists();
    FillProjectTree();
}

void CLeftView::FillProjectTree() {
    CHelmView* form = m_pApp->m_pHelmView;
    if (!form || !m_tree.IsWindow()) return;
    // A catalog that cannot answer leaves the tree as it was.
    if (!form->QueryProjects()) return;

    auto images = std::make_unique<ui::ImageList>();
    for (const QIcon& icon : stateIcons()) images->Add(icon);
    // Emptied first: a new image list walks every item the tree still has.
    m_tree.DeleteAllItems();
    m_tree.SetImageList(images.get());
    m_pImageList = std::move(images);
    // Set before the items are added: each takes it as it is made.
    m_tree.SetTextColor(ui::RGB(0, 0, 255));

    // Made apart from the control and added to it whole: thousands of
    // projects are one insertion, not one each.
    ui::TreeItemBatch batch(m_tree);
    ui::HTREEITEM root = batch.Add(kRootText, kImageRoot, kImageRoot, nullptr, 0);

    // The items of each project id, so a parent is found at once; a parent
    // with no item yet (listed after its child) leaves the child out.
    std::unordered_map<int, std::vector<ui::HTREEITEM>> itemsOf;
    // The level table the query walked, when it read one: the tree shows
    // the same state of it, and a large table is read once.
    const auto parents = form->m_projectParents ? std::move(form->m_projectParents) : helm::ReadProjectParents();
    form->m_projectParents.reset();
    if (!parents && !form->m_arrProjects.empty()) ui::MessageBox(this, "读取数据库失败", "错误", ui::MB_OK);
    int image = kImageOngoing;
    bool rootOpen = false;
    for (size_t i = 0; i < form->m_arrProjects.size(); ++i) {
        const IdNameEntry& entry = form->m_arrProjects[i];
        const int id = entry.id;
        switch (form->m_arrProjectStatus[i].status) {
        case 0: image = kImageOngoing; break;
        case 1: image = kImageFinished; break;
        case 2: image = kImageMovedOut; break;
        default: break;
        }
        if (!parents) break;
        const auto known = parents->find(id);
        const int parent = known == parents->end() ? 0 : known->second;
        if (parent == 0) {
            itemsOf[id].push_back(batch.Add(entry.name, image, image, root, id));
            rootOpen = true;
            continue;
        }
        auto found = itemsOf.find(parent);
        if (found == itemsOf.end()) continue;
        // Held by reference: the map's entries stay put as it grows, and a
        // project is listed once, so its own entry is never its parent's.
        const std::vector<ui::HTREEITEM>& parentItems = found->second;
        for (ui::HTREEITEM p : parentItems) {
            // Every project that holds another is shown open.
            if (!m_tree.ItemHasChildren(p)) batch.Expand(p);
            itemsOf[id].push_back(batch.Add(entry.name, image, image, p, id));
        }
    }
    if (rootOpen) batch.Expand(root);
    batch.InsertInto();
    root = m_tree.GetRootItem();
    // The form still shows the current project: its item stays selected, so
    // the project commands act on what the user sees.
    if (m_pApp->m_nCurProjectId != -1)
        if (ui::HTREEITEM current = m_tree.FindItemByData(m_pApp->m_nCurProjectId, root))
            m_tree.SelectItem(current);
    m_tree.Invalidate();
}

bool CLeftView::setCurrentFromItem(ui::HTREEITEM item) {
    CHelmView* form = m_pApp->m_pHelmView;
    if (!form || !item) return false;
    const int before = m_pApp->m_nCurProjectId;
    const auto data = m_tree.GetItemData(item);
    // A catalog that cannot answer: the form keeps the project it shows,
    // and the tree points at it again.
    auto keep = [&] {
        m_pApp->m_nCurProjectId = before;
        if (before != -1)
            if (ui::HTREEITEM shown = m_tree.FindItemByData(before, m_tree.GetRootItem())) m_tree.SelectItem(shown);
        return true;
    };
    if (!form->QueryProjects()) return keep();
    if (!form->m_arrProjects.empty()) {
        m_pApp->m_nCurProjectId = -1;
        for (const IdNameEntry& e : form->m_arrProjects)
            if (e.id == data) {
                m_pApp->m_nCurProjectId = e.id;
                break;
            }
    }
    if (m_pApp->m_nCurProjectId == before) return false;
    if (!form->ShowProject()) return keep();
    return true;
}

void CLeftView::OnLButtonDown() {
    CHelmView* form = m_pApp->m_pHelmView;
    if (!form) return;
    if (form->IsSaveButtonActive()) {
        char text[512];
        std::snprintf(text, sizeof text, "是否保存对当前项目-%s-计划任务的修改？",
                      form->ProjectName().c_str());
        if (ui::MessageBox(this, text, "保存?", ui::MB_YESNO) == ui::IDYES) form->OnBtnSave();
    }
    ui::HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) return;
    form->LoadUserLists();
    if (setCurrentFromItem(item) || m_pApp->m_nCurProjectId == -1) return;
    // The same project clicked again: drawings checked in meanwhile show.
    if (CMainFrame* frame = m_pApp->GetMainFrame())
        if (CHelmView2* stats = frame->GetView2()) stats->Refresh();
}

void CLeftView::OnKeyDown(int key) {
    QTreeWidget* t = m_tree.tree();
    if (!t) return;
    if (key == kKeyUp || key == kKeyDown) {
        QTreeWidgetItem* cur = t->currentItem();
        QTreeWidgetItem* next = !cur                ? t->topLevelItem(0)
                                : key == kKeyUp ? t->itemAbove(cur)
                                                    : t->itemBelow(cur);
        if (next) m_tree.SelectItem(ui::TreeCtrl::handle(next));
        // The selected item's id decides; two projects may share a label.
        setCurrentFromItem(m_tree.GetSelectedItem());
        return;
    }
    if (key == kKeyDelete) {
        if (helm::IsSysManager(currentUser()) != 0) {
            OnProjectDelete();
            return;
        }
        const int project = m_pApp->m_nCurProjectId;
        if (project != -1 &&
            helm::checkPrjFunRight(project, currentUser(), helm::rights::kProjectDelete) == 1)
            OnProjectDelete();
        else
            ui::MessageBox(this, "您没有删除此项目的权限!", "", ui::MB_OK);
    }
}

std::unique_ptr<ui::MenuHolder> CLeftView::PrepareContextMenu() {
    ui::HTREEITEM item = m_tree.GetSelectedItem();
    if (item) setCurrentFromItem(item);

    const int project = m_pApp->m_nCurProjectId;
    if (item && m_tree.GetParentItem(item)) {
        std::vector<std::string> rows;
        if (helm::g_dbConnection.GetAFieldValue("SELECT id FROM projects WHERE id = ?", rows,
                                                {project}) &&
            rows.empty()) {
            ui::MessageBox(this, m_tree.GetItemText(item) + ":信息已经被删除", "", ui::MB_OK);
            OnInitialUpdate();
            return nullptr;
        }
    }

    auto holder = std::make_unique<ui::MenuHolder>(MainMenu(InstallationTemplateId()));
    ui::Menu popup = holder->GetSubMenu(1);
    if (!helm::isHaveSchedualeItem()) popup.DeleteMenu(5, ui::MF_BYPOSITION);

    const int user = currentUser();
    const bool manager = helm::IsSysManager(user) != 0;
    auto right = [user](int n) { return helm::checkUserRight(user, n) >= 1; };
    auto grey = [&popup](int id, bool off) {
        if (off) popup.EnableMenuItem(id, ui::MF_GRAYED | ui::MF_DISABLED);
    };

    if (item && item == m_tree.GetRootItem()) {
        for (int id : {ID_PROJECT_MODIFY, ID_PROJECT_DELETE, ID_DESIGN_FEE, ID_PROJECT_RIGHTS,
                       ID_PROJECT_PLAN, ID_PROJECT_STATUS, ID_PROJECT_QUERY, ID_PRINT_PROJECT,
                       ID_PROJECT_LOG})
            popup.DeleteMenu(id, ui::MF_BYCOMMAND);
        popup.DeleteMenu(1, ui::MF_BYPOSITION);
        popup.DeleteMenu(1, ui::MF_BYPOSITION);
        grey(ID_PROJECT_ADD, !manager && !right(helm::rights::kProjectAdd));
        return holder;
    }
    if (manager) return holder;

    auto prjRight = [project, user](int n) { return helm::checkPrjFunRight(project, user, n); };
    // Refused outright by the project, or neither the project nor the user grants it.
    auto byProject = [&](int n) {
        const int p = prjRight(n);
        return p == -1 || (p == 0 && !right(n));
    };
    const bool current = project != -1;
    grey(ID_PROJECT_ADD, !right(helm::rights::kProjectAdd));
    grey(ID_PROJECT_STATUS, byProject(helm::rights::kProjectStatus));
    grey(ID_PROJECT_DELETE, byProject(helm::rights::kProjectDelete));
    grey(ID_PROJECT_MODIFY, byProject(helm::rights::kProjectModify));
    grey(ID_PROJECT_QUERY, !right(helm::rights::kProjectQuery));
    grey(ID_PROJECT_LOG, !right(helm::rights::kProjectLog));
    grey(ID_PROJECT_PLAN, !current || (!right(helm::rights::kProjectPlan) &&
                                       prjRight(helm::rights::kProjectPlan) < 1));
    grey(ID_DESIGN_FEE, !current || (!right(helm::rights::kDesignFee) &&
                                     prjRight(helm::rights::kDesignFee) < 1));
    grey(ID_PROJECT_RIGHTS, byProject(helm::rights::kProjectRights));
    return holder;
}

void CLeftView::OnRButtonDown(ui::Point point) {
    auto holder = PrepareContextMenu();
    if (!holder) return;
    ui::Rect r{point.x, point.y, point.x, point.y};
    if (IsWindow()) ClientToScreen(r);
    holder->GetSubMenu(1).TrackPopupMenu({r.left, r.top}, this);
}

void CLeftView::OnProjectAdd() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectAdd();
}
void CLeftView::OnUserManage() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnUserManage();
}
void CLeftView::OnProjectRoleManage() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectRoleManage();
}
void CLeftView::OnProjectLog() {
    if (m_pApp->m_nCurProjectId != -1 && m_pApp->m_pHelmView) m_pApp->m_pHelmView->ShowProjectLog();
}
void CLeftView::OnProjectModify() {
    if (m_pApp->m_nCurProjectId != -1 && m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectModify();
}
void CLeftView::OnProjectQuery() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectQuery();
}
void CLeftView::OnProjectDelete() { OnDeleteProject(); }
void CLeftView::OnDesignFee() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnDesignFee();
}
void CLeftView::OnProjectPlan() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectPlan();
}
void CLeftView::OnRightsLikeCurrent() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnRightsLikeCurrent();
}
void CLeftView::OnProjectRights() {
    if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectRights();
}

void CLeftView::OnProjectStatus() {
    const int project = m_pApp->m_nCurProjectId;
    if (project == -1) return;
    std::vector<int> family;
    if (!helm::getChildCcode(project, family)) return;

    int status = 0;
    if (!ReadProjectPStatus(project, status)) {
        ui::MessageBox(this, kNoProjectStatus, kProjectCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    const char* question = status == 0   ? "是否将本项目改为已完成项目？"
                           : status == 1 ? "是否将本项目改为正在进行项目？"
                                         : nullptr;
    if (question && ui::MessageBox(this, question, kProjectCaption, ui::MB_YESNO) != ui::IDYES)
        return;
    // The change the user confirmed is from the status the question was
    // chosen by; another workstation's change since then refuses it.
    if (family.size() <= 1 || ui::MessageBox(this, "是否将更改应用于子项？", kProjectCaption,
                                             ui::MB_YESNO) != ui::IDYES) {
        if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->OnProjectStatus(status);
        return;
    }
    const dbops::RowCheck held = helm::changePrjStates(project, status, family, status == 0 ? 1 : 0);
    if (held == dbops::RowCheck::Failed) {
        // A moved-out project of the family keeps them all as they are.
        if (dbops::RefusedAsMovedOut())
            ui::MessageBox(this, dbops::kMovedOutRefusal, kProjectCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (held == dbops::RowCheck::Changed) {
        helm::TellRecordChanged(this, kProjectCaption, [&] {
            if (m_pApp->m_pHelmView) m_pApp->m_pHelmView->ShowStoredStatus(project);
        });
    }
    FillProjectTree();
    m_pApp->m_nCurProjectId = -1;
}

namespace {

// The report reads what the tree, the form and the statistics show at the
// moment a page is drawn.
CPrnPreview::Source reportSource(ui::TreeCtrl& tree) {
    CPrnPreview::Source src;
    src.title = [&tree] {
        ui::HTREEITEM item = tree.GetSelectedItem();
        return item ? tree.GetItemText(item) : std::string();
    };
    src.data = [](std::vector<std::string>& info, std::vector<std::string>& tasks, std::vector<std::string>& roles) {
        if (CHelmView* form = CMainFrame::GetProjectFormView()) form->GetPrintData(info, tasks, roles);
    };
    src.stats = [](std::vector<std::string>& lines) {
        CMainFrame* frame = theApp.GetMainFrame();
        if (frame && frame->GetView2()) frame->GetView2()->GetPrintLines(lines);
    };
    return src;
}

}  // namespace

void CLeftView::OnPrintProjectInfo() {
    if (m_pApp->m_nCurProjectId == -1) return;
    m_pPrnPreview = std::make_unique<CPrnPreview>();
    m_pPrnPreview->Create(widget());
    m_pPrnPreview->SetSource(reportSource(m_tree));
    m_pPrnPreview->printParent = this;
    m_pPrnPreview->Hide();
    m_pPrnPreview->OnFilePrintPreview(this);
}

void CLeftView::OnFilePrint() {
    if (m_pApp->m_nCurProjectId == -1) return;
    // Before any preview the kept view has no window: it gets the report's
    // data all the same, so printing works from the start.
    m_pPrnPreview->SetSource(reportSource(m_tree));
    m_pPrnPreview->printParent = this;
    m_pPrnPreview->OnFilePrint();
}

}  // namespace helmapp
