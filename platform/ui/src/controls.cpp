/*
 * Puts Win32-style control classes on top of Qt widgets. Each Create builds the Qt widget,
 * connects what signals it needs to Command or Notify, and gives it to detail::attachControl;
 * later calls get it back through widget() and cast it, so Create comes before calls that touch
 * the widget. Combo box, list and date setters block signals, so changes made from code stay
 * silent, while a new text in an Edit still sends EN_CHANGE. The User methods stand in for input
 * from a person and lead to the notifications such input brings.
 */
#include "ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLocale>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "ctrl_util.h"
#include "drag_track.h"
#include "qt_util.h"
#include "sort_order.h"
#include "typed_search.h"
#include "user_mouse.h"
#include "ui/dialog.h"
#include "win/gbk.h"

namespace ui {
using detail::colour;
using detail::q;
using detail::s;

namespace {

// Looks for the next match after start, going round the end, with start itself tried last. With 4
// items and start 2 the order is 3, 0, 1, 2; with start 3, from is 4 and the modulo brings it back
// to 0. A start outside the list, such as -1, searches from the first item. Case is ignored in
// both modes, and -1 means no match.
int findPrefix(const QStringList& items, int start, const QString& prefix, bool exact) {
    int n = int(items.size());
    if (n == 0) return -1;
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const QString& t = items[i];
        bool hit = exact ? t.compare(prefix, Qt::CaseInsensitive) == 0 : t.startsWith(prefix, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

// Refuses what a user may not type: more than the limit, or a non-digit in a
// digits-only edit. Text set from code is not validated.
class EditValidator : public QValidator {
public:
    // A limit of 0 or less means no limit. With bytes set, the limit counts the length of the text
    // in GBK instead of its QString characters.
    EditValidator(QObject* parent, int limit, bool digits, bool bytes = false)
        : QValidator(parent), m_limit(limit), m_digits(digits), m_bytes(bytes) {}
    // Answers only Invalid or Acceptable, never Intermediate: QLineEdit undoes an edit that turns
    // the text Invalid, so each accepted keystroke leaves a text within the rules. A minus sign or
    // a space is no digit and is refused too.
    State validate(QString& input, int&) const override {
        const long long size = m_bytes ? static_cast<long long>(win::gbkLength(input.toStdString())) : input.size();
        if (m_limit > 0 && size > m_limit) return Invalid;
        if (m_digits)
            for (QChar c : input)
                if (!c.isDigit()) return Invalid;
        return Acceptable;
    }

private:
    int m_limit;
    bool m_digits;
    bool m_bytes;
};

// The QComboBox behind a ComboBox, which tells its owner before the list opens. It has no Q_OBJECT
// macro, so comboOf has to find it with dynamic_cast, not qobject_cast.
class ComboWidget : public QComboBox {
public:
    ComboWidget(ComboBox* owner, QWidget* parent) : QComboBox(parent), m_owner(owner) {}
    // Least width of the open list in pixels; 0 leaves the width to Qt. It is read at each
    // opening, so a change shows the next time the list drops down.
    int droppedWidth = 0;
    // Cuts the link to the owner; from then on the popup still opens but sends no CBN_DROPDOWN.
    void detach() { m_owner = nullptr; }
    void showPopup() override {
        // The notification goes out before the popup is shown, so a handler that fills the list on
        // CBN_DROPDOWN has its items in place when it appears.
        if (m_owner) m_owner->SendDropDown();
        if (droppedWidth > 0) view()->setMinimumWidth(droppedWidth);
        QComboBox::showPopup();
    }

private:
    ComboBox* m_owner;
};

// Gives null for a null widget or one of another class; the callers take that as "no control".
ComboWidget* comboOf(QWidget* w) { return dynamic_cast<ComboWidget*>(w); }

// The result is in local time, as no time zone is given. Fields that make no real date, such as 30
// February, give an invalid QDateTime.
QDateTime toQ(const win::DateTime& t) {
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.millisecond));
}
win::DateTime fromQ(const QDateTime& d) {
    win::DateTime t;
    t.year = d.date().year();
    t.month = d.date().month();
    t.day = d.date().day();
    t.hour = d.time().hour();
    t.minute = d.time().minute();
    t.second = d.time().second();
    t.millisecond = d.time().msec();
    return t;
}

}  // namespace

// ---------------------------------------------------------------- Static

void Static::Create(Wnd& parent, int id, std::string_view text, unsigned style) {
    auto* label = new QLabel(q(text), detail::parentWidget(parent));
    if (style & SS_CENTER) label->setAlignment(Qt::AlignCenter);
    else if (style & SS_RIGHT) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (style & WS_HIDDEN) label->hide();
    detail::attachControl(*this, label, parent, id);
    // CLR_DEFAULT means no colour of its own; applyColours then leaves that role as the parent has
    // it.
    m_text = m_back = CLR_DEFAULT;
}

void Static::SetWindowText(std::string_view text) {
    if (auto* l = qobject_cast<QLabel*>(widget())) {
        l->setText(q(text));
        detail::widenToText(*l);
    }
}

std::string Static::GetWindowText() const {
    auto* l = qobject_cast<QLabel*>(widget());
    return l ? s(l->text()) : std::string();
}

void Static::SetTextColor(COLORREF c) {
    m_text = c;
    applyColours();
}

void Static::SetBkColor(COLORREF c) {
    m_back = c;
    applyColours();
}

// Starts each time from the parent's palette, not the label's present one, so a colour set back to
// CLR_DEFAULT returns to the inherited one instead of keeping the last value.
void Static::applyColours() {
    QWidget* w = widget();
    if (!w) return;
    QPalette pal = w->parentWidget() ? w->parentWidget()->palette() : w->palette();
    if (m_text != CLR_DEFAULT) pal.setColor(QPalette::WindowText, colour(m_text));
    if (m_back != CLR_DEFAULT) pal.setColor(QPalette::Window, colour(m_back));
    // A label does not paint its own background by default, so the Window colour would not show
    // without this; with no back colour set the parent shows through.
    w->setAutoFillBackground(m_back != CLR_DEFAULT);
    w->setPalette(pal);
    w->update();
}

// ---------------------------------------------------------------- Edit

void Edit::Create(Wnd& parent, int id, std::string_view text, unsigned style) {
    m_style = style;
    m_limit = 0;
    QWidget* w;
    if (style & ES_MULTILINE) {
        auto* pe = new QPlainTextEdit(q(text), detail::parentWidget(parent));
        pe->setReadOnly(style & ES_READONLY);
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [this] { Command(EN_CHANGE); });
        w = pe;
    } else {
        auto* le = new QLineEdit(q(text), detail::parentWidget(parent));
        if (style & ES_PASSWORD) le->setEchoMode(QLineEdit::Password);
        le->setReadOnly(style & ES_READONLY);
        // Installed even without a limit, because it also carries the digits-only rule; setLimit
        // replaces it later. The validator is a child of the edit and dies with it.
        le->setValidator(new EditValidator(le, 0, style & ES_NUMBER));
        QObject::connect(le, &QLineEdit::textChanged, le, [this] { Command(EN_CHANGE); });
        w = le;
    }
    if (style & WS_DISABLED) w->setEnabled(false);
    if (style & WS_HIDDEN) w->hide();
    detail::attachControl(*this, w, parent, id);
}

