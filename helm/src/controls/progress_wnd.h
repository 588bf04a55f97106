#pragma once
// A small captioned popup that shows the progress of a long operation run on
// the UI thread: a text over a bar and, when asked for, a second text and bar.
// The owner steps it and lets it pump the thread's events after each unit of
// work, so that it repaints and Esc can cancel.
#include <memory>
#include <string>

#include "ui/controls.h"
#include "ui/wnd.h"

class QObject;

namespace helmapp {

class CProgressWnd : public ui::Wnd {
public:
    CProgressWnd();
    CProgressWnd(ui::Wnd* parent, const std::string& title, bool smooth = false, bool secondBar = false);
    ~CProgressWnd() override;

    bool Create(ui::Wnd* parent, const std::string& title, bool smooth = false);
    // Creates the window (owned by the main window) when there is none,
    // disables the main window and enables this one.
    bool BeginModal(const std::string& title = "Progress", bool smooth = false);

    void SetRange(int lower, int upper, int step = 1);
    int SetPos(int pos);
    int OffsetPos(int offset);
    int SetStep(int step);
    int StepIt();
    void SetText(const std::string& text);  // shown as it is

    void SetRange2(int lower, int upper, int step = 1);
    int SetPos2(int pos);
    int OffsetPos2(int offset);
    int SetStep2(int step);
    int StepIt2();
    // printf-formatted, at most 511 bytes.
    void SetText2(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void GetRange(int& lower, int& upper) const;
    void Reset();
    void Show();
    void Hide();
    void PumpMessages(bool cancelOnEscape = true);
    void OnCancel();
    // Saves the place when asked, ends the modal state, destroys the window.
    void DestroyWindow();

    bool m_cancelled = false;
    bool m_modal = false;
    bool m_savePosition = false;
    bool m_hasSecondBar = false;
    int m_pos1 = 0, m_pos2 = 0;
    int m_step1 = 1, m_step2 = 1;
    int m_upper1 = 100, m_lower1 = 0, m_upper2 = 100, m_lower2 = 0;

    // The controls, for whoever looks at the window.
    ui::Static m_text1, m_text2;
    ui::ProgressCtrl m_bar1, m_bar2;

private:
    struct Bar;
    Bar bar(int which);
    void layout();
    void savePlace();
    void restorePlace();
    void centre();
    QWidget* owner() const;

    QWidget* m_owner = nullptr;
    std::unique_ptr<QObject> m_escapeFilter;
    bool m_pumping = false;
    bool m_escapeCancels = false;
    friend class EscapeFilter;
};

// The application's main window (the frame), or nullptr when there is none.
QWidget* MainWindowWidget();

}  // namespace helmapp
