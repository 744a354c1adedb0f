#pragma once

#include "common/BuildProgress.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// A waveform build (a synthesis, a retiming, a program of regimes) that may
// take seconds runs here on a thread of its own, so the window's thread
// stays free for the user and for the link's hand-over. Only the newest
// build counts: starting another, cancelling or destroying this object
// cancels the one under way, and what an older build made is dropped, never
// shown and never uploaded. A build that is cheap runs at once on the
// calling thread instead, as before.
//
// The work reads only what it was given (copies of the window's values) and
// makes new objects; what it made is handed to finish on this object's
// thread, where the window takes it over.
class BackgroundBuild : public QObject {
    Q_OBJECT
public:
    enum class Where { Here, OffThread };
    // Values a build may compute on the window's thread (points times the
    // terms of each): a few milliseconds' work. A build of more is made off it.
    static constexpr double HereWork = 2'000'000.0;
    static Where whereFor(double work) { return work > HereWork ? Where::OffThread : Where::Here; }

    explicit BackgroundBuild(QObject* parent = nullptr);
    // Cancels the build under way and waits for no thread: a build still
    // running ends on its own at its next look at its cancel, touching
    // nothing of this object, and lets go of what it held aside.
    ~BackgroundBuild() override;
    BackgroundBuild(const BackgroundBuild&) = delete;
    BackgroundBuild& operator=(const BackgroundBuild&) = delete;

    // work(progress) runs (off the thread, or here at once) and returns
    // what it made; finish(made) then runs on this object's thread, unless
    // a later start or a cancel came first. A work that throws
    // BuildCancelled has made nothing; one that fails otherwise is reported
    // by failed().
    template <class Result>
    void start(Where where, std::function<Result(BuildProgress&)> work, std::function<void(Result&)> finish)
    {
        launch(where, [work = std::move(work), finish = std::move(finish)](BuildProgress& progress) {
            auto made = std::make_shared<Result>(work(progress));
            return std::function<void()>([finish, made] { finish(*made); });
        });
    }

    // Cancels the build under way: nothing it made is handed over.
    void cancel();
    // Lets go of what a build replaced on a thread of its own, which
    // nobody waits for: handing hundreds of megabytes back to the system
    // would hold the window's thread (or this object's end) a tenth of a
    // second.
    void release(std::shared_ptr<void> replaced);
    bool busy() const { return running_ != nullptr; }
    // The newest build's hand-over is running now: a build started from it
    // carries on what that build was made for.
    bool handingOver() const { return handingOver_ > 0; }
    // How far the build under way has come, 0..1.
    double fraction() const;
    // Runs this thread's events until no build is under way, so that what
    // it made has been handed over.
    void waitForIdle();

signals:
    // A build started with none under way (true), or the last one ended,
    // handed over, cancelled or failed (false).
    void busyChanged(bool busy);
    // Every start, here or off the thread, a restart of a build under way
    // included; told before the work runs.
    void started();
    // A build under way was cancelled: nothing it was making is handed over.
    void dropped();
    // The build could not be made (memory, a damaged value): nothing was
    // handed over.
    void failed(const QString& why);

private:
    using Job = std::function<std::function<void()>(BuildProgress&)>;
    // Where a build's thread hands its end: this object while it lives.
    struct Owner;

    void launch(Where where, Job job);
    void ended(uint64_t generation, const std::shared_ptr<std::function<void()>>& made, const QString& failure);
    void setBusy(bool busy);
    void endUnlessRestarted();

    void runHandOver(const std::function<void()>& handOver);

    uint64_t generation_ = 0;
    int handingOver_ = 0;
    std::shared_ptr<BuildProgress> running_;
    bool busySignalled_ = false;
    std::shared_ptr<Owner> owner_;
};
