/*
 * Implements a grid control on top of QTableView. GridModel owns the cells, sizes and merges, and
 * shifts between grid coordinates, which count the fixed cells, and view coordinates, which leave
 * out the row and column shown by the headers. GridCtrl changes the model, pushes sizes and spans
 * to the view with applyGeometry, and turns view signals into Notify calls to the owner.
 * GridDelegate opens the editors, whose text is parked in GridCtrl and settled later. Create
 * starts with an empty model, so the grid is filled after it.
 */
#include "ui/grid_ctrl.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "ctrl_util.h"
#include "ui/message_box.h"
#include "ui/report_file.h"
#include "win/files.h"
#include "qt_util.h"
#include "user_mouse.h"

namespace ui {
using detail::colour;
using detail::q;
using detail::s;

namespace {
// DT_LEFT is zero, so a cell that asks for neither centre nor right comes out left-aligned in
// alignmentOf.
constexpr unsigned kDefaultFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr int kDefaultWidth = 80;

// Centre wins over right, and vertical centre over bottom. Left and top are zero flags that can't
// be tested, so they are what remains: kDefaultFormat gives AlignLeft with AlignVCenter.
Qt::Alignment alignmentOf(unsigned f) {
    Qt::Alignment a = (f & DT_CENTER) ? Qt::AlignHCenter : (f & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    a |= (f & DT_VCENTER) ? Qt::AlignVCenter : (f & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    return a;
}
}  // namespace

// What is stored for one cell. A colour of CLR_DEFAULT means that none was set, and cellData then
// leaves the choice to the view, or to the grey of fixed cells. The state field never receives the
// focused, selected or fixed bits through SetItemState, as GetItemState works those out on demand.
struct GridCell {
    QString text;
    std::intptr_t data = 0;
    unsigned format = kDefaultFormat;
    unsigned state = 0;
    COLORREF fg = CLR_DEFAULT, bg = CLR_DEFAULT;
    GridCellType type = GridCellType::Text;
    QStringList options;
    bool dropList = true;
};

// The cells, including the fixed ones. The first fixed row and column are
// shown by the view's headers so that they stay in place while scrolling;
// further fixed rows and columns are ordinary, read-only grey cells.
class GridModel : public QAbstractTableModel {
public:
    // The grid is kept as a plain pointer for flags(), which asks it whether a cell may be edited.
    // GridCtrl owns the model, so the pointer stays good for the model's life.
    explicit GridModel(GridCtrl* grid) : m_grid(grid) {}
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

    // Invariant: each row holds as many cells as there are widths, and heights has one entry per
    // row. rows() and cols() are read from these sizes, and valid() guards cells[r][c] on the
    // strength of it, so a change to one vector must be matched in the others.
    std::vector<std::vector<GridCell>> cells;
    std::vector<int> widths, heights;
    int fixedRows = 0, fixedCols = 0;
    int defHeight = 20;
    // Merges are in grid coordinates and do not overlap when added, since MergeCells throws out
    // the ones a new range touches.
    std::vector<GridCellRange> merges;
    // A merge reaching into the first fixed row (column) shows it as cells,
    // since a header section cannot span.
    bool rowHeadOff = false, colHeadOff = false;
    // hr() and hc() read these flags, so a call can shift the mapping between grid and view rows.
    // The callers either run it inside a model reset or, as clipMergesAndHeads does, reset
    // afterwards when the mapping moved.
    void updateHeads() {
        rowHeadOff = colHeadOff = false;
        for (const auto& m : merges) {
            if (m.minRow < fixedRows) rowHeadOff = true;
            if (m.minCol < fixedCols) colHeadOff = true;
        }
    }
    // Merges cut to the grid; those left with one cell are dropped.
    void clipMerges() {
        // A merge of rows 2 to 4 in a single column, in a grid cut to 3 rows, becomes rows 2 to 2.
        // That is one cell, so it is dropped.
        std::vector<GridCellRange> kept;
        for (auto m : merges) {
            m.maxRow = std::min(m.maxRow, rows() - 1);
            m.maxCol = std::min(m.maxCol, cols() - 1);
            if (m.IsValid() && (m.maxRow > m.minRow || m.maxCol > m.minCol)) kept.push_back(m);
        }
        merges = std::move(kept);
        updateHeads();
    }
    const GridCellRange* mergeAt(int r, int c) const {
        for (const auto& m : merges)
            if (r >= m.minRow && r <= m.maxRow && c >= m.minCol && c <= m.maxCol) return &m;
        return nullptr;
    }

    int rows() const { return int(cells.size()); }
    int cols() const { return int(widths.size()); }
    // Number of grid rows shown by the horizontal header, 0 or 1; hc() is the same for columns. It
    // is the offset between the two coordinate systems: with two fixed rows hr() is 1, so grid row
    // 3 is view row 2 and the second fixed row is view row 0.
    int hr() const { return rowHeadOff ? 0 : std::min(fixedRows, 1); }
    int hc() const { return colHeadOff ? 0 : std::min(fixedCols, 1); }
    bool valid(int r, int c) const { return r >= 0 && c >= 0 && r < rows() && c < cols(); }
    GridCell* cell(int r, int c) { return valid(r, c) ? &cells[r][c] : nullptr; }
    const GridCell* cell(int r, int c) const { return valid(r, c) ? &cells[r][c] : nullptr; }
    // Makes no bounds check, so callers pair it with valid() or with a cell already found.
    bool fixed(int r, int c) const { return r < fixedRows || c < fixedCols; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The max covers a grid that has a fixed row declared but holds no rows: 0 - 1 would
        // otherwise report -1 to the view.
        return parent.isValid() ? 0 : std::max(0, rows() - hr());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : std::max(0, cols() - hc());
    }

    // Shared by body cells and headers. An empty QVariant tells Qt to use its own default for the
    // role, which is why unset colours return nothing instead of a fixed black or white.
    QVariant cellData(const GridCell& c, bool isFixed, int role) const {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return c.text;
        case Qt::TextAlignmentRole: return QVariant::fromValue(alignmentOf(c.format));
        case Qt::ForegroundRole:
            if (c.fg != CLR_DEFAULT) return QBrush(colour(c.fg));
            return {};
        case Qt::BackgroundRole:
            if (c.bg != CLR_DEFAULT) return QBrush(colour(c.bg));
            if (isFixed) return QBrush(QColor(212, 208, 200));
            return {};
        default: return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override {
        int r = index.row() + hr(), c = index.column() + hc();
        const GridCell* cl = cell(r, c);
        return cl ? cellData(*cl, fixed(r, c), role) : QVariant();
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // A header section stands for a cell of grid row 0 or column 0. With one fixed column,
        // horizontal section 2 reads cell (0, 3).
        int r = o == Qt::Horizontal ? 0 : section + hr();
        int c = o == Qt::Horizontal ? section + hc() : 0;
        if ((o == Qt::Horizontal && hr() == 0) || (o == Qt::Vertical && hc() == 0)) return {};
        const GridCell* cl = cell(r, c);
        // Passes false for isFixed so that a title without a colour of its own gets no grey brush
        // and keeps the look of the style's header.
        return cl ? cellData(*cl, false, role) : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        int r = index.row() + hr(), c = index.column() + hc();
        if (!valid(r, c)) return Qt::NoItemFlags;
        // Enabled but not selectable: fixed cells in the body still report clicks, yet can't join
        // a selection or open an editor.
        if (fixed(r, c)) return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_grid->cellEditable(r, c)) f |= Qt::ItemIsEditable;
        return f;
    }

    // Takes grid coordinates and picks the signal that repaints the place where the cell is shown:
    // a header section or a body index. The corner, in both the header row and the header column,
    // matches no branch and emits nothing, so SetItemText repaints it separately.
    void changed(int r, int c) {
        if (r < hr() && c >= hc()) Q_EMIT headerDataChanged(Qt::Horizontal, c - hc(), c - hc());
        else if (c < hc() && r >= hr()) Q_EMIT headerDataChanged(Qt::Vertical, r - hr(), r - hr());
        else if (r >= hr() && c >= hc()) {
            QModelIndex i = index(r - hr(), c - hc());
            Q_EMIT dataChanged(i, i);
        }
    }
    void changedRow(int r) {
        for (int c = 0; c < cols(); ++c) changed(r, c);
    }

    // New rows must be made here and not by resizing cells, because a row has to start out with
    // cols() cells.
    std::vector<GridCell> newRow() const { return std::vector<GridCell>(std::size_t(cols())); }

    void reset() {
        beginResetModel();
        endResetModel();
    }
    void insertRowAt(int pos) {
        // A row in the body can be announced as a plain insert, which lets the view keep its
        // selection. A row at the header's place is no view row, and inserting there moves another
        // row out of the header, so the whole model is reset instead.
        bool plain = pos >= hr() && rows() >= hr();
        // Qt wants the view position before the data changes and the end call after it. With hr()
        // 1, inserting at grid row 3 is announced as view row 2.
        if (plain) beginInsertRows({}, pos - hr(), pos - hr());
        else beginResetModel();
        cells.insert(cells.begin() + pos, newRow());
        heights.insert(heights.begin() + pos, defHeight);
        if (plain) endInsertRows();
        else endResetModel();
    }
    void removeRowAt(int pos) {
        // As in insertRowAt, taking away the row shown by the header can't be described as
        // removing a view row and needs a reset.
        bool plain = pos >= hr();
        if (plain) beginRemoveRows({}, pos - hr(), pos - hr());
        else beginResetModel();
        cells.erase(cells.begin() + pos);
        heights.erase(heights.begin() + pos);
        if (plain) endRemoveRows();
        else endResetModel();
    }

private:
    GridCtrl* m_grid;
};

namespace {

// Connects the view's editing to the grid: the owner is asked before an editor opens, combo cells
// get a combo box, and the finished text goes to GridCtrl instead of into the model.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridCtrl* grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        auto [r, c] = cellOf(index);
        // beginEdit asks the owner through a notification. Returning no widget makes the view drop
        // the attempt to edit.
        if (!m_grid->beginEdit(r, c)) return nullptr;
        if (m_grid->GetCellType(r, c) == GridCellType::Combo) {
            auto* cb = new QComboBox(parent);
            cb->setEditable(!dropList(r, c));
            for (const auto& o : m_grid->GetCellOptions(r, c)) cb->addItem(q(o));
            return cb;
        }
        return QStyledItemDelegate::createEditor(parent, opt, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            QString t = index.data(Qt::EditRole).toString();
            // The first search is exact and case-sensitive, so that options differing only in case
            // are told apart before the looser match below is tried.
            int i = cb->findText(t);
            // "FALSE" stored is the option "False": a drop list that found
            // nothing would show, and store, its first option instead.
            if (i < 0 && !cb->isEditable()) i = cb->findText(t, Qt::MatchFixedString);
            if (i >= 0) cb->setCurrentIndex(i);
            else if (cb->isEditable()) cb->setEditText(t);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // The model argument is left unused: the text has to pass through endEdit, which marks the
    // cell as modified, notifies the owner and can take the text back.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto [r, c] = cellOf(index);
        QString text;
        if (auto* cb = qobject_cast<QComboBox*>(editor)) text = cb->currentText();
        else if (auto* le = qobject_cast<QLineEdit*>(editor)) text = le->text();
        else return;
        // The owner hears of the edit once the view has closed the editor:
        // a handler that asks the user something (a modal box) must not run
        // inside the view's close, which goes on with the editor afterwards.
        m_grid->editorClosed(r, c, s(text));
        // The delegate is the context object of the queued call. It is a child of the view, so if
        // the view is deleted before the event loop gets here, Qt discards the call and the grid
        // pointer isn't used.
        QMetaObject::invokeMethod(
            const_cast<GridDelegate*>(this), [grid = m_grid] { grid->settleEdit(); }, Qt::QueuedConnection);
    }
    // Wrapping is switched off for the view as a whole, so it is decided here cell by cell from
    // DT_WORDBREAK. The base call comes first because it fills the option that is then adjusted.
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(opt, index);
        auto [r, c] = cellOf(index);
        if (m_grid->GetItemFormat(r, c) & DT_WORDBREAK) opt->features |= QStyleOptionViewItem::WrapText;
        else opt->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    std::pair<int, int> cellOf(const QModelIndex& index) const { return m_grid->cellOf(index); }
    bool dropList(int r, int c) const;
    GridCtrl* m_grid;
};

}  // namespace

// A model exists from construction on, so the cell and shape methods work without a view. Methods
// that need the widget test view() first.
GridCtrl::GridCtrl() : m_model(std::make_unique<GridModel>(this)) {}
GridCtrl::~GridCtrl() {
    // The view goes first: it must not outlive the model it shows.
    if (m_owns && m_widget) delete m_widget.data();
}

bool GridDelegate::dropList(int r, int c) const {
    (void)r;
    (void)c;
    return m_grid->GetCellType(r, c) == GridCellType::Combo && m_grid->cellDropList(r, c);
}

namespace {

// The fixed corner cell belongs to neither header: its text is painted on the
// view's corner button, drawn as a header section.
class CornerPainter : public QObject {
public:
    CornerPainter(QAbstractButton* corner, std::function<QString()> text)
        : QObject(corner), m_corner(corner), m_text(std::move(text)) {}

protected:
    // Returning true for a paint event stops the button from drawing itself over the header
    // section painted here. Other events return false and reach the button as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_corner || event->type() != QEvent::Paint) return false;
        QStyleOptionHeader opt;
        opt.initFrom(m_corner);
        opt.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
        // The button takes no clicks (it is disabled), but its title is one
        // of the grid's: drawn in the colours of the enabled headers.
        opt.palette.setCurrentColorGroup(m_corner->isActiveWindow() ? QPalette::Active : QPalette::Inactive);
        opt.rect = m_corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.textAlignment = Qt::AlignCenter;
        // The text is fetched at each paint, so no copy of the corner title has to be kept in step
        // with the model.
        opt.text = m_text();
        QStylePainter painter(m_corner);
        painter.drawControl(QStyle::CE_Header, opt);
        return true;
    }

private:
    QAbstractButton* m_corner;
    std::function<QString()> m_text;
};

// A title whose header takes no selection (fixed-cell selection off) still
// tells of a click on it, as the grid does for any cell.
class TitleClicks : public QObject {
public:
    // The filter sits on the viewport, because that is the widget of a scroll area which receives
    // the mouse events. The header is the parent and deletes this object.
    TitleClicks(QHeaderView* header, std::function<void(int)> clicked)
        : QObject(header), m_header(header), m_clicked(std::move(clicked)) {
        header->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A clickable header emits sectionClicked by itself, and Create connects that signal too.
        // Stepping aside here keeps one click from being reported twice.
        if (m_header->sectionsClickable()) return false;
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return false;
        const QPoint p = me->position().toPoint();
        const int section = m_header->logicalIndexAt(m_header->orientation() == Qt::Horizontal ? p.x() : p.y());
        if (event->type() == QEvent::MouseButtonPress) m_pressed = section;
        else if (section >= 0 && section == m_pressed) m_clicked(section);
        // The event is passed on in both cases, so the header can still use it, for instance to
        // drag a section border.
        return false;
    }

private:
    QHeaderView* m_header;
    std::function<void(int)> m_clicked;
    int m_pressed = -1;
};

}  // namespace

// Gives null before Create, or when the widget is not a table view; the methods that work on the
// view rely on this test.
QTableView* GridCtrl::view() const { return qobject_cast<QTableView*>(widget()); }

// Replaces the model, so cells, fixed counts and merges set earlier are gone afterwards; the
// default height is carried over from m_defHeight. The behaviour flags live in GridCtrl and are
// applied to the new view at the end.
void GridCtrl::Create(Wnd& parent, int id) {
    m_model = std::make_unique<GridModel>(this);
    m_model->defHeight = m_defHeight;
    m_focus = {};
    auto* v = new QTableView(detail::parentWidget(parent));
    v->setModel(m_model.get());
    v->setItemDelegate(new GridDelegate(this, v));
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->horizontalHeader()->setHighlightSections(false);
    v->verticalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Styles bring a minimum section size of their own, which would widen narrow columns and
    // heighten low rows beyond the sizes held in the model.
    v->horizontalHeader()->setMinimumSectionSize(1);
    v->verticalHeader()->setMinimumSectionSize(1);
    // The view is the context of these connections, so they end when it is deleted. Each handler
    // adds hr() and hc() at the time of the signal, as the offsets change with the fixed counts
    // and merges.
    QObject::connect(v, &QTableView::clicked, v, [this](const QModelIndex& i) {
        onClicked(i.row() + m_model->hr(), i.column() + m_model->hc());
    });
    QObject::connect(v, &QTableView::doubleClicked, v, [this](const QModelIndex& i) {
        onDoubleClicked(i.row() + m_model->hr(), i.column() + m_model->hc());
    });
    QObject::connect(v, &QTableView::customContextMenuRequested, v, [this, v](const QPoint& p) {
        QModelIndex i = v->indexAt(p);
        // A right click beside the cells is still reported, with row and column -1.
        int r = i.isValid() ? i.row() + m_model->hr() : -1;
        int c = i.isValid() ? i.column() + m_model->hc() : -1;
        onRightClicked(r, c, {p.x(), p.y()});
    });
    // Has to follow setModel, which gives the view a new selection model; a connection made before
    // it would listen to the wrong object.
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, v,
                     [this](const QModelIndex& now, const QModelIndex&) {
                         // The current index also becomes invalid, for example when SetFocusCell
                         // names a title. That is no move to a cell and must not reach onPressed.
                         if (!now.isValid()) return;
                         onPressed(now.row() + m_model->hr(), now.column() + m_model->hc(), true);
                     });
    QObject::connect(v->horizontalHeader(), &QHeaderView::sectionClicked, v,
                     [this](int section) { onClicked(0, section + m_model->hc()); });
    QObject::connect(v->verticalHeader(), &QHeaderView::sectionClicked, v,
                     [this](int section) { onClicked(section + m_model->hr(), 0); });
    new TitleClicks(v->horizontalHeader(), [this](int section) { onClicked(0, section + m_model->hc()); });
    new TitleClicks(v->verticalHeader(), [this](int section) { onClicked(section + m_model->hr(), 0); });
    QObject::connect(v->horizontalHeader(), &QHeaderView::sectionResized, v, [this](int section, int, int size) {
        // Stores a width the user dragged, so that the next applyGeometry doesn't undo it.
        // m_inEdit shuts this out while the code itself resizes sections or changes rows.
        if (!m_inEdit && section + m_model->hc() < m_model->cols()) m_model->widths[section + m_model->hc()] = size;
    });
    QObject::connect(v->verticalHeader(), &QHeaderView::sectionResized, v, [this](int section, int, int size) {
        if (!m_inEdit && section + m_model->hr() < m_model->rows()) m_model->heights[section + m_model->hr()] = size;
    });
    if (auto* corner = v->findChild<QAbstractButton*>())
        corner->installEventFilter(new CornerPainter(corner, [this] {
            const GridCell* c = m_model->hr() > 0 && m_model->hc() > 0 ? m_model->cell(0, 0) : nullptr;
            return c ? c->text : QString();
        }));
    // The two apply calls below find the table through view(), which reads the attached widget, so
    // attaching comes first.
    detail::attachControl(*this, v, parent, id);
    applySelectionMode();
    applyGeometry();
}

