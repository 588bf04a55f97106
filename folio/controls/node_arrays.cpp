/*
 * Inserts, finds and updates tree nodes by linear scans over one vector, whose order by parent
 * code Add maintains.
 */
#include "controls/node_arrays.h"

namespace folio {

template <class Node>
bool NodeArray<Node>::Add(const Node& node) {
    if (Contains(node.id)) return false;
    auto at = nodes.begin();
    while (at != nodes.end() && parentCodeOf(*at) < parentCodeOf(node)) ++at;
    // With parent codes 1, 2, 2 a new 2 lands at index 1.
    nodes.insert(at, node);
    return true;
}

template <class Node>
bool NodeArray<Node>::Contains(int id) const {
    for (const Node& n : nodes)
        if (n.id == id) return true;
    return false;
}

template <class Node>
void NodeArray<Node>::SetTreeItem(int id, ui::HTREEITEM item) {
    // Runs to the end, as children may follow anywhere.
    for (Node& n : nodes) {
        if (n.id == id) n.hItem = item;
        if (parentCodeOf(n) == id && n.hParentItem != item) n.hParentItem = item;
    }
}

template <class Node>
void NodeArray<Node>::GetTreeItem(int id, ui::HTREEITEM* out) const {
    for (const Node& n : nodes)
        if (n.id == id) {
            *out = n.hItem;
            return;
        }
}

void CRegionNodeArray::GetInsertPoint(int id, double* x, double* y) const {
    for (const RegionNode& n : nodes)
        if (n.id == id) {
            *x = n.x;
            *y = n.y;
            return;
        }
}

// The header declares both extern, so without these instantiations callers would not link.
template class NodeArray<ProjectNode>;
template class NodeArray<RegionNode>;

}  // namespace folio
