#include "typed_search.h"

#include <QAbstractItemModel>

namespace ui::detail {

namespace {
// The first enabled row from `from` on (wrapping) whose text is the text
// (whole) or begins with it; -1 without one.
int rowWith(const QAbstractItemModel& model, const QModelIndex& root, int column, int from, const QString& text,
            bool whole) {
    const int rows = model.rowCount(root);
    for (int k = 0; k < rows; ++k) {
        const QModelIndex at = model.index((from + k) % rows, column, root);
        if (!(model.flags(at) & Qt::ItemIsEnabled)) continue;
        const QString shown = model.data(at, Qt::DisplayRole).toString();
        if (whole ? shown.compare(text, Qt::CaseInsensitive) == 0 : shown.startsWith(text, Qt::CaseInsensitive))
            return at.row();
    }
    return -1;
}
// The entry the text names whole, else the first that begins with it.
int rowNamed(const QAbstractItemModel& model, const QModelIndex& root, int column, int from, const QString& text) {
    const int whole = rowWith(model, root, column, from, text, true);
    return whole >= 0 ? whole : rowWith(model, root, column, from, text, false);
}
}  // namespace

void TypedSearch::search(QAbstractItemView& view, const QString& typed, int column) {
    QAbstractItemModel* model = view.model();
    if (!model || typed.isEmpty()) return;
    const QModelIndex root = view.rootIndex();
    const int rows = model->rowCount(root);
    if (rows == 0) return;
    const QModelIndex current = view.currentIndex();
    const int here = current.isValid() ? current.row() : 0;
    if (!current.isValid() || QModelIndex(m_chosen) != current) m_typed.clear();
    // The text goes on growing while an entry still begins with it, an entry
    // it names whole first; a text no entry begins with starts anew. One key
    // alone moves past the current entry, so that pressing it again steps
    // through the entries that begin with it; a whole word may name the
    // current entry itself.
    int row = -1;
    if (!m_typed.isEmpty()) row = rowNamed(*model, root, column, here, m_typed + typed);
    if (row >= 0) {
        m_typed += typed;
    } else {
        m_typed = typed;
        const bool oneKey = typed.size() == 1 || (typed.size() == 2 && typed.at(0).isHighSurrogate());
        row = current.isValid() && oneKey ? rowWith(*model, root, column, (here + 1) % rows, typed, false)
                                          : rowNamed(*model, root, column, here, typed);
    }
    if (row < 0) {
        m_chosen = QPersistentModelIndex();
        return;
    }
    const QModelIndex found = model->index(row, column, root);
    view.setCurrentIndex(found);
    view.scrollTo(found);
    m_chosen = view.currentIndex();
}

}  // namespace ui::detail