bool GridCtrl::cellDropList(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c && c->dropList;
}

// Pushes all behaviour flags to the view in one go. The setters store their flag and call this;
// without a view it does nothing, and Create calls it again later.
void GridCtrl::applySelectionMode() {
    QTableView* v = view();
    if (!v) return;
    v->setSelectionBehavior(m_listMode ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // m_singleRow counts only together with list mode; by itself it leaves extended selection in
    // place.
    v->setSelectionMode(m_listMode && m_singleRow ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(m_editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    // The pairing is crosswise: the fixed column is shown by the vertical header and the fixed row
    // by the horizontal one.
    v->verticalHeader()->setSectionsClickable(m_fixedColSel);
    v->horizontalHeader()->setSectionsClickable(m_fixedRowSel);
}

// The reverse of indexOf: view position to grid coordinates.
std::pair<int, int> GridCtrl::cellOf(const QModelIndex& index) const {
    return {index.row() + m_model->hr(), index.column() + m_model->hc()};
}

// Spans are given in view coordinates, so they are cleared and set anew whenever sizes or offsets
// may have changed. With one fixed row and no fixed column, a merge of rows 2 to 3 in column 1
// becomes setSpan(1, 1, 2, 1).
void GridCtrl::applySpans() {
    QTableView* v = view();
    if (!v) return;
    GridModel& m = *m_model;
    v->clearSpans();
    for (const GridCellRange& g : m.merges) {
        const int r0 = std::max(g.minRow, m.hr()), c0 = std::max(g.minCol, m.hc());
        const int rs = g.maxRow - r0 + 1, cs = g.maxCol - c0 + 1;
        if (rs >= 1 && cs >= 1 && (rs > 1 || cs > 1)) v->setSpan(r0 - m.hr(), c0 - m.hc(), rs, cs);
    }
}

// Brings the view in line with the widths, heights, merges and fixed counts of the model. Methods
// that change any of these end with this call, since the view doesn't read sizes from the model by
// itself.
void GridCtrl::applyGeometry() {
    QTableView* v = view();
    if (!v) return;
    applySpans();
    GridModel& m = *m_model;
    // The old value is put back at the end, not plain false, so a call made while an editor is
    // open doesn't end that state.
    bool saved = m_inEdit;
    m_inEdit = true;  // keeps the resize signals from writing back
    v->horizontalHeader()->setVisible(m.hr() > 0 && m.cols() > 0);
    v->verticalHeader()->setVisible(m.hc() > 0 && m.rows() > 0);
    // Row 0 is no view row when the header shows it, so its height becomes the header's. With hr()
    // 1, heights[0] sizes the header and heights[1] sizes section 0.
    if (m.hr() > 0 && m.rows() > 0) v->horizontalHeader()->setFixedHeight(m.heights[0]);
    if (m.hc() > 0 && m.cols() > 0) v->verticalHeader()->setFixedWidth(m.widths[0]);
    for (int c = m.hc(); c < m.cols(); ++c) v->horizontalHeader()->resizeSection(c - m.hc(), m.widths[c]);
    for (int r = m.hr(); r < m.rows(); ++r) v->verticalHeader()->resizeSection(r - m.hr(), m.heights[r]);
    m_inEdit = saved;
}

// The space for cells inside the frame. The vertical scroll bar is foreseen from the row heights
// instead of being looked up: with 200 pixels inside, 11 rows of 20 make 220, so the bar's width
// is taken off; 10 rows make exactly 200 and leave the width whole.
Rect GridCtrl::GetClientRect() const {
    QTableView* v = view();
    if (!v) return {};
    QRect inner = v->contentsRect();
    int width = inner.width(), height = inner.height();
    int total = 0;
    for (int h : m_model->heights) total += h;
    if (total > height) width -= v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
    return {0, 0, std::max(0, width), height};
}

// ---------------------------------------------------------------- shape

bool GridCtrl::SetRowCount(int rows) {
    // A closed edit still waiting refers to a cell by row and column, so it is delivered before
    // the shape changes under it.
    settleEdit();
    if (rows < 0) return false;
    GridModel& m = *m_model;
    // The fixed rows can't be cut away: asking for fewer leaves just them, and DeleteNonFixedRows
    // builds on this.
    rows = std::max(rows, m.fixedRows);
    bool saved = m_inEdit;
    m_inEdit = true;
    // The header row is missing so far, so the change can't be put as an insert of view rows and a
    // reset is used.
    if (rows < m.hr() || m.rows() < m.hr()) {
        m.beginResetModel();
        // Growth goes through newRow(), as resize alone would add rows without cells. The resize
        // below then only ever cuts.
        while (m.rows() < rows) {
            m.cells.push_back(m.newRow());
            m.heights.push_back(m_defHeight);
        }
        m.cells.resize(std::size_t(rows));
        m.heights.resize(std::size_t(rows));
        m.endResetModel();
    } else if (rows > m.rows()) {
        // The last index is inclusive. Growing from 3 to 5 rows with hr() 1 announces view rows 2
        // to 3; cutting from 5 to 3 below announces the removal of the same two.
        m.beginInsertRows({}, m.rows() - m.hr(), rows - m.hr() - 1);
        while (m.rows() < rows) {
            m.cells.push_back(m.newRow());
            m.heights.push_back(m_defHeight);
        }
        m.endInsertRows();
    } else if (rows < m.rows()) {
        m.beginRemoveRows({}, rows - m.hr(), m.rows() - m.hr() - 1);
        m.cells.resize(std::size_t(rows));
        m.heights.resize(std::size_t(rows));
        m.endRemoveRows();
    }
    m_inEdit = saved;
    // The focus is kept by position, so it is given up once its row no longer exists.
    if (m_focus.row >= rows) m_focus = {};
    clipMergesAndHeads();
    applyGeometry();
    return true;
}

// Existing cells keep their contents up to the new count, and added columns start at the default
// width. Every row is resized along with widths, which keeps the rectangle that valid() relies on.
bool GridCtrl::SetColumnCount(int cols) {
    settleEdit();
    if (cols < 0) return false;
    GridModel& m = *m_model;
    cols = std::max(cols, m.fixedCols);
    m.beginResetModel();
    m.widths.resize(std::size_t(cols), kDefaultWidth);
    for (auto& row : m.cells) row.resize(std::size_t(cols));
    m.endResetModel();
    if (m_focus.col >= cols) m_focus = {};
    clipMergesAndHeads();
    applyGeometry();
    return true;
}

bool GridCtrl::SetFixedRowCount(int rows) {
    if (rows < 0) return false;
    GridModel& m = *m_model;
    // Missing rows are added while fixedRows still has its old value; SetRowCount then works with
    // the offsets the view currently knows.
    if (rows > m.rows()) SetRowCount(rows);
    // A changed fixed count can move row 0 into or out of the header and so renumber the view
    // rows, hence the reset.
    m.beginResetModel();
    m.fixedRows = rows;
    m.updateHeads();
    // Overwrites whatever format these cells had, so a special format for a title is set after
    // this call. SetFixedColumnCount leaves formats alone.
    for (int r = 0; r < rows && r < m.rows(); ++r)
        for (auto& c : m.cells[r]) c.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    m.endResetModel();
    applyGeometry();
    return true;
}

bool GridCtrl::SetFixedColumnCount(int cols) {
    if (cols < 0) return false;
    GridModel& m = *m_model;
    if (cols > m.cols()) SetColumnCount(cols);
    m.beginResetModel();
    m.fixedCols = cols;
    m.updateHeads();
    m.endResetModel();
    applyGeometry();
    return true;
}

int GridCtrl::GetRowCount() const { return m_model->rows(); }
int GridCtrl::GetColumnCount() const { return m_model->cols(); }
int GridCtrl::GetFixedRowCount() const { return m_model->fixedRows; }
int GridCtrl::GetFixedColumnCount() const { return m_model->fixedCols; }

// Returns the position of the new row, or -1 when there are no columns, since the heading needs a
// cell in column 0. A negative or too large position appends.
int GridCtrl::InsertRow(std::string_view heading, int before) {
    settleEdit();
    GridModel& m = *m_model;
    if (m.cols() == 0) return -1;
    int pos = (before < 0 || before >= m.rows()) ? m.rows() : before;
    bool saved = m_inEdit;
    m_inEdit = true;
    m.insertRowAt(pos);
    m_inEdit = saved;
    m.cells[pos][0].text = q(heading);
    m.changed(pos, 0);
    // The focus stays with its cell: focus in row 4 and a row inserted at 2 gives row 5.
    if (m_focus.row >= pos) ++m_focus.row;
    applyGeometry();
    return pos;
}

bool GridCtrl::DeleteRow(int row) {
    settleEdit();
    GridModel& m = *m_model;
    if (row < 0 || row >= m.rows()) return false;
    bool saved = m_inEdit;
    m_inEdit = true;
    // Removing the current row makes the view choose another current cell. Without the quiet flag,
    // onPressed would report that as a selection by the user and move m_focus.
    m_quiet = true;
    m.removeRowAt(row);
    m_quiet = false;
    m_inEdit = saved;
    if (m_focus.row == row) m_focus = {};
    else if (m_focus.row > row) --m_focus.row;
    if (row < m.fixedRows) --m.fixedRows;
    applyGeometry();
    return true;
}

bool GridCtrl::DeleteNonFixedRows() { return SetRowCount(m_model->fixedRows); }

void GridCtrl::DeleteAllItems() {
    settleEdit();
    GridModel& m = *m_model;
    m.beginResetModel();
    m.cells.clear();
    m.heights.clear();
    m.widths.clear();
    m.fixedRows = m.fixedCols = 0;
    m.merges.clear();
    m.updateHeads();
    m.endResetModel();
    m_focus = {};
    applyGeometry();
}

// Rows trade places with their heights. Focus, selection and merges belong to positions and stay
// where they are.
bool GridCtrl::SwapRows(int a, int b) {
    settleEdit();
    GridModel& m = *m_model;
    if (a < 0 || b < 0 || a >= m.rows() || b >= m.rows()) return false;
    if (a == b) return true;
    std::swap(m.cells[a], m.cells[b]);
    std::swap(m.heights[a], m.heights[b]);
    m.changedRow(a);
    m.changedRow(b);
    applyGeometry();
    return true;
}

// ---------------------------------------------------------------- cells

bool GridCtrl::IsValid(int row, int col) const { return m_model->valid(row, col); }
bool GridCtrl::IsCellFixed(int row, int col) const { return m_model->valid(row, col) && m_model->fixed(row, col); }

bool GridCtrl::SetItemText(int row, int col, std::string_view text) {
    // Delivers a waiting edit first; settled later, it would overwrite the text being set here.
    settleEdit();
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    c->text = q(text);
    m_model->changed(row, col);
    // The corner cell is drawn by the corner button, which no model change repaints.
    if (row < m_model->hr() && col < m_model->hc())
        if (QTableView* v = view())
            if (auto* corner = v->findChild<QAbstractButton*>()) corner->update();
    return true;
}

// Settling first makes the text of an editor that has just closed visible to the caller. This can
// run the owner's GVN_ENDLABELEDIT handler inside the getter, so the cell is looked up only
// afterwards.
std::string GridCtrl::GetItemText(int row, int col) const {
    settleEdit();
    const GridCell* c = m_model->cell(row, col);
    return c ? s(c->text) : std::string();
}

// No change is signalled, because the view never shows this value.
bool GridCtrl::SetItemData(int row, int col, std::intptr_t data) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    c->data = data;
    return true;
}

std::intptr_t GridCtrl::GetItemData(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c ? c->data : 0;
}

bool GridCtrl::SetItemFormat(int row, int col, unsigned format) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    c->format = format;
    m_model->changed(row, col);
    return true;
}

unsigned GridCtrl::GetItemFormat(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c ? c->format : 0;
}

bool GridCtrl::SetItemState(int row, int col, unsigned state) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    // These three bits are derived from the fixed counts, m_focus and the view's selection in
    // GetItemState; stored copies would go stale.
    c->state = state & ~(GVIS_FOCUSED | GVIS_SELECTED | GVIS_FIXED);
    m_model->changed(row, col);
    return true;
}

