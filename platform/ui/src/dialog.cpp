/*
 * Runs dialogs on Qt windows behind an interface of numbered controls, command ids and data
 * exchange. CreateWindowObject builds the window and its controls, OnInitDialog fills them through
 * DataExchange, and the dialog then lives in its own event loop when modal or in the program's
 * when modeless, until EndDialog. DialogWidget turns keys and the close box into calls on its
 * Dialog, and OK and Cancel arrive in OnCmdMsg. Last results, reopening places and remembered
 * placements are kept by class name, so dialogs of one class share them. Teardown goes through
 * destroyWindowObject, which detaches the Qt window from the dialog before disposing of it.
 */
#include "ui/dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <map>

#include "ctrl_util.h"
#include "qt_util.h"
#include "ui/app.h"
#include "ui/fit.h"
#include "ui/help.h"
#include "ui/message_box.h"
#include "ui/pick_place.h"
#include "ui/test_driver.h"
#include "ui/typed_number.h"

namespace ui {
using detail::q;
using detail::s;

namespace {
int g_modalDepth = 0;  // the UI thread's modal dialogs now running
// The result of each dialog class's last modal run, by class name.
std::map<std::string, int>& lastModalResults() {
    static std::map<std::string, int> results;
    return results;
}

// Per dialog class: where the next one opens (a dialog closed for a pick).
std::map<std::string, QRect>& reopenPlaces() {
    static std::map<std::string, QRect> places;
    return places;
}
}  // namespace

namespace {
constexpr const char* kPlacementSection = "Placement";

// Where the last dialog of the class was left; null when it was never left
// anywhere or would now stand on no screen.
QRect rememberedPlace(const std::string& className) {
    // The stored text is x, y, width and height with commas between. A missing part, a word or a
    // size of zero counts as no place at all.
    const QStringList parts = q(GetProfileString(kPlacementSection, className)).split(',');
    if (parts.size() != 4) return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return {};
    }
    const QRect place(v[0], v[1], v[2], v[3]);
    if (place.width() <= 0 || place.height() <= 0) return {};
    // Overlapping one screen is enough, so a window left partly past an edge comes back unchanged.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(place)) return place;
    return {};
}

// Writes the four numbers in the order rememberedPlace reads them. An invalid rectangle leaves the
// earlier entry as it was.
void rememberPlace(const std::string& className, const QRect& place) {
    if (!place.isValid()) return;
    WriteProfileString(kPlacementSection, className,
                       std::to_string(place.x()) + "," + std::to_string(place.y()) + "," + std::to_string(place.width()) +
                           "," + std::to_string(place.height()));
}
}  // namespace

// Leaves a note for the next modal run of the same class, which RunDialogLoop uses once and
// erases. A hidden dialog leaves none.
void ReopenWhereItStands(const Dialog& d) {
    if (QWidget* w = d.widget(); w && w->isVisible()) reopenPlaces()[d.className()] = w->geometry();
}

