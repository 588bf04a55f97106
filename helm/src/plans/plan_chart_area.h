#pragma once
// The plan dialog's chart area: a white-framed control whose paint hands a
// device context of its client area to its owner.
#include <functional>

#include "ui/dc.h"
#include "ui/dialog.h"

namespace helmapp {

class CPlanChartArea : public ui::Wnd {
public:
    using Painter = std::function<void(ui::DC&)>;
    void Create(ui::Dialog& parent, int id, Painter painter);
    const Painter& painter() const { return m_painter; }

private:
    Painter m_painter;
};

}  // namespace helmapp