// Asks the widget itself, not m_style, so it is false before Create.
bool Edit::multiLine() const { return qobject_cast<QPlainTextEdit*>(widget()) != nullptr; }

namespace {
// An edit laid out by its window that is given a text (a path filled in by a
// browse button, a stored value) widens to show it whole, up to a limit.
constexpr int kWidestFilledEdit = 640;
// On an edit that shows the end of its path instead.
constexpr const char* kPathField = "zunroPathField";
// With the cursor at the end the edit scrolls to the last characters, so the file name of a long
// path is visible; the tooltip holds the whole path.
void showPathEnd(QLineEdit& le) {
    le.setToolTip(le.text());
    le.setCursorPosition(int(le.text().size()));
}
// Leaves alone the edits marked kPlaced and those that do not show their text plainly, as the
// width of a password field would otherwise follow the hidden text.
void widenToFilledText(QLineEdit& le) {
    if (le.property(kPathField).toBool()) return showPathEnd(le);
    if (le.property(detail::kPlaced).toBool() || le.echoMode() != QLineEdit::Normal) return;
    // Text width plus both frames and 10 pixels of room. A text of 500 pixels with a frame of 2
    // needs 514.
    const int need = le.fontMetrics().horizontalAdvance(le.text()) + 2 * le.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 10;
    // The edit only ever grows here. A need of 514 in an edit 200 wide sets the minimum to 514; a
    // need of 914 stops at 640, unless the minimum is already larger, say 700, which is then kept.
    if (need > le.minimumWidth() && need > le.width())
        le.setMinimumWidth(std::min(need, std::max(kWidestFilledEdit, le.minimumWidth())));
}
}  // namespace

// Signals are not blocked, so a changed text sends EN_CHANGE just as typing does. The validator
// does not stop a text set this way, even one over the limit.
void Edit::SetWindowText(std::string_view text) {
    if (auto* le = qobject_cast<QLineEdit*>(widget())) {
        le->setText(q(text));
        widenToFilledText(*le);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) pe->setPlainText(q(text));
}

std::string Edit::GetWindowText() const {
    if (auto* le = qobject_cast<QLineEdit*>(widget())) return s(le->text());
    if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) return s(pe->toPlainText());
    return {};
}

void Edit::SetLimitText(int chars) { setLimit(chars, false); }

void Edit::SetLimitBytes(int bytes) { setLimit(bytes, true); }

// Works on a single-line edit; for a multi-line one the number is only stored. Text already in the
// edit is not cut.
void Edit::setLimit(int limit, bool bytes) {
    m_limit = limit;
    if (auto* le = qobject_cast<QLineEdit*>(widget())) {
        // setValidator does not delete the validator it replaces. Being a child of the edit, the
        // old one would stay until the edit dies, and one more would gather with each new limit,
        // so it is deleted here once the new one is in place.
        auto* old = le->validator();
        le->setValidator(new EditValidator(le, limit, m_style & ES_NUMBER, bytes));
        delete old;
    }
}

// Fixes the width and marks the edit, so that a later SetWindowText scrolls to the end of the path
// instead of widening. With an average character of 7 pixels and a frame of 2, 30 characters give
// 210 + 4 + 10 = 224 pixels.
void Edit::ShowPathEnds(int chars) {
    auto* le = qobject_cast<QLineEdit*>(widget());
    if (!le) return;
    le->setProperty(kPathField, true);
    le->setFixedWidth(le->fontMetrics().averageCharWidth() * chars +
                      2 * le->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 10);
    showPathEnd(*le);
}

void Edit::SetReadOnly(bool readOnly) {
    if (auto* le = qobject_cast<QLineEdit*>(widget())) le->setReadOnly(readOnly);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) pe->setReadOnly(readOnly);
}

bool Edit::IsReadOnly() const {
    if (auto* le = qobject_cast<QLineEdit*>(widget())) return le->isReadOnly();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) return pe->isReadOnly();
    return false;
}

