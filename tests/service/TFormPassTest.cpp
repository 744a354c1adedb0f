/*
 * Drives the service window through its own fields and click handlers, then checks the exact bytes
 * the test set received, the boxes shown and the state left behind. A test that talks to the test
 * set calls bootService() first, and one that needs the commands calls openCommands() next, which
 * also empties the records so that later checks see only what follows. Boxes arrive by two ways:
 * the test set's verdicts come through showBox() into readerBoxes, while failed writes and refused
 * files land in dialogs.boxes. Uploads run inside the click that starts them, so their results can
 * be checked as soon as upload() returns.
 */
#include "CalibrationWindowRig.h"

#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "device/ThreadLoader.h"
#include "device/UploadBytes.h"
#include "service/TFormPass.h"
#include "support/TestFiles.h"
#include "support/Watchdog.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <sys/stat.h>

// The service window against the virtual test set: the password the test
// set checks, the file upload through the upload thread (run here on the
// test's own thread), and the factory save through the calibration window.
namespace {

using Bytes = std::vector<uint8_t>;

const QString rightPassword = QStringLiteral("zekt");

// Two passwords are accepted, one of them Cyrillic, so that the conversion to code page 866 is
// tested as well. The calibration values are recognisable ones, which lets the factory save test
// tell that they travelled through the calibration window.
SimulatorConfig serviceTestSet()
{
    SimulatorConfig config;
    config.passwords = {rightPassword, QStringLiteral("Пароль")};
    config.calibration.AmplitudeCoef[0] = 0.9;
    config.calibration.TimeFactor = 1.0001;
    config.calibration.OperateDelay[1] = 42;
    config.calibration.Executor = QByteArray("Petrov");
    return config;
}

// Stops at the first zero byte, so content that may hold zeros has to be built from a QByteArray
// with its length instead.
Bytes bytesOf(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// A new fixture object is made for each test, so uploadsStarted and readerBoxes begin empty
// without being reset in SetUp().
class TFormPassTest : public CalibrationWindowRig {
protected:
    // A box as the upload or the password check asked for it; flags is compared whole with one MB_
    // icon value.
    struct ReaderBox {
        QString text;
        uint32_t flags;
    };

    void SetUp() override
    {
        // The rig comes first, since the window is entered in the rig's registry on the next
        // lines.
        CalibrationWindowRig::SetUp();
        pass = std::make_unique<TFormPass>();
        registry.add(pass.get());
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        // The window goes before the rig is torn down, because it was linked to the rig's sender
        // and must not outlive it.
        pass.reset();
        // These texts are shared beyond one window, and LoadLanguage() changes them. Without this
        // reset, a test that loaded English would leave its refusals to the tests after it.
        uploadFileTexts() = UploadFileTexts();
        CalibrationWindowRig::TearDown();
    }

    // Starts the virtual test set and links the window to it, with a launcher that stands where
    // the program would start its upload thread. Call it before enterPassword(), choose() or
    // upload() whenever an answer is expected.
    void bootService()
    {
        boot(serviceTestSet());
        // An ASSERT that fails inside boot() leaves boot() alone, so the failure has to be looked
        // for here before the window is linked.
        ASSERT_FALSE(HasFatalFailure());
        pass->attachLink(*sender, [this](int kind, const LoaderSource& source, LoaderHost& host) {
            EXPECT_EQ(kind, TThreadLoader::KindFile);
            EXPECT_EQ(&host, static_cast<LoaderHost*>(pass.get()));
            // Counts launches and not successes: a refused file leaves it unchanged, while an
            // upload that the test set answers with an error still adds one.
            ++uploadsStarted;
            TThreadLoader loader(kind, source, *sender, state, host);
            // Calling run() directly keeps the whole upload on the test's thread. It is over when
            // the launcher returns, and the loader can then be destroyed with the scope.
            loader.run();
            return true;
        });
    }

    // The reader's boxes with their icons (the rig keeps the texts only).
    void showBox(const QString& text, uint32_t flags) override
    {
        CalibrationWindowRig::showBox(text, flags);
        readerBoxes.push_back({text, flags});
    }

    // Goes through the field and the button's handler, so that the emptying of the field is tested
    // too. The 50 ms run gives the test set time to answer before the caller looks at
    // ServiceAccess.
    void enterPassword(const QString& text)
    {
        pass->MaskEditPass->setText(text);
        pass->ButtonOKClick();
        runFor(50);
    }
    // Needs bootService() before it. The trace and the boxes are cleared last, so the password
    // exchange itself does not count in a test's hostWrites() or readerBoxes.
    void openCommands()
    {
        enterPassword(rightPassword);
        ASSERT_TRUE(state.ServiceAccess);
        ASSERT_TRUE(pass->ButtonCom->isEnabled());
        device->clearTrace();
        readerBoxes.clear();
    }
    // The row is one of the window's Command constants, and it must be made current before the
    // click because the handler takes its command from the list.
    void choose(int row)
    {
        pass->ListBoxCom->setCurrentRow(row);
        pass->ButtonComClick();
        runFor(50);
    }
    QString fixture(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(files.path()).filePath(name);
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(writeFileBytes(path, content)) << name.toStdString();
        return path;
    }
    // The file chosen in the open dialog, then the upload command run.
    void upload(const QString& path)
    {
        // The answer is queued before the command runs, since the dialog is asked for within
        // choose(). An empty path plays the cancelled dialog.
        dialogs.files.push_back(path);
        choose(TFormPass::CommandUpload);
    }
    // Checks the list and the button besides the group box, as well as the window's height, which
    // is 70 with the password row alone and 200 with the commands.
    void expectCommandsShown(bool shown)
    {
        // isHidden() and not isVisible(): a child of a window that was never shown is not visible
        // in either case, which would make the check meaningless in tests that skip show().
        EXPECT_EQ(pass->GroupBoxCom->isHidden(), !shown);
        EXPECT_EQ(pass->GroupBoxCom->isEnabled(), shown);
        EXPECT_EQ(pass->ListBoxCom->isEnabled(), shown);
        EXPECT_EQ(pass->ButtonCom->isEnabled(), shown);
        EXPECT_EQ(pass->height(), shown ? 200 : 70);
    }

    // Removed from the disk with all its content when the fixture is destroyed.
    QTemporaryDir files;
    std::unique_ptr<TFormPass> pass;
    std::vector<ReaderBox> readerBoxes;
    int uploadsStarted = 0;
};

TEST_F(TFormPassTest, AtStartOnlyThePasswordIsOffered)
{
    EXPECT_EQ(pass->windowTitle(), QApplication::applicationName());
    EXPECT_EQ(pass->LabelPass->text(), QStringLiteral("Пароль:"));
    EXPECT_EQ(pass->ButtonOK->text(), QStringLiteral("Ввод"));
    EXPECT_EQ(pass->MaskEditPass->maxLength(), 16);
    EXPECT_EQ(pass->MaskEditPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pass->GroupBoxCom->title(), QStringLiteral("Команды"));
    EXPECT_EQ(pass->ButtonCom->text(), QStringLiteral("Выполнить"));
    ASSERT_EQ(pass->ListBoxCom->count(), 2);
    EXPECT_EQ(pass->ListBoxCom->item(0)->text(), QStringLiteral("Загрузить программу"));
    EXPECT_EQ(pass->ListBoxCom->item(1)->text(), QStringLiteral("Сохранить калибровки как заводские"));
    EXPECT_EQ(pass->ListBoxCom->selectionMode(), QAbstractItemView::SingleSelection);
    expectCommandsShown(false);
}

// Each password goes out as typed (code page 866) and the test set's verdict
// opens or closes the commands; the field is emptied every time.
TEST_F(TFormPassTest, TheTestSetsVerdictOpensOrClosesTheCommands)
{
    bootService();
    struct Case {
        QString typed;
        Bytes sent;
        bool accepted;
    };
    // The bytes sent are the command 0xE3, the length and the characters; "Пароль" gives length 6
    // and one byte for each letter. An empty password is still sent, with length 0. Refused and
    // accepted entries alternate, so the commands are seen both to open and to close again, and
    // "ZEKT" shows that case matters.
    const Case cases[] = {
        {QString(), {0xE3, 0x00}, false},
        {rightPassword, {0xE3, 0x04, 'z', 'e', 'k', 't'}, true},
        {QStringLiteral("ZEKT"), {0xE3, 0x04, 'Z', 'E', 'K', 'T'}, false},
        {QStringLiteral("Пароль"), {0xE3, 0x06, 0x8F, 0xA0, 0xE0, 0xAE, 0xAB, 0xEC}, true},
        {QStringLiteral("1234567890123456"), {0xE3, 0x10, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3',
                                              '4', '5', '6'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        device->clearTrace();
        readerBoxes.clear();
        enterPassword(c.typed);
        // Comparing the whole list also proves that the password went out once and in a single
        // write.
        EXPECT_EQ(hostWrites(), std::vector<Bytes>{c.sent});
        EXPECT_TRUE(pass->MaskEditPass->text().isEmpty());
        EXPECT_EQ(state.ServiceAccess.load(), c.accepted);
        expectCommandsShown(c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(readerBoxes.empty());
        } else {
            ASSERT_EQ(readerBoxes.size(), 1u);
            EXPECT_EQ(readerBoxes[0].text, QStringLiteral("Неправильный пароль!"));
            EXPECT_EQ(readerBoxes[0].flags, uint32_t(MB_ICONERROR));
        }
    }
    // A refused password is a verdict and goes through showBox(); a box here would mean that a
    // write had failed.
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Without a ready test set neither the password nor a file goes out and
// nothing is said; the password field is emptied all the same.
TEST_F(TFormPassTest, NotReadySendsNothingAndSaysNothing)
{
    bootService();
    // The commands are opened while the test set is still ready, so it is the lost readiness, and
    // not a missing password, that keeps the file back below.
    openCommands();
    const QString file = fixture(QStringLiteral("FW.HEX"), QByteArray("abc"));
    for (const bool linkOpen : {false, true}) {
        SCOPED_TRACE(linkOpen ? "not ready" : "link closed");
        state.LinkOpen = linkOpen;
        // False in both rounds: the second one has the link open and shows that an open link alone
        // is not enough.
        state.DeviceReady = false;
        device->clearTrace();
        enterPassword(rightPassword);
        EXPECT_TRUE(pass->MaskEditPass->text().isEmpty());
        upload(file);
        EXPECT_TRUE(hostWrites().empty());
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_TRUE(readerBoxes.empty());
        EXPECT_TRUE(device->uploadedFiles().empty());
    }
}

TEST_F(TFormPassTest, FailedPasswordWriteIsShownAndTheLinkWorksAfter)
{
    bootService();
    // Armed for one write only, so the second password below goes out normally and shows that the
    // failure left nothing blocked.
    device->failNextWriteOf(cmdServicePassword);
    enterPassword(rightPassword);
    EXPECT_TRUE(pass->MaskEditPass->text().isEmpty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Writing (0xE3) - failed!"));
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    EXPECT_TRUE(dialogs.boxes[0].caption.isEmpty());
    EXPECT_EQ(dialogs.boxes[0].parent, pass.get());
    EXPECT_FALSE(state.ServiceAccess);

    enterPassword(rightPassword);
    EXPECT_TRUE(state.ServiceAccess);
    expectCommandsShown(true);
}

// The header byte for byte (name before the first dot, the first three
// characters after the last), then the content and its sum; the test set
// keeps the file and says so.
TEST_F(TFormPassTest, UploadSendsHeaderThenContentAndSum)
{
    bootService();
    openCommands();
    struct Case {
        const char* fileName;
        QByteArray content;
        Bytes nameAndExtension; // header bytes 1 to 12
        const char* kept;
    };
    // The name is padded with spaces to 8 characters and the extension to 3, which with the dot
    // makes 12 bytes. "A.B.HEX" gives name A and extension HEX, and "A.HEXX" is cut to the same
    // A.HEX. Without a dot the extension is three spaces, and the test set keeps the bare name.
    const Case cases[] = {
        {"ABC.HX", QByteArray("\x10\x20", 2), bytesOf("ABC     .HX "), "ABC.HX"},
        {"A.B.HEX", QByteArray("\x01", 1), bytesOf("A       .HEX"), "A.HEX"},
        {"A.HEXX", QByteArray("\x02", 1), bytesOf("A       .HEX"), "A.HEX"},
        {"EMPTY.BIN", QByteArray(), bytesOf("EMPTY   .BIN"), "EMPTY.BIN"},
        {"SUM.BIN", QByteArray("\xFF\x01\x02", 3), bytesOf("SUM     .BIN"), "SUM.BIN"},
        {"NODOT", QByteArray("z"), bytesOf("NODOT   .   "), "NODOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        device->clearTrace();
        readerBoxes.clear();
        // Counted before each upload because A.HEX is sent twice: the second one has to be added
        // as a further file, not lost behind the first.
        const size_t filesBefore = device->uploadedFiles().size();
        upload(fixture(QString::fromLatin1(c.fileName), c.content));

        Bytes header{0xE7};
        header.insert(header.end(), c.nameAndExtension.begin(), c.nameAndExtension.end());
        // The size takes two bytes, the low one first: 3 bytes of content are sent as 0x03, 0x00.
        header.push_back(uint8_t(c.content.size()));
        header.push_back(uint8_t(c.content.size() >> 8));
        Bytes data(c.content.begin(), c.content.end());
        // The sum is kept to one byte, so FF, 01, 02 add up to 0x102 and 0x02 is sent. Empty
        // content still has a sum, and its second write is the single byte 0.
        uint8_t sum = 0;
        for (const uint8_t b : data)
            sum = uint8_t(sum + b);
        data.push_back(sum);
        // Exactly two writes: the header alone, then the content with its sum joined to it.
        EXPECT_EQ(hostWrites(), (std::vector<Bytes>{header, data}));

        ASSERT_EQ(device->uploadedFiles().size(), filesBefore + 1);
        EXPECT_EQ(device->uploadedFiles().back().name, c.kept);
        EXPECT_EQ(device->uploadedFiles().back().data, Bytes(c.content.begin(), c.content.end()));
        ASSERT_EQ(readerBoxes.size(), 1u);
        EXPECT_EQ(readerBoxes[0].text, QStringLiteral("Файл успешно загружен."));
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    // One launch for each of the six cases.
    EXPECT_EQ(uploadsStarted, 6);
    EXPECT_EQ(dialogs.fileDialogs.at(0).request.objectName, QStringLiteral("OpenFileDialog"));
    EXPECT_EQ(dialogs.fileDialogs.at(0).parent, pass.get());
    // No test mode may be left marked as running after the uploads.
    EXPECT_EQ(state.ActiveTestMode.load(), 0);
}

TEST_F(TFormPassTest, EachVerdictOfTheTestSetShowsItsTextAndIcon)
{
    bootService();
    openCommands();
    const QString file = fixture(QStringLiteral("FW.HEX"), QByteArray("abc"));
    struct Case {
        int result;
        const char* text; // none: nothing shown
        uint32_t flags;
    };
    // Result 7 is outside the known verdicts and must pass without a box, though its upload runs
    // like the others and is counted at the end.
    const Case cases[] = {
        {0, "Файл успешно загружен.", MB_ICONEXCLAMATION},
        {1, "Ошибка при передаче файла", MB_ICONERROR},
        {2, "Ошибка при создании файла", MB_ICONERROR},
        {3, "Ошибка при записи файла", MB_ICONERROR},
        {4, "Ошибка при закрытии файла", MB_ICONERROR},
        {7, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        readerBoxes.clear();
        // Has to be set before the upload, since the whole exchange takes place inside the next
        // call.
        device->setUploadResult(c.result);
        upload(file);
        if (!c.text) {
            EXPECT_TRUE(readerBoxes.empty());
            continue;
        }
        ASSERT_EQ(readerBoxes.size(), 1u);
        EXPECT_EQ(readerBoxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(readerBoxes[0].flags, c.flags);
    }
    EXPECT_EQ(uploadsStarted, 6);
}

// Either write of the upload failing shows the window's box; after a failed
// header no content goes out. The test set is brought back out of the half
// command, so the next password is answered.
TEST_F(TFormPassTest, FailedUploadWriteIsShownAndTheLinkWorksAfter)
{
    bootService();
    openCommands();
    const QString file = fixture(QStringLiteral("FW.HEX"), QByteArray("abcdef"));
    struct Case {
        const char* name;
        // Arms one fault on the test set just before the upload; each case needs its own kind.
        std::function<void(VirtualTestSet&)> fault;
        size_t uploadWrites; // what of the upload reached the test set
    };
    // The header is 15 bytes long (command, 12 of name and extension, 2 of size), so a cut after
    // 15 + 3 lets it through whole and breaks the content after "abc".
    const Case cases[] = {
        {"header", [](VirtualTestSet& d) { d.failNextWriteOf(cmdUploadFile); }, 0},
        {"content", [](VirtualTestSet& d) { d.cutWriteAfter(15 + 3); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->clearTrace();
        dialogs.boxes.clear();
        readerBoxes.clear();
        c.fault(*device);
        upload(file);

        const std::vector<Bytes> writes = hostWrites();
        // The one added is the stop command that follows the failure: the header case leaves 1
        // write, the content case 3.
        ASSERT_EQ(writes.size(), c.uploadWrites + 1);
        EXPECT_EQ(writes.back(), Bytes{cmdStop});
        if (c.uploadWrites == 2) {
            EXPECT_EQ(writes[1], bytesOf("abc"));
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Writing (0xE7) - failed!"));
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
        EXPECT_TRUE(dialogs.boxes[0].caption.isEmpty());
        EXPECT_EQ(dialogs.boxes[0].parent, pass.get());
        EXPECT_TRUE(readerBoxes.empty());
        EXPECT_TRUE(device->uploadedFiles().empty());

        // Taken away by hand, so that the access found two lines below can only come from a new
        // answer of the test set.
        state.ServiceAccess = false;
        enterPassword(rightPassword);
        EXPECT_TRUE(state.ServiceAccess);
    }
}

// What cannot go out whole is refused with a message before anything is
// sent; a cancelled dialog or no chosen command does nothing at all.
TEST_F(TFormPassTest, RefusedOrCancelledUploadsSendNothing)
{
    bootService();
    openCommands();
    struct Case {
        const char* name;
        QString path;   // empty: the dialog is cancelled
        QString boxHas; // empty: no box
    };
    // Each file fails one limit by the smallest step: 9 characters where 8 fit, and 65536 bytes
    // where the two size bytes of the header reach 65535. GONE.BIN is only a path and is never
    // written, so reading it fails.
    const Case cases[] = {
        {"nine-character name", fixture(QStringLiteral("ABCDEFGHI.BIN"), "x"), QStringLiteral("длиннее 8")},
        {"65536 bytes", fixture(QStringLiteral("BIG.BIN"), QByteArray(65536, 'x')), QStringLiteral("65535")},
        {"no name before the dot", fixture(QStringLiteral(".hex"), "x"), QStringLiteral("до точки")},
        // Gone between the dialog and the reading: the file error's own text.
        {"unreadable", QDir(files.path()).filePath(QStringLiteral("GONE.BIN")), FileReasonTexts().NoSuchFile},
        {"cancelled", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        upload(c.path);
        // The trace is not cleared between the cases, so this covers all that happened since
        // openCommands().
        EXPECT_TRUE(hostWrites().empty());
        if (c.boxHas.isEmpty()) {
            EXPECT_TRUE(dialogs.boxes.empty());
            continue;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(c.boxHas)) << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
        EXPECT_EQ(dialogs.boxes[0].parent, pass.get());
    }
    // The refusals come before the launcher is called, not out of the upload itself.
    EXPECT_EQ(uploadsStarted, 0);
    // One dialog for each case, the cancelled one included.
    EXPECT_EQ(dialogs.fileDialogs.size(), 5u);

    // No command chosen: not even the dialog.
    pass->ListBoxCom->clearSelection();
    // clearSelection() leaves the current row where choose() put it, so the window has to go by
    // the selection and not by the current row.
    pass->ButtonComClick();
    runFor(50);
    EXPECT_EQ(dialogs.fileDialogs.size(), 5u);
    EXPECT_TRUE(hostWrites().empty());
}

// A FIFO or a device chosen for upload would hold the reading for ever:
// refused at once with a message naming it, and nothing sent.
TEST_F(TFormPassTest, WhatIsNoFileChosenForUploadIsRefusedAtOnceAndNamed)
{
    bootService();
    openCommands();
    // Opening a FIFO for reading waits until someone writes to it, and /dev/zero never comes to an
    // end, so the kind of file has to be checked before either is read.
    const QString fifo = QDir(files.path()).filePath(QStringLiteral("PIPE.BIN"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        dialogs.boxes.clear();
        {
            // The inner braces end the watchdog as soon as upload() returns, so the 20 seconds
            // cover the upload alone.
            Watchdog watchdog("uploading what is no file", std::chrono::seconds(20));
            upload(path);
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(path)) << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(FileReasonTexts().NotRegularFile))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(hostWrites().empty());
    }
    EXPECT_EQ(uploadsStarted, 0);
}

// The factory save writes what the calibration window holds, at once and
// without a question, as the factory record.
TEST_F(TFormPassTest, FactorySaveWritesTheCalibrationWindowsRecord)
{
    bootService();
    openCommands();
    // A copy, so the comparison at the end is with the record as it was before the save.
    const auto userBefore = device->storedCalibrationBytes();
    // Typed into the calibration window and not saved there: the factory record must carry the new
    // name, beside the values read from the test set at the start.
    edit("LabeledEditAutor")->setText(QStringLiteral("Sidorov"));
    choose(TFormPass::CommandFactorySave);

    const std::vector<Bytes> writes = hostWrites();
    ASSERT_EQ(writes.size(), 1u);
    // Two command bytes and then the record of 512 bytes.
    ASSERT_EQ(writes[0].size(), 514u);
    EXPECT_EQ(writes[0][0], 0x0C);
    EXPECT_EQ(writes[0][1], 0x02);
    EXPECT_TRUE(dialogs.questions.empty());

    const TCalibrationRecord factory = device->storedFactoryCalibration();
    EXPECT_DOUBLE_EQ(factory.AmplitudeCoef[0], 0.9);
    EXPECT_DOUBLE_EQ(factory.TimeFactor, 1.0001);
    EXPECT_EQ(factory.OperateDelay[1], 42);
    // Only the first 7 characters are compared, as the stored field may be longer than the name.
    EXPECT_EQ(factory.Executor.left(7), QByteArray("Sidorov"));
    const auto stored = device->storedFactoryCalibrationBytes();
    EXPECT_EQ(Bytes(writes[0].begin() + 2, writes[0].end()), Bytes(stored.begin(), stored.end()));
    // The user record is another one and stays.
    EXPECT_EQ(device->storedCalibrationBytes(), userBefore);
}

TEST_F(TFormPassTest, ClosingEmptiesTheFieldAndKeepsTheAccess)
{
    bootService();
    openCommands();
    pass->show();
    pass->MaskEditPass->setText(QStringLiteral("half"));
    EXPECT_TRUE(pass->close());
    EXPECT_TRUE(pass->MaskEditPass->text().isEmpty());
    EXPECT_TRUE(state.ServiceAccess);

    // Showing the window again must not ask for the password a second time.
    pass->show();
    expectCommandsShown(true);
    EXPECT_TRUE(pass->GroupBoxCom->isVisible());
    pass->close();
}

// No test set is started here: LoadLanguage() works on the window alone.
TEST_F(TFormPassTest, LanguageChangesThePasswordRowOnly)
{
    IniFile language;
    language.loadFromText(QStringLiteral("[AdminFunc]\nPassword=Password:\nEnter=Enter\n"
                                         "[Strings]\nWrongPassword=Wrong password!\n"));
    pass->LoadLanguage(language);
    EXPECT_EQ(pass->LabelPass->text(), "Password:");
    EXPECT_EQ(pass->ButtonOK->text(), "Enter");
    EXPECT_EQ(pass->windowTitle(), QApplication::applicationName());
    EXPECT_EQ(pass->GroupBoxCom->title(), QStringLiteral("Команды"));
    EXPECT_EQ(pass->ButtonCom->text(), QStringLiteral("Выполнить"));
    EXPECT_EQ(pass->ListBoxCom->item(0)->text(), QStringLiteral("Загрузить программу"));

    // A file without the keys keeps what is shown.
    pass->LoadLanguage(IniFile());
    EXPECT_EQ(pass->LabelPass->text(), "Password:");
    EXPECT_EQ(pass->ButtonOK->text(), "Enter");
}

// The upload's refusals are in the language in force, and the shipped
// Russian file brings the program's own back.
TEST_F(TFormPassTest, TheUploadsRefusalsFollowTheLanguage)
{
    bootService();
    openCommands();
    struct Case {
        const char* file;
        QString name;
        QString text;
    };
    const QString longName = fixture(QStringLiteral("ABCDEFGHI.BIN"), "x");
    const QString large = fixture(QStringLiteral("BIG.BIN"), QByteArray(65536, 'x'));
    const QString noName = fixture(QStringLiteral(".hex"), "x");
    // English comes first on purpose: only after it can the Russian file prove that it brings the
    // texts back, since they are Russian from the start. The messages name the file without its
    // folder.
    const Case cases[] = {
        {"English.ini", longName, QStringLiteral("The file name \"ABCDEFGHI.BIN\" is longer than 8 characters.")},
        {"English.ini", large, QStringLiteral("The file \"BIG.BIN\" is larger than 65535 bytes.")},
        {"English.ini", noName, QStringLiteral("The file name \".hex\" has no name before the dot.")},
        {"Russian.ini", longName, QStringLiteral("Имя файла «ABCDEFGHI.BIN» длиннее 8 символов.")},
        {"Russian.ini", large, QStringLiteral("Файл «BIG.BIN» больше 65535 байт.")},
        {"Russian.ini", noName, QStringLiteral("Имя файла «.hex» не содержит имени до точки.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        IniFile language;
        ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/") + QLatin1String(c.file)));
        // Loaded before the upload, because the refusal is worded when the file is turned down.
        pass->LoadLanguage(language);
        dialogs.boxes.clear();
        upload(c.name);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.text);
        EXPECT_TRUE(hostWrites().empty());
    }
}

// Shown with its commands, the window is wide enough for the longest one.
TEST_F(TFormPassTest, TheCommandListShowsEveryCommandWhole)
{
    bootService();
    pass->show();
    // The layout is only settled once the pending events are handled; the same is needed after the
    // commands open, or old widths would be measured.
    QApplication::processEvents();
    openCommands();
    QApplication::processEvents();
    QListWidget* list = pass->ListBoxCom;
    ASSERT_TRUE(list->isVisible());
    // The item's text margins as the style's item delegate lays them out.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int row = 0; row < list->count(); ++row) {
        const QString text = list->item(row)->text();
        SCOPED_TRACE(text.toStdString());
        // The viewport is measured and not the list, because the frame and a scroll bar take their
        // width from the list.
        EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(text) + margins);
    }
    pass->close();
}

} // namespace