unsigned GridCtrl::GetItemState(int row, int col) const {
    settleEdit();
    const GridCell* c = m_model->cell(row, col);
    if (!c) return 0;
    unsigned st = c->state;
    if (m_model->fixed(row, col)) st |= GVIS_FIXED;
    if (m_focus == CellID{row, col}) st |= GVIS_FOCUSED;
    if (IsCellSelected(row, col)) st |= GVIS_SELECTED;
    return st;
}

bool GridCtrl::SetItemFgColour(int row, int col, COLORREF clr) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    c->fg = clr;
    m_model->changed(row, col);
    return true;
}

bool GridCtrl::SetItemBkColour(int row, int col, COLORREF clr) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    c->bg = clr;
    m_model->changed(row, col);
    return true;
}

COLORREF GridCtrl::GetItemFgColour(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c ? c->fg : CLR_DEFAULT;
}

COLORREF GridCtrl::GetItemBkColour(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c ? c->bg : CLR_DEFAULT;
}

bool GridCtrl::SetCellType(int row, int col, GridCellType type) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    // Type and options matter only when the next editor is created, so nothing needs repainting.
    c->type = type;
    return true;
}

GridCellType GridCtrl::GetCellType(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c ? c->type : GridCellType::Text;
}

// With dropDownList true the editor's text can't be typed, and UserEdit refuses a text that is not
// among the options.
bool GridCtrl::SetCellOptions(int row, int col, std::vector<std::string> options, bool dropDownList) {
    GridCell* c = m_model->cell(row, col);
    if (!c) return false;
    c->options.clear();
    for (const auto& o : options) c->options << q(o);
    c->dropList = dropDownList;
    return true;
}