// Follows the Win32 convention: a negative start removes the selection, a negative end means up to
// the end of the text, so (0, -1) selects everything. A multi-line edit is left unchanged.
void Edit::SetSel(int start, int end) {
    auto* le = qobject_cast<QLineEdit*>(widget());
    if (!le) return;
    if (start < 0) {
        le->deselect();
        return;
    }
    int stop = end < 0 ? int(le->text().size()) : end;
    // Qt takes a length where the caller gives an end position: (2, 5) becomes start 2, length 3.
    le->setSelection(start, stop - start);
}

// Replaces the selection, or inserts at the cursor when there is none. In a single-line edit the
// insertion passes the validator as one piece, so a text that would exceed the limit is refused
// whole, not shortened.
void Edit::ReplaceSel(std::string_view text) {
    if (auto* le = qobject_cast<QLineEdit*>(widget())) le->insert(q(text));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) pe->insertPlainText(q(text));
}

// Replaces the content as a person typing would, so a disabled or read-only edit is left alone.
// With a limit of 3, "12345" leaves "123"; in a digits-only edit "1a2" leaves "12", as each
// refused character is dropped by itself. The handler can see EN_CHANGE for the clearing and for
// each character kept.
void Edit::UserType(std::string_view text) {
    if (!IsWindowEnabled() || IsReadOnly()) return;
    if (auto* le = qobject_cast<QLineEdit*>(widget())) {
        le->clear();
        // One character at a time, so that the limit keeps what fits.
        for (QChar c : q(text)) le->insert(QString(c));
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) {
        pe->setPlainText(q(text));
    }
}

// ---------------------------------------------------------------- Button

void Button::Create(Wnd& parent, int id, std::string_view text, unsigned style, QButtonGroup* radioGroup) {
    m_style = style;
    QWidget* pw = detail::parentWidget(parent);
    QAbstractButton* b = nullptr;
    QWidget* w = nullptr;
    if (style & BS_GROUPBOX) {
        w = new QGroupBox(q(text), pw);
    } else if (style & (BS_AUTOCHECKBOX | BS_AUTO3STATE)) {
        auto* cb = new QCheckBox(q(text), pw);
        cb->setTristate(style & BS_AUTO3STATE);
        b = cb;
    } else if (style & BS_AUTORADIOBUTTON) {
        b = new QRadioButton(q(text), pw);
        // A group given by the caller wins. Otherwise, in a Dialog, WS_GROUP opens a new group and
        // the radio buttons after it join that one, so the order of creation decides which buttons
        // exclude each other.
        QButtonGroup* group = radioGroup;
        if (!group) {
            if (auto* dlg = dynamic_cast<Dialog*>(&parent))
                group = (style & WS_GROUP) ? dlg->NewRadioGroup() : dlg->currentRadioGroup();
        }
        if (group) group->addButton(b);
    } else {
        auto* pb = new QPushButton(q(text), pw);
        // In a dialog Qt makes push buttons auto-default, which lets Enter press a button that was
        // never declared the default; only BS_DEFPUSHBUTTON may do that here.
        pb->setAutoDefault(false);
        pb->setDefault(style & BS_DEFPUSHBUTTON);
        b = pb;
    }
    if (b) {
        QObject::connect(b, &QAbstractButton::clicked, b, [this] { Command(BN_CLICKED); });
        w = b;
    }
    if (style & WS_DISABLED) w->setEnabled(false);
    if (style & WS_HIDDEN) w->hide();
    detail::attachControl(*this, w, parent, id);
}

void Button::SetWindowText(std::string_view text) {
    if (auto* b = qobject_cast<QAbstractButton*>(widget())) b->setText(q(text));
    else if (auto* g = qobject_cast<QGroupBox*>(widget())) g->setTitle(q(text));
}

std::string Button::GetWindowText() const {
    if (auto* b = qobject_cast<QAbstractButton*>(widget())) return s(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(widget())) return s(g->title());
    return {};
}

// The check box is tried first because it is a QAbstractButton too, and isChecked alone could not
// tell the indeterminate state from the checked one.
int Button::GetCheck() const {
    if (auto* cb = qobject_cast<QCheckBox*>(widget())) {
        switch (cb->checkState()) {
        case Qt::Checked: return BST_CHECKED;
        case Qt::PartiallyChecked: return BST_INDETERMINATE;
        default: return BST_UNCHECKED;
        }
    }
    if (auto* b = qobject_cast<QAbstractButton*>(widget())) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

// Sends no BN_CLICKED, as that hangs on the clicked signal, which a change from code does not
// raise. A push button that is not checkable is ignored.
void Button::SetCheck(int state) {
    if (auto* cb = qobject_cast<QCheckBox*>(widget())) {
        cb->setCheckState(state == BST_CHECKED         ? Qt::Checked
                          : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                       : Qt::Unchecked);
        return;
    }
    auto* b = qobject_cast<QAbstractButton*>(widget());
    if (!b || !b->isCheckable()) return;
    // Setting one radio button does not clear the others; only a click does.
    QButtonGroup* g = b->group();
    // An exclusive group would clear the other buttons and would refuse to uncheck its checked
    // one. It is therefore switched off for this one change and put back only if it was on; two
    // buttons of a group can be checked after this.
    bool exclusive = g && g->exclusive();
    if (exclusive) g->setExclusive(false);
    b->setChecked(state == BST_CHECKED);
    if (exclusive) g->setExclusive(true);
}

bool Button::IsDefault() const {
    auto* pb = qobject_cast<QPushButton*>(widget());
    return pb && pb->isDefault();
}

void Button::SetDefault(bool def) {
    if (auto* pb = qobject_cast<QPushButton*>(widget())) pb->setDefault(def);
}

// Runs the handler of BN_CLICKED before it returns. True means the click was delivered; a disabled
// or invisible button, or a group box, gives false and sends nothing.
bool Button::Click() {
    auto* b = qobject_cast<QAbstractButton*>(widget());
    if (!b || !b->isEnabled() || !IsWindowVisible()) return false;
    if (isRadio() && b->group()) {
        // A click on a radio button of a group checks it and clears the others.
        b->group()->setExclusive(true);
    }
    b->click();
    return true;
}

// ---------------------------------------------------------------- ComboBox

void ComboBox::Create(Wnd& parent, int id, unsigned style) {
    m_style = style;
    auto* cb = new ComboWidget(this, detail::parentWidget(parent));
    cb->setEditable(!(style & CBS_DROPDOWNLIST));
    // Without this, Enter in an editable box would add the typed text to the list as a new item.
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from a choice by the user, so SetCurSel sends nothing. Handlers get
    // CBN_SELCHANGE before CBN_SELENDOK; UserSelect keeps the same order.
    QObject::connect(cb, &QComboBox::activated, cb, [this](int) {
        Command(CBN_SELCHANGE);
        Command(CBN_SELENDOK);
    });
    // A box created with CBS_DROPDOWNLIST has no line edit. textEdited, unlike textChanged, is
    // silent for text set from code.
    if (cb->lineEdit())
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [this] { Command(CBN_EDITCHANGE); });
    if (style & WS_DISABLED) cb->setEnabled(false);
    if (style & WS_HIDDEN) cb->hide();
    detail::attachControl(*this, cb, parent, id);
}