namespace detail {

QWidget* parentWidget(Wnd& parent) { return parent.widget(); }

void attachControl(Wnd& control, QWidget* w, Wnd& parent, int id) {
    control.Attach(w, id, &parent, true);
    // The dialog is tested first because it is a command target too and would otherwise miss the
    // registration by id. A parent that is neither passes on its own sink, so controls nested in
    // plain windows notify the same receiver as the window around them.
    if (auto* dlg = dynamic_cast<Dialog*>(&parent)) {
        dlg->RegisterControl(&control);
    } else if (auto* target = dynamic_cast<CmdTarget*>(&parent)) {
        control.SetNotifySink(target);
    } else {
        control.SetNotifySink(parent.notifySink());
    }
}

// The Qt window of a dialog: Enter, Escape and the close box become the
// commands the dialog's handlers expect.
class DialogWidget : public QDialog {
public:
    DialogWidget(Dialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    // From here on the handlers fall back to plain QDialog behaviour and leave the Dialog alone,
    // which may be gone by the time a late event arrives.
    void detach() { m_owner = nullptr; }
    // True while one of the handlers below runs: the window must not be
    // deleted under its own event.
    bool inEvent() const { return m_inEvent > 0; }

protected:
    // The title bar shows the whole title, however narrow the controls.
    void showEvent(QShowEvent* e) override {
        FitWidthToTitle(*this);
        blankCaption();
        QDialog::showEvent(e);
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) {
            if (isVisible()) FitWidthToTitle(*this);
            blankCaption();
        }
        QDialog::changeEvent(e);
    }
    // A dialog without a caption shows none: an empty title would show the
    // program's name in its place. The dialog's own text stays empty.
    void blankCaption() {
        // Sets the title of the native window and not of the widget, so windowTitle() still reads
        // empty. Without a native window nothing happens yet; showEvent calls this again.
        if (windowTitle().isEmpty() && windowHandle()) windowHandle()->setTitle(QStringLiteral(" "));
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!m_owner) return QDialog::keyPressEvent(e);
        // Has to cover the call into the owner, which may end and destroy the dialog while this
        // handler is still running.
        Guard g(m_inEvent);
        if (e->key() == Qt::Key_Escape) {
            m_owner->PressEscape();
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_owner->PressEnter();
            return;
        }
        if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
            m_owner->PressHelp();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!m_owner || m_owner->isEnded()) return QDialog::closeEvent(e);
        Guard g(m_inEvent);
        m_owner->PressClose();
        // m_owner is read again because PressClose may have destroyed the dialog, and detach()
        // then cleared it. A dialog that has not ended refuses the close and keeps its window
        // open.
        if (m_owner && !m_owner->isEnded()) e->ignore();
    }
    void reject() override {
        if (!m_owner) return QDialog::reject();
        Guard g(m_inEvent);
        if (!m_owner->isEnded()) m_owner->PressEscape();
        // Qt's own part runs only once the dialog has agreed to end; a dialog that declined Cancel
        // stays as it is.
        if (m_owner && m_owner->isEnded()) QDialog::reject();
    }

private:
    // A count rather than a flag, since one handler can run inside another and the inner one must
    // not end the outer one's protection.
    struct Guard {
        explicit Guard(int& n) : n(n) { ++n; }
        ~Guard() { --n; }
        int& n;
    };
    Dialog* m_owner;
    int m_inEvent = 0;
};

// The open modeless dialogs, oldest first. Create adds to it and destroyWindowObject removes.
std::vector<Dialog*>& modeless() {
    static std::vector<Dialog*> open;
    return open;
}

}  // namespace detail

// ---------------------------------------------------------------- DataExchange

void DataExchange::fail(int id) {
    if (!m_failed) m_dlg.GotoDlgCtrl(id);
    m_failed = true;
}

void DataExchange::Text(int id, std::string& value) {
    // Remembered for the range and length checks, which have no id of their own. Such a check has
    // to follow directly after the transfer of the value it belongs to.
    m_lastId = id;
    if (m_save) value = m_dlg.GetDlgItemText(id);
    else m_dlg.SetDlgItemText(id, value);
}

void DataExchange::Text(int id, int& value) {
    m_lastId = id;
    if (!m_save) {
        m_dlg.SetDlgItemInt(id, value);
        return;
    }
    // After a failure the later numbers are neither read nor reported, so one attempt shows one
    // message.
    if (m_failed) return;
    bool ok = false;
    int v = m_dlg.GetDlgItemInt(id, &ok);
    if (!ok) {
        AfxMessageBox("请输入一个整数。", MB_ICONEXCLAMATION);
        fail(id);
        return;
    }
    value = v;
}

void DataExchange::Text(int id, double& value) {
    m_lastId = id;
    if (!m_save) {
        // Fifteen significant digits keep a typed 0.1 as 0.1 instead of showing the digits of its
        // binary value.
        m_dlg.SetDlgItemText(id, s(QString::number(value, 'g', 15)));
        return;
    }
    if (m_failed) return;
    const std::optional<double> v = ReadTypedNumber(m_dlg.GetDlgItemText(id), -DBL_MAX, DBL_MAX);
    if (!v) {
        AfxMessageBox("请输入一个数字。", MB_ICONEXCLAMATION);
        fail(id);
        return;
    }
    value = *v;
}

void DataExchange::Check(int id, int& value) {
    m_lastId = id;
    if (m_save) value = m_dlg.IsDlgButtonChecked(id);
    else m_dlg.CheckDlgButton(id, value);
}