std::vector<std::string> GridCtrl::GetCellOptions(int row, int col) const {
    std::vector<std::string> out;
    if (const GridCell* c = m_model->cell(row, col))
        for (const auto& o : c->options) out.push_back(s(o));
    return out;
}

// ---------------------------------------------------------------- geometry

bool GridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= m_model->cols()) return false;
    m_model->widths[col] = std::max(0, width);
    applyGeometry();
    return true;
}

int GridCtrl::GetColumnWidth(int col) const {
    return (col >= 0 && col < m_model->cols()) ? m_model->widths[col] : 0;
}

// The outer width needed to show all columns: frame on both sides and room for a vertical scroll
// bar, whether or not one is showing. Without a view it is the bare sum of the widths.
int GridCtrl::ColumnsExtent() const {
    int width = 0;
    for (int c = 0; c < m_model->cols(); ++c) width += m_model->widths[c];
    if (QTableView* v = view()) width += 2 * v->frameWidth() + v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
    return width;
}

bool GridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= m_model->rows()) return false;
    m_model->heights[row] = std::max(0, height);
    applyGeometry();
    return true;
}

int GridCtrl::GetRowHeight(int row) const {
    return (row >= 0 && row < m_model->rows()) ? m_model->heights[row] : 0;
}

// Applies to rows added from now on. The copy in GridCtrl survives Create, and the one in the
// model serves insertRowAt.
void GridCtrl::SetDefCellHeight(int height) {
    m_defHeight = height;
    m_model->defHeight = height;
}

