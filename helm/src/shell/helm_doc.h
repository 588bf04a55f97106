#pragma once
// The program's document: it carries the title and nothing else, as the
// projects live in the database.
#include <string>

namespace helmapp {

class CHelmDoc {
public:
    CHelmDoc() = default;
    virtual ~CHelmDoc() = default;
    virtual bool OnNewDocument() { return true; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }

private:
    std::string m_strTitle;
};

}  // namespace helmapp
