#include "relays/SimpleRelayProtocol.h"

#include "manual/ManualProtocol.h"
#include "app/AuxSupplyTexts.h"
#include "app/SharedTexts.h"
#include "relays/TFormSimpleRelays.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "device/DeviceState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

const char* const ObjectFields[5] = {"LabeledEditOrganizacia", "LabeledEditStancia", "LabeledEditPrisojedinenie",
                                     "LabeledEditUstrojstvo", "LabeledEditProveriajushij"};
const char* const RelayFields4[4] = {"LabeledEditRelayType", "LabeledEdit_On_Scheme", "LabeledEdit_Place",
                                     "LabeledEditNominal"};

// One header line whose value is RTF already built (numbers with their
// non-breaking spaces).
struct ConditionLine {
    QByteArray label;
    QByteArray value;
};

QByteArray nbsp()
{
    return QByteArrayLiteral("\\~");
}

QByteArray number(double value, int decimals, int digits)
{
    return RtfFrame::cellNumber(value, digits, decimals);
}

// Decimals of a level of the relay's quantity: 2 for voltage and
// frequency, 3 for current.
int levelDecimals(int r)
{
    return r == 1 ? 3 : 2;
}

QString unitOf(const SharedTexts& shared, int r)
{
    return r == 0 ? shared.V : r == 1 ? shared.A : shared.Hz;
}

QString letterOf(const SharedTexts& shared, int r)
{
    return r == 0 ? shared.U : r == 1 ? shared.I : shared.f;
}

QList<ConditionLine> conditionLines(const SimpleRelayProtocolInput& in, const SharedTexts& shared,
                                    const SimpleRelayTexts& texts)
{
    const RelayModuleSettings& s = in.settings;
    const int c = RelayFields::clampCurrentKind(in.c);
    const int r = RelayFields::clampRelayKind(in.r);
    const QByteArray unit = nbsp() + rtfEscapeBytes(unitOf(shared, r));
    const QString letter = letterOf(shared, r);
    RelayModuleSettings copy = s;

    QList<ConditionLine> lines;
    lines.append({rtfEscapeBytes(in.currentKindLabel), rtfEscapeBytes(in.currentKindItem)});
    lines.append({rtfEscapeBytes(in.relayKindLabel), rtfEscapeBytes(in.relayKindItem)});
    if (r == 2)
        lines.append({rtfEscapeBytes(texts.Voltage), number(s.AcLevel[0][0], 2, 5) + nbsp() + rtfEscapeBytes(shared.V)});
    else if (c == 1)
        lines.append({rtfEscapeBytes(texts.Frequency), number(s.Freq[r], 2, 5) + nbsp() + rtfEscapeBytes(shared.Hz)});

    if (in.stages[0] || in.stages[1]) {
        double start = 0.0;
        double end = 0.0;
        if (r == 2) {
            start = s.Freq[0];
            end = s.Freq[2];
        } else if (c == 0) {
            start = s.DcLevel[0][r];
            end = s.DcLevel[1][r];
        } else {
            start = s.AcLevel[0][r];
            end = s.AcLevel[1][r];
        }
        const int d = levelDecimals(r);
        lines.append({rtfEscapeBytes(shared.Diapason), number(start, d, 5) + rtfEscapeBytes(QString(QChar(0x2014)))
                                           + number(end, d, 5) + unit});
        lines.append({rtfEscapeBytes(texts.TimeOfChange), number(s.RampTime[c][r], 2, 6) + nbsp() + rtfEscapeBytes(shared.sec)});
    }
    // The time-stage levels are multiples of the pick-up: without a measured
    // pick-up in the row, the reader needs the setting they were built from.
    if (!in.stages[0] && (in.stages[2] || in.stages[3])) {
        lines.append({rtfEscapeBytes(letter + shared.sr), number(copy.setting(c, r, 0), levelDecimals(r), 5) + unit});
    }

    const QString base = in.nominalChecked ? in.nominalCaption : in.pickUpCaption;
    for (int t = 0; t < 2; ++t) {
        if (!in.stages[2 + t])
            continue;
        const QByteArray label = rtfEscapeBytes((t == 0 ? in.operateTimeCaption : in.resetTimeCaption)
                                                + QLatin1Char(' ') + texts.For)
                                 + nbsp() + rtfEscapeBytes(letter);
        lines.append({label, number(s.PreFactor[c][r][t], 2, 4) + "\\~->\\~" + number(s.StepFactor[c][r][t], 2, 4)
                                 + nbsp() + rtfEscapeBytes(base)});
    }
    if (in.nominalChecked)
        lines.append({rtfEscapeBytes(in.nominalCaption), number(s.Nominal[c][r], levelDecimals(r), 4) + unit});
    if (in.auxPresent && in.auxVoltage > 0)
        lines.append({rtfEscapeBytes(in.auxLabel), QByteArray::number(in.auxVoltage) + nbsp() + rtfEscapeBytes(shared.V)});
    return lines;
}

// A block of header lines after the first: the first line opens a new
// paragraph, each further one a new line.
QByteArray headerBlock(const QList<ConditionLine>& lines)
{
    QByteArray rtf;
    bool first = true;
    for (const ConditionLine& line : lines) {
        rtf += first ? "\\sa300\\par\\sa0\\b\n" : "\\line\\b\n";
        rtf += line.label + ":\\b0\\tab\n" + line.value;
        first = false;
    }
    return rtf;
}