// Shares spare width among the columns and never narrows them. Fixed columns count towards the
// total even when they are not widened themselves.
void GridCtrl::ExpandColumnsToFit(bool expandFixed) {
    GridModel& m = *m_model;
    int first = expandFixed ? 0 : m.fixedCols;
    int n = m.cols() - first;
    if (n <= 0) return;
    int total = 0;
    for (int w : m.widths) total += w;
    int diff = GetClientRect().Width() - total;
    if (diff <= 0) return;
    // Whole division leaves a remainder, which goes to the last column so that the sum fits
    // exactly: 10 spare pixels over 3 columns add 3, 3 and 4.
    for (int c = first; c < m.cols(); ++c) m.widths[c] += diff / n;
    m.widths[m.cols() - 1] += diff % n;
    applyGeometry();
}

void GridCtrl::ExpandRowsToFit(bool expandFixed) {
    GridModel& m = *m_model;
    int first = expandFixed ? 0 : m.fixedRows;
    int n = m.rows() - first;
    if (n <= 0) return;
    int total = 0;
    for (int h : m.heights) total += h;
    int diff = GetClientRect().Height() - total;
    if (diff <= 0) return;
    for (int r = first; r < m.rows(); ++r) m.heights[r] += diff / n;
    m.heights[m.rows() - 1] += diff % n;
    applyGeometry();
}

