#include "app/ProtocolReads.h"

#include "platform/QueuedCall.h"
#include "platform/WorkerThread.h"

#include <QTextDocument>

#include <atomic>

struct ProtocolReads::Read {
    Finish finish;
    KeptProtocol kept;
    ReadProtocol made;
    // Written by the read's thread once made is whole.
    std::atomic<bool> done{false};
    std::unique_ptr<WorkerThread> thread;
};

ProtocolReads::ProtocolReads(QObject* parent) : QObject(parent) {}

ProtocolReads::~ProtocolReads()
{
    for (const auto& read : reads_)
        read->thread->join();
}

void ProtocolReads::start(Work work, Finish finish, KeptProtocol kept)
{
    auto read = std::make_shared<Read>();
    read->finish = std::move(finish);
    read->kept = std::move(kept);
    QThread* home = thread();
    Read* target = read.get();
    // This object outlives the thread (its end joins every read), so the
    // thread may post to it; a call posted to it as it goes is dropped.
    read->thread = std::make_unique<WorkerThread>([this, target, work = std::move(work), home] {
        target->made = work();
        if (target->made.document)
            target->made.document->moveToThread(home);
        target->done.store(true, std::memory_order_release);
        queueCall(this, [this] { finishReady(); });
    });
    reads_.push_back(read);
    read->thread->start();
}

void ProtocolReads::finishReady()
{
    // A finish may open a box, whose event loop finishes later reads: each
    // read leaves the queue before its finish runs.
    while (!reads_.empty() && reads_.front()->done.load(std::memory_order_acquire)) {
        std::shared_ptr<Read> read = reads_.front();
        reads_.pop_front();
        read->thread->join();
        read->finish(read->made);
    }
}

void ProtocolReads::settle()
{
    while (!reads_.empty()) {
        reads_.front()->thread->join();
        finishReady();
    }
}

std::vector<KeptProtocol> ProtocolReads::kept() const
{
    std::vector<KeptProtocol> kept;
    for (const auto& read : reads_)
        if (!read->kept.caption.isEmpty())
            kept.push_back(read->kept);
    return kept;
}
