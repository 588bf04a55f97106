#pragma once
// Interned names: the layer, linetype and layout an entity names.
#include <string>
#include <string_view>

namespace cad {

// A drawing names a handful of layers and linetypes from each of its many
// entities; one copy of each text serves them all, so a name costs one
// pointer. Texts once named stay for the life of the process.
class Name {
public:
    Name() : s_(&none()) {}
    Name(std::string_view v) : s_(intern(v)) {}
    Name(const std::string& v) : s_(intern(v)) {}
    Name(const char* v) : s_(intern(v ? std::string_view(v) : std::string_view())) {}

    const std::string& str() const { return *s_; }
    operator const std::string&() const { return *s_; }
    operator std::string_view() const { return *s_; }
    const char* c_str() const { return s_->c_str(); }
    const char* data() const { return s_->data(); }
    bool empty() const { return s_->empty(); }
    size_t size() const { return s_->size(); }

    // One copy per text: equal names are the same copy.
    friend bool operator==(const Name& a, const Name& b) { return a.s_ == b.s_; }
    friend bool operator==(const Name& a, const char* b) { return *a.s_ == b; }
    friend bool operator==(const Name& a, const std::string& b) { return *a.s_ == b; }
    friend bool operator==(const Name& a, std::string_view b) { return *a.s_ == b; }
    friend std::string operator+(const Name& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const Name& b) { return std::string(a) + b.str(); }

private:
    static const std::string* intern(std::string_view v);
    static const std::string& none();
    const std::string* s_;
};

}  // namespace cad
