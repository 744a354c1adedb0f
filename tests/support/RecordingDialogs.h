#pragma once

#include "platform/Dialogs.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

// Stands in for the program's dialogs while it lives: answers every question
// and file dialog as the test queued, and records what was asked and whose
// window asked it.
class RecordingDialogs : public Dialogs {
public:
    struct Box {
        QPointer<QWidget> parent;
        Icon icon = Icon::None;
        QString caption;
        QString text;
        QString objectName;
    };
    struct Question {
        QPointer<QWidget> parent;
        QString caption;
        QString text;
    };
    struct File {
        QPointer<QWidget> parent;
        bool save = false;
        FileRequest request;
    };

    // What the next questions and file dialogs answer; when a queue is
    // empty, the question is cancelled and the dialog too.
    std::deque<Answer> answers;
    std::deque<QString> files;
    // What a file dialog answers once files is empty (empty: cancelled).
    QString everyOtherFile;
    // The print and page-setup dialogs: the test sets up the printer and
    // confirms (true) or cancels; cancelled when unset.
    std::function<bool(QPrinter&)> onPrinter;

    std::vector<Box> boxes;
    std::vector<Question> questions;
    std::vector<File> fileDialogs;
    int printDialogs = 0;
    int pageSetupDialogs = 0;

    RecordingDialogs() : previous_(setDialogs(this)) {}
    ~RecordingDialogs() override { setDialogs(previous_); }
    RecordingDialogs(const RecordingDialogs&) = delete;
    RecordingDialogs& operator=(const RecordingDialogs&) = delete;

    void showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                 const QString& objectName = QString()) override
    {
        boxes.push_back({parent, icon, caption, text, objectName});
    }
    // Recorded with the boxes shown without waiting (objectName "waited").
    void showBoxAndWait(QWidget* parent, Icon icon, const QString& caption, const QString& text) override
    {
        boxes.push_back({parent, icon, caption, text, QStringLiteral("waited")});
    }
    Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) override
    {
        questions.push_back({parent, caption, text});
        return next(answers, Answer::Cancel);
    }
    // A Yes / No question answers No when nothing is queued (as closing the box does).
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        questions.push_back({parent, caption, text});
        return next(answers, Answer::No);
    }
    QString openFileName(QWidget* parent, const FileRequest& request) override
    {
        fileDialogs.push_back({parent, false, request});
        return next(files, everyOtherFile);
    }
    QString saveFileName(QWidget* parent, const FileRequest& request) override
    {
        fileDialogs.push_back({parent, true, request});
        return next(files, everyOtherFile);
    }
    bool printDialog(QWidget*, QPrinter& printer) override
    {
        ++printDialogs;
        return onPrinter && onPrinter(printer);
    }
    bool pageSetupDialog(QWidget*, QPrinter& printer) override
    {
        ++pageSetupDialogs;
        return onPrinter && onPrinter(printer);
    }

    // Forgets every answer and record.
    void reset()
    {
        answers.clear();
        files.clear();
        everyOtherFile.clear();
        onPrinter = nullptr;
        boxes.clear();
        questions.clear();
        fileDialogs.clear();
        printDialogs = 0;
        pageSetupDialogs = 0;
    }

    // The texts of the boxes shown so far, in order.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts << box.text;
        return texts;
    }
    // Those of the error boxes only.
    QStringList errorTexts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            if (box.icon == Icon::Critical)
                texts << box.text;
        return texts;
    }

private:
    template <class T>
    static T next(std::deque<T>& queue, T none)
    {
        if (queue.empty())
            return none;
        T value = queue.front();
        queue.pop_front();
        return value;
    }

    Dialogs* previous_;
};
