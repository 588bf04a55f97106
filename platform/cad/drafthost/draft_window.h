#pragma once
// drafthost's main window: the drawing view in the centre, the text window
// with the command history and prompts under it, the command line at the
// bottom and the cursor position in the status bar. It knows the database and
// the view only; what a typed line means is up to the handler.
#include <functional>
#include <string>
#include <string_view>

#include <QMainWindow>

class QDockWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace cad {

class Database;
class DrawingView;

class DraftWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DraftWindow(QWidget* parent = nullptr);
    ~DraftWindow() override;

    DrawingView* view() const { return view_; }
    QLineEdit* commandLine() const { return commandLine_; }
    QPlainTextEdit* textWindow() const { return textWindow_; }

    // Shows the drawing (zoomed to its extents) under that name in the title.
    void setDatabase(const Database* db, const std::string& drawingName = {});
    // The drawing's name in the title.
    void setDrawingName(const std::string& drawingName);
    // Called with each line typed on the command line (an empty line for a
    // bare Enter), after it was echoed to the text window.
    void setCommandHandler(std::function<void(const std::string&)> fn) { onCommand_ = std::move(fn); }
    // Called when Escape is pressed on the command line.
    void setCancelHandler(std::function<void()> fn) { onCancel_ = std::move(fn); }
    // Called when F1 is pressed.
    void setHelpHandler(std::function<void()> fn) { onHelp_ = std::move(fn); }
    // Asked when the window is to close (the close button); the window closes
    // only when it answers true. Unset, it closes.
    void setCloseHandler(std::function<bool()> fn) { onClose_ = std::move(fn); }

    // The prompt before the command line ("Command:" when idle).
    void setPrompt(const std::string& prompt);
    std::string prompt() const;
    // A line of output in the text window.
    void appendText(const std::string& line);
    // Output of the editor: whole lines go to the text window, the start of
    // a line (a prompt waiting for its answer) waits for the rest.
    void appendOutput(std::string_view text);
    // What waits of a line goes to the text window as it is.
    void flushOutput();
    // As if the line had been typed and Enter pressed. The editor echoes
    // what it takes, so the window does not.
    void submit(const std::string& line);
    // Gives the keyboard to the command line (and the window to the user).
    void focusCommandLine();
    // The help page (F1, HELP): the listing in a pane of the window beside
    // the drawing, which leaves the keyboard with the command line.
    void showHelp(const std::string& text);
    QDockWidget* helpPane() const { return help_; }
    // Repaints the view after the database changed.
    void regen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onReturn();
    void showCursor(double x, double y);

    DrawingView* view_ = nullptr;
    QPlainTextEdit* textWindow_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QLineEdit* commandLine_ = nullptr;
    QLabel* coords_ = nullptr;
    std::function<void(const std::string&)> onCommand_;
    std::function<void()> onCancel_;
    std::function<void()> onHelp_;
    std::function<bool()> onClose_;
    std::string pending_;  // the start of a line of output
    QDockWidget* help_ = nullptr;
    QPlainTextEdit* helpText_ = nullptr;
};

}  // namespace cad
