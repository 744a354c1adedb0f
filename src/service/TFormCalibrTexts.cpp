// The calibration window's texts and its protocol.
#include "service/TFormCalibr.h"

#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/ProtocolTexts.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

// Texts are read with the one shown now as the fallback, so a key that is absent keeps the wording
// of the load before. Start and Stop are the exception: they come from sharedTexts(), which has to
// hold the new language before this runs.
void TFormCalibr::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("Calibration");
    auto read = [&](const QString& s, const char* key, const QString& shown) {
        return language.ReadString(s, QString::fromLatin1(key), shown);
    };
    // The label is looked up by the name of its edit, so an edit renamed in the window has to be
    // renamed here too.
    auto label = [&](const QString& s, const char* key, const char* edit) {
        QLabel* l = fieldLabel(QString::fromLatin1(edit));
        l->setText(read(s, key, l->text()));
    };
    auto group = [&](const char* key, QGroupBox* box) { box->setTitle(read(section, key, box->title())); };
    auto buttonText = [&](const char* key, QPushButton* b) { b->setText(read(section, key, b->text())); };

    setWindowTitle(read(section, "Calibration", windowTitle()));
    label(section, "Autor", "LabeledEditAutor");
    label(section, "Date", "LabeledEditData");
    // The date in the language's format.
    showDate();
    group("Validation", GroupBoxAutor);
    buttonText("Save", BitBtnSave);
    buttonText("Load", BitBtnLoad);
    buttonText("FactoryReset", BitBtnZavodKalibr);
    const DeviceState& state = deviceState();
    // The language can change in the middle of a run. The button reads Stop only while generation
    // is on in test mode 2, the condition answerTimer uses as well, so a run in another mode
    // leaves it at Start.
    BitBtnStart->setText(state.GenerationState != genIdle && state.ActiveTestMode == 2 ? sharedTexts().Stop
                                                                                        : sharedTexts().Start);
    group("Generation", GroupBoxUI);
    group("Offset0", GroupBoxNoliaUI);
    group("CalibrU", GroupBoxKU);
    group("CalibrI", GroupBoxKI);
    group("CalibrF", GroupBoxKF);
    label(section, "Coeff_U", "LabeledEditKUa");
    label(section, "Coeff_I", "LabeledEditKIa");
    label(section, "Correction_Phi", "LabeledEditPfazAu");
    label(section, "Correction_Phi", "LabeledEditPfazAi");
    label(section, "PhaseStep", "LabeledEditShagFazUK");
    label(section, "PhaseStep", "LabeledEditShagFazIK");
    label(section, "StepCoeffU", "LabeledEditShagUk");
    label(section, "StepCoeffI", "LabeledEditShagIk");
    label(section, "Coeff_f", "LabeledEditKf");
    label(section, "Step_Coeff_f", "LabeledEditShagF");
    label(section, "Step_f", "LabeledEditShagFgener");
    const QString protocol = QStringLiteral("Protocol");
    label(protocol, "f_Hz", "LabeledEditF");
    label(protocol, "U_V", "LabeledEditUa");
    label(protocol, "I_A", "LabeledEditIa");
    label(protocol, "U_V", "LabeledEditNUa");
    label(protocol, "I_A", "LabeledEditNIa");
    label(section, "Step_U", "LabeledEditShagUzmin");
    label(section, "Step_U", "LabeledEditShagU");
    label(section, "Step_I", "LabeledEditShagIzmin");
    label(section, "Step_I", "LabeledEditShagI");
    // The page is found by its widget but the fallback text by fixed position, 1 for the outputs
    // and 0 for the channels. Reordering the tabs means changing these numbers, or a missing key
    // would give a tab the other's title.
    PageControlMain->setTabText(PageControlMain->indexOf(TabSheetDOut),
                                read(QStringLiteral("ByHandsMode"), "DOut", PageControlMain->tabText(1)));
    PageControlMain->setTabText(PageControlMain->indexOf(TabSheetChannels),
                                read(section, "Channels", PageControlMain->tabText(0)));
    CalibrSaved = read(section, "CalibrSaved", CalibrSaved);
    // The reader shows this text when the test set confirms a save.
    ProtocolTexts reader = *protocolTexts();
    // The copy is changed in this one text and set back whole, so the reader's other texts stay as
    // they are.
    reader.CalibrationSaved = CalibrSaved;
    setProtocolTexts(reader);
    AskToSaveCalibr = read(section, "AskToSaveCalibr", AskToSaveCalibr);
    ProtocolHeadings.Coefficient = read(protocol, "Coefficient", ProtocolHeadings.Coefficient);
    ProtocolHeadings.PhaseCorrection = read(protocol, "PhaseCorrection", ProtocolHeadings.PhaseCorrection);
    ProtocolHeadings.Offset0 = read(protocol, "Offset0", ProtocolHeadings.Offset0);
    ProtocolHeadings.TestValues = read(protocol, "TestValues", ProtocolHeadings.TestValues);
    Sr_ms = read(section, "Sr_ms", Sr_ms);
    Vz_ms = read(section, "Vz_ms", Vz_ms);
    // The number sign in the header is a plain # when the language file selects it, else U+2116
    // (№).
    writeDelayHeader(SharedTexts::sharpSelected(language) ? QStringLiteral("#") : QString(QChar(0x2116)));
}

// Gathers a snapshot for the report: coefficients, phase corrections, offsets and time factor from
// the device state, test amplitudes and frequency from Fields, captions and delays as the widgets
// show them. The moment is passed in, so the caller decides which time the report carries.
CalibrationProtocolInput TFormCalibr::protocolInput(const QDateTime& when) const
{
    const DeviceState& state = deviceState();
    CalibrationProtocolInput in;
    in.appTitle = XQ2FormMain ? XQ2FormMain->windowTitle() : QCoreApplication::applicationName();
    in.caption = windowTitle();
    in.executorLabel = fieldLabel(QStringLiteral("LabeledEditAutor"))->text();
    in.executor = LabeledEditAutor_->text();
    for (int ch = 0; ch < 2; ++ch) {
        in.amplitudeCoef[ch] = state.AmplitudeCoef[ch];
        in.phaseCorrection[ch] = state.PhaseCorrection[ch];
        in.zeroOffset[ch] = state.ZeroOffset[ch];
        in.testAmplitude[ch] = Fields.TestAmplitude[ch];
    }
    in.timeFactor = state.TimeFactor;
    in.testFrequency = Fields.TestFrequency;
    QStringList heading;
    // The grid becomes five rows of three texts, the headings first and then one row for each of
    // the four outputs. Header items and cells must all exist by now, since Qt returns null for
    // one that was never set.
    for (int column = 0; column < 3; ++column) {
        heading << StringGridDOut->horizontalHeaderItem(column)->text();
        in.delayColumnWidths << StringGridDOut->columnWidth(column);
    }
    in.delayGrid << heading;
    for (int output = 0; output < 4; ++output) {
        QStringList row;
        for (int column = 0; column < 3; ++column)
            row << StringGridDOut->item(output, column)->text();
        in.delayGrid << row;
    }
    if (XQ2FormMain)
        in.page = XQ2FormMain->protocols().PageSetup.rtfPageSetup();
    in.when = when;
    return in;
}

void TFormCalibr::CreateProtocol()
{
    // The report lives in the main window, so without one there is nowhere to write it.
    if (!XQ2FormMain)
        return;
    const QByteArray rtf =
        calibrationProtocolRtf(protocolInput(QDateTime::currentDateTime()), sharedTexts(), ProtocolHeadings);
    XQ2FormMain->RichEditReport->writeProtocol(rtf);
}