// Puts the text before the first item it sorts before, or at the end if there is none; with
// "apple" and "pear" in the list, "fig" goes in at 1. The place is right only if the items are
// already in order. It uses the widget unchecked, so the caller must have made sure there is one,
// as AddString does.
int ComboBox::insertSorted(std::string_view text) {
    auto* cb = comboOf(widget());
    QString t = q(text);
    int pos = cb->count();
    for (int i = 0; i < cb->count(); ++i) {
        if (detail::sortsBefore(t, cb->itemText(i))) {
            pos = i;
            break;
        }
    }
    cb->insertItem(pos, t);
    return pos;
}

int ComboBox::AddString(std::string_view text) {
    auto* cb = comboOf(widget());
    if (!cb) return CB_ERR;
    QSignalBlocker block(cb);
    // Adding items selects nothing, though Qt picks the first one.
    bool none = cb->currentIndex() < 0;
    int pos = cb->count();
    if (m_style & CBS_SORT) pos = insertSorted(text);
    else cb->addItem(q(text));
    if (none) cb->setCurrentIndex(-1);
    return pos;
}

// A negative index appends, and so does one equal to the count; a larger one is an error. The
// place is taken as given, even in a box with CBS_SORT.
int ComboBox::InsertString(int index, std::string_view text) {
    auto* cb = comboOf(widget());
    if (!cb || index > cb->count()) return CB_ERR;
    QSignalBlocker block(cb);
    bool none = cb->currentIndex() < 0;
    int pos = index < 0 ? cb->count() : index;
    cb->insertItem(pos, q(text));
    if (none) cb->setCurrentIndex(-1);
    return pos;
}

// Returns the number of items left, not the index removed.
int ComboBox::DeleteString(int index) {
    auto* cb = comboOf(widget());
    if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
    QSignalBlocker block(cb);
    cb->removeItem(index);
    return cb->count();
}

void ComboBox::ResetContent() {
    if (auto* cb = comboOf(widget())) {
        QSignalBlocker block(cb);
        cb->clear();
        // clear() empties the list; the text typed into an editable box is emptied separately.
        if (cb->isEditable()) cb->setEditText(QString());
    }
}

int ComboBox::GetCount() const {
    auto* cb = comboOf(widget());
    return cb ? cb->count() : 0;
}

int ComboBox::GetCurSel() const {
    auto* cb = comboOf(widget());
    if (!cb) return CB_ERR;
    int i = cb->currentIndex();
    // An editable box whose text was typed over has no selection.
    if (i >= 0 && cb->isEditable() && cb->currentText() != cb->itemText(i)) return CB_ERR;
    return i;
}

// An index outside the list, -1 included, clears the selection and the edit text and returns
// CB_ERR, so that result is also the normal one when a caller means to deselect.
int ComboBox::SetCurSel(int index) {
    auto* cb = comboOf(widget());
    if (!cb) return CB_ERR;
    QSignalBlocker block(cb);
    if (index < 0 || index >= cb->count()) {
        cb->setCurrentIndex(-1);
        if (cb->isEditable()) cb->setEditText(QString());
        return CB_ERR;
    }
    cb->setCurrentIndex(index);
    return index;
}

std::string ComboBox::GetLBText(int index) const {
    auto* cb = comboOf(widget());
    if (!cb || index < 0 || index >= cb->count()) return {};
    return s(cb->itemText(index));
}

int ComboBox::GetLBTextLen(int index) const {
    auto* cb = comboOf(widget());
    if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
    return int(cb->itemText(index).size());
}

int ComboBox::SetItemData(int index, std::intptr_t data) {
    auto* cb = comboOf(widget());
    if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
    // Stored as a 64-bit integer, wide enough for a pointer kept in an intptr_t.
    cb->setItemData(index, QVariant::fromValue<qlonglong>(data));
    return 0;
}

// An item whose data was never set gives 0. A stored value equal to CB_ERR cannot be told from a
// bad index by the result alone.
std::intptr_t ComboBox::GetItemData(int index) const {
    auto* cb = comboOf(widget());
    if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
    return std::intptr_t(cb->itemData(index).toLongLong());
}

namespace {
QStringList comboItems(QComboBox* cb) {
    QStringList items;
    for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
    return items;
}
}  // namespace

// The item at start is the one before the search, so -1 covers the list from the top; see
// findPrefix for the way round the end.
int ComboBox::FindString(int start, std::string_view prefix) const {
    auto* cb = comboOf(widget());
    return cb ? findPrefix(comboItems(cb), start, q(prefix), false) : CB_ERR;
}

