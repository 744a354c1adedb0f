#pragma once

#include "common/FileSave.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// A protocol kept when the program was ended with it unsaved and nobody to
// ask (a termination signal), to be offered again at the next start.
struct KeptProtocol {
    QString caption;  // the tab's caption
    QByteArray rtf;   // the document's bytes
    QString file;     // where it is kept (empty before it is)
    // A protocol created and still being read stands as its module wrote
    // it: its RTF with a marker for each of these pictures, placed when it
    // is kept.
    struct Picture {
        QString marker;
        QImage image;  // null: the marker goes, with no picture
    };
    std::vector<Picture> pictures;

    // What is kept: the RTF with its pictures in place.
    QByteArray keptBytes() const;
};

// The folder of kept protocols. Each end keeps its protocols in a subfolder
// of its own named after the time ("20261212-170501-123"), one file per
// protocol named by its place and caption ("01 Протокол №1.xq1"), so ends
// that follow each other without a start between them add to what is
// there instead of replacing it.
class ProtocolRecovery {
public:
    explicit ProtocolRecovery(QString folder) : folder_(std::move(folder)) {}
    const QString& folder() const { return folder_; }

    // Writes every protocol, each through the one save routine. Stops at the
    // first that cannot be written (false; failure and failedFile say why
    // and which); those written before stay kept.
    bool keep(const std::vector<KeptProtocol>& protocols, SaveFailure* failure = nullptr,
              QString* failedFile = nullptr) const;

    // What earlier ends kept, oldest first; files that are no kept protocol
    // (a stray name, too large a file) are left alone.
    std::vector<KeptProtocol> kept() const;

    // Removes these kept files, then the subfolders and the folder that
    // are left empty.
    void discard(const std::vector<KeptProtocol>& protocols) const;

    // A caption as part of a file name: no folder separators, no NUL.
    static QString fileNamePart(const QString& caption);

private:
    QString folder_;
};
