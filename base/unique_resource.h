#pragma once
// A move-only owner for one system resource (a handle, a find handle, a GDI object, shell
// memory, ...). The close function is a template argument, so each kind of resource is a
// one-line alias, and "released on every path" is a property of the type.
#include <utility>

namespace vantrim {

template <typename T>
constexpr T zeroValue() noexcept { return T{}; }

// Invalid is a function giving the value that owns nothing (a pointer such as
// INVALID_HANDLE_VALUE cannot be a template argument itself).
template <typename T, auto Close, auto Invalid = zeroValue<T>>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) noexcept : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Invalid(); }
    [[nodiscard]] T release() noexcept { return std::exchange(value_, Invalid()); }
    void reset(T value = Invalid()) noexcept {
        T old = std::exchange(value_, value);
        if (old != Invalid()) Close(old);
    }

private:
    T value_ = Invalid();
};

// Runs a clean-up on every way out of a scope; for one-off clean-ups only.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { f_(); }

private:
    F f_;
};

} // namespace vantrim