int ComboBox::FindStringExact(int start, std::string_view text) const {
    auto* cb = comboOf(widget());
    return cb ? findPrefix(comboItems(cb), start, q(text), true) : CB_ERR;
}

// When nothing matches, the present selection stays as it is.
int ComboBox::SelectString(int start, std::string_view prefix) {
    int i = FindString(start, prefix);
    if (i >= 0) SetCurSel(i);
    return i;
}

// An editable box takes any text. A plain list can only show one of its items, so the item equal
// to the text, ignoring case, is selected, and without a match the selection is cleared.
void ComboBox::SetWindowText(std::string_view text) {
    auto* cb = comboOf(widget());
    if (!cb) return;
    QSignalBlocker block(cb);
    if (cb->isEditable()) cb->setEditText(q(text));
    else cb->setCurrentIndex(findPrefix(comboItems(cb), -1, q(text), true));
}

std::string ComboBox::GetWindowText() const {
    auto* cb = comboOf(widget());
    return cb ? s(cb->currentText()) : std::string();
}

void ComboBox::SetDroppedWidth(int pixels) {
    if (auto* cb = comboOf(widget())) cb->droppedWidth = pixels;
}

void ComboBox::FitToItems() {
    if (auto* cb = comboOf(widget())) cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// The list is at least as wide as the box itself, so the set width counts only when it is the
// larger.
int ComboBox::GetDroppedWidth() const {
    auto* cb = comboOf(widget());
    if (!cb) return CB_ERR;
    return std::max(cb->droppedWidth, cb->width());
}

bool ComboBox::GetDroppedState() const {
    auto* cb = comboOf(widget());
    return cb && cb->view()->isVisible();
}

void ComboBox::ShowDropDown(bool show) {
    if (auto* cb = comboOf(widget())) {
        // showPopup is the override in ComboWidget, so opening from code sends CBN_DROPDOWN as
        // well.
        if (show) cb->showPopup();
        else cb->hidePopup();
    }
}

void ComboBox::SendDropDown() { Command(CBN_DROPDOWN); }

// Sends only the notification and does not open the popup, which is enough to let a handler fill
// the list.
void ComboBox::UserDropDown() {
    if (IsWindowEnabled()) SendDropDown();
}

// Sets the index with signals blocked and then sends the two commands itself, since a change from
// code raises no activated. They are sent even if the item was already selected.
bool ComboBox::UserSelect(int index) {
    auto* cb = comboOf(widget());
    if (!cb || !cb->isEnabled() || index < 0 || index >= cb->count()) return false;
    {
        QSignalBlocker block(cb);
        cb->setCurrentIndex(index);
    }
    Command(CBN_SELCHANGE);
    Command(CBN_SELENDOK);
    return true;
}

// A text not in the list gives a negative index, which the other overload turns into false.
bool ComboBox::UserSelect(std::string_view text) { return UserSelect(FindStringExact(-1, text)); }

// Replaces the whole text in one step and sends a single CBN_EDITCHANGE by hand, because
// setEditText does not raise textEdited.
void ComboBox::UserType(std::string_view text) {
    auto* cb = comboOf(widget());
    if (!cb || !cb->isEnabled() || !cb->isEditable()) return;
    {
        QSignalBlocker block(cb);
        cb->setEditText(q(text));
    }
    Command(CBN_EDITCHANGE);
}

// ---------------------------------------------------------------- ListBox

namespace {
QListWidget* listOf(QWidget* w) { return qobject_cast<QListWidget*>(w); }
// Passes the keys typed into the list to a TypedSearch of its own in place of Qt's keyboard
// search. Without Q_OBJECT it still answers to qobject_cast<QListWidget*>, which listOf relies on.
class TypedListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;
    void keyboardSearch(const QString& typed) override { m_search.search(*this, typed); }

private:
    detail::TypedSearch m_search;
};
QStringList listItems(QListWidget* l) {
    QStringList items;
    for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
    return items;
}
}  // namespace

void ListBox::Create(Wnd& parent, int id, unsigned style) {
    m_style = style;
    auto* l = new TypedListWidget(detail::parentWidget(parent));
    // If both styles are set, LBS_EXTENDEDSEL wins over LBS_MULTIPLESEL.
    l->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                        : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                    : QAbstractItemView::SingleSelection);
    // itemSelectionChanged fires for changes from code as well, unlike activated of a combo box.
    // This is why the methods below that change items or selection block the signals of the list;
    // a new one must do the same, or its callers get an unexpected LBN_SELCHANGE.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] { Command(LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [this] { Command(LBN_DBLCLK); });
    if (style & WS_DISABLED) l->setEnabled(false);
    if (style & WS_HIDDEN) l->hide();
    detail::attachControl(*this, l, parent, id);
}

int ListBox::AddString(std::string_view text) {
    auto* l = listOf(widget());
    if (!l) return LB_ERR;
    // Only the widget's own signals are held back; the item model is a separate object, so the
    // view still learns of the new row.
    QSignalBlocker block(l);
    int pos = l->count();
    if (m_style & LBS_SORT) {
        QString t = q(text);
        for (int i = 0; i < l->count(); ++i)
            if (detail::sortsBefore(t, l->item(i)->text())) {
                pos = i;
                break;
            }
    }
    l->insertItem(pos, q(text));
    return pos;
}

int ListBox::InsertString(int index, std::string_view text) {
    auto* l = listOf(widget());
    if (!l || index > l->count()) return LB_ERR;
    QSignalBlocker block(l);
    int pos = index < 0 ? l->count() : index;
    l->insertItem(pos, q(text));
    return pos;
}

