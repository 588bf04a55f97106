#pragma once
// A scroll bar control of a dialog: a range and a position that only its
// owner sets, and the user's scroll requests handed to the owner as the
// WM_HSCROLL and WM_VSCROLL codes.
#include <functional>

#include "ui/dialog.h"

namespace helmapp {

enum : int {
    SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_LEFT = 6, SB_RIGHT = 7, SB_ENDSCROLL = 8
};

class CScrollBarCtrl : public ui::Wnd {
public:
    using Handler = std::function<void(int request, int thumb)>;

    void Create(ui::Dialog& parent, int id, bool horizontal = true);
    void SetScrollRange(int minPos, int maxPos);
    void GetScrollRange(int& minPos, int& maxPos) const;
    // The previous position.
    int SetScrollPos(int pos);
    int GetScrollPos() const { return m_pos; }
    void OnScroll(Handler handler) { m_handler = std::move(handler); }
    // What the user does with the arrows, the track or the thumb.
    void UserScroll(int request, int thumb = 0);
    // Whether a press on an arrow or the track still repeats its request.
    bool IsRepeating() const;

private:
    Handler m_handler;
    int m_pos = 0;
};

}  // namespace helmapp
