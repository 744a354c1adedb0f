// The manual-control window's texts from the language file.

#include "manual/TByHandsMod.h"

#include "app/SharedTexts.h"
#include "app/WindowTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "manual/ManualProtocol.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <utility>

// Puts a language file's texts on the window's controls, reading each looked-up text with the one
// already shown as its default. Two tables pair keys with control names, and the apply lambda
// finds each control and sets the text where that kind of control keeps it. Start button captions
// depend on the present run state, while menu actions and protocol rows are handled apart from the
// tables. The combo box copies finished labels, so its step has to stay after both tables. The
// language file is then handed on to the embedded frames and the dialog texts.
void TByHandsMod::LoadLanguage(const IniFile& language)
{
    const char* const section = "ByHandsMode";
    const char* const protocolSection = "Protocol";
    const WindowTexts texts(language);
    // One control's text by its component name, read with the text it shows
    // as default: a labelled field's label, a page's tab, a group's title, a
    // button's caption. A control not built (yet) is skipped.
    auto apply = [&](const char* sect, const char* key, const char* name) {
        const QString object = QString::fromLatin1(name);
        QLabel* label = fieldLabel(object);
        // A plain QLabel called the name plus "Label" serves controls that fieldLabel does not
        // know.
        if (!label)
            label = findChild<QLabel*>(object + QStringLiteral("Label"));
        // A label wins over the control itself: the return keeps the same key from also being
        // tried on a widget of that name.
        if (label) {
            label->setText(texts.read(sect, key, label->text()));
            return;
        }
        auto* widget = findChild<QWidget*>(object);
        if (!widget)
            return;
        // indexOf gives -1 for a widget that is not a page of PageControlMain, so only real pages
        // take the tab branch. A widget that is neither page, group box nor button falls through
        // all three branches unchanged.
        if (const int tab = PageControlMain->indexOf(widget); tab >= 0)
            PageControlMain->setTabText(tab, texts.read(sect, key, PageControlMain->tabText(tab)));
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(texts.read(sect, key, group->title()));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(texts.read(sect, key, button->text()));
    };

    texts.title(section, "ByHandsWin", this);

    // The captions come from the device's state, not from the text shown, so loading a language
    // during a run still leaves Stop on the button that has to stop it.
    const ManualStartCaptions run = manualStartCaptions(deviceState().GenerationState, deviceState().ActiveTestMode);
    BtnStartVD->setText(run.vectorStop ? sharedTexts().Stop : sharedTexts().Start);
    // Looked up by name and checked, so the method also works when this button does not exist.
    if (auto* coordStart = findChild<QAbstractButton*>(QStringLiteral("BitBtnStartCoord")))
        coordStart->setText(run.coordStop ? sharedTexts().Stop : sharedTexts().Start);

    // The key may repeat but each control name stands once: "Step", for instance, labels three
    // fields. A new control needs only a row here, provided apply can find it under that name.
    static const std::pair<const char*, const char*> windowKeys[] = {
        {"Configuration", "TabSheetConfig"},
        {"DeviceInfo", "GroupBoxUstrojstvo"},
        {"Device", "LabeledEditUstrojstvo"},
        {"Organization", "LabeledEditOrganizacia"},
        {"Sub_Station", "LabeledEditStancia"},
        {"Attachment", "LabeledEditPrisojedinenie"},
        {"Checker", "LabeledEditProveriajushij"},
        {"ACmax", "GroupBoxPeremennijTok"},
        {"DCmax", "GroupBoxPostojannijTok"},
        {"TransRatio", "GroupBoxKoeffTrans"},
        {"ManualChange", "TabSheetVectorDia"},
        {"VectorDiagram", "GroupBoxDiagram"},
        {"Step", "LabeledEditShag"},
        {"Step", "LabeledEditShagUp"},
        {"Step", "LabeledEditShagIp"},
        {"Maximum", "LabeledEditMaxX"},
        {"GenerationMode", "RadioGroupRegim"},
        {"AC", "GroupBoxUI"},
        {"DC_U", "GroupBoxUp"},
        {"DC_I", "GroupBoxIp"},
        {"Max", "LabeledEditMaxUp"},
        {"Max", "LabeledEditMaxIp"},
        {"Umax_V", "LabeledEditUmaxDC"},
        {"Umax_V", "LabeledEditUmaxAC"},
        {"Imax_A", "LabeledEditImaxDC"},
        {"Imax_A", "LabeledEditImaxAC"},
        {"Parameters", "GroupBoxLoadSave"},
        {"Default", "CheckBoxDef"},
        {"LoadFile", "ButtonLoad"},
        {"SaveFile", "ButtonSave"},
        {"AutoCoord", "TabSheetCoord"},
        {"VectorDiagram", "GroupBoxRightCoord"},
        {"AC_start", "GroupBoxUI1"},
        {"AC_end", "GroupBoxUI2"},
        {"AC_dt", "GroupBox_dt"},
        {"AC_cur", "GroupBoxCur"},
        {"dUdt", "LabeledEdit_dU"},
        {"dUdt", "LabeledEdit_dUp"},
        {"dIdt", "LabeledEdit_dI"},
        {"dIdt", "LabeledEdit_dIp"},
        {"dPhidt", "LabeledEdit_dfazU"},
        {"dPhidt", "LabeledEdit_dfazI"},
        {"dfdt", "LabeledEdit_dfU"},
        {"dfdt", "LabeledEdit_dfI"},
        {"DC_Start", "GroupBoxPStart"},
        {"DC_end", "GroupBoxPEnd"},
        {"DC_dt", "GroupBoxPDelta"},
        {"DC_cur", "GroupBoxPCur"},
    };
    // A failed lookup returns from the lambda alone, so the rows after it are still applied.
    for (const auto& [key, name] : windowKeys)
        apply(section, key, name);

    // The shared protocol words label the value fields; each field keeps
    // its own text when the file lacks the key (the manual page's current
    // fields show a Latin A, the ramp page's a Cyrillic one).
    static const std::pair<const char*, const char*> protocolKeys[] = {
        {"U_V", "LabeledEditU"},         {"U_V", "LabeledEditUp"},         {"U_V", "LabeledEditU1"},
        {"U_V", "LabeledEditU2"},        {"U_V", "LabeledEditUcur"},       {"U_V", "LabeledEditUp1"},
        {"U_V", "LabeledEditUp2"},       {"U_V", "LabeledEditUpCur"},      {"I_A", "LabeledEditI"},
        {"I_A", "LabeledEditIp"},        {"I_A", "LabeledEditI1"},         {"I_A", "LabeledEditI2"},
        {"I_A", "LabeledEditIcur"},      {"I_A", "LabeledEditIp1"},        {"I_A", "LabeledEditIp2"},
        {"I_A", "LabeledEditIpCur"},     {"f_Hz", "LabeledEditUf"},        {"f_Hz", "LabeledEditIf"},
        {"f_Hz", "LabeledEditUF1"},      {"f_Hz", "LabeledEditUF2"},       {"f_Hz", "LabeledEditUFcur"},
        {"f_Hz", "LabeledEditIF1"},      {"f_Hz", "LabeledEditIF2"},       {"f_Hz", "LabeledEditIFcur"},
        {"Faz_gradus", "LabeledEditFazU"}, {"Faz_gradus", "LabeledEditFazI"}, {"Faz_gradus", "LabeledEditFazU1"},
        {"Faz_gradus", "LabeledEditFazU2"}, {"Faz_gradus", "LabeledEditFazUcur"}, {"Faz_gradus", "LabeledEditFazI1"},
        {"Faz_gradus", "LabeledEditFazI2"}, {"Faz_gradus", "LabeledEditFazIcur"}, {"U", "LabeledEditUtrans"},
        {"I", "LabeledEditItrans"},
    };
    for (const auto& [key, name] : protocolKeys)
        apply(protocolSection, key, name);
    // The menu entries are QAction objects, not widgets, so apply's findChild<QWidget*> could not
    // reach them. They share the "U" and "I" keys with the two ratio fields.
    texts.action(protocolSection, "U", PaintBoxVD->PMV_U);
    texts.action(protocolSection, "I", PaintBoxVD->PMV_I);

    // A reference to the shared rows, so the assignments change what later users of
    // manualProtocolTexts() read. Each row passes its present text as the default and so survives
    // a missing key.
    ManualProtocolTexts& rows = manualProtocolTexts();
    rows.Coord_start = texts.read(protocolSection, "Coord_start", rows.Coord_start);
    rows.Coord_end = texts.read(protocolSection, "Coord_end", rows.Coord_end);
    rows.Coord_dt = texts.read(protocolSection, "Coord_dt", rows.Coord_dt);
    rows.Coord_cur = texts.read(protocolSection, "Coord_cur", rows.Coord_cur);

    ComboBoxCurV->setItemText(0, fieldLabel(Vectors.selected == 0 ? "LabeledEditU" : "LabeledEditI")->text());
    ComboBoxCurV->setItemText(1, fieldLabel("LabeledEditFazU")->text());
    ComboBoxCurV->setItemText(2, fieldLabel("LabeledEditUf")->text());

    // The window loads the texts of the frames it holds.
    DFrameProgram->LoadLanguage(language);
    FrameD1->LoadLanguage(language);
    FrameD2->LoadLanguage(language);

    manualDialogTexts().load(language);
}

