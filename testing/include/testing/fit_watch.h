#pragma once
// A walk's watch on what it opens: every modal dialog is checked as it
// shows (and cancelled when the walk has no handler for it), every message
// box is built as it would show and checked; zt::FitProblems names what
// does not fit. ZUNRO_FIT_SHOTS names a folder for their pictures.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>

#include "testing/widget_fit.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/test_driver.h"

namespace zt {

class FitWatch {
public:
    explicit FitWatch(ui::TestDriver& driver, bool cancelUnhandled = true) : m_driver(driver) {
        driver.OnEveryDialog([this](ui::Dialog& d) { check(d); });
        if (cancelUnhandled)
            driver.OnUnhandledDialog([](ui::Dialog& d) {
                d.PressEscape();
                if (!d.isEnded()) d.EndDialog(ui::IDCANCEL);
            });
        driver.OnMessage([this](const ui::MessageRecord& m) { checkBox(m); });
    }
    ~FitWatch() {
        m_driver.OnEveryDialog(nullptr);
        m_driver.OnUnhandledDialog(nullptr);
        m_driver.OnMessage(nullptr);
    }
    FitWatch(const FitWatch&) = delete;
    FitWatch& operator=(const FitWatch&) = delete;

    // Also called by a walk once it has filled a dialog in.
    void check(ui::Dialog& d, const std::string& when = {}) {
        QWidget* w = d.widget();
        if (!w) return;
        QApplication::processEvents();
        const std::string name = d.className() + (when.empty() ? "" : " (" + when + ")");
        for (const auto& p : FitProblems(*w)) m_problems.insert(name + ": " + p);
        m_seen.insert(d.className());
        save(*w, name);
    }
    void checkBox(const ui::MessageRecord& m) {
        std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(m.text, m.caption, m.flags);
        box->show();
        QApplication::processEvents();
        for (const auto& p : FitProblems(*box)) m_problems.insert("message \"" + m.text + "\": " + p);
        save(*box, "box " + std::to_string(m_boxes));
        box->hide();
        ++m_boxes;
    }
    // Each shortfall as a failure of the running test, and what was
    // checked on standard output.
    void Report() const {
        for (const auto& p : m_problems) ADD_FAILURE() << p;
        std::string seen;
        for (const auto& s : m_seen) seen += s + " ";
        std::cout << "checked dialogs: " << seen << "\nchecked boxes: " << m_boxes << "\n";
    }
    const std::set<std::string>& problems() const { return m_problems; }
    const std::set<std::string>& seen() const { return m_seen; }
    int boxes() const { return m_boxes; }

private:
    static void save(QWidget& w, const std::string& name) {
        if (const char* dir = std::getenv("ZUNRO_FIT_SHOTS"))
            w.grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
    }
    ui::TestDriver& m_driver;
    std::set<std::string> m_problems;
    std::set<std::string> m_seen;
    int m_boxes = 0;
};

}  // namespace zt
