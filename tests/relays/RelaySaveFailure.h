#pragma once

#include "common/FileReasonTexts.h"
#include "platform/Dialogs.h"
#include "support/FullDisk.h"
#include "support/RecordingDialogs.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <vector>

// A relay window's setup that could not be saved opens the save-failure box
// naming the file and why (a full disk as such), and leaves the window's
// last file and the old file as they were. The window first loads `loaded`;
// fileName is the file it then fails to save, in a missing folder and on a
// full disk (where one can be mounted).
template <typename Window>
void expectFailedSaveKeepsTheOldFile(const QString& loaded, const QString& fileName)
{
    QTemporaryDir dir;
    FullDisk disk;
    struct Case {
        const char* what;
        QString path;
        QString reason;
    };
    std::vector<Case> cases{{"missing folder", dir.filePath(QStringLiteral("missing/") + fileName),
                             fileErrorText(ENOENT)}};
    if (disk.isMounted()) {
        ASSERT_TRUE(disk.writeFile(fileName, "[Old]\r\n"));
        ASSERT_TRUE(disk.fill());
        cases.push_back({"full disk", disk.path(fileName), QStringLiteral("Недостаточно места на диске.")});
    } else {
        std::printf("full disk case skipped: %s\n", qPrintable(disk.skipReason()));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDialogs answers;
        answers.everyOtherFile = c.path;
        Window window;
        window.LoadSetupFileFrom(loaded);
        window.ButtonSaveClick();
        ASSERT_EQ(answers.boxes.size(), 1u);
        const RecordingDialogs::Box& box = answers.boxes[0];
        EXPECT_EQ(box.objectName, QStringLiteral("SaveSetupErrorBox"));
        EXPECT_EQ(box.parent, &window);
        EXPECT_EQ(box.icon, Dialogs::Icon::Critical);
        EXPECT_EQ(box.text, QStringLiteral("Ошибка при сохранении файла!\n") + c.path + u'\n' + c.reason);
        EXPECT_EQ(window.lastSetupPath(), loaded);
    }
    if (disk.isMounted()) {
        EXPECT_EQ(disk.readFile(fileName), QByteArray("[Old]\r\n"));
    }
}
