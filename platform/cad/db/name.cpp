#include "cad/name.h"

#include <mutex>
#include <unordered_set>

namespace cad {
namespace {

struct Pool {
    std::mutex lock;
    // Node-based: a text keeps its place while others are added.
    std::unordered_set<std::string> texts;
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: names outlive static objects
    return *p;
}

}  // namespace

const std::string& Name::none() {
    static const std::string* empty = intern({});
    return *empty;
}

const std::string* Name::intern(std::string_view v) {
    Pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    return &*p.texts.emplace(v).first;
}

}  // namespace cad
