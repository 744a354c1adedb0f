/*
 * Shows message boxes, questions, file choosers and print dialogs with Qt widgets. Callers get
 * them from dialogs(), which hands out the Qt set unless setDialogs() has put another object in
 * its place. A box from showBox() lets the caller go on at once; the other dialogs hold it in a
 * modal loop until the user is done. Both file choosers turn the Windows filter into Qt's form
 * first, and saving also takes the extension to append from the filter selected.
 */
#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace {

// Not owned: an installed object must outlive its stay here. Null selects the Qt set.
Dialogs* installed = nullptr;

QMessageBox::Icon qtIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Critical:
        return QMessageBox::Critical;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Dialogs& dialogs()
{
    static QtDialogs qt;
    return installed ? *installed : qt;
}

Dialogs* setDialogs(Dialogs* replacement)
{
    // The old pointer comes back, so replacements nest: hand the result to a later call to restore
    // what was there.
    return std::exchange(installed, replacement);
}

void QtDialogs::showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                        const QString& objectName)
{
    // On the heap because open() returns at once and the box must outlive this function. Closing
    // deletes it, as does the parent if that goes first.
    auto* box = new QMessageBox(qtIcon(icon), caption, text, QMessageBox::Ok, parent);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void QtDialogs::showBoxAndWait(QWidget* parent, Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

Dialogs::Answer QtDialogs::askYesNoCancel(QWidget* parent, const QString& caption, const QString& text)
{
    switch (QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Escape and the close button arrive here too, since Qt reports them as the Cancel button.
    default:
        return Answer::Cancel;
    }
}

Dialogs::Answer QtDialogs::askYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    // Escape and the close button give No: only an explicit Yes agrees.
    const auto answer =
        QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDialogs::openFileName(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent, request.title, request.fileName, qtFilter(request.filter));
    dialog.setObjectName(request.objectName);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::saveFileName(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent, request.title, QString(), qtFilter(request.filter));
    dialog.setObjectName(request.objectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A bare name takes the extension of the filter chosen at that moment.
    const QString fallback = request.defaultSuffix;
    // Set by hand once, because filterSelected reports only later choices by the user, not the
    // filter the dialog starts with.
    dialog.setDefaultSuffix(defaultSuffix(dialog.selectedNameFilter(), fallback));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, fallback](const QString& nameFilter) {
        dialog.setDefaultSuffix(defaultSuffix(nameFilter, fallback));
    });
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool QtDialogs::printDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialogMain"));
    // Printing to a PDF file stays possible: on a workstation without a
    // configured printer it is the only way to get a protocol on paper.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::pageSetupDialog(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ProtocolPageSetup"));
    return dialog.exec() == QDialog::Accepted;
}

// Takes the parts in pairs: "Text|*.txt;*.log|All (*.*)|*.*" becomes "Text (*.txt *.log);;All
// (*.*)".
QString QtDialogs::qtFilter(const QString& windowsFilter)
{
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        // An odd number of parts leaves the last name without patterns; it is then passed on as it
        // stands.
        const QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        // A closing '|' yields an empty last part, which must not become a blank filter.
        if (name.isEmpty() && patterns.isEmpty())
            continue;
        // Qt reads the patterns from the parentheses that end the name; most
        // names already show them, so they are added only where missing.
        const QString shown = QStringLiteral("(") + QString(patterns).replace(u';', u' ') + u')';
        if (patterns.isEmpty() || name.endsWith(shown))
            filters << name;
        else
            filters << name + u' ' + shown;
    }
    return filters.join(QStringLiteral(";;"));
}

QString QtDialogs::defaultSuffix(const QString& nameFilter, const QString& fallback)
{
    // The lookahead demands that the extension end there: "(*.txt *.log)" gives "txt", while "*.*"
    // and "*.tar.gz" do not match and leave the fallback.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)(?=[\\s;)]|$)"));
    const QRegularExpressionMatch m = pattern.match(nameFilter);
    return m.hasMatch() ? m.captured(1) : fallback;
}