int ListBox::DeleteString(int index) {
    auto* l = listOf(widget());
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    QSignalBlocker block(l);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete l->takeItem(index);
    return l->count();
}

void ListBox::ResetContent() {
    if (auto* l = listOf(widget())) {
        QSignalBlocker block(l);
        l->clear();
    }
}

int ListBox::GetCount() const {
    auto* l = listOf(widget());
    return l ? l->count() : 0;
}

// In a single-selection list the current row can be one that is not selected, so the selection
// itself is asked. In the other modes the row with the focus is returned, whether selected or not.
int ListBox::GetCurSel() const {
    auto* l = listOf(widget());
    if (!l) return LB_ERR;
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        auto sel = l->selectedItems();
        return sel.isEmpty() ? LB_ERR : l->row(sel.front());
    }
    return l->currentRow();
}

int ListBox::SetCurSel(int index) {
    auto* l = listOf(widget());
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        // Clearing the selection leaves the current row in place, so that is reset as well.
        l->setCurrentRow(-1);
        return LB_ERR;
    }
    // ClearAndSelect leaves this row as the only selected one in the multiple modes too.
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

std::string ListBox::GetText(int index) const {
    auto* l = listOf(widget());
    if (!l || index < 0 || index >= l->count()) return {};
    return s(l->item(index)->text());
}

int ListBox::SetItemData(int index, std::intptr_t data) {
    auto* l = listOf(widget());
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    return 0;
}

std::intptr_t ListBox::GetItemData(int index) const {
    auto* l = listOf(widget());
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return std::intptr_t(l->item(index)->data(Qt::UserRole).toLongLong());
}

int ListBox::FindString(int start, std::string_view prefix) const {
    auto* l = listOf(widget());
    return l ? findPrefix(listItems(l), start, q(prefix), false) : LB_ERR;
}

int ListBox::FindStringExact(int start, std::string_view text) const {
    auto* l = listOf(widget());
    return l ? findPrefix(listItems(l), start, q(text), true) : LB_ERR;
}

int ListBox::SelectString(int start, std::string_view prefix) {
    int i = FindString(start, prefix);
    if (i >= 0) SetCurSel(i);
    return i;
}

int ListBox::GetSelCount() const {
    auto* l = listOf(widget());
    return l ? int(l->selectedItems().size()) : LB_ERR;
}

bool ListBox::GetSel(int index) const {
    auto* l = listOf(widget());
    return l && index >= 0 && index < l->count() && l->item(index)->isSelected();
}

// A negative index applies select to every row. LBN_SELCHANGE is not sent.
int ListBox::SetSel(int index, bool select) {
    auto* l = listOf(widget());
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
        return 0;
    }
    if (index >= l->count()) return LB_ERR;
    l->item(index)->setSelected(select);
    return 0;
}

std::vector<int> ListBox::GetSelItems() const {
    std::vector<int> out;
    auto* l = listOf(widget());
    if (!l) return out;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) out.push_back(i);
    return out;
}

// Takes the item under a point just inside the top left corner of the view; an empty list, or no
// item at that point, gives 0.
int ListBox::GetTopIndex() const {
    auto* l = listOf(widget());
    if (!l || l->count() == 0) return 0;
    QListWidgetItem* it = l->itemAt(1, 1);
    return it ? l->row(it) : 0;
}

int ListBox::SetTopIndex(int index) {
    auto* l = listOf(widget());
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}

void ListBox::SetHorizontalExtent(int pixels) {
    if (auto* l = listOf(widget())) l->setMinimumWidth(std::min(pixels, l->minimumWidth()));
}

namespace {
// A click on the item, as the mouse sends it; in a list of extended
// selection with the control key held, so that it adds to the selection.
bool clickListItem(QListWidget* l, int index, detail::Press how) {
    if (!l || !l->isEnabled() || index < 0 || index >= l->count()) return false;
    // A row with no visible rectangle cannot be hit by the mouse, so the click is reported as
    // failed.
    const QRect r = detail::shownRect(l, l->model()->index(index, 0));
    if (r.isEmpty()) return false;
    const Qt::KeyboardModifiers keys =
        l->selectionMode() == QAbstractItemView::ExtendedSelection ? Qt::ControlModifier : Qt::NoModifier;
    // Clicks 8 pixels in from the left edge at mid height. In a row narrower than that the right
    // edge is used: left 0 and right 5 give x = 5, still inside the row.
    return detail::clickAt(l->viewport(), QPoint(std::min(r.left() + 8, r.right()), r.center().y()), how, keys);
}
}  // namespace

bool ListBox::UserSelect(int index) { return clickListItem(listOf(widget()), index, detail::Press::Left); }

bool ListBox::UserDoubleClick(int index) { return clickListItem(listOf(widget()), index, detail::Press::Double); }

bool ListBox::UserType(std::string_view text, bool asOneWord) { return detail::typeInto(widget(), q(text), asOneWord); }

// Does its work once; a second call finds m_drag set and returns. Create must come first, as the
// tracker needs the list widget.
void ListBox::MakeDragList() {
    auto* l = listOf(widget());
    if (!l || m_drag) return;
    m_drag = new detail::DragTracker(
        l,
        [l](QPoint vp) {
            QListWidgetItem* it = l->itemAt(vp);
            return it ? l->row(it) : -1;
        },
        DL_BEGINDRAG, [this](NotifyInfo& info) { return Notify(info); });
}

long ListBox::GetDragCursor() const { return m_drag ? m_drag->lastCursor() : DL_CURSORSET; }