void DataExchange::Check(int id, bool& value) {
    int v = value ? 1 : 0;
    Check(id, v);
    value = v != 0;
}

// The value is the place of the checked button counted from firstId, or -1 when none is checked.
// With firstId as the second button of a group, that button is 0 and the third is 1.
void DataExchange::Radio(int firstId, int& value) {
    m_lastId = firstId;
    auto* first = m_dlg.Item<Button>(firstId);
    if (!first || !first->widget()) return;
    auto* firstButton = qobject_cast<QAbstractButton*>(first->widget());
    QList<QAbstractButton*> buttons;
    if (QButtonGroup* group = firstButton->group()) {
        buttons = group->buttons();
        buttons = buttons.mid(buttons.indexOf(firstButton));
    } else {
        buttons << firstButton;
    }
    if (m_save) {
        value = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) value = int(i);
        return;
    }
    QButtonGroup* group = firstButton->group();
    bool exclusive = group && group->exclusive();
    // An exclusive group does not let its checked button be unchecked. Lifting the rule for the
    // loop allows -1 to clear all the buttons and lets the states be set in plain order.
    if (exclusive) group->setExclusive(false);
    for (qsizetype i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(int(i) == value);
    if (exclusive) group->setExclusive(true);
}

void DataExchange::CBIndex(int id, int& value) {
    m_lastId = id;
    auto* c = m_dlg.Item<ComboBox>(id);
    if (!c) return;
    if (m_save) value = c->GetCurSel();
    else c->SetCurSel(value);
}

void DataExchange::CBString(int id, std::string& value) {
    m_lastId = id;
    auto* c = m_dlg.Item<ComboBox>(id);
    if (!c) return;
    if (m_save) {
        value = c->GetWindowText();
    } else if (c->SelectString(-1, value) == CB_ERR) {
        // No entry of the list matched, so the value is set as the control's text.
        c->SetWindowText(value);
    }
}

void DataExchange::LBIndex(int id, int& value) {
    m_lastId = id;
    auto* l = m_dlg.Item<ListBox>(id);
    if (!l) return;
    if (m_save) value = l->GetCurSel();
    else l->SetCurSel(value);
}

void DataExchange::MinMaxInt(int& value, int minValue, int maxValue) {
    // Checks only while saving and keeps quiet after an earlier failure. The value has been stored
    // in the caller's variable before it gets here.
    if (!m_save || m_failed) return;
    if (value < minValue || value > maxValue) {
        AfxMessageBox("请输入一个介于 " + std::to_string(minValue) + " 和 " + std::to_string(maxValue) + " 之间的整数。",
                      MB_ICONEXCLAMATION);
        fail(m_lastId);
    }
}

void DataExchange::MinMaxDouble(double& value, double minValue, double maxValue) {
    if (!m_save || m_failed) return;
    // Written as a negated test so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(value >= minValue && value <= maxValue)) {
        AfxMessageBox("请输入一个介于 " + s(QString::number(minValue, 'g', 15)) + " 和 " +
                          s(QString::number(maxValue, 'g', 15)) + " 之间的数。",
                      MB_ICONEXCLAMATION);
        fail(m_lastId);
    }
}

void DataExchange::MaxChars(std::string& value, int maxChars) {
    if (!m_save) {
        // While filling the controls the limit goes to the edit control; the length is checked
        // when saving.
        if (auto* e = m_dlg.Item<Edit>(m_lastId)) e->SetLimitText(maxChars);
        return;
    }
    if (m_failed) return;
    // Counts the UTF-16 units of the Qt string, not the bytes of value: two common Chinese
    // characters are 2 here and 6 bytes in UTF-8.
    if (q(value).size() > maxChars) {
        AfxMessageBox("请输入不超过 " + std::to_string(maxChars) + " 个字符。", MB_ICONEXCLAMATION);
        fail(m_lastId);
    }
}

// ---------------------------------------------------------------- Dialog

Dialog::Dialog(std::string className, std::string caption, Wnd* parent)
    : m_className(std::move(className)), m_caption(std::move(caption)) {
    m_parent = parent;
}

// If a window is still there, its OnDestroy runs when the derived part of the object is already
// gone, so an override in a derived class is no longer reached.
Dialog::~Dialog() { destroyWindowObject(); }

