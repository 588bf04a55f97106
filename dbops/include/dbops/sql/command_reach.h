#pragma once
// What one command of a CAD module meets when the catalog cannot be reached:
// the server is asked once, the command's later statements fail at once, and
// the module tells its user once, in the words the IntelliCAD module uses.
#include <cstdint>

namespace dbops {

inline constexpr const char* kCatalogUnreachableText = "无法连接到数据库,请检查数据库设置或网络连接!";
inline constexpr const char* kCatalogUnreachableCaption = "提示信息";

// Held for the length of a command: from its start on, a catalog found
// unreachable is not asked again within the command; when the outermost
// command ends, statements try the server again (other modules of the host
// do not mark their commands).
class CommandReach {
public:
    CommandReach();
    ~CommandReach();
    CommandReach(const CommandReach&) = delete;
    CommandReach& operator=(const CommandReach&) = delete;

    // The command running now (the innermost one), null outside a command.
    static const CommandReach* Current();

    // Whether a statement of this command found the module's catalog
    // unreachable (a storage server that is down is not the catalog).
    bool lost() const;
    // A stored login that could not be checked because the catalog was not
    // reached: the user is logged in as far as the workstation knows, so
    // "log in first" would be wrong.
    bool loginUncheckable() const;

private:
    uint64_t mark_;
    bool outermost_;
    const CommandReach* outer_;
};

}  // namespace dbops
