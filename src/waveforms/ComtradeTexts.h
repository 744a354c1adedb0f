#pragma once

#include <QString>

#include <memory>

class IniFile;

// The messages of reading a COMTRADE recording and of building its playback,
// in the language in force: section [Digigrams], one key per message named
// as its member. %1 and %2 stand for the figures. The windows that read
// recordings (digigrams, complex mode) load them with their own texts.
struct ComtradeTexts {
    QString DataShorterThanRecord = QStringLiteral("Файл данных короче одной записи: запись %1 байт, файл %2 байт.");
    QString WrongChannelCount = QStringLiteral("Неверное число каналов в файле конфигурации: «%1».");
    QString TooManyChannels = QStringLiteral("В файле конфигурации больше %1 каналов.");
    QString FormatNotSupported = QStringLiteral("Формат данных %1 не поддерживается.");
    QString NoTimeScale = QStringLiteral(
        "В записи нет шкалы времени: метки времени не возрастают, а частоты дискретизации не заданы.");
    QString DataFileTooLarge = QStringLiteral("Файл данных слишком велик: %1 байт.");
    // A file of the recording that is not read: %1 its path, %2 the system's reason.
    QString FileNotRead = QStringLiteral("Файл %1 не прочитан: %2.");
    QString SignalTooLong = QStringLiteral("Сигнал длиннее %1 с: воспроизводится только его начало.");
    // The notes under the header panel; %1 the count or the line.
    QString MissingSamples = QStringLiteral("Пропущенных отсчётов: %1; они воспроизводятся как предыдущий отсчёт.");
    QString StampsFromRates =
        QStringLiteral("Метки времени расходятся с частотами дискретизации; время взято из частот дискретизации.");
    QString StoppedAtLine = QStringLiteral("Чтение остановлено: строка %1 файла данных не читается.");
    // A field that is no number stopped the read: %1 its line, %2 the field.
    QString NotANumberAtLine =
        QStringLiteral("Чтение остановлено: в строке %1 файла данных значение «%2» не является числом.");
    // A data file without a single record: %1 its path.
    QString NoRecords = QStringLiteral("Файл данных %1 не содержит ни одной записи.");
    // Records past the configuration's count left unread: %1 how many, %2 the count.
    QString DataBeyondCount = QStringLiteral(
        "Файл конфигурации указывает отсчётов: %2, а в файле данных после них ещё записей: %1. Они не прочитаны.");
    // Data that ends before the configuration's count: %1 samples read of %2.
    QString DataShorterThanCount = QStringLiteral(
        "Прочитано отсчётов: %1 из %2. Файл данных кончается раньше, чем указано в файле конфигурации.");
    // A recording whose data file is missing (digigrams, and complex mode's
    // sampled regimes), and a setup's recording that does not exist,
    // followed by its path.
    QString NoDataFile = QStringLiteral("Не найден файл данных!");
    QString NoComtradeFile = QStringLiteral("Не найден файл Comtrade:");

    // Each text read with the one in force as its default.
    void load(const IniFile& language);
};

std::shared_ptr<const ComtradeTexts> comtradeTexts();
void setComtradeTexts(const ComtradeTexts& replacement);
// Reads the set in force again from a language file.
void loadComtradeTexts(const IniFile& language);
