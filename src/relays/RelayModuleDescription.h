#pragma once

#include "relays/RelayFieldTables.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

// What a relay module's window has: the template reads this once and builds
// the whole window from it, so no module has to take the template's layout
// apart afterwards. Each module gives its own (TFormSimpleRelays.cpp and the
// other module windows).
struct RelayModuleDescription {
    // ---- who the window is.
    const char* className;  // "TFormSimpleRelays"
    int moduleNumber;       // the window's Tag
    const char* caption;    // window title
    const char* section;    // language section of the caption
    const char* captionKey;
    const std::vector<RelayFieldRow>* table;

    // ---- what it tests.
    // The kinds of current the module offers. A module of one kind has no
    // selector for it and no maxima of the other kind; a DC-only one (the
    // hold relay) no transformation ratios either.
    enum class Currents { DcAndAc, DcOnly, AcOnly };
    Currents currents = Currents::DcAndAc;
    bool offersDc() const { return currents != Currents::AcOnly; }
    bool offersAc() const { return currents != Currents::DcOnly; }
    bool oneCurrentKind() const { return currents != Currents::DcAndAc; }

    // The relay-kind selector: its items and label, and the language section
    // of both (label key RelayKind, items RelayKind<i>). Without items there
    // is no selector and the window counts as a voltage relay.
    struct RelayKinds {
        QStringList items{QStringLiteral("Напряжения"), QStringLiteral("Тока"), QStringLiteral("Частоты")};
        const char* labelName = "LabelType2";
        const char* label = "Вид реле";
        const char* section = "SimpleRelays";
    };
    RelayKinds relayKinds;

    // The run watches one discrete input chosen beside the relay's
    // connection (the time relay watches every input instead).
    bool watchesOneInput = true;
    // The stages a run may test (CheckListBoxEtap, all ticked), and the
    // language section of the pick-up and drop-out names
    // (Characteristics0/1). Without stages there is no stage list.
    QStringList stages;
    const char* stageSection = "SimpleRelays";

    // The live values beside the grid: the level is always shown; the stage
    // a run is in, the current (LabeledEditIreal) and the angle between
    // voltage and current (LabeledEditFreal) where the module has them.
    struct LiveValues {
        bool stage = true;
        bool current = false;
        bool phase = false;
    };
    LiveValues liveValues;

    int gridColumns = 6;

    // ---- its fields.
    bool controlChars = false; // every control character passes the fields
    // Unit labels (V, A or Hz) and second labels, each beside its field.
    std::vector<std::pair<const char*, const char*>> unitLabels;
    std::vector<std::pair<const char*, const char*>> secondLabels;
    // The nominal-frequency field (fном, Uном of a frequency relay); empty
    // where the module has none.
    const char* ufField = "LabeledEditUF";
    // Built-in captions where the module's differ from the ones the relay
    // windows share (RelayModuleTexts::builtInCaption).
    std::vector<std::pair<const char*, const char*>> captions;

    // Fields laid out in two columns, each with its unit label (a name
    // starting "Label_s_" shows seconds, any other volts until the test page
    // is filled): the hold relay's work quantity on the left and its hold
    // quantity on the right. A cell without a field stays empty. The rows of
    // these fields are marked placedByModule in the table.
    struct FieldCell {
        const char* field;
        const char* unitLabel;
    };
    using FieldColumns = std::vector<std::array<FieldCell, 2>>;
    FieldColumns settingColumns; // the relay's settings group
    FieldColumns rampColumns;    // above the test parameters' own rows

    // The test parameters share their row with a group of the module's own
    // (the time relay's inputs), which it adds to ParametersRow.
    bool parametersShareRow = false;

    // ---- its setup files.
    // The default mark's built-in caption and the language section of its
    // key Default.
    const char* defaultText = "По умолчанию";
    const char* defaultSection = "SimpleRelays";
    // The module the save dialog's title names, built in (its language key
    // SaveIniDialog of section); null: the title the relay windows share,
    // which names the simple relays.
    const char* savedModule = nullptr;
};
