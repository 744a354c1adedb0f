#pragma once

#include <QString>

class IniFile;

// The power-direction module's own texts: the result grid's headers, the
// row names its steps and results write, and the result words. They are set
// before any window exists and replaced by a language; rows already written
// keep the names they were written with.
struct PowerRelayTexts {
    QString Etap = QStringLiteral("Проверка");
    QString Result = QStringLiteral("Результат");
    QString SamochodU = QStringLiteral("Самоход по U");
    QString SamochodI = QStringLiteral("Самоход по I");
    QString Phi1 = QStringLiteral("ф1");
    QString Phi2 = QStringLiteral("ф2");
    QString UsrInom = QStringLiteral("Uср при Iном");
    QString UvzInom = QStringLiteral("Uвз при Iном");
    QString IsrUnom = QStringLiteral("Iср при Uном");
    QString IvzUnom = QStringLiteral("Iвз при Uном");
    QString Ssr = QStringLiteral("Sср");
    QString Svz = QStringLiteral("Sвз");
    QString Tsr = QStringLiteral("Tср");
    QString Tvz = QStringLiteral("Tвз");
    QString Tper = QStringLiteral("Tпер");
    QString Sobr = QStringLiteral("Сброс Sобр");
    QString KvzInom = QStringLiteral("Kвз при Iном");
    QString SsrInom = QStringLiteral("Sср при Iном");
    QString SvzInom = QStringLiteral("Sвз при Iном");
    QString KvzUnom = QStringLiteral("Kвз при Uном");
    QString Zone = QStringLiteral("Ширина зоны");
    QString Phi_mcz_rez = QStringLiteral("ф мч");
    QString RelayWork = QStringLiteral("сработало");
    QString DontWork = QStringLiteral("не сработало");
    QString None = QStringLiteral("отсутствует");
    // The run ends: the test set did not confirm a step's output in time.
    QString NoConfirmation = QStringLiteral("Прибор не подтвердил выход шага проверки: проверка остановлена.");

    // The row name step 0..13 writes when its action starts (empty outside).
    QString stepName(int step) const;
    // Every text from its key ([PowerRelay], or [Protocol] for the ones the
    // protocols share), keeping the present one where the key is missing.
    void load(const IniFile& language);
};

PowerRelayTexts& powerRelayTexts();