// Rows grow at most until their sum equals the inner height. GetClientRect takes off the scroll
// bar only above that, so the width just used for the columns still holds.
void GridCtrl::ExpandToFit(bool expandFixed) {
    ExpandColumnsToFit(expandFixed);
    ExpandRowsToFit(expandFixed);
}

namespace {
// Measures without drawing. Wrapped text is laid out in the column width less 8 pixels, so 80
// gives 72, and at least 1; other text gets a box too large to limit it. Empty text still counts
// as one line high.
QSize textSize(const QFontMetrics& fm, const GridCell& c, int width) {
    if (c.text.isEmpty()) return {0, fm.height()};
    int flags = (c.format & DT_WORDBREAK) ? Qt::TextWordWrap : 0;
    QRect r = fm.boundingRect(QRect(0, 0, (c.format & DT_WORDBREAK) ? std::max(1, width - 8) : 100000, 100000),
                              flags, c.text);
    return r.size();
}
}  // namespace

// Takes the tallest cell plus 6 pixels, so 30 gives 36. Wrapped cells depend on the column widths,
// so those should be settled before this is called.
bool GridCtrl::AutoSizeRow(int row) {
    if (row < 0 || row >= m_model->rows()) return false;
    QFontMetrics fm(view() ? view()->font() : QFont());
    int h = fm.height();
    for (int c = 0; c < m_model->cols(); ++c)
        h = std::max(h, textSize(fm, m_model->cells[row][c], m_model->widths[c]).height());
    m_model->heights[row] = h + 6;
    applyGeometry();
    return true;
}

void GridCtrl::AutoSizeRows() {
    for (int r = 0; r < m_model->rows(); ++r) AutoSizeRow(r);
}

// Uses the widest text, titles included, plus 10 pixels; a column of empty cells ends up 10 wide.
// The text is measured as a single line even where the cell wraps.
bool GridCtrl::AutoSizeColumn(int col) {
    if (col < 0 || col >= m_model->cols()) return false;
    QFontMetrics fm(view() ? view()->font() : QFont());
    int w = 0;
    for (int r = 0; r < m_model->rows(); ++r) w = std::max(w, fm.horizontalAdvance(m_model->cells[r][col].text));
    m_model->widths[col] = w + 10;
    applyGeometry();
    return true;
}

void GridCtrl::AutoSizeColumns() {
    for (int c = 0; c < m_model->cols(); ++c) AutoSizeColumn(c);
}

int GridCtrl::GetScrollPos(bool vertical) const {
    QTableView* v = view();
    if (!v) return 0;
    return vertical ? v->verticalScrollBar()->value() : v->horizontalScrollBar()->value();
}

void GridCtrl::SetScrollPos(int pos, bool vertical) {
    QTableView* v = view();
    if (!v) return;
    // A scroll bar clamps its value to its present range. Carrying out the pending layout first
    // updates that range, so a position valid for newly added rows isn't cut short. Positions are
    // pixels, as both directions scroll per pixel.
    v->doItemsLayout();
    if (vertical) v->verticalScrollBar()->setValue(pos);
    else v->horizontalScrollBar()->setValue(pos);
}

void GridCtrl::EnsureVisible(int row, int col) {
    // Cells shown by a header have no index, so nothing scrolls for them.
    QModelIndex i = indexOf(row, col);
    if (i.isValid() && view()) view()->scrollTo(i);
}

// ---------------------------------------------------------------- behaviour

void GridCtrl::SetEditable(bool editable) {
    m_editable = editable;
    applySelectionMode();
}

void GridCtrl::SetListMode(bool listMode) {
    m_listMode = listMode;
    applySelectionMode();
}

void GridCtrl::SetSingleRowSelection(bool single) {
    m_singleRow = single;
    applySelectionMode();
}

void GridCtrl::SetFixedColumnSelection(bool on) {
    m_fixedColSel = on;
    applySelectionMode();
}

void GridCtrl::SetFixedRowSelection(bool on) {
    m_fixedRowSel = on;
    applySelectionMode();
}

void GridCtrl::SetGridLines(bool on) {
    if (view()) view()->setShowGrid(on);
}

