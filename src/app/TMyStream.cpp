#include "app/TMyStream.h"

#include <QSaveFile>

void TMyStream::SetSize(qint64 size)
{
    if (size < 0)
        size = 0;
    bytes_.resize(size, '\0');
}

bool TMyStream::SaveToFile(const QString& path, QString* error) const
{
    return writeWholeFile(path, bytes_, error);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