// Needs MakeDragList first. The drag starts at the centre of the row and ends at clientPoint,
// which is in the coordinates of over and is turned into screen coordinates, so the target may be
// another window.
bool ListBox::UserDrag(int index, const Wnd& over, Point clientPoint) {
    auto* l = listOf(widget());
    if (!l || !m_drag || !IsWindowEnabled() || !over.widget() || index < 0 || index >= l->count()) return false;
    const QPoint global = over.widget()->mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    return m_drag->drag(index, l->visualItemRect(l->item(index)).center(), global);
}

// ---------------------------------------------------------------- ProgressCtrl

void ProgressCtrl::Create(Wnd& parent, int id) {
    auto* p = new QProgressBar(detail::parentWidget(parent));
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    detail::attachControl(*this, p, parent, id);
}

void ProgressCtrl::SetRange(int lower, int upper) {
    auto* p = qobject_cast<QProgressBar*>(widget());
    if (!p) return;
    // The position is kept, moved into the new range; Qt would reset it to
    // below the minimum.
    int pos = p->value();
    p->setRange(lower, upper);
    // A position of 80 moved into the range 0 to 50 becomes 50. The bounds are read back from the
    // bar because Qt raises a maximum below the minimum to the minimum, which keeps the clamp
    // valid for swapped arguments.
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
}

// Returns the position before the change, and StepIt passes that on. A value out of range stops at
// the nearer end.
int ProgressCtrl::SetPos(int pos) {
    auto* p = qobject_cast<QProgressBar*>(widget());
    if (!p) return 0;
    int old = p->value();
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
}

int ProgressCtrl::GetPos() const {
    auto* p = qobject_cast<QProgressBar*>(widget());
    return p ? p->value() : 0;
}

void ProgressCtrl::GetRange(int& lower, int& upper) const {
    auto* p = qobject_cast<QProgressBar*>(widget());
    lower = p ? p->minimum() : 0;
    upper = p ? p->maximum() : 0;
}

int ProgressCtrl::StepIt() { return SetPos(GetPos() + m_step); }

namespace {
// Places the docked control again whenever its parent changes size.
class BottomDock : public QObject {
public:
    // A child of the control, so it is deleted along with it and nobody has to keep the pointer.
    // The control must already have a parent, which DockAtBottom checks.
    BottomDock(QWidget* control, int height) : QObject(control), m_control(control), m_height(height) {
        control->parentWidget()->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize) place();
        // The event is passed on, so the parent still handles its own resize.
        return QObject::eventFilter(watched, e);
    }

private:
    void place() {
        const QRect client = m_control->parentWidget()->rect();
        // QRect::bottom() is the last row inside, hence the + 1: in a parent 300 high, bottom is
        // 299 and a control of 20 starts at 280.
        m_control->setGeometry(client.left(), client.bottom() + 1 - m_height, client.width(), m_height);
        // No layout keeps this strip free, so the control is lifted above siblings that reach into
        // it.
        m_control->raise();
    }
    QWidget* m_control;
    int m_height;
};
}  // namespace

void DockAtBottom(Wnd& control, int height) {
    QWidget* w = control.widget();
    if (!w || !w->parentWidget()) return;
    // A main window's bottom edge is its status bar, where the coordinates
    // and the prompts stand: the control goes beside them, not over them.
    if (auto* main = qobject_cast<QMainWindow*>(w->parentWidget()))
        if (auto* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            w->setFixedHeight(height);
            // The status bar becomes the parent of the control and gives it the spare width. A
            // widget that gets a new parent is hidden, so show() has to come after.
            status->addPermanentWidget(w, 1);
            w->show();
            return;
        }
    new BottomDock(w, height);
    w->show();
}

int ScrollArrowHeight() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// ---------------------------------------------------------------- SpinButtonCtrl

void SpinButtonCtrl::Create(Wnd& parent, int id, Edit* buddy) {
    m_buddy = buddy;
    auto* w = new QWidget(detail::parentWidget(parent));
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* up = new QToolButton(w);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(w);
    down->setArrowType(Qt::DownArrow);
    for (auto* b : {up, down}) {
        b->setFixedSize(16, 10);
        lay->addWidget(b);
    }
    QObject::connect(up, &QToolButton::clicked, w, [this] { UserStep(1); });
    QObject::connect(down, &QToolButton::clicked, w, [this] { UserStep(-1); });
    detail::attachControl(*this, w, parent, id);
}

// Lower may be greater than upper, which turns the direction of the arrows round. The present
// position is not adjusted until the next SetPos.
void SpinButtonCtrl::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
}

int SpinButtonCtrl::SetPos(int pos) {
    int old = GetPos();
    // std::clamp needs its bounds in order, so a reversed range is sorted first.
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (m_buddy) m_buddy->SetWindowText(std::to_string(m_pos));
    return old;
}

// What stands in the buddy counts before m_pos, so a number typed by the user is the base of the
// next step, even one outside the range. Text such as "abc" is no integer, and the last set
// position is used.
int SpinButtonCtrl::GetPos() const {
    if (m_buddy) {
        bool ok = false;
        int v = q(m_buddy->GetWindowText()).trimmed().toInt(&ok);
        if (ok) return v;
    }
    return m_pos;
}

void SpinButtonCtrl::UserStep(int steps) {
    if (!IsWindowEnabled()) return;
    // In a range from 100 to 0 the up arrow counts towards 0: from 40 it goes to 39. In a range
    // from 0 to 100 with 500 typed in, one step up gives 501, which SetPos brings back to 100.
    int dir = m_upper >= m_lower ? 1 : -1;
    SetPos(GetPos() + steps * dir);
}

// ---------------------------------------------------------------- DateTimeCtrl