void resultTable(RtfFrame& frame, const SimpleRelayProtocolInput& in, const SharedTexts& shared)
{
    const RelayModuleSettings& s = in.settings;
    const int c = RelayFields::clampCurrentKind(in.c);
    const int r = RelayFields::clampRelayKind(in.r);
    const QList<int> columns = simpleRelayPrintedColumns(in.stages);

    QList<int> edges;
    int edge = 0;
    for (const int col : columns) {
        const int width = col < in.columnWidths.size() ? in.columnWidths[col] : 0;
        edge += width * (col == 0 ? 25 : 20);
        edges.append(edge);
    }

    frame.tableStart();
    for (qsizetype row = 0; row < in.grid.size(); ++row) {
        QList<QByteArray> cells;
        for (const int col : columns)
            cells.append(RtfFrame::cellText(col < in.grid[row].size() ? in.grid[row][col] : QString()));
        frame.row(edges, cells, row == 0);
    }

    RelayModuleSettings copy = s;
    QList<QByteArray> settingsRow;
    for (const int col : columns) {
        switch (col) {
        case 0:
            settingsRow.append(RtfFrame::cellText(shared.Sets));
            break;
        case 1:
        case 2:
            settingsRow.append(number(copy.setting(c, r, col - 1), levelDecimals(r), 5));
            break;
        case 3:
            settingsRow.append(number(s.ReturnRatio[c][r], 3, 4));
            break;
        default:
            settingsRow.append(number(s.TimeSetting[c][r][col - 4], 4, 6));
            break;
        }
    }
    frame.row(edges, settingsRow);
    frame.tableEnd("}\\pard");
}

} // namespace

SimpleRelayTexts& simpleRelayTexts()
{
    static SimpleRelayTexts texts;
    return texts;
}

QList<int> simpleRelayPrintedColumns(const bool stages[4])
{
    QList<int> columns{0};
    if (stages[0])
        columns.append(1);
    if (stages[1])
        columns.append(2);
    if (stages[0] && stages[1])
        columns.append(3);
    if (stages[2])
        columns.append(4);
    if (stages[3])
        columns.append(5);
    return columns;
}

QByteArray buildSimpleRelayProtocol(const SimpleRelayProtocolInput& in, const SharedTexts& shared,
                                    const SimpleRelayTexts& texts)
{
    RtfFrame frame;
    frame.documentStart();
    frame.infoBlock(shared.ProtocolTitle + QLatin1Char(' ') + in.appTitle, in.caption, in.objectValues[4],
                    &in.objectValues[0]);
    frame.defaultTab();
    frame.margins(in.page);
    frame.landscapeFlag(in.page);
    frame.title(shared.ProtocolTitle, in.appTitle, in.caption);

    QList<RtfFrame::HeaderLine> object;
    for (int i = 0; i < 5; ++i)
        object.append({in.objectLabels[i], in.objectValues[i]});
    frame.headerLines(object);
    QList<ConditionLine> relay;
    for (int i = 0; i < 4; ++i)
        relay.append({rtfEscapeBytes(in.relayLabels[i]), rtfEscapeBytes(in.relayValues[i])});
    frame.raw(headerBlock(relay));
    frame.raw(headerBlock(conditionLines(in, shared, texts)));
    frame.endOfHeader();

    resultTable(frame, in, shared);
    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

SimpleRelayProtocolInput simpleRelayProtocolInput(const TFormSimpleRelays& window, const QDateTime& when)
{
    SimpleRelayProtocolInput in;
    in.when = when;
    in.caption = window.windowTitle();
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(ObjectFields[i]);
        in.objectLabels[i] = window.caption(name);
        if (QLineEdit* edit = window.field(name))
            in.objectValues[i] = edit->text();
    }
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(RelayFields4[i]);
        in.relayLabels[i] = window.caption(name);
        if (QLineEdit* edit = window.field(name))
            in.relayValues[i] = edit->text();
    }
    in.c = window.currentKind();
    in.r = window.relayKind();
    in.currentKindLabel = window.LabelType1->text();
    in.currentKindItem = window.ComboBoxACDC->currentText();
    if (const auto* type2 = window.findChild<QLabel*>(QStringLiteral("LabelType2")))
        in.relayKindLabel = type2->text();
    in.relayKindItem = window.ComboBoxRelayType->currentText();
    for (int stage = 0; stage < 4; ++stage)
        in.stages[stage] = window.stageTicked(stage);
    in.nominalChecked = window.CheckBoxNom && window.CheckBoxNom->isChecked();
    in.operateTimeCaption = window.caption(QStringLiteral("LabeledEditTsr"));
    in.resetTimeCaption = window.caption(QStringLiteral("LabeledEditTvz"));
    in.nominalCaption = window.caption(QStringLiteral("LabeledEditNom"));
    in.pickUpCaption = window.caption(QStringLiteral("LabeledEditNsr"));
    in.settings = window.Settings;

    const DeviceState& state = deviceState();
    in.auxPresent = state.AuxDcPresent;
    in.auxVoltage = state.AuxVoltage;
    in.auxLabel = auxSupplyTexts().AuxProtocolLabel;

    const QTableWidget* grid = window.StringGridTests;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->columnCount(); ++col) {
            const QTableWidgetItem* item = grid->item(row, col);
            cells.append(item ? item->text() : QString());
        }
        in.grid.append(cells);
    }
    const std::vector<int>& widths = window.protocolColumnWidths();
    for (int col = 0; col < grid->columnCount(); ++col)
        in.columnWidths.append(col < int(widths.size()) ? widths[size_t(col)] : grid->columnWidth(col));
    return in;
}
