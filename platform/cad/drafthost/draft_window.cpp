/*
 * Lays out the main window and passes text both ways between its widgets and whoever set the
 * handlers. A typed line goes from the line edit through onReturn and submit to onCommand_, and
 * the view is regenerated afterwards; Escape and F1 are caught earlier, in eventFilter. Output
 * comes back through appendOutput, which holds an unfinished line in pending_ until its line break
 * or flushOutput. Each handler is tested before it is called, so any of them may stay unset.
 */
#include "draft_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "cad/view.h"

namespace cad {

DraftWindow::DraftWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("drafthost"));

    view_ = new DrawingView;
    textWindow_ = new QPlainTextEdit;
    textWindow_->setReadOnly(true);
    // Past 2000 lines the oldest are dropped, so a long session doesn't grow the history without
    // bound.
    textWindow_->setMaximumBlockCount(2000);
    textWindow_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textWindow_->setFocusPolicy(Qt::NoFocus);

    promptLabel_ = new QLabel;
    commandLine_ = new QLineEdit;
    commandLine_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The filter sees a key before the line edit does, which is how eventFilter can take Escape
    // and F1 away from it.
    commandLine_->installEventFilter(this);
    connect(commandLine_, &QLineEdit::returnPressed, this, [this] { onReturn(); });

    auto* bottom = new QWidget;
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(2);
    bl->addWidget(textWindow_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(promptLabel_);
    row->addWidget(commandLine_, 1);
    bl->addLayout(row);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(view_);
    split->addWidget(bottom);
    // Extra height on a resize is shared 5 to 1 in favour of the drawing.
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    setCentralWidget(split);

    // About four lines of history, as a drafting program shows.
    int line = textWindow_->fontMetrics().lineSpacing();
    textWindow_->setMinimumHeight(line * 4 + 8);
    // With a line spacing of 16 the history is at least 72 pixels high and the lower pane asks for
    // 96 against 600; the splitter scales both to the height it has.
    split->setSizes({600, line * 5 + 16});

    // The keyboard belongs to the command line: a click in the view (a pick)
    // leaves it there, and so does typing.
    view_->setFocusProxy(commandLine_);

    coords_ = new QLabel;
    coords_->setMinimumWidth(220);
    statusBar()->addWidget(coords_);
    connect(view_, &DrawingView::cursorMoved, this, [this](double x, double y) { showCursor(x, y); });
    showCursor(0, 0);

    setPrompt("Command:");
    resize(1000, 720);
    commandLine_->setFocus();
}

// The widgets are children of the window by way of the layouts, the splitter and the docks, so Qt
// deletes them and the raw pointers need no cleanup.
DraftWindow::~DraftWindow() = default;

void DraftWindow::setDatabase(const Database* db, const std::string& drawingName) {
    view_->setDatabase(db);
    setDrawingName(drawingName);
}

void DraftWindow::setDrawingName(const std::string& drawingName) {
    setWindowTitle(drawingName.empty() ? QStringLiteral("drafthost")
                                       : QStringLiteral("drafthost - %1").arg(QString::fromStdString(drawingName)));
}

// The prompt line holds the last line of a prompt that has text; the text
// window has the whole of it (the editor echoes it), and the view keeps its
// size. A prompt ending in a line break still shows what it asks.
void DraftWindow::setPrompt(const std::string& prompt) {
    // "Done.\nPoint:\r\n" loses its trailing break first, then is cut after the last remaining
    // one, leaving "Point:". A prompt of nothing but line breaks empties the label.
    size_t end = prompt.find_last_not_of("\r\n");
    const std::string shown = end == std::string::npos ? std::string() : prompt.substr(0, end + 1);
    size_t nl = shown.rfind('\n');
    promptLabel_->setText(QString::fromStdString(nl == std::string::npos ? shown : shown.substr(nl + 1)));
}

std::string DraftWindow::prompt() const { return promptLabel_->text().toStdString(); }

void DraftWindow::appendText(const std::string& line) {
    textWindow_->appendPlainText(QString::fromStdString(line));
    // Scrolls to the end even if the user had scrolled up to read older lines.
    textWindow_->verticalScrollBar()->setValue(textWindow_->verticalScrollBar()->maximum());
}

void DraftWindow::appendOutput(std::string_view text) {
    pending_.append(text);
    size_t nl;
    // With "Com" pending, the text "mand\nNext" appends "Command" and leaves "Next" pending; one
    // call may append several lines.
    while ((nl = pending_.find('\n')) != std::string::npos) {
        appendText(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
    }
}

// Text that arrives after a flush starts a new line in the history, as the flushed part is already
// a paragraph of its own.
void DraftWindow::flushOutput() {
    if (pending_.empty()) return;
    appendText(pending_);
    pending_.clear();
}

void DraftWindow::submit(const std::string& line) {
    if (onCommand_) onCommand_(line);
    view_->regen();
}

void DraftWindow::focusCommandLine() {
    if (!isVisible()) return;
    // A dialog or a window of a module that closed leaves no window active:
    // the drawing window takes the user back, unless a modal one still asks.
    if (!QApplication::activeModalWidget() && QApplication::activeWindow() != this) {
        raise();
        activateWindow();
    }
    commandLine_->setFocus(Qt::OtherFocusReason);
}

void DraftWindow::showHelp(const std::string& text) {
    // The pane is built on the first call, so help_ is null until then; later calls replace its
    // text and show it again if it was closed.
    if (!help_) {
        help_ = new QDockWidget(QStringLiteral("Help"), this);
        help_->setObjectName(QStringLiteral("help"));
        help_->setFocusPolicy(Qt::NoFocus);
        helpText_ = new QPlainTextEdit;
        helpText_->setReadOnly(true);
        helpText_->setFocusPolicy(Qt::NoFocus);
        helpText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        help_->setWidget(helpText_);
        addDockWidget(Qt::RightDockWidgetArea, help_);
    }
    helpText_->setPlainText(QString::fromStdString(text));
    help_->show();
    commandLine_->setFocus(Qt::OtherFocusReason);
}

void DraftWindow::regen() { view_->regen(); }

void DraftWindow::onReturn() {
    std::string line = commandLine_->text().toStdString();
    // Cleared before submit, so the field is already empty while the handler runs and nothing the
    // handler puts there is wiped.
    commandLine_->clear();
    submit(line);
}

void DraftWindow::showCursor(double x, double y) {
    coords_->setText(QString::asprintf("%.4f, %.4f, %.4f", x, y, 0.0));
}

bool DraftWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == commandLine_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            commandLine_->clear();
            if (onCancel_) onCancel_();
            // Returning true keeps the key from the line edit. Escape also drops the half-typed
            // text, while F1 leaves it in place.
            return true;
        }
        if (key->key() == Qt::Key_F1) {
            if (onHelp_) onHelp_();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void DraftWindow::closeEvent(QCloseEvent* event) {
    if (onClose_ && !onClose_()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace cad
