#pragma once

#include <QString>

class IniFile;
class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QTabWidget;
class QWidget;

// What a window's LoadLanguage reads from a language file: each text by its
// section and key, keeping the text the widget shows where the file lacks
// the key, so a file that names only some keys changes only those.
class WindowTexts {
public:
    explicit WindowTexts(const IniFile& language) : language_(language) {}

    const IniFile& language() const { return language_; }

    QString read(const char* section, const char* key, const QString& current) const;
    void title(const char* section, const char* key, QWidget* window) const;
    void group(const char* section, const char* key, QGroupBox* box) const;
    void button(const char* section, const char* key, QAbstractButton* button) const;
    void action(const char* section, const char* key, QAction* action) const;
    void label(const char* section, const char* key, QLabel* label) const;
    // The tab of sheet in pages.
    void page(const char* section, const char* key, QTabWidget* pages, QWidget* sheet) const;

private:
    const IniFile& language_;
};
