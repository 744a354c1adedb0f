/*
 * Resizes the in-memory document and writes it out whole.
 */
#include "app/TMyStream.h"

void TMyStream::SetSize(qint64 size)
{
    // A negative size empties the document.
    if (size < 0)
        size = 0;
    bytes_.resize(size, '\0');
}

bool TMyStream::SaveToFile(const QString& path, SaveFailure* failure) const
{
    return saveWholeFile(path, bytes_, failure);
}
