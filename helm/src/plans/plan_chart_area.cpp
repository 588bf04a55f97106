/*
 * Puts a widget into the dialog whose paint event hands a device context to the owner's callback;
 * with an empty callback nothing is drawn.
 */
#include "plans/plan_chart_area.h"

#include <QPaintEvent>
#include <QWidget>

namespace helmapp {

namespace {

class AreaWidget : public QWidget {
public:
    AreaWidget(CPlanChartArea& area, QWidget* parent) : QWidget(parent), m_area(area) {
        // Qt does not clear an opaque widget before painting, so the callback has to cover the
        // whole area.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        ui::WidgetDC dc(this);
        if (m_area.painter()) m_area.painter()(dc);
    }

private:
    CPlanChartArea& m_area;
};

}  // namespace

void CPlanChartArea::Create(ui::Dialog& parent, int id, Painter painter) {
    m_painter = std::move(painter);
    Attach(new AreaWidget(*this, parent.widget()), id, &parent, true);
    parent.RegisterControl(this);
}

}  // namespace helmapp
