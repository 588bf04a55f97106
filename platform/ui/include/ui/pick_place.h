#pragma once
// Where a window stands across a pick in the drawing. A window hidden for the
// pick (Wnd::ShowWindow SW_HIDE, then SW_SHOW) comes back where it stood and at
// its size by itself; a dialog that closes for the pick and opens anew after
// it asks for the same here before it closes.
namespace ui {

class Dialog;

// The next dialog of d's class that opens stands where d stands now, at its size.
void ReopenWhereItStands(const Dialog& d);

}  // namespace ui