QDialog* Dialog::dialogWidget() const { return qobject_cast<QDialog*>(m_widget.data()); }

bool Dialog::CreateWindowObject(Wnd* parent) {
    EnsureApplication();
    // Disposes of a window from an earlier run, so the same object can be shown again.
    destroyWindowObject();
    if (parent) m_parent = parent;
    // The owner is the top-level window around the parent, since the parent's widget may itself be
    // a child.
    QWidget* owner = m_parent && m_parent->widget() ? m_parent->widget()->window() : nullptr;
    // Without a parent the program's main window owns it, as it would own a
    // dialog made without one: it then stays in front of that window instead
    // of opening behind it.
    if (!owner)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
                owner = top;
                break;
            }
    auto* w = new detail::DialogWidget(this, owner);
    w->setWindowTitle(q(m_caption));
    // Must come before CreateControls: controls are created on the parent's widget, which is this
    // one once it is attached.
    Attach(w, 0, m_parent, false);
    CreateControls();
    // As in a dialog template, a button made the default push button is what
    // Enter presses; without one it stays IDOK.
    for (const auto& [cid, c] : m_controls)
        if (auto* b = dynamic_cast<Button*>(c); b && b->IsDefault()) m_defId = cid;
    SetDefID(m_defId);
    // Its first showing, by whichever road, puts it where the last one was left.
    if (m_rememberPlacement)
        if (const QRect place = rememberedPlace(m_className); !place.isNull()) w->setProperty(detail::kShownAt, place);
    return true;
}