// The one test for editing, used by the item flags, by beginEdit and by UserEdit: the grid must
// allow it, and the cell must be neither fixed nor read-only.
bool GridCtrl::cellEditable(int row, int col) const {
    const GridCell* c = m_model->cell(row, col);
    return c && m_editable && !m_model->fixed(row, col) && !(c->state & GVIS_READONLY);
}

// Grid coordinates to a view index. Positions outside the grid and cells shown by the headers give
// an invalid index, which callers take as nothing to act on in the view.
QModelIndex GridCtrl::indexOf(int row, int col) const {
    if (!m_model->valid(row, col) || row < m_model->hr() || col < m_model->hc()) return {};
    return m_model->index(row - m_model->hr(), col - m_model->hc());
}

// ---------------------------------------------------------------- focus and selection

void GridCtrl::SetFocusCell(int row, int col) {
    m_focus = m_model->valid(row, col) ? CellID{row, col} : CellID{};
    QTableView* v = view();
    if (!v) return;
    m_quiet = true;
    QModelIndex i = indexOf(row, col);
    v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    m_quiet = false;
}

// Moves focus and selection as a user's click would: m_quiet is not set, so a new current cell
// goes through onPressed, which updates m_focus and notifies the owner.
void GridCtrl::selectForFocus(int row, int col) {
    QTableView* v = view();
    QModelIndex i = indexOf(row, col);
    if (!v || !i.isValid()) return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_listMode) flags |= QItemSelectionModel::Rows;
    v->selectionModel()->setCurrentIndex(i, flags);
}

void GridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol) {
    QTableView* v = view();
    if (!v) return;
    // The start is raised to the first body cell: with one fixed row, a range from row 0 begins at
    // row 1. The end is not adjusted, and if it lies outside the body the selection is cleared.
    QModelIndex a = indexOf(std::max(minRow, m_model->hr()), std::max(minCol, m_model->hc()));
    QModelIndex b = indexOf(maxRow, maxCol);
    m_quiet = true;
    if (a.isValid() && b.isValid())
        v->selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
    else
        v->selectionModel()->clearSelection();
    m_quiet = false;
}

// The box around the selected cells, not the exact set: cells (2, 1) and (4, 3) give rows 2 to 4
// and columns 1 to 3. A negative minimum marks that nothing has been recorded yet.
GridCellRange GridCtrl::GetSelectedCellRange() const {
    GridCellRange range;
    QTableView* v = view();
    if (!v) return range;
    for (const QModelIndex& i : v->selectionModel()->selectedIndexes()) {
        int r = i.row() + m_model->hr(), c = i.column() + m_model->hc();
        if (range.minRow < 0 || r < range.minRow) range.minRow = r;
        if (range.minCol < 0 || c < range.minCol) range.minCol = c;
        range.maxRow = std::max(range.maxRow, r);
        range.maxCol = std::max(range.maxCol, c);
    }
    return range;
}

bool GridCtrl::IsCellSelected(int row, int col) const {
    QModelIndex i = indexOf(row, col);
    return i.isValid() && view() && view()->selectionModel()->isSelected(i);
}

// Counts cells, not rows: one row selected in list mode counts once for each of its selected
// cells. GetSelectedRows gives the rows.
int GridCtrl::GetSelectedCount() const {
    return view() ? int(view()->selectionModel()->selectedIndexes().size()) : 0;
}

std::vector<int> GridCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    QTableView* v = view();
    if (!v) return rows;
    for (const QModelIndex& i : v->selectionModel()->selectedIndexes()) rows.push_back(i.row() + m_model->hr());
    // Each selected cell adds its row, and unique removes only neighbouring duplicates, so sorting
    // comes first: 4, 2, 4 becomes 2, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void GridCtrl::ClearSelection() {
    if (!view()) return;
    m_quiet = true;
    view()->selectionModel()->clearSelection();
    m_quiet = false;
}

void GridCtrl::Refresh() {
    if (view()) view()->viewport()->update();
}

// ---------------------------------------------------------------- notifications

void GridCtrl::onPressed(int row, int col, bool) {
    if (m_quiet) return;
    if (m_focus == CellID{row, col}) return;
    NotifyInfo changing;
    changing.code = GVN_SELCHANGING;
    changing.row = row;
    changing.column = col;
    Notify(changing);
    m_focus = {row, col};
    NotifyInfo changed;
    changed.code = GVN_SELCHANGED;
    changed.row = row;
    changed.column = col;
    Notify(changed);
}

void GridCtrl::onClicked(int row, int col) {
    NotifyInfo info;
    info.code = NM_CLICK;
    info.row = row;
    info.column = col;
    Notify(info);
}

void GridCtrl::onDoubleClicked(int row, int col) {
    NotifyInfo info;
    info.code = NM_DBLCLK;
    info.row = row;
    info.column = col;
    Notify(info);
}

void GridCtrl::onRightClicked(int row, int col, Point p) {
    NotifyInfo info;
    info.code = NM_RCLICK;
    info.row = row;
    info.column = col;
    info.point = p;
    Notify(info);
}

bool GridCtrl::beginEdit(int row, int col) {
    if (!cellEditable(row, col)) return false;
    NotifyInfo info;
    info.code = GVN_BEGINLABELEDIT;
    info.row = row;
    info.column = col;
    // A negative answer from the owner forbids the edit. m_inEdit is set only after that, and
    // endEdit clears it.
    if (Notify(info) < 0) return false;
    m_inEdit = true;
    return true;
}

void GridCtrl::editorClosed(int row, int col, std::string text) {
    // There is room for one waiting edit only, so an earlier one is delivered before it would be
    // replaced.
    settleEdit();
    m_closedEdit = ClosedEdit{row, col, std::move(text)};
}

// Delivers the parked edit, if there is one. It is reached from the delegate's queued call or
// earlier, from any method that must see the final text. It is const because getters such as
// GetItemText call it.
void GridCtrl::settleEdit() const {
    if (!m_closedEdit) return;
    const ClosedEdit e = std::move(*m_closedEdit);
    // The slot is emptied before endEdit notifies the owner. A handler that calls GetItemText
    // comes back here, finds nothing waiting, and the edit isn't reported a second time.
    m_closedEdit.reset();
    const_cast<GridCtrl*>(this)->endEdit(e.row, e.col, e.text);
}

void GridCtrl::endEdit(int row, int col, const std::string& text) {
    m_inEdit = false;
    GridCell* c = m_model->cell(row, col);
    if (!c) return;
    QString old = c->text;
    QString now = q(text);
    // Only a changed text is news to the owner, and it is already in the cell
    // when the owner hears of it.
    if (now == old) return;
    c->text = now;
    c->state |= GVIS_MODIFIED;
    m_model->changed(row, col);
    NotifyInfo info;
    info.code = GVN_ENDLABELEDIT;
    info.row = row;
    info.column = col;
    if (Notify(info) < 0) {
        // The handler may have deleted rows or changed the cell, so the pointer from before the
        // notification is not used again. The old text returns only if the cell still holds the
        // refused one; a text the handler put there stays.
        if (GridCell* again = m_model->cell(row, col); again && again->text == now) {
            again->text = old;
            m_model->changed(row, col);
        }
    }
}

