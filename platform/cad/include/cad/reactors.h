/*
 * Supplies callbacks with empty bodies, so a derived class overrides just the events it needs and
 * the rest do nothing.
 */
#pragma once
// Editor reactors: the events modules watch.
#include <string>

namespace cad {

// Declared only, since the callbacks take Database by pointer; an override that uses db needs the
// full type.
class Database;

class EditorReactor {
public:
    // Virtual so that deleting through an EditorReactor pointer runs the derived destructor.
    virtual ~EditorReactor() = default;
    virtual void dwgFileOpened(Database* db, const std::string& fileName) { (void)db; (void)fileName; }
    // Returns void, so an override has no result with which to refuse the save.
    virtual void beginSave(Database* db, const std::string& intendedName) { (void)db; (void)intendedName; }
    // actualName: the file written (an automatic save's ".sv$" file too).
    virtual void saveComplete(Database* db, const std::string& actualName) { (void)db; (void)actualName; }
    virtual void beginClose(Database* db) { (void)db; }
    virtual void commandWillStart(const std::string& globalName) { (void)globalName; }
    virtual void commandEnded(const std::string& globalName) { (void)globalName; }
    virtual void commandCancelled(const std::string& globalName) { (void)globalName; }
    virtual void commandFailed(const std::string& globalName) { (void)globalName; }
    virtual void unknownCommand(const std::string& typed) { (void)typed; }
    virtual void sysVarWillChange(const std::string& name) { (void)name; }
    // Check success before relying on a new value: false reports an attempt that failed.
    virtual void sysVarChanged(const std::string& name, bool success) { (void)name; (void)success; }
};

}  // namespace cad
