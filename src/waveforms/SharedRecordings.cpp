#include "waveforms/SharedRecordings.h"

#include "common/BuildProgress.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// A read under way: those who wait for it are told when it has ended.
struct Reading {
    bool ended = false;
    std::shared_ptr<const ComtradeRecording> read; // empty where it was cancelled
    QByteArray key; // what it is kept under; empty where it is not kept
};

struct Cache {
    std::mutex lock;
    std::condition_variable ended;
    std::map<QByteArray, std::weak_ptr<const ComtradeRecording>> reads;
    std::map<QByteArray, std::shared_ptr<Reading>> underWay;
};

Cache& cache()
{
    // Never destroyed: a build thread nobody waits for may still be reading
    // when the program ends and its statics go.
    static Cache* c = new Cache;
    return *c;
}

bool identityOf(const QString& path, QByteArray& key)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    key += QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
           + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + ';';
    return true;
}

// The key of what is under the name now; empty where a file is missing.
QByteArray keyOf(const QString& configurationPath)
{
    const QString canonical = QFileInfo(configurationPath).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    QByteArray key = QFile::encodeName(canonical) + '\0';
    if (!identityOf(canonical, key))
        return {};
    const QString data = comtradeDataPath(canonical);
    if (data != canonical && !identityOf(data, key))
        return {};
    return key;
}

ComtradeRecording copyOf(const std::shared_ptr<const ComtradeRecording>& read, const QByteArray& key)
{
    ComtradeRecording copy = *read;
    copy.holds = read;
    copy.sharedKey = key;
    return copy;
}

bool kept(const ComtradeRecording& r)
{
    using Outcome = ComtradeRecording::Outcome;
    return r.outcome == Outcome::Read || r.outcome == Outcome::Stopped;
}

} // namespace

ComtradeRecording readSharedComtrade(const QString& configurationPath, BuildProgress* progress)
{
    throwIfCancelled(progress);
    const QByteArray key = keyOf(configurationPath);
    if (key.isEmpty())
        return readComtrade(configurationPath, progress);
    Cache& c = cache();
    std::unique_lock<std::mutex> hold(c.lock);
    for (;;) {
        // Reads nobody holds any more are let go of as the cache is looked at.
        for (auto it = c.reads.begin(); it != c.reads.end();)
            it = it->second.expired() ? c.reads.erase(it) : std::next(it);
        // A copy of a recording of many channels takes tens of
        // milliseconds: it is made once the cache is free again, so a window
        // reading another recording meanwhile never waits for it.
        if (const auto found = c.reads.find(key); found != c.reads.end())
            if (const std::shared_ptr<const ComtradeRecording> read = found->second.lock()) {
                hold.unlock();
                return copyOf(read, key);
            }
        const auto waiting = c.underWay.find(key);
        if (waiting == c.underWay.end())
            break;
        const std::shared_ptr<Reading> reading = waiting->second;
        while (!reading->ended) {
            // The wait itself stops once this caller's build is cancelled.
            c.ended.wait_for(hold, std::chrono::milliseconds(20));
            if (progress && progress->cancelled())
                throw BuildCancelled{};
        }
        if (const std::shared_ptr<const ComtradeRecording> read = reading->read) {
            hold.unlock();
            return copyOf(read, reading->key);
        }
        // Cancelled by the one who read it: the next one reads it.
    }
    const auto reading = std::make_shared<Reading>();
    c.underWay[key] = reading;
    hold.unlock();
    std::shared_ptr<const ComtradeRecording> read;
    try {
        read = std::make_shared<const ComtradeRecording>(readComtrade(configurationPath, progress));
    } catch (...) {
        hold.lock();
        reading->ended = true;
        c.underWay.erase(key);
        c.ended.notify_all();
        throw;
    }
    // A file changed while it was read is not kept under its former key.
    const bool keep = kept(*read) && keyOf(configurationPath) == key;
    hold.lock();
    reading->ended = true;
    reading->read = read;
    // Only a read kept names its files: what is played from it may be
    // shared with what others play from the same files.
    if (keep)
        reading->key = key;
    c.underWay.erase(key);
    if (keep)
        c.reads[key] = read;
    c.ended.notify_all();
    hold.unlock();
    return copyOf(read, reading->key);
}

size_t sharedComtradeCount()
{
    Cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    size_t n = 0;
    for (const auto& [key, read] : c.reads)
        n += read.expired() ? 0 : 1;
    return n;
}