namespace {
// Month and day names in the users' language, whatever the system's locale.
QLocale calendarLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

// The parts inside the container widget of a DateTimeCtrl. none is null when the control was made
// without DTS_SHOWNONE, and both are null before Create.
struct DatePicker {
    QCheckBox* none = nullptr;
    QDateTimeEdit* edit = nullptr;
};
DatePicker pickerOf(QWidget* w) {
    DatePicker p;
    if (!w) return p;
    p.none = w->findChild<QCheckBox*>();
    p.edit = w->findChild<QDateTimeEdit*>();
    return p;
}
}  // namespace

void DateTimeCtrl::Create(Wnd& parent, int id, unsigned style) {
    m_style = style;
    auto* w = new QWidget(detail::parentWidget(parent));
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    if (style & DTS_SHOWNONE) {
        auto* box = new QCheckBox(w);
        box->setChecked(true);
        lay->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled, w, [this, w](bool on) {
            // The edit is created after the box, so it is looked up when the box is toggled and
            // not captured here.
            if (auto* e = w->findChild<QDateTimeEdit*>()) e->setEnabled(on);
            Notify(DTN_DATETIMECHANGE);
        });
    }
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), w);
    edit->setLocale(calendarLocale());
    // A time has no use for a calendar, so only the date form gets the popup.
    edit->setCalendarPopup(!(style & DTS_TIMEFORMAT));
    edit->setDisplayFormat((style & DTS_TIMEFORMAT) ? "HH:mm:ss" : "yyyy-MM-dd");
    lay->addWidget(edit, 1);
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, w, [this] { Notify(DTN_DATETIMECHANGE); });
    detail::attachControl(*this, w, parent, id);
}

// False means no date is chosen, because the box is unticked or there is no widget; t is then left
// untouched.
bool DateTimeCtrl::GetTime(win::DateTime& t) const {
    auto p = pickerOf(widget());
    if (!p.edit) return false;
    if (p.none && !p.none->isChecked()) return false;
    t = fromQ(p.edit->dateTime());
    return true;
}

void DateTimeCtrl::SetTime(const win::DateTime& t) {
    auto p = pickerOf(widget());
    if (!p.edit) return;
    QSignalBlocker b1(p.edit);
    p.edit->setDateTime(toQ(t));
    if (p.none) {
        QSignalBlocker b2(p.none);
        p.none->setChecked(true);
        // With its signals blocked the box does not run the toggled handler, so the edit has to be
        // enabled here.
        p.edit->setEnabled(true);
    }
}

// Has an effect only with DTS_SHOWNONE. The edit is disabled by hand because the blocked signal
// would not do it; the date in it is kept.
void DateTimeCtrl::SetNone() {
    auto p = pickerOf(widget());
    if (!p.none) return;
    QSignalBlocker b(p.none);
    p.none->setChecked(false);
    if (p.edit) p.edit->setEnabled(false);
}

// Takes a Qt pattern such as "yyyy-MM-dd", not a Win32 one.
void DateTimeCtrl::SetFormat(std::string_view qtFormat) {
    if (auto p = pickerOf(widget()); p.edit) p.edit->setDisplayFormat(q(qtFormat));
}

// SetTime is silent, so one notification follows, however many parts of the control changed.
void DateTimeCtrl::UserSetTime(const win::DateTime& t) {
    if (!IsWindowEnabled()) return;
    SetTime(t);
    Notify(DTN_DATETIMECHANGE);
}

// ---------------------------------------------------------------- MonthCalCtrl

void MonthCalCtrl::Create(Wnd& parent, int id) {
    auto* cal = new QCalendarWidget(detail::parentWidget(parent));
    cal->setLocale(calendarLocale());
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setFirstDayOfWeek(Qt::Sunday);
    // clicked comes only from the mouse, so SetCurSel sends nothing. UserClickDay repeats these
    // three notifications in the same order, and the two places must be kept alike.
    QObject::connect(cal, &QCalendarWidget::clicked, cal, [this] {
        Notify(MCN_SELCHANGE);
        Notify(MCN_SELECT);
        Notify(NM_RELEASEDCAPTURE);
    });
    detail::attachControl(*this, cal, parent, id);
}

bool MonthCalCtrl::GetCurSel(win::DateTime& t) const {
    auto* cal = qobject_cast<QCalendarWidget*>(widget());
    if (!cal || !cal->selectedDate().isValid()) return false;
    // A calendar day has no time, so the time fields are set to midnight.
    t = fromQ(QDateTime(cal->selectedDate(), QTime(0, 0)));
    return true;
}

// A date that does not exist, such as 30 February, is refused and the selection stays.
bool MonthCalCtrl::SetCurSel(const win::DateTime& t) {
    auto* cal = qobject_cast<QCalendarWidget*>(widget());
    QDate d(t.year, t.month, t.day);
    if (!cal || !d.isValid()) return false;
    QSignalBlocker b(cal);
    cal->setSelectedDate(d);
    return true;
}

void MonthCalCtrl::SetShowToday(bool) {}

void MonthCalCtrl::UserClickDay(const win::DateTime& t) {
    if (!IsWindowEnabled() || !SetCurSel(t)) return;
    Notify(MCN_SELCHANGE);
    Notify(MCN_SELECT);
    Notify(NM_RELEASEDCAPTURE);
}

void MonthCalCtrl::UserScrollMonth(int months) {
    auto* cal = qobject_cast<QCalendarWidget*>(widget());
    if (!cal || !IsWindowEnabled()) return;
    // Counting from the first of the month avoids the shortening that addMonths applies to a day
    // like the 31st, and the year follows by itself: December 2023 plus 1 is January 2024.
    // Negative months go back.
    QDate shown(cal->yearShown(), cal->monthShown(), 1);
    shown = shown.addMonths(months);
    // Only the page shown changes, not the selected date, so MCN_SELCHANGE is not sent.
    cal->setCurrentPage(shown.year(), shown.month());
    Notify(NM_RELEASEDCAPTURE);
}

}  // namespace ui
