#pragma once
// The base of the main frame's three views: a pane that takes commands and
// update requests when it is the active view, and the forwarding of a form
// pane's resizes and Delete key.
#include <functional>
#include <vector>

#include "shell/helm_doc.h"
#include "ui/frame.h"
#include "ui/wnd.h"

class QWidget;

namespace helmapp {

// A pane of the frame: a window that takes commands and update requests when
// it is the active view.
class CHelmPane : public ui::Wnd, public ui::CmdUITarget {
public:
    explicit CHelmPane(CHelmDoc* doc) : m_pDocument(doc) {}
    CHelmDoc* GetDocument() const { return m_pDocument; }
    // Creates the pane's window as a child of parent.
    virtual bool Create(QWidget* parent) = 0;

protected:
    // A form pane's window: a frame in the forms' font, attached to the pane.
    QWidget* AttachForm(QWidget* parent);

    CHelmDoc* m_pDocument;
};

// Forwards the resizes of form to onSize and, when onDelete is given, the
// Delete key pressed in form or in one of keyed to onDelete. The forwarding
// goes with form.
void ForwardFormEvents(QWidget* form, std::function<void()> onSize,
                       std::function<void()> onDelete = {}, const std::vector<QWidget*>& keyed = {});

}  // namespace helmapp
