#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// Flags of a message box the link asks the main window for; the values are
// the Windows MessageBox flags, which language files and the original
// program's behaviour are written against.
enum MessageBoxFlags : uint32_t {
    MB_ICONERROR = 0x10,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_TASKMODAL = 0x2000,
};

// The texts that the test set's messages select: status-bar texts (language
// file section StatusBar) and message-box texts (section Strings), each
// member named after its key. A language switch replaces the whole set at
// once through setProtocolTexts(), so the reader, which picks texts while it
// parses, never mixes two languages.
struct ProtocolTexts {
    // Status texts.
    QString Standby = QStringLiteral("Дежурный режим.");
    QString GenerACU = QStringLiteral("Генерация переменных тока и напряжения.");
    QString GenerDCU = QStringLiteral("Генерация постоянных тока и напряжения.");
    QString GenerACDC = QStringLiteral("Совмещенный режим (AC+DC).");
    QString DigigramMode = QStringLiteral("Режим Цифрограммы.");
    QString HarmonMode = QStringLiteral("Режим Гармоники.");
    QString GenerCalibr = QStringLiteral("Калибровка прибора.");
    QString CompoundMode = QStringLiteral("Составной режим.");
    QString RZAON = QStringLiteral("Устройство включено.");
    QString GenerStarted = QStringLiteral("Начата генерация.");
    QString DOROff = QStringLiteral("Устройство выключено.");

    // Message boxes.
    QString OldDevice = QStringLiteral("Эта модель не поддерживается программой.");
    QString StopByTime = QStringLiteral("Генерация остановлена: защита по времени.");
    QString ImpulseNoise = QStringLiteral("Большие импульсные помехи на CPU!!!");
    QString CommandFailed = QStringLiteral("Команда принята неправильно.");
    QString VoltageAmplifierFailure = QStringLiteral("Отказ усилителя напряжения!");
    QString OverheatingOfChannel = QStringLiteral("Перегрев канала напряжения.");
    QString TriggeringOfProtection = QStringLiteral("Срабатывание защиты канала тока.");
    QString VoltageShorting = QStringLiteral("Закорачивание цепи канала напряжения.");
    QString CurrentGap = QStringLiteral("Разрыв цепи канала тока.");
    QString NotGrounded = QStringLiteral("Прибор не заземлён.");
    QString WritingError = QStringLiteral("Ошибка записи!");
    QString WrongPassword = QStringLiteral("Неправильный пароль!");
    QString FileLoadingSuccess = QStringLiteral("Файл успешно загружен.");
    QString FileTranserError = QStringLiteral("Ошибка при передаче файла");
    QString FileCreatingError = QStringLiteral("Ошибка при создании файла");
    QString FileWrittingError = QStringLiteral("Ошибка при записи файла");
    QString FileClosingError = QStringLiteral("Ошибка при закрытии файла");
    // A text of the calibration window, not of the Strings section.
    QString CalibrationSaved = QStringLiteral("Калибровка сохранена.");
};

// The texts in force. The snapshot stays valid and unchanged for as long as
// the caller holds it, whatever language is loaded meanwhile.
std::shared_ptr<const ProtocolTexts> protocolTexts();
void setProtocolTexts(const ProtocolTexts& texts);

// Status text of msgStatus's mode byte.
QString statusTextForMode(const ProtocolTexts& texts, uint8_t mode);
// Status text of msgGenerationState's state byte (0xFC and 0xFD never get
// here: they select no text).
QString statusTextForGenerationState(const ProtocolTexts& texts, uint8_t state);
// The same, naming the module shown: the test set reports a waveform's
// samples loaded or playing (4 or 5) alike for the harmonics and the
// digigrams window, so activeTestMode (10/11, 12/13) says whose they are.
QString statusTextForGenerationState(const ProtocolTexts& texts, uint8_t state, int activeTestMode);

// The lines of msgProtectionTrip's flag byte a, and those of flag byte b,
// each line ended by a line feed except the last possible one (CurrentGap).
QString protectionTripTextA(const ProtocolTexts& texts, uint8_t a);
QString protectionTripTextB(const ProtocolTexts& texts, uint8_t b);
// The whole box text: the lines of a, then those of b.
QString protectionTripText(const ProtocolTexts& texts, uint8_t a, uint8_t b);

// msgUploadResult: results 0 to 4 have a box; any other result raises none
// (empty text, flags 0).
QString uploadResultText(const ProtocolTexts& texts, uint8_t result);
uint32_t uploadResultFlags(uint8_t result);

// The same, with the texts in force.
QString statusTextForMode(uint8_t mode);

// "Error: FT_Write 0x08": the box of a failed write, code in two upper-case
// hexadecimal digits.
QString writeErrorText(uint8_t code);
// "Writing (0x03) - failed!": the box of the discrete and service commands.
QString writingFailedText(uint8_t code);
QString statusTextForGenerationState(uint8_t state);
QString protectionTripText(uint8_t a, uint8_t b);
QString uploadResultText(uint8_t result);
