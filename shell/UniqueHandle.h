#pragma once

#include <utility>

// Owns one handle of any kind (registry key, file, GDI object, ...) and closes it exactly once.
// Traits gives the handle type, its "no handle" value and how to close it.
template <typename Traits> class UniqueHandle {
  public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::invalid(); }

    // For APIs that return a handle through an out parameter.
    Handle* put() noexcept {
        reset();
        return &handle_;
    }

    Handle release() noexcept { return std::exchange(handle_, Traits::invalid()); }

    void reset(Handle handle = Traits::invalid()) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != Traits::invalid())
            Traits::close(old);
    }

  private:
    Handle handle_ = Traits::invalid();
};

// Traits for the many handle types whose "no handle" value is null and that one function closes.
template <typename Type, auto Close> struct NullHandleTraits {
    using Handle = Type;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type handle) noexcept { Close(handle); }
};
