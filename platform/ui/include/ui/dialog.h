#pragma once
// Dialog base: modal and modeless dialogs whose controls are registered by
// their control ids, with command handlers, data exchange and the results
// callers compare against. Under an active TestDriver a modal dialog runs its
// registered handler instead of an event loop.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/wnd.h"

class QDialog;
class QButtonGroup;
class QEventLoop;

namespace ui {

class Dialog;

// Data exchange between fields and controls, both ways (DoDataExchange).
class DataExchange {
public:
    DataExchange(Dialog& dlg, bool save) : m_dlg(dlg), m_save(save) {}
    bool saving() const { return m_save; }
    bool failed() const { return m_failed; }
    Dialog& dialog() const { return m_dlg; }

    void Text(int id, std::string& value);
    void Text(int id, int& value);     // a non-number fails with a message
    void Text(int id, double& value);
    void Check(int id, int& value);
    void Check(int id, bool& value);
    // Radio group from its first button: index of the checked one, -1 none.
    void Radio(int firstId, int& value);
    void CBIndex(int id, int& value);
    void CBString(int id, std::string& value);
    void LBIndex(int id, int& value);
    // Validation of the value just exchanged; when saving and out of range,
    // shows the framework's message, focuses the control and fails.
    void MinMaxInt(int& value, int minValue, int maxValue);
    void MinMaxDouble(double& value, double minValue, double maxValue);
    void MaxChars(std::string& value, int maxChars);

private:
    void fail(int id);
    Dialog& m_dlg;
    bool m_save;
    bool m_failed = false;
    int m_lastId = 0;
};

class Dialog : public Wnd, public CmdTarget {
public:
    // className is the name the dialog class carries (the driver looks its
    // handler up by it); caption is the window text.
    Dialog(std::string className, std::string caption = {}, Wnd* parent = nullptr);
    ~Dialog() override;

    const std::string& className() const { return m_className; }
    // The window text the dialog is created with.
    const std::string& caption() const { return m_caption; }
    void SetParentWnd(Wnd* parent) { m_parent = parent; }

    virtual int DoModal();
    // How many modal dialogs are running now, one inside the other: a click
    // in the innermost is a user's action of its own, not part of the
    // command that opened it.
    static int ModalDepth();
    // How the last modal run of a dialog class in this process ended (IDOK,
    // IDCANCEL, ...), -1 before any: a caller that gets no result back from
    // the code that showed the dialog still learns how it was left.
    static int LastModalResult(const std::string& className);
    // Modeless: created, initialised and shown; lives until DestroyWindow.
    bool Create(Wnd* parent = nullptr);
    // Safe from the dialog's own handlers, including one run by a key or the
    // close box: the Qt window then goes once its event has been handled.
    virtual void DestroyWindow();
    // The modeless dialogs whose windows exist, oldest first: code that
    // creates one need not keep it, and a test still reaches it.
    static std::vector<Dialog*> ModelessDialogs();
    static Dialog* FindModeless(std::string_view className);
    void EndDialog(int result);
    bool isEnded() const { return m_ended; }
    int result() const { return m_result; }

    // The control registry.
    Wnd* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // A control owned by the dialog, created on its window.
    template <class T, class... Args>
    T& Add(int id, Args&&... args) {
        auto c = std::make_unique<T>();
        T& ref = *c;
        m_owned.push_back(std::move(c));
        ref.Create(*this, id, std::forward<Args>(args)...);
        return ref;
    }
    void RegisterControl(Wnd* control);
    std::vector<int> ControlIds() const;

    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    void CheckDlgButton(int id, int state);
    int IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;
    void EnableDlgItem(int id, bool enable);
    void SetDefID(int id);
    int GetDefID() const { return m_defId; }
    void GotoDlgCtrl(int id);
    bool UpdateData(bool saveAndValidate = true);

    // A click on the button with that id, as the user makes it; false when the
    // button is missing, disabled, hidden or the dialog has already ended.
    bool PressButton(int id);
    // Enter in the dialog: the default button.
    bool PressEnter();
    // Escape: the Cancel button, when there is one and it is usable.
    void PressEscape();
    // The close box of the title bar: OnClose.
    void PressClose();
    // F1 in the dialog: the topic set by SetHelpTopic opens; false when the
    // dialog has none or there is no page.
    bool PressHelp();
    void SetHelpTopic(std::string helpFile, std::string topic);
    // The dialog opens where the last one of its class was left, at its
    // size, also in the program's next session (the program's profile,
    // section "Placement", keeps it).
    void RememberPlacement() { m_rememberPlacement = true; }

    // Runs the handler for id, falling back to OnOK and OnCancel for IDOK
    // and IDCANCEL.
    bool OnCmdMsg(int id) override;

    // Radio buttons created after this call form one exclusive group.
    QButtonGroup* NewRadioGroup();
    QButtonGroup* currentRadioGroup();

    // The dialog's Qt window; valid between creation and the end.
    QDialog* dialogWidget() const;

protected:
    // Builds the controls and their layout on widget(): the dialog template.
    virtual void CreateControls() {}
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}
    virtual void OnOK();
    virtual void OnCancel();
    // The close box (WM_CLOSE); by default what Escape does, so that a dialog
    // whose Cancel is disabled stays. A page that may be left by its title bar
    // says so here.
    virtual void OnClose() { PressEscape(); }
    // F1 (WM_HELPINFO); by default the topic set by SetHelpTopic.
    virtual bool OnHelpInfo();
    // Called when the dialog window goes away (WM_DESTROY).
    virtual void OnDestroy() {}
    // Called last by DestroyWindow, once the window is gone: a dialog that
    // owns itself deletes itself here and touches nothing after.
    virtual void PostNcDestroy() {}
    // The blocking part of DoModal when no driver runs it.
    virtual int RunModalLoop();
    // The platform's modal loop: it runs until EndDialog, however often the
    // dialog hides and shows again meanwhile (a pick in the drawing), and
    // the windows behind it take input only while it is hidden.
    int RunDialogLoop();
    // Creates the window and the controls; used by DoModal and Create.
    virtual bool CreateWindowObject(Wnd* parent);
    void destroyWindowObject();

private:
    friend class TestDriver;
    std::string m_className;
    std::string m_caption;
    std::string m_helpFile;
    std::string m_helpTopic;
    std::map<int, Wnd*> m_controls;
    std::vector<std::unique_ptr<Wnd>> m_owned;
    QButtonGroup* m_radioGroup = nullptr;
    int m_defId = IDOK;
    int m_result = IDCANCEL;
    bool m_ended = false;
    bool m_modal = false;
    bool m_rememberPlacement = false;
    QEventLoop* m_loop = nullptr;
};

}  // namespace ui
