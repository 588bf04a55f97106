#pragma once
// The project-information report view that the project tree opens: never
// shown itself, it carries the preview and the printing of the two pages.
#include <functional>
#include <string>
#include <vector>

#include "ui/print.h"

class QWidget;

namespace helmapp {

class CPrnPreview : public ui::PrintView {
public:
    // Where the pages take their texts: the title (the selected tree item),
    // the form's information, task and role lines, the statistics lines.
    struct Source {
        std::function<std::string()> title;
        std::function<void(std::vector<std::string>&, std::vector<std::string>&, std::vector<std::string>&)> data;
        std::function<void(std::vector<std::string>&)> stats;
    };

    CPrnPreview() = default;
    ~CPrnPreview() override;
    CPrnPreview(const CPrnPreview&) = delete;
    CPrnPreview& operator=(const CPrnPreview&) = delete;
    // A visible child over the parent's client rectangle.
    bool Create(QWidget* parent);
    void DestroyWindow();
    void Hide();
    bool HasWindow() const { return m_pWidget != nullptr; }
    void SetSource(Source source) { m_source = std::move(source); }

    // Two pages; the print dialog offers them.
    bool OnPreparePrinting(ui::PrintInfo& info) override;
    // Page 1 and page 2 of the report; printing stops after page 2.
    void OnPrint(ui::DC& dc, ui::PrintInfo& info) override;

    // The preview window, run modally.
    void OnFilePrintPreview(ui::Wnd* parent);
    // The print dialog and the printing; the pages printed.
    int OnFilePrint();

    bool Previewed() const { return m_bPreviewed; }
    int PrintCount() const { return m_nPrinted; }
    std::string Title() const;

private:
    QWidget* m_pWidget = nullptr;
    Source m_source;
    bool m_bPreviewed = false;
    int m_nPrinted = 0;
};

}  // namespace helmapp
