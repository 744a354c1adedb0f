#pragma once

#include "common/FileReasonTexts.h"
#include "device/ProtocolTexts.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>

class IniFile;

// The texts that several windows, the protocol writers and the reader thread
// share, each named after its language-file key and holding its built-in
// Russian text from program start until a language file replaces it.
//
// The status and message-box texts that the reader thread picks while it
// parses (Standby, GenerACU..., OldDevice, StopByTime...) are not members
// here: they live in the ProtocolTexts set, which a language switch replaces
// whole, so the reader never sees two languages mixed. protocol() gives the
// set in force. Every member below is read and written on the main thread
// only.
class SharedTexts {
public:
    // [StatusBar]
    QString LinkON = QStringLiteral("Соединение установлено.");
    QString LinkOff = QStringLiteral("Соединение отсутствует.");
    QString SynchOn = QStringLiteral("Синхронизировано с сетью.");
    QString SynchOff = QStringLiteral("Синхронизация с сетью выкл.");
    QString TimeForBar = QStringLiteral("Время:");

    // [Strings]
    QString Ask_SaveProtocol = QStringLiteral("Сохранить текущий отчёт?");
    QString NotProtocol = QStringLiteral("Нестандартное расширение протокола!");
    QString FileError = QStringLiteral("Ошибка при открытии файла!");
    QString CantClose = QStringLiteral("Окно нельзя закрыть во время генерации.");
    QString PointsLoading = QStringLiteral("Загрузка массива точек.");
    QString RelayDontWork = QStringLiteral("Реле не сработало.");
    QString Reminder = QStringLiteral("Напоминание");
    QString Reminder_AUXDC = QStringLiteral("Не забудьте выключить оперативное питание.");
    QString CalibrationLoadingSuccess = QStringLiteral("Калибровки успешно загружены из прибора.");
    QString Start = QStringLiteral("Старт");
    QString Stop = QStringLiteral("Стоп");
    QString UpLoad = QStringLiteral("Загрузить");
    QString Cancel = QStringLiteral("Отмена");
    // A file could not be saved; the box names the file and the reason.
    QString SaveError = QStringLiteral("Ошибка при сохранении файла!");
    // The reason when the disk (or the user's quota) is full.
    QString DiskFull = QStringLiteral("Недостаточно места на диске.");
    // At start, when the last run was ended from outside (log-off, kill)
    // with protocols unsaved and they were kept.
    QString Ask_RecoverProtocols = QStringLiteral(
        "Программа была завершена, не спросив о несохранённых протоколах; они сохранены отдельно. "
        "Открыть их? («Нет» — удалить их, «Отмена» — спросить при следующем запуске.)");
    // A language file that exists but cannot be read: %1 its path; the
    // reason follows on the next line.
    QString LanguageNotRead = QStringLiteral("Не удалось прочитать файл языка \"%1\".");

    // [Protocol]. The letters U, I, f, T are Latin; the units are Cyrillic.
    QString DefName = QStringLiteral("Протокол");
    QString ProtocolTitle = QStringLiteral("Протокол");
    QString TestTime = QStringLiteral("Время проверки:");
    QString V = QStringLiteral("В");
    QString A = QStringLiteral("А");
    QString Hz = QStringLiteral("Гц");
    QString sec = QStringLiteral("с");
    QString U = QStringLiteral("U");
    QString I = QStringLiteral("I");
    QString f = QStringLiteral("f");
    QString T = QStringLiteral("T");
    QString U_V = QStringLiteral("U, В");
    QString I_A = QStringLiteral("I, А");
    QString f_Hz = QStringLiteral("f, Гц");
    QString Faz_gradus = QStringLiteral("ф, °");
    QString ini = QStringLiteral("нач");
    QString fin = QStringLiteral("кон");
    QString nom = QStringLiteral("ном");
    QString sr = QStringLiteral("ср");
    QString vz = QStringLiteral("вз");
    QString Nominal = QStringLiteral("Номиналы");
    QString Initial = QStringLiteral("Начальные");
    QString Final = QStringLiteral("Конечные");

    // [SimpleRelays]
    QString Diapason = QStringLiteral("Диапазон проверки");
    QString AverageValue = QStringLiteral("Средн.");
    QString Sets = QStringLiteral("Уст.");
    QString Pause = QStringLiteral("Пауза");

    // The number sign, chosen by [Protocol] Sharp (a number, not a text):
    // "#" when it is a number other than 0, otherwise "№". Program frames
    // find the sign in their list items by NumberSignChar.
    QString Sharp = QString(QChar(0x2116));
    QChar NumberSignChar = QChar(0x2116);

    // Put before a quantity letter in step-field labels; no language file
    // changes it.
    const QString DeltaSign = QString(QChar(0x2206));

    // [Strings]: the reason a protocol that was read is not opened.
    QString NotRtf = QStringLiteral("Файл не является документом RTF.");

    // The status and message-box texts in force (shared with the reader).
    std::shared_ptr<const ProtocolTexts> protocol() const { return protocolTexts(); }

    // The shared part of the main window's LoadLanguage, in its order: the
    // link, sync and time texts with sec and the three file-message texts;
    // the number sign; the protocol and relay words; the remaining message
    // and status texts with the button captions. Each text is read with the
    // text it holds as default, so a missing key keeps it; the reader's set
    // is built whole and installed in one step. Last, the reasons the file
    // routines give, their own and the system errors' (common/FileReasonTexts,
    // each under its key in [Strings]), installed the same way, and the date and time
    // formats ([Strings] DateFormat and TimeFormat, common/DateTexts).
    void loadLanguage(const IniFile& language);
    // The file routines' reasons as language gives them, reasons' where it
    // gives none.
    static FileReasonTexts fileReasonsOf(const IniFile& language, FileReasonTexts reasons);

    // Every text back to its built-in value (program start), the reader's
    // set, the file routines' reasons and the date formats included.
    void resetToBuiltIn();

    // The sign rule alone: true selects "#".
    static bool sharpSelected(const IniFile& language);
};

// The program's one set of shared texts.
SharedTexts& sharedTexts();

// The status line (status panel 2) for a generation state, as shown again
// after a language switch: state 0 shows Standby only while the link is open
// and the device ready, otherwise nothing.
// A waveform's state names the module whose waveform it is (activeTestMode).
QString statusLineText(const ProtocolTexts& texts, uint8_t generationState, bool linkOpen, bool deviceReady,
                       int activeTestMode = 0);
// The same with the texts in force and the program's device state.
QString statusLineText();
