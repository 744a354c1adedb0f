#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// The one way a worker thread hands a function to the thread of a QObject
// (mostly the main thread): it is queued there and runs unless the object is
// destroyed first, as QMetaObject::invokeMethod with Qt::QueuedConnection.
//
// Why not that call directly: Qt from the distribution is built without
// ThreadSanitizer, so the order its event queue gives (everything the worker
// did before posting comes before the call; the call comes before the call
// object is freed, on whichever thread drops the last reference) is
// invisible to the sanitizer, which then reports the queue's own bookkeeping
// as races. The call object here tells the sanitizer exactly those two
// orders, no more: a worker that goes on writing what it handed over, or
// the call writing what the worker still reads, is still reported.
// Without the sanitizer the marks compile to nothing.
#if defined(__SANITIZE_THREAD__)
#define KELVARY_QUEUED_CALL_MARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVARY_QUEUED_CALL_MARKS 1
#endif
#endif

#ifdef KELVARY_QUEUED_CALL_MARKS
// The sanitizer runtime's own annotations (its sanitizer/tsan_interface.h).
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace queued_call_detail {

#ifdef KELVARY_QUEUED_CALL_MARKS
inline void acquire(void* mark) { __tsan_acquire(mark); }
inline void release(void* mark) { __tsan_release(mark); }
#else
inline void acquire(void*) {}
inline void release(void*) {}
#endif

template <class Fn>
class QueuedCall {
public:
    explicit QueuedCall(Fn fn) : fn_(std::move(fn)) { release(this); }
    QueuedCall(QueuedCall&& other) noexcept : fn_(take(other)) { release(this); }
    QueuedCall(const QueuedCall&) = delete;
    QueuedCall& operator=(const QueuedCall&) = delete;
    QueuedCall& operator=(QueuedCall&&) = delete;
    // Runs first on a thread that drops Qt's last reference after the call
    // ran elsewhere: what the call did comes before the captures are freed.
    ~QueuedCall() { acquire(this); }

    void operator()()
    {
        acquire(this);
        fn_();
        release(this);
    }

private:
    static Fn take(QueuedCall& other)
    {
        acquire(&other);
        return std::move(other.fn_);
    }

    Fn fn_;
};

} // namespace queued_call_detail

template <class Fn>
bool queueCall(QObject* context, Fn fn)
{
    return QMetaObject::invokeMethod(context, queued_call_detail::QueuedCall<Fn>(std::move(fn)),
                                     Qt::QueuedConnection);
}
