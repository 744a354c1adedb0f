#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// std::allocator, except that a new element given no value is left
// default-initialised (a double: not written at all) instead of zeroed.
template <class T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The values of a set curve: ten million of them are sized without a pass of
// zeros on one thread and then filled on all cores, each page first touched
// by the thread that fills it. A vector made or resized to n without values
// holds n values not yet set; one given a value (n, 0.0) holds that.
using CurveValues = std::vector<double, DefaultInitAllocator<double>>;
