#pragma once
// The flat node lists the project and region trees are built from: unique by
// id, ordered by parent code (a node added later standing before earlier ones
// of the same parent code), each remembering its tree item and its parent's.
#include <string>
#include <vector>

#include "ui/tree_ctrl.h"

namespace folio {

struct ProjectNode {
    std::string name;
    int id = 0;
    int parentCode = 0;
    int status = 0;  // PStatus; 3 a level the user is not assigned to
    ui::HTREEITEM hItem = ui::TVI_ROOT;
    ui::HTREEITEM hParentItem = ui::TVI_ROOT;
};

struct RegionNode {
    int id = 0;
    int parentId = 0;
    std::string name;
    std::string insertPointNumber;
    double x = 0, y = 0;
    ui::HTREEITEM hItem = ui::TVI_ROOT;
    ui::HTREEITEM hParentItem = ui::TVI_ROOT;
};

inline int parentCodeOf(const ProjectNode& n) { return n.parentCode; }
inline int parentCodeOf(const RegionNode& n) { return n.parentId; }

template <class Node>
class NodeArray {
public:
    virtual ~NodeArray() = default;
    // Inserts the node before the first with a parent code at least its own;
    // false (nothing changed) when a node of that id is there already.
    bool Add(const Node& node);
    // A copy of node i (0 .. GetCount()-1, not checked).
    Node GetAt(int i) const { return nodes[static_cast<size_t>(i)]; }
    int GetCount() const { return static_cast<int>(nodes.size()); }
    bool Contains(int id) const;
    // The node's own item for id; the parent item for its children.
    void SetTreeItem(int id, ui::HTREEITEM item);
    // The item of the first node with that id; out untouched without one.
    void GetTreeItem(int id, ui::HTREEITEM* out) const;

protected:
    std::vector<Node> nodes;
};

class CProjectNodeArray : public NodeArray<ProjectNode> {};

class CRegionNodeArray : public NodeArray<RegionNode> {
public:
    // The insertion point of the first node with that id; outputs untouched without one.
    void GetInsertPoint(int id, double* x, double* y) const;
    void RemoveAll() { nodes.clear(); }
};

extern template class NodeArray<ProjectNode>;
extern template class NodeArray<RegionNode>;

}  // namespace folio
