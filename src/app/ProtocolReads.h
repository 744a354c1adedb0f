#pragma once

#include "app/ProtocolRecovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;

// What a protocol's read made: its document (null when the RTF is none the
// reader understands) and the RTF written of it again, or why not.
struct ReadProtocol {
    std::unique_ptr<QTextDocument> document;
    QByteArray rtf;
    QString failure;
};

// Protocols read (and written again) off the window's thread: reading a
// large one takes a second of CPU, which the window's thread must not
// spend while the user and the link's hand-over wait. Each read runs on a
// thread of its own; what it made is finished on this object's thread in
// the order the reads were started, so tabs come in the order asked for.
class ProtocolReads : public QObject {
    Q_OBJECT
public:
    using Work = std::function<ReadProtocol()>;
    using Finish = std::function<void(ReadProtocol&)>;

    explicit ProtocolReads(QObject* parent = nullptr);
    // Waits for the reads under way and finishes none of them.
    ~ProtocolReads() override;
    ProtocolReads(const ProtocolReads&) = delete;
    ProtocolReads& operator=(const ProtocolReads&) = delete;

    // work runs off the thread; its document is handed over to this
    // object's thread, then finish takes it, after every earlier read's
    // finish. kept is what stands for the protocol until then when the
    // program ends (empty caption: nothing).
    void start(Work work, Finish finish, KeptProtocol kept = {});
    // Reads not finished yet.
    int pending() const { return int(reads_.size()); }
    // Waits for every read under way and finishes each, in order: before
    // the tabs are closed or asked about, nothing being read is left out.
    void settle();
    // What stands for the protocols still being read.
    std::vector<KeptProtocol> kept() const;

private:
    struct Read;
    void finishReady();

    std::deque<std::shared_ptr<Read>> reads_;
};
