#pragma once

#include <memory>
#include <mutex>

// A set of texts that a language switch replaces whole while other threads
// (the link's reader, a build) pick texts from it: a caller keeps the set it
// took for as long as it holds it, and never sees half of a switch.
template <class Texts>
class TextsInForce {
public:
    std::shared_ptr<const Texts> get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

    void set(const Texts& texts)
    {
        // Built outside the lock; only the pointer swap is guarded, and a
        // reader still holding the old set keeps it alive until it lets go.
        auto replacement = std::make_shared<const Texts>(texts);
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.swap(replacement);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Texts> texts_ = std::make_shared<const Texts>();
};

// The one set of Texts in force for the whole program. Never destroyed: a
// thread nobody waits for (a build, the link's reader) may still pick a
// text when the program ends and its statics go.
template <class Texts>
TextsInForce<Texts>& textsInForce()
{
    static auto* inForce = new TextsInForce<Texts>;
    return *inForce;
}
