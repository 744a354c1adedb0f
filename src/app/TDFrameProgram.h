#pragma once

#include "app/DiscreteFrame.h"
#include "app/DiscreteSetup.h"
#include "device/DiscreteCommands.h"

#include <QByteArray>
#include <QChar>
#include <QFrame>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class CommandSender;
class IniFile;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct DeviceState;
struct DiscreteRunState;
class TXQ2FormMain;

// What a key typed into one of the frame's time fields does. The decision
// looks at the field's text, caret and selection before the key goes in.
enum class DiscreteKey {
    Insert,          // the character goes in as typed
    InsertSeparator, // "." or ",": the locale's decimal separator goes in
    Apply,           // Enter: the field's value is applied
    Pass,            // a control character (Backspace...) does its usual job
    Drop,            // refused without a sound
    Refuse,          // refused with Beep(600, 100)
};

struct DiscreteKeyInput {
    QChar key;
    QString text;
    int cursor = 0;
    int selectionStart = -1; // -1: nothing selected
    int selectionLength = 0;
    bool signAllowed = true; // the reference and tie fields take "№k"
    QChar sign = QChar(0x2116);
    QChar separator = QLatin1Char(',');
};

DiscreteKey discreteFieldKey(const DiscreteKeyInput& input);

// A typed time: parsed ('.' or ','), limited to 0..1800 s, rounded to four
// decimals (halves away from zero). False when the text is not a number.
bool parseDiscreteSeconds(const QString& text, double* seconds);

// The protocol texts of the discrete table, shared by every program frame.
struct DFrameProgramTexts {
    QString DInNames = QStringLiteral("Имя д. входа");
    QString DOutNames = QStringLiteral("Имя д. выхода");
    QString Time = QStringLiteral("Время");
};
DFrameProgramTexts& dFrameProgramTexts();

// What a frame works on; the program's defaults except the sender and the
// registry, which the owning window passes (the link's sender and
// XQ2FormMain->DFrameProgramList).
struct DFrameProgramContext {
    DiscreteConfig* config = nullptr;    // null: discreteConfig()
    DeviceState* state = nullptr;        // null: deviceState()
    DiscreteRunState* run = nullptr;     // null: discreteRunState()
    CommandSender* sender = nullptr;     // null: nothing goes out
    std::vector<DiscreteFrame*>* registry = nullptr;
    // Redraws every frame's output icons (TXQ2FormMain::RefreshAllDOutIcons);
    // empty: the frames of the registry (or this frame alone).
    std::function<void()> refreshAllDOutIcons;
    // Shows a failed write's text without waiting; empty: a box owned by
    // the frame, opened non-modally.
    std::function<void(const QString&)> showError;
};

// The program's context: the main window's link and frame registry, when
// there is a main window; a frame of its own otherwise.
DFrameProgramContext mainWindowFrameContext();

// The discrete configuration and program frame: inputs 1 to 4 with their
// enable, reference or fixed time and mode; outputs 1 to 4 with their tie
// or delay and duration; the state icons. Every frame edits the one shared
// configuration; the name fields are the frame's own. Main thread only.
class TDFrameProgram : public QFrame, public DiscreteFrame {
    Q_OBJECT
public:
    explicit TDFrameProgram(const DFrameProgramContext& context = {}, QWidget* parent = nullptr);
    ~TDFrameProgram() override;

    // Shows the shared configuration (called when the owning window shows).
    void Update();
    void LoadLanguage(const IniFile& language);
    // Appends the discrete table (RTF, code page 1251) to the protocol.
    void WriteProtocolTable(QByteArray& protocol) const;
    void LoadDiscreteSettings(const IniFile& ini);
    void SaveDiscreteSettings(IniFile& ini) const;

    void SendDOutProgram();
    void SendDInStopMask();
    void SendDInStartMask();
    void SendDiscreteConfig();

    // DiscreteFrame
    void RefreshDOutIcons() override;
    void RefreshDInIcons() override;
    void RefreshDInIcon(int input) override;
    void RefreshIcons();

    // The handlers; row is the control's row 0..3. A key handler returns
    // what became of the key.
    void CheckBoxDIn1Click(int row);
    void TimeDIn1Select(int row);
    DiscreteKey TimeDIn1KeyPress(int row, QChar key);
    void TimeDIn1Exit(int row);
    void ModeDIn1Select(int row);
    void ModeDOut1Select(int row);
    DiscreteKey ModeDOut1KeyPress(int row, QChar key);
    void ModeDOut1Exit(int row);
    DiscreteKey TimeDOut1KeyPress(int row, QChar key);
    void TimeDOut1Exit(int row);
    void ImageDOut1Click(int row);

    DiscreteNames names() const;
    // The image an icon shows (0 off, 1 on).
    int dInImage(int row) const;
    int dOutImage(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QCheckBox* CheckBoxDIn = nullptr;
        QLineEdit* NameDIn = nullptr;
        QLabel* ImageDIn = nullptr;
        QComboBox* TimeDIn = nullptr;
        QComboBox* ModeDIn = nullptr;
        QCheckBox* CheckBoxDOut = nullptr;
        QLineEdit* NameDOut = nullptr;
        QComboBox* ModeDOut = nullptr;
        QLineEdit* TimeDOut = nullptr;
        QLabel* ImageDOut = nullptr;
    };

    void buildControls();
    QString itemText(int input) const;
    static int itemIndex(const QComboBox* box, int input);
    static int selectedInput(const QComboBox* box);
    static void addItem(QComboBox* box, const QString& text, int input);
    static void removeItem(QComboBox* box, int input);
    static void clearSelection(QComboBox* box, const QString& text);
    static void selectInput(QComboBox* box, int input);
    void selectTypedItem(QComboBox* box);
    void showDInRow(int row, const TDiscreteConfig& c);
    void showDOutRow(int row, const TDiscreteConfig& c);
    void showConfig(const TDiscreteConfig& c);
    void applyTimeDIn(int row);
    void applyModeDOut(int row, bool leaving);
    void applyTimeDOut(int row, bool leaving);
    void tieOutput(int output, int input);
    DiscreteKey keyPress(QLineEdit* edit, bool signAllowed, QChar key);
    void setImage(QLabel* icon, bool on);

    // True when the command went out; a failed write shows its box.
    bool send(const std::vector<uint8_t>& bytes);
    void sendDOutLinks();
    bool linkReady() const;

    DiscreteConfig& config_;
    DeviceState& state_;
    DiscreteRunState& run_;
    CommandSender* sender_;
    std::vector<DiscreteFrame*>* registry_;
    // Set when the registry is the main window's list: it goes away with it.
    TXQ2FormMain* mainWindow_ = nullptr;
    std::function<void()> refreshAllDOutIcons_;
    std::function<void(const QString&)> showError_;

    QGroupBox* GroupBoxDIn = nullptr;
    QGroupBox* GroupBoxDOut = nullptr;
    std::array<QLabel*, 6> headings_{};
    std::array<Row, 4> rows_;
    bool loading_ = false; // a setup file is being read: the whole config goes out at its end
};

// Manual control's program frame while manual control exists: the time
// relay sends its program again when it closes and its protocol takes the
// frame's input title, without reaching into manual control.
extern TDFrameProgram* ManualProgramFrame;
