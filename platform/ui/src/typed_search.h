#pragma once
// What a list does with the text typed into it: the entry that begins with
// it is selected, however the text came (one key at a time, or a whole word
// from an input method) and however slowly.
#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QString>

namespace ui::detail {

class TypedSearch {
public:
    // The text typed next into the view; the column holds the texts.
    void search(QAbstractItemView& view, const QString& typed, int column = 0);

private:
    QString m_typed;
    // The entry the last search chose: a selection made otherwise starts a
    // search afresh.
    QPersistentModelIndex m_chosen;
};

}  // namespace ui::detail
