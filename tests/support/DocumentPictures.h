/*
 * Walks every text block of the document and, inside each, its fragments, and looks up the image
 * resource that each image fragment names.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

// The pictures of a document, in order.
inline QList<QImage> pictures(const QTextDocument& document)
{
    QList<QImage> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                // A resource that yields no image is added as a null QImage, so positions still
                // match the image fragments.
                out.append(document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>());
            }
    return out;
}
