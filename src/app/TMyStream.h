#pragma once

#include "common/FileSave.h"

#include <QByteArray>
#include <QString>

// One protocol document: the RTF text as the report editor writes it
// (pictures included), the name it goes by and whether it has unsaved
// changes. A tab of the protocol tab set owns one.
class TMyStream {
public:
    // The caption while the document was never saved; the full path of the
    // file once it was opened or saved.
    QString FileName;
    // Set when the document was created from a module and not saved since.
    bool Modified = false;

    const QByteArray& bytes() const { return bytes_; }
    void setBytes(const QByteArray& bytes) { bytes_ = bytes; }
    qint64 Size() const { return bytes_.size(); }
    // Grows with zero bytes or cuts the document to size bytes.
    void SetSize(qint64 size);

    // Writes the bytes as they are to path, all or nothing (saveWholeFile):
    // a failure never leaves half a protocol and never damages a file that
    // was there before; failure says why.
    bool SaveToFile(const QString& path, SaveFailure* failure = nullptr) const;

private:
    QByteArray bytes_;
};
