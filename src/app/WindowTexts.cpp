/*
 * Puts a language file's texts on widgets: each setter hands the widget's present text to read as
 * the default and sets whatever comes back, so a second language file starts from the captions the
 * first one left.
 */
#include "app/WindowTexts.h"

#include "common/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

QString WindowTexts::read(const char* section, const char* key, const QString& current) const
{
    return language_.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), current);
}

void WindowTexts::title(const char* section, const char* key, QWidget* window) const
{
    window->setWindowTitle(read(section, key, window->windowTitle()));
}

void WindowTexts::group(const char* section, const char* key, QGroupBox* box) const
{
    box->setTitle(read(section, key, box->title()));
}

void WindowTexts::button(const char* section, const char* key, QAbstractButton* button) const
{
    button->setText(read(section, key, button->text()));
}

void WindowTexts::action(const char* section, const char* key, QAction* action) const
{
    action->setText(read(section, key, action->text()));
}

void WindowTexts::label(const char* section, const char* key, QLabel* label) const
{
    label->setText(read(section, key, label->text()));
}

void WindowTexts::page(const char* section, const char* key, QTabWidget* pages, QWidget* sheet) const
{
    // The tab is found by its sheet, so reordering tabs does no harm. A sheet that is not in pages
    // gives -1, for which Qt returns an empty text and changes no tab.
    const int index = pages->indexOf(sheet);
    pages->setTabText(index, read(section, key, pages->tabText(index)));
}
