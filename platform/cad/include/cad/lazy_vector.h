#pragma once
// A vector that costs one pointer while it is empty.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace cad {

// Most objects of a drawing carry no reactors, extended data or unmodelled
// groups; a std::vector for each would cost three words per list on every
// object. This one allocates its vector on the first element and lets it go
// when cleared, and reads like a std::vector otherwise.
template <class T>
class LazyVector {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    LazyVector() = default;
    LazyVector(std::initializer_list<T> init) { *this = init; }
    LazyVector(std::vector<T> v) { *this = std::move(v); }
    LazyVector(const LazyVector& o) : v_(o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.v_)) {}
    LazyVector(LazyVector&&) noexcept = default;
    LazyVector& operator=(const LazyVector& o) {
        if (this != &o) v_ = o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.v_);
        return *this;
    }
    LazyVector& operator=(LazyVector&&) noexcept = default;
    LazyVector& operator=(std::vector<T> v) {
        v_ = v.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(v));
        return *this;
    }
    LazyVector& operator=(std::initializer_list<T> init) { return *this = std::vector<T>(init); }

    // The elements as a vector (an empty one shared by every empty list).
    const std::vector<T>& get() const { return v_ ? *v_ : none(); }
    operator const std::vector<T>&() const { return get(); }
    operator std::span<const T>() const { return get(); }
    // Takes the elements out, leaving the list empty.
    std::vector<T> release() {
        std::vector<T> out = v_ ? std::move(*v_) : std::vector<T>{};
        v_.reset();
        return out;
    }

    bool empty() const { return !v_ || v_->empty(); }
    size_t size() const { return v_ ? v_->size() : 0; }
    const T& operator[](size_t i) const { return (*v_)[i]; }
    T& operator[](size_t i) { return (*v_)[i]; }
    const T& back() const { return v_->back(); }
    T& back() { return v_->back(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    iterator begin() { return v_ ? v_->begin() : none().begin(); }
    iterator end() { return v_ ? v_->end() : none().end(); }

    void clear() { v_.reset(); }
    void push_back(T x) { mut().push_back(std::move(x)); }
    template <class... A>
    T& emplace_back(A&&... a) {
        return mut().emplace_back(std::forward<A>(a)...);
    }
    template <class It>
    void assign(It first, It last) {
        *this = std::vector<T>(first, last);
    }
    // Removes every element equal to x.
    void eraseValue(const T& x) {
        if (!v_) return;
        std::erase(*v_, x);
        if (v_->empty()) v_.reset();
    }

    bool operator==(const LazyVector& o) const { return get() == o.get(); }

private:
    std::vector<T>& mut() {
        if (!v_) v_ = std::make_unique<std::vector<T>>();
        return *v_;
    }
    static std::vector<T>& none() {
        static std::vector<T> empty;
        return empty;
    }
    std::unique_ptr<std::vector<T>> v_;
};

}  // namespace cad
