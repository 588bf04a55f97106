#pragma once
// Splitter bars: a thin control of a dialog that the user drags sideways
// (CSplitterBar) or up and down (CHorzSplitterBar); the dialog's controls on
// its two sides follow it. The bar takes over a control the dialog already
// has, which gives its place and size.
//
// A drag holds the mouse and the keyboard and shows a rubber band over the
// parent; the bar's travel is kept inside the limits of GetDragLimits by the
// bar itself, since the cursor cannot be confined on every display. Esc or
// the right button ends a drag like the release does: the bar moves to the
// last place shown. After a drag that moved it, the parent hears
// WM_SPLITTER_MOVED through its notification map: NotifyInfo::idFrom and
// subItem carry the bar's id, item the distance in pixels (negative to the
// left or up).
#include <memory>
#include <vector>

#include "ui/dialog.h"

class QRubberBand;

namespace helmapp {

inline constexpr int WM_SPLITTER_MOVED = 0x0400 + 1000;  // 2024

namespace detail {
class SplitterFilter;
}

// What both bars share; vertical is the bar that moves left and right.
class CSplitterBarBase : public ui::Wnd {
public:
    ~CSplitterBarBase() override;

    // Takes over the dialog's control id; both margins become 10.
    bool BindToControl(ui::Dialog* parent, int id);
    void Unbind();
    bool ClearControls();
    // Fits the controls of both sides to the bar's place and repaints the
    // parent.
    void MoveControls();
    // The cursor's range for a drag pressed at (x, y) of the bar, in screen
    // coordinates (right and bottom one past the last point); false when the
    // controls leave the bar no room.
    bool GetDragLimits(ui::Rect* clip, int x, int y) const;

    // A drag as the mouse makes it, in the bar's client coordinates; used by
    // the bar's own event filter.
    bool OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void EndDrag();
    bool IsDragging() const { return m_dragging; }

protected:
    explicit CSplitterBarBase(bool vertical);
    void setMargins(int low, int high) {
        m_lowMargin = low;
        m_highMargin = high;
    }
    void addLow(int id) { m_lowIds.push_back(id); }
    void addHigh(int id) { m_highIds.push_back(id); }

    ui::Dialog* m_pParent = nullptr;
    std::vector<int> m_lowIds, m_highIds;  // left or top; right or bottom
    int m_lowMargin = 10, m_highMargin = 10;

private:
    ui::Rect barInParent() const;
    ui::Rect shifted(const ui::Rect& r, int d) const;

    bool m_vertical;
    bool m_dragging = false;
    int m_press = 0;                      // the press along the bar's axis
    int m_offset = 0;                     // the last offset shown
    int m_minOffset = 0, m_maxOffset = 0;  // what the limits allow
    std::unique_ptr<QRubberBand> m_band;
    std::unique_ptr<detail::SplitterFilter> m_filter;
};

// A vertical bar between controls on its left and its right.
class CSplitterBar : public CSplitterBarBase {
public:
    CSplitterBar() : CSplitterBarBase(true) {}
    void SetMinMargins(int left, int right) { setMargins(left, right); }
    bool AddLeftControl(int id) {
        addLow(id);
        return true;
    }
    bool AddRightControl(int id) {
        addHigh(id);
        return true;
    }
    const std::vector<int>& LeftIds() const { return m_lowIds; }
    const std::vector<int>& RightIds() const { return m_highIds; }
};

// A horizontal bar between controls above and below it.
class CHorzSplitterBar : public CSplitterBarBase {
public:
    CHorzSplitterBar() : CSplitterBarBase(false) {}
    void SetMinMargins(int top, int bottom) { setMargins(top, bottom); }
    bool AddTopControl(int id) {
        addLow(id);
        return true;
    }
    bool AddBottomControl(int id) {
        addHigh(id);
        return true;
    }
};

}  // namespace helmapp
