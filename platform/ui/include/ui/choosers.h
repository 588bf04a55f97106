#pragma once
// Colour, folder and file choosers. They are modal dialogs like the others:
// under a TestDriver their class name finds the handler, which sets the
// choice (SetColor, Choose) and presses IDOK or IDCANCEL.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {

class ColorDialog : public Dialog {
public:
    explicit ColorDialog(COLORREF initial = 0, Wnd* parent = nullptr);
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF c) { m_color = c; }

protected:
    void CreateControls() override;
    int RunModalLoop() override;

private:
    COLORREF m_color;
};

// What the folder and file choosers share: a title, the chosen path, and a
// result that reads a cancel as false.
class PathChooser : public Dialog {
public:
    std::string title;   // "打开" when empty
    std::string chosen;  // the result after IDOK
    void Choose(const std::string& path) { chosen = path; }
    // IDOK when a path was chosen, 0 otherwise, so that callers testing the
    // result for truth read a cancel as false.
    int DoModal() override;

protected:
    PathChooser(Wnd* parent, std::string className);
    void CreateControls() override;
    bool OnInitDialog() override;
};

// Chooses an existing folder below an optional root, starting at a folder.
class FolderChooser : public PathChooser {
public:
    explicit FolderChooser(Wnd* parent = nullptr, std::string className = "CFolderDialog");
    std::string root;    // browsing stays below it when set
    std::string start;   // selected when the chooser opens

protected:
    // OK takes only an existing folder, below the root when one is set.
    void OnOK() override;
    int RunModalLoop() override;
    bool acceptable(const std::string& folder) const;
};

// Chooses an existing file to open.
class FileOpenDialog : public PathChooser {
public:
    explicit FileOpenDialog(Wnd* parent = nullptr, std::string className = "CFileDialog");
    // The platform's filter list: pairs of the name the user reads and its
    // patterns, "Text (*.txt)|*.txt|All (*.*)|*.*||"; every file when empty.
    std::string filter;
    std::string defaultExt;  // given to a chosen name without an extension
    std::string initialDir;  // where browsing starts, when set
    // Several files at once: chosenFiles holds them all, chosen the first.
    bool multiSelect = false;
    std::vector<std::string> chosenFiles;
    void ChooseFiles(std::vector<std::string> paths) {
        chosenFiles = std::move(paths);
        chosen = chosenFiles.empty() ? std::string() : chosenFiles.front();
    }

protected:
    // OK takes only an existing file, after the default extension is added.
    void OnOK() override;
    int RunModalLoop() override;
    std::string withDefaultExt(const std::string& path) const;
    std::string suffix() const;  // defaultExt without its leading dots
    // The platform's file dialog, for opening or for saving; the chosen path
    // then goes through OnOK.
    int runFileDialog(bool save);
};

// Chooses the path of a file to write: an existing file or a new name in an
// existing folder. The caller replaces the file; with overwritePrompt the
// user is asked first whether an existing file is to be replaced, and No
// keeps the dialog open.
class FileSaveDialog : public FileOpenDialog {
public:
    explicit FileSaveDialog(Wnd* parent = nullptr, std::string className = "CFileDialog");
    bool overwritePrompt = false;

protected:
    void OnOK() override;
    int RunModalLoop() override;
};

}  // namespace ui
