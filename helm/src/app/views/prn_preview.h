#pragma once
// The project-information print view that the project tree opens.

class QWidget;

namespace helmapp {

// The project-information print view. The preview and the printed pages come
// with the printing; until then it keeps its window and whether it previewed.
class CPrnPreview {
public:
    CPrnPreview() = default;
    ~CPrnPreview();
    CPrnPreview(const CPrnPreview&) = delete;
    CPrnPreview& operator=(const CPrnPreview&) = delete;
    // A visible child over the parent's client rectangle.
    bool Create(QWidget* parent);
    void DestroyWindow();
    void StartPreview() { m_bPreviewed = true; }
    void Hide();
    void Print() { ++m_nPrinted; }
    bool HasWindow() const { return m_pWidget != nullptr; }
    bool Previewed() const { return m_bPreviewed; }
    int PrintCount() const { return m_nPrinted; }

private:
    QWidget* m_pWidget = nullptr;
    bool m_bPreviewed = false;
    int m_nPrinted = 0;
};

}  // namespace helmapp