// Sends a click to the place where the cell is shown, so it takes the same path through the view
// as a user's. Returns false for an invalid cell, a disabled window, or a body cell with no
// visible rectangle.
bool GridCtrl::clickCell(int row, int col, int how) {
    QTableView* v = view();
    if (!v || !m_model->valid(row, col) || !IsWindowEnabled()) return false;
    const auto press = static_cast<detail::Press>(how);
    // Positions are read from the view below, so its layout has to be up to date first.
    detail::layOut(v);
    if (QModelIndex i = indexOf(row, col); i.isValid()) {
        const QRect r = detail::shownRect(v, i);
        return !r.isEmpty() && detail::clickAt(v->viewport(), r.center(), press);
    }
    // A title: the section of the column's or the row's header; the corner
    // takes no click.
    const bool columnTitle = row < m_model->hr();
    if (columnTitle && col < m_model->hc()) return false;
    return columnTitle ? detail::clickSection(v->horizontalHeader(), col - m_model->hc(), press)
                       : detail::clickSection(v->verticalHeader(), row - m_model->hr(), press);
}

bool GridCtrl::UserClick(int row, int col) { return clickCell(row, col, int(detail::Press::Left)); }

bool GridCtrl::UserDoubleClick(int row, int col) { return clickCell(row, col, int(detail::Press::Double)); }

bool GridCtrl::UserRightClick(int row, int col) { return clickCell(row, col, int(detail::Press::Right)); }

// Carries out an edit without opening an editor, with the same checks and notifications as a typed
// one. True means the edit went through endEdit, even if the owner's answer there restored the old
// text.
bool GridCtrl::UserEdit(int row, int col, std::string_view text) {
    if (!cellEditable(row, col) || !IsWindowEnabled()) return false;
    // cellEditable has already found the cell, so the pointer isn't null. It is not used after
    // selectForFocus, whose handlers may reshape the grid; beginEdit checks the position anew.
    const GridCell* c = m_model->cell(row, col);
    if (c->type == GridCellType::Combo && c->dropList && !c->options.contains(q(text))) return false;
    if (m_focus != CellID{row, col}) selectForFocus(row, col);
    if (!beginEdit(row, col)) return false;
    endEdit(row, col, std::string(text));
    return true;
}

// ---------------------------------------------------------------- merged cells

void GridCtrl::clipMergesAndHeads() {
    GridModel& m = *m_model;
    // Remembers the offsets, because clipping can switch a header on or off. If one fixed row gets
    // a merge, hr() falls from 1 to 0 and grid row 0 turns into view row 0; all view rows are
    // renumbered, which only a reset can tell the view.
    const int hr = m.hr(), hc = m.hc();
    m.clipMerges();
    if (m.hr() != hr || m.hc() != hc) m.reset();
}

// The end is cut to the grid, but a start outside it is refused. Older merges that share even one
// cell with the new range are removed whole: rows and columns 1 to 2 give way to rows and columns
// 2 to 3 because of cell (2, 2).
bool GridCtrl::MergeCells(int minRow, int minCol, int maxRow, int maxCol) {
    GridModel& m = *m_model;
    GridCellRange g{minRow, minCol, std::min(maxRow, m.rows() - 1), std::min(maxCol, m.cols() - 1)};
    if (!g.IsValid() || !m.valid(g.minRow, g.minCol)) return false;
    std::vector<GridCellRange> kept;
    for (const auto& o : m.merges)
        if (o.maxRow < g.minRow || o.minRow > g.maxRow || o.maxCol < g.minCol || o.minCol > g.maxCol) kept.push_back(o);
    kept.push_back(g);
    m.merges = std::move(kept);
    clipMergesAndHeads();
    applyGeometry();
    return true;
}

void GridCtrl::UnMergeAll() {
    m_model->merges.clear();
    clipMergesAndHeads();
    applyGeometry();
}

// A cell outside any merge is returned as a range of just itself, so callers need no special case.
GridCellRange GridCtrl::GetMergedRange(int row, int col) const {
    if (const GridCellRange* g = m_model->mergeAt(row, col)) return *g;
    return {row, col, row, col};
}

bool GridCtrl::IsMergedCell(int row, int col) const { return m_model->mergeAt(row, col) != nullptr; }

// ---------------------------------------------------------------- report files

std::vector<std::vector<std::string>> GridCtrl::RowTexts() const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < GetRowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < GetColumnCount(); ++c) cells.push_back(GetItemText(r, c));
        rows.push_back(std::move(cells));
    }
    return rows;
}

namespace {
void fileError(const Wnd* owner, const std::string& path) {
    MessageBox(owner, "无法访问文件 " + path + "。", "", MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

bool GridCtrl::Save(const std::string& path, char separator) const {
    if (!win::ReplaceFile(path, FormatReport(RowTexts(), separator))) {
        fileError(this, path);
        return false;
    }
    return true;
}

bool GridCtrl::Load(const std::string& path, char separator, int rows) {
    // Reading and parsing come before the grid is emptied, so a file that can't be read leaves the
    // present contents untouched.
    const std::optional<std::string> bytes = win::ReadRegularFile(path);
    if (!bytes) {
        fileError(this, path);
        return false;
    }
    const ReportRows lines = ParseReport(*bytes, separator);
    DeleteAllItems();
    // The extra row is for the titles: a limit of 10 allows 11 lines. Negative limits count as 0
    // and leave room for the titles alone.
    SetRowCount(std::max(0, rows) + 1);
    // Starts at the greatest width so that lines of any accepted length can be stored before the
    // title line decides the count. SetItemText returns false for cells beyond it, and they are
    // skipped.
    SetColumnCount(kReportMaxColumns);
    int cols = 0;
    for (size_t r = 0; r < lines.size() && int(r) < GetRowCount(); ++r) {
        if (r == 0) cols = int(lines[0].size());
        for (size_t c = 0; c < lines[r].size(); ++c) SetItemText(int(r), int(c), lines[r][c]);
    }
    // The first line sets the number of columns: with 3 titles, the fourth and fifth value of a
    // longer line are dropped. An empty file leaves 0 columns.
    SetColumnCount(cols);
    // Follows the filling so that the title row exists and gets its centred format; an empty file
    // has no title row to fix.
    SetFixedRowCount(lines.empty() ? 0 : 1);
    SetRowCount(int(lines.size()));
    AutoSizeRows();
    ExpandColumnsToFit();
    return true;
}

}  // namespace ui
