#pragma once

#include <QCoreApplication>
#include <QString>

class QPrinter;
class QWidget;

// Every message box, question, file dialog and print dialog the program
// shows goes through the current Dialogs: the program's shows Qt's, a test
// installs one that answers without a screen and records what was asked.
//
// parent is the window the box belongs to: a module's boxes are owned by the
// module's window, so they stay with it and above it.
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Critical };
    enum class Answer { Yes, No, Cancel };

    // A file dialog. The filter is in the Windows form
    // "name|pattern|name|pattern", as the language files give it.
    struct FileRequest {
        QString objectName;     // "OpenIniDialog", "SaveDialogProtocol"...
        QString title;
        QString filter;
        QString fileName;       // the file proposed (the dialog's present name)
        // The extension a name typed without one gets when saving, where the
        // chosen filter names none of its own ("*.*").
        QString defaultSuffix;
    };

    virtual ~Dialogs() = default;

    // A box with an OK button, shown without waiting for the user: the
    // caller, and a link thread behind it, go on while the box is open. The
    // box goes when it is closed; objectName lets tests find it.
    virtual void showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                         const QString& objectName = QString()) = 0;
    void showInfo(QWidget* parent, const QString& caption, const QString& text, const QString& objectName = QString())
    {
        showBox(parent, Icon::Information, caption, text, objectName);
    }
    void showWarning(QWidget* parent, const QString& caption, const QString& text,
                     const QString& objectName = QString())
    {
        showBox(parent, Icon::Warning, caption, text, objectName);
    }
    void showError(QWidget* parent, const QString& caption, const QString& text, const QString& objectName = QString())
    {
        showBox(parent, Icon::Critical, caption, text, objectName);
    }
    // The class library's plain message: no icon, the application's title.
    void showMessage(QWidget* parent, const QString& text, const QString& objectName = QString())
    {
        showBox(parent, Icon::None, QCoreApplication::applicationName(), text, objectName);
    }

    // A box with an OK button that the caller waits for: only where nothing
    // runs yet that the wait could hold up (start-up, before any window), or
    // at the very end, where the program would otherwise end over the box.
    virtual void showBoxAndWait(QWidget* parent, Icon icon, const QString& caption, const QString& text) = 0;

    // A Yes / No / Cancel question with a question icon, Yes the default;
    // closing the box answers Cancel.
    virtual Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A Yes / No question with a question icon; closing the box answers No.
    virtual Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;

    // The chosen file, or empty when the dialog was cancelled. The open
    // dialog gives only an existing file; the save dialog asks before it
    // names one that exists.
    virtual QString openFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual QString saveFileName(QWidget* parent, const FileRequest& request) = 0;

    // True when the user confirmed; the printer then holds the choices.
    virtual bool printDialog(QWidget* parent, QPrinter& printer) = 0;
    virtual bool pageSetupDialog(QWidget* parent, QPrinter& printer) = 0;
};

// Qt's boxes and dialogs.
class QtDialogs : public Dialogs {
public:
    void showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                 const QString& objectName = QString()) override;
    void showBoxAndWait(QWidget* parent, Icon icon, const QString& caption, const QString& text) override;
    Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) override;
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    QString openFileName(QWidget* parent, const FileRequest& request) override;
    QString saveFileName(QWidget* parent, const FileRequest& request) override;
    bool printDialog(QWidget* parent, QPrinter& printer) override;
    bool pageSetupDialog(QWidget* parent, QPrinter& printer) override;

    // "Файл (*.ini)|*.ini|Все (*.*)|*.*" as Qt's "Файл (*.ini);;Все (*.*)":
    // a name that does not end with its patterns gets them in parentheses.
    static QString qtFilter(const QString& windowsFilter);
    // The extension of a Qt name filter's first specific pattern ("rtf" for
    // "Rich Text Format (*.rtf)"); the fallback for a filter of any file.
    static QString defaultSuffix(const QString& nameFilter, const QString& fallback);
};

// The dialogs in force: Qt's unless a test installed others.
Dialogs& dialogs();
// Installs other dialogs (not owned); null brings Qt's back. Gives the
// replacement installed before (null: Qt's), to put back later.
Dialogs* setDialogs(Dialogs* replacement);
