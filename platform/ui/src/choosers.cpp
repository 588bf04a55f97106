#include "ui/choosers.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include "qt_util.h"

namespace ui {
using detail::colorref;
using detail::colour;
using detail::q;
using detail::s;

namespace {
// The buttons a driven chooser is answered with; the real chooser never
// shows this window.
void addAnswerButtons(Dialog& d) {
    d.Add<Button>(IDOK, "确定", BS_DEFPUSHBUTTON);
    d.Add<Button>(IDCANCEL, "取消");
}

// The window the platform's chooser is shown over: the parent's top window.
QWidget* ownerWindow(const Wnd& w) {
    return w.GetParent() && w.GetParent()->widget() ? w.GetParent()->widget()->window() : nullptr;
}

// "name|patterns|...||" as Qt's filters: each name with its patterns after it.
QStringList nameFilters(const std::string& filter) {
    QStringList parts = q(filter).split('|'), out;
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2)
        out << parts[i] + " (" + parts[i + 1].replace(';', ' ') + ")";
    return out;
}
}  // namespace

ColorDialog::ColorDialog(COLORREF initial, Wnd* parent) : Dialog("CColorDialog", "颜色", parent), m_color(initial) {}

void ColorDialog::CreateControls() { addAnswerButtons(*this); }

int ColorDialog::RunModalLoop() {
    QColor c = QColorDialog::getColor(colour(m_color), ownerWindow(*this), QString::fromUtf8("颜色"));
    if (!c.isValid()) {
        EndDialog(IDCANCEL);
    } else {
        m_color = colorref(c);
        EndDialog(IDOK);
    }
    return result();
}

PathChooser::PathChooser(Wnd* parent, std::string className) : Dialog(std::move(className), "打开", parent) {}

int PathChooser::DoModal() { return Dialog::DoModal() == IDOK ? IDOK : 0; }

void PathChooser::CreateControls() { addAnswerButtons(*this); }

bool PathChooser::OnInitDialog() {
    if (!title.empty()) SetWindowText(title);
    return Dialog::OnInitDialog();
}

FolderChooser::FolderChooser(Wnd* parent, std::string className) : PathChooser(parent, std::move(className)) {}

bool FolderChooser::acceptable(const std::string& folder) const {
    if (folder.empty() || !QFileInfo(q(folder)).isDir()) return false;
    if (root.empty()) return true;
    QString base = QDir(q(root)).canonicalPath(), got = QDir(q(folder)).canonicalPath();
    return !base.isEmpty() && (got == base || got.startsWith(base + "/"));
}

void FolderChooser::OnOK() {
    if (acceptable(chosen)) EndDialog(IDOK);
}

int FolderChooser::RunModalLoop() {
    QString from = !start.empty() && QFileInfo(q(start)).isDir() ? q(start) : q(root);
    QString picked =
        QFileDialog::getExistingDirectory(ownerWindow(*this), q(GetWindowText()), from, QFileDialog::ShowDirsOnly);
    if (picked.isEmpty()) {
        EndDialog(IDCANCEL);
        return result();
    }
    // A folder outside the root was not on offer.
    if (!acceptable(s(picked))) {
        EndDialog(IDCANCEL);
        return result();
    }
    chosen = s(picked);
    EndDialog(IDOK);
    return result();
}

FileOpenDialog::FileOpenDialog(Wnd* parent, std::string className) : PathChooser(parent, std::move(className)) {}

std::string FileOpenDialog::suffix() const {
    const size_t dot = defaultExt.find_first_not_of('.');
    return dot == std::string::npos ? std::string() : defaultExt.substr(dot);
}

std::string FileOpenDialog::withDefaultExt(const std::string& path) const {
    const std::string ext = suffix();
    if (path.empty() || ext.empty()) return path;
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', nameStart) != std::string::npos || nameStart == path.size()) return path;
    return path + "." + ext;
}

void FileOpenDialog::OnOK() {
    if (multiSelect && !chosenFiles.empty()) {
        // Every one of them must be there.
        for (const std::string& f : chosenFiles)
            if (!QFileInfo(q(f)).isFile()) return;
        chosen = chosenFiles.front();
        EndDialog(IDOK);
        return;
    }
    chosenFiles.clear();
    const std::string path = withDefaultExt(chosen);
    if (path.empty() || !QFileInfo(q(path)).isFile()) return;
    chosen = path;
    EndDialog(IDOK);
}

int FileOpenDialog::RunModalLoop() { return runFileDialog(false); }

namespace {
// The file list's column heads in the user's language.
class FileColumnNames : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* const names[] = {"名称", "大小", "类型", "修改日期"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(names[section]);
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

// The dialog speaks the user's language, as the platform's own open and
// save dialogs do.
void nameFileDialogParts(QFileDialog& dlg, bool save) {
    dlg.setLabelText(QFileDialog::LookIn, QString::fromUtf8("查找范围(&I):"));
    dlg.setLabelText(QFileDialog::FileName, QString::fromUtf8("文件名(&N):"));
    dlg.setLabelText(QFileDialog::FileType, QString::fromUtf8("文件类型(&T):"));
    dlg.setLabelText(QFileDialog::Accept, QString::fromUtf8(save ? "保存(&S)" : "打开(&O)"));
    dlg.setLabelText(QFileDialog::Reject, QString::fromUtf8("取消"));
}

// The file list's columns (size, type, date) take the width of what they
// show; the name column keeps the rest.
void fitFileColumns(QFileDialog& dlg) {
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    for (QTreeView* view : dlg.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dlg.resize(std::max(dlg.width(), 760), std::max(dlg.height(), 460));
}
}  // namespace

int FileOpenDialog::runFileDialog(bool save) {
    QFileDialog dlg(ownerWindow(*this), q(GetWindowText()));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The names first: the file list's model they bring is the one fitted.
    dlg.setProxyModel(new FileColumnNames(&dlg));
    fitFileColumns(dlg);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!initialDir.empty()) dlg.setDirectory(q(initialDir));
    if (const QStringList filters = nameFilters(filter); !filters.isEmpty()) {
        // The user reads each name as given, without the patterns Qt adds.
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        dlg.setNameFilters(filters);
    }
    if (const std::string ext = suffix(); !ext.empty()) dlg.setDefaultSuffix(q(ext));
    // After the modes, which name the buttons anew.
    nameFileDialogParts(dlg, save);
    // A refused choice (a file the user would not replace) asks again.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
            EndDialog(IDCANCEL);
            return result();
        }
        chosen = s(dlg.selectedFiles().front());
        chosenFiles.clear();
        if (multiSelect && !save)
            for (const QString& f : dlg.selectedFiles()) chosenFiles.push_back(s(f));
        OnOK();
        if (isEnded() || !save) break;
    }
    if (!isEnded()) EndDialog(IDCANCEL);
    return result();
}

FileSaveDialog::FileSaveDialog(Wnd* parent, std::string className)
    : FileOpenDialog(parent, std::move(className)) {}

void FileSaveDialog::OnOK() {
    const std::string path = withDefaultExt(chosen);
    if (path.empty()) return;
    const QFileInfo info(q(path));
    if (info.isDir() || !info.absoluteDir().exists()) return;
    if (overwritePrompt && info.exists() &&
        MessageBox(path + " 已存在。\n要替换它吗?", title.empty() ? "另存为" : title,
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    chosen = path;
    EndDialog(IDOK);
}

int FileSaveDialog::RunModalLoop() { return runFileDialog(true); }

}  // namespace ui
