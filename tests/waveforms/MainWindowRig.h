#pragma once

// The main window with the three waveform windows made after it, as the
// program makes them, without a test set; setup files written into a
// folder of the test's own.

#include "ComplexSetups.h"

#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"
#include "app/AppPaths.h"
#include "app/TXQ2FormMain.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/TFormHarmonic.h"

#include "support/DeviceStateReset.h"
#include "support/QtApp.h"
#include "support/RecordingDialogs.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A file dialog answered as a user who takes the name proposed; meanwhile
// (the dialog is open) runs first when set.
class ProposedNameDialogs : public RecordingDialogs {
public:
    std::function<void()> meanwhile;
    QString saveFileName(QWidget* parent, const FileRequest& request) override
    {
        RecordingDialogs::saveFileName(parent, request);
        if (meanwhile)
            meanwhile();
        return request.fileName;
    }
};

// Harmonics: `components` visible components of 1 V on U, harmonics 1 to
// 20 over again; a thousand make a file of some 60 KB.
inline QString harmonicSetupOf(int components)
{
    QString text =
        QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=1\nAC0=100\nf0=50\nHarmonicsCount0=%1\n")
            .arg(components);
    for (int k = 0; k < components; ++k)
        text += QStringLiteral("[Harmonica0_%1]\nVisible=1\nA=1\nN=%2\nPhi=0\nk=0\n").arg(k).arg(1 + k % 20);
    return text;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MainWindowRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        moduleRegistry().clear();
        resetDeviceState();
        setOptionsIniPath(dir.filePath(QStringLiteral("options.ini")));
        main = std::make_unique<TXQ2FormMain>(port);
        moduleRegistry().add(main.get());
        harmonics = std::make_unique<TFormHarmonic>();
        digigrams = std::make_unique<TFormComtrade>();
        complex = std::make_unique<ComplexWindow>();
        for (SampledPlaybackWindow* window : windows())
            moduleRegistry().add(window);
        main->show();
    }
    void TearDown() override
    {
        for (SampledPlaybackWindow* window : windows())
            window->waitForBuilds();
        moduleRegistry().clear();
        complex.reset();
        digigrams.reset();
        harmonics.reset();
        main.reset();
        resetDeviceState();
        setOptionsIniPath(AppPaths::optionsIniPath());
    }

    std::vector<SampledPlaybackWindow*> windows() const { return {harmonics.get(), digigrams.get(), complex.get()}; }
    // The module windows shown, by number.
    std::vector<int> shown() const
    {
        std::vector<int> numbers;
        for (SampledPlaybackWindow* window : windows())
            if (window->isVisible())
                numbers.push_back(window->Tag);
        return numbers;
    }
    QAction* action(const char* name) const { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    // The module menu's item of the window.
    void open(const char* item)
    {
        action(item)->trigger();
        ASSERT_EQ(shown().size(), 1u);
    }
    QString write(const QString& name, const QString& text) { return writeSetup(QDir(dir.path()), name, text); }
    // The boxes of an objectName shown so far.
    int boxes(const char* objectName) const
    {
        int count = 0;
        for (const RecordingDialogs::Box& box : dialogs.boxes)
            count += box.objectName == QLatin1String(objectName);
        return count;
    }

    QTemporaryDir dir;
    ProposedNameDialogs dialogs;
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TFormHarmonic> harmonics;
    std::unique_ptr<TFormComtrade> digigrams;
    std::unique_ptr<ComplexWindow> complex;
};