// OnDestroy runs first, while the window and its controls can still be read. Then the Qt window is
// detached and the control tables are emptied. Without a window only the tables and the list entry
// are cleared.
void Dialog::destroyWindowObject() {
    QWidget* w = m_widget.data();
    if (w) {
        OnDestroy();
        if (auto* dw = dynamic_cast<detail::DialogWidget*>(w)) dw->detach();
    }
    m_controls.clear();
    m_owned.clear();
    m_radioGroup = nullptr;
    m_widget = nullptr;
    // When one of the window's own handlers is on the call stack, Qt still uses the window after
    // that handler returns. It is then hidden and deleted later from the event loop; otherwise it
    // goes at once.
    if (auto* dw = dynamic_cast<detail::DialogWidget*>(w); dw && dw->inEvent()) {
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
    auto& open = detail::modeless();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

int Dialog::ModalDepth() { return g_modalDepth; }

// -1 means that no modal run of this class has been recorded. A run refused as unattended is
// recorded as IDCANCEL.
int Dialog::LastModalResult(const std::string& className) {
    auto it = lastModalResults().find(className);
    return it == lastModalResults().end() ? -1 : it->second;
}

// Builds the window, runs it and destroys it before returning, so the caller reads the answers
// from the dialog's variables and not from its controls. The result is -1 when the window cannot
// be made.
int Dialog::DoModal() {
    m_ended = false;
    m_result = IDCANCEL;
    // Nobody can answer it: refused before anything of it is made.
    if (ReportUnattended("dialog " + (m_caption.empty() ? m_className : m_caption)))
        return lastModalResults()[m_className] = IDCANCEL;
    m_modal = true;
    if (!CreateWindowObject(m_parent)) return -1;
    // Modal from its first show, even one of OnInitDialog's own.
    if (QDialog* d = dialogWidget()) d->setWindowModality(Qt::ApplicationModal);
    if (!m_caption.empty() && GetWindowText().empty()) Wnd::SetWindowText(m_caption);
    OnInitDialog();
    // OnInitDialog may already have ended the dialog. The loop is then skipped and that result
    // returned.
    if (!m_ended) {
        ++g_modalDepth;
        // The destructor lowers the depth when the block is left, by an exception too.
        struct Leave {
            ~Leave() { --g_modalDepth; }
        } leave;
        if (TestDriver* driver = TestDriver::Active()) {
            // The handler acts from inside the dialog's own loop, where a
            // user's clicks arrive: what a pick that hides the dialog does to
            // the loop, it does under the driver too.
            auto* turn = new QTimer(widget());
            turn->setSingleShot(true);
            // The lambda holds a reference to this local, so the timer must not fire once the
            // block is left. That is why a timer that did not fire is deleted below.
            bool ran = false;
            QObject::connect(turn, &QTimer::timeout, [this, driver, &ran] {
                ran = true;
                driver->RunDialog(*this);
            });
            turn->start(0);
            RunDialogLoop();
            // A program that has already quit runs no loop: the handler acts
            // all the same.
            if (!ran) {
                delete turn;
                driver->RunDialog(*this);
            }
            if (!m_ended) EndDialog(IDCANCEL);
        } else {
            RunModalLoop();
        }
    }
    int result = m_result;
    m_modal = false;
    destroyWindowObject();
    lastModalResults()[m_className] = result;
    return result;
}

int Dialog::RunModalLoop() {
    RunDialogLoop();
    // Only EndDialog quits it; anything else is the program ending.
    if (!m_ended) EndDialog(IDCANCEL);
    return m_result;
}

int Dialog::RunDialogLoop() {
    QDialog* d = dialogWidget();
    if (!d) return m_result;
    // Not QDialog::exec, which ends when the dialog hides: a dialog that
    // steps aside for a pick in the drawing goes on when it shows again.
    if (auto place = reopenPlaces().find(m_className); place != reopenPlaces().end()) {
        // Overwrites the place CreateWindowObject took from the profile, so the note wins over the
        // remembered one. The note is erased even when the dialog is already visible and cannot
        // use it.
        if (!d->isVisible()) d->setProperty(detail::kShownAt, place->second);
        reopenPlaces().erase(place);
    }
    detail::placeAsShown(*d);
    d->show();
    QEventLoop loop;
    // Lets EndDialog quit this loop from inside an event. Outside the loop the pointer is null,
    // and EndDialog then has nothing to quit.
    m_loop = &loop;
    // If show() already led to EndDialog, there was no loop to quit, and one started now would
    // wait for a quit that has passed.
    if (!m_ended) loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return m_result;
}

bool Dialog::Create(Wnd* parent) {
    m_ended = false;
    m_modal = false;
    if (!CreateWindowObject(parent)) return false;
    // Listed before OnInitDialog, so that FindModeless already finds the dialog from there.
    detail::modeless().push_back(this);
    OnInitDialog();
    // A dialog that ended itself in OnInitDialog is not shown, but Create still returns true.
    if (!m_ended) widget()->show();
    return true;
}

void Dialog::DestroyWindow() {
    m_ended = true;
    bool had = IsWindow();
    destroyWindowObject();
    // PostNcDestroy comes last, as an override may delete the object, and only if there was a
    // window. A modal dialog skips it because DoModal goes on using the object after its loop.
    if (had && !m_modal) PostNcDestroy();
}

std::vector<Dialog*> Dialog::ModelessDialogs() { return detail::modeless(); }

Dialog* Dialog::FindModeless(std::string_view className) {
    const auto& open = detail::modeless();
    // Searches from the newest, so of several dialogs of one class the one created last is found.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->className() == className) return *it;
    return nullptr;
}

// Stores the result and hides the window without destroying it. DoModal destroys it after the
// loop; a modeless dialog stays in the list until its window is destroyed.
void Dialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (m_loop) m_loop->quit();
    QDialog* d = dialogWidget();
    if (!d) return;
    // Hidden for a pick, it is left where it stood before.
    if (m_rememberPlacement)
        rememberPlace(m_className, d->isVisible() ? d->geometry() : d->property(detail::kShownAt).toRect());
    if (m_modal && d->isVisible()) d->done(result);
    else d->hide();
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    // When a check fails the dialog stays open, with the focus on the field that failed.
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

bool Dialog::OnCmdMsg(int id) {
    // CmdTarget gets the id first, so a handler it finds for IDOK or IDCANCEL replaces OnOK or
    // OnCancel.
    if (CmdTarget::OnCmdMsg(id)) return true;
    if (id == IDOK) {
        RunObserved(id, [this] { OnOK(); });
        return true;
    }
    if (id == IDCANCEL) {
        RunObserved(id, [this] { OnCancel(); });
        return true;
    }
    return false;
}

Wnd* Dialog::GetDlgItem(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void Dialog::RegisterControl(Wnd* control) {
    // When an id is registered twice, the later control takes its place in lookups.
    m_controls[control->GetDlgCtrlID()] = control;
    control->SetNotifySink(this);
}

std::vector<int> Dialog::ControlIds() const {
    std::vector<int> ids;
    for (const auto& [id, c] : m_controls) ids.push_back(id);
    return ids;
}

void Dialog::SetDlgItemText(int id, std::string_view text) {
    if (Wnd* w = GetDlgItem(id)) w->SetWindowText(text);
}

std::string Dialog::GetDlgItemText(int id) const {
    Wnd* w = GetDlgItem(id);
    return w ? w->GetWindowText() : std::string();
}

void Dialog::SetDlgItemInt(int id, int value) { SetDlgItemText(id, std::to_string(value)); }

// Unreadable text gives 0, just as a typed zero does; only ok tells the two apart.
int Dialog::GetDlgItemInt(int id, bool* ok) const {
    const std::optional<long long> v = ReadTypedInteger(GetDlgItemText(id), INT_MIN, INT_MAX);
    if (ok) *ok = v.has_value();
    return v ? int(*v) : 0;
}

void Dialog::CheckDlgButton(int id, int state) {
    if (auto* b = Item<Button>(id)) b->SetCheck(state);
}

int Dialog::IsDlgButtonChecked(int id) const {
    auto* b = Item<Button>(id);
    return b ? b->GetCheck() : BST_UNCHECKED;
}

void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    // Both ends are included, and ids without a button are passed over, so the range may have
    // gaps.
    for (int id = firstId; id <= lastId; ++id)
        if (auto* b = Item<Button>(id)) b->SetCheck(id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int Dialog::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id)
        if (auto* b = Item<Button>(id); b && b->GetCheck() == BST_CHECKED) return id;
    return 0;
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (Wnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void Dialog::SetDefID(int id) {
    m_defId = id;
    // Goes through all the buttons, so the former default loses its mark when the new one gets it.
    for (const auto& [cid, c] : m_controls)
        if (auto* b = dynamic_cast<Button*>(c)) b->SetDefault(cid == id);
}

void Dialog::GotoDlgCtrl(int id) {
    if (Wnd* w = GetDlgItem(id)) w->SetFocus();
}

// True copies the controls into the variables and false the other way round. Values are stored as
// they are read, so when a field fails, those before it have already changed.
bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.failed();
}

bool Dialog::PressButton(int id) {
    // A dialog that has ended may still have its window, so both are tested before a late key can
    // press anything.
    if (m_ended || !IsWindow()) return false;
    auto* b = Item<Button>(id);
    if (!b) return false;
    return b->Click();
}

bool Dialog::PressEnter() {
    if (m_ended) return false;
    if (GetDlgItem(m_defId)) return PressButton(m_defId);
    // There is no control with the default id, so the id is sent as a command. Enter thus reaches
    // OnOK in a dialog without an OK button.
    return OnCmdMsg(m_defId);
}

void Dialog::PressEscape() {
    if (m_ended) return;
    // Escape is the Cancel button when there is one and it is usable.
    if (auto* b = Item<Button>(IDCANCEL); b && !b->IsWindowEnabled()) return;
    // Sent as a command and not as a click, so Escape also works where there is no Cancel button.
    OnCmdMsg(IDCANCEL);
}

void Dialog::PressClose() {
    if (!m_ended) OnClose();
}

bool Dialog::PressHelp() { return !m_ended && OnHelpInfo(); }

void Dialog::SetHelpTopic(std::string helpFile, std::string topic) {
    m_helpFile = std::move(helpFile);
    m_helpTopic = std::move(topic);
}

bool Dialog::OnHelpInfo() {
    if (m_helpFile.empty()) return false;
    return ShowHelp(m_helpFile, m_helpTopic);
}

QButtonGroup* Dialog::NewRadioGroup() {
    // The group is a Qt child of the dialog's window and is deleted with it, so
    // destroyWindowObject only has to reset the pointer.
    m_radioGroup = new QButtonGroup(widget());
    m_radioGroup->setExclusive(true);
    return m_radioGroup;
}

// Starts a group when there is none yet and otherwise returns the one NewRadioGroup made last.
QButtonGroup* Dialog::currentRadioGroup() { return m_radioGroup ? m_radioGroup : NewRadioGroup(); }

}  // namespace ui
