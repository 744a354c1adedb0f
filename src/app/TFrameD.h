#pragma once

#include "app/DiscreteFrame.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CommandSender;
class IniFile;
class QGroupBox;
class QLineEdit;
struct ChartColors;
struct DeviceState;
struct DiscreteRunState;
class TXQ2FormMain;

// What an indicator frame asks of the window around it: the send path to
// the test set, the redraw of every frame while the link is closed, and the
// error box. The program's frames go to the main window; tests give their own.
class FrameDHost {
public:
    virtual ~FrameDHost() = default;
    // nullptr: there is no link to send through.
    virtual CommandSender* sender() = 0;
    virtual void refreshAllDOutIcons() = 0;
    // Shown without waiting for the user.
    virtual void showErrorBox(const QString& text) = 0;
};

// The pictures of ImageListContacts, 30 by 18 pixels, shared by the
// indicator and program frames: a contact closed and filled with the colour
// when on, lifted when off. Without a colour: the default input colours,
// which the output icons keep whatever the settings say.
QPixmap contactIcon(bool on, const QColor& color);
QPixmap contactIcon(bool on);

// The rules of the frame that are not about widgets.
namespace FrameDRules {
// The cmdSetDOut command for a click on output `channel` (0 based): every
// output as it is now, bit i = output i+1, with the clicked one inverted.
std::vector<uint8_t> dOutClickCommand(const DeviceState& state, int channel);
// An input's time in seconds as its field shows it, in the user's locale.
QString dInTimeText(double seconds);
} // namespace FrameDRules

// An output icon: a picture that answers a click while it is enabled.
class FrameDImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked(QObject* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The discrete input/output indicator frame: the first four inputs with the
// time of their first change, and the first four outputs, which the engineer
// switches by clicking their icons. Several windows embed one; each frame
// stays in the main window's FrameDList for as long as it lives, so the
// test set's reports redraw every frame. Main thread only.
class TFrameD : public QFrame, public DiscreteFrame {
    Q_OBJECT
public:
    // The program's frame: registers in the main window's FrameDList and
    // sends through the main window's link; without a main window it stands
    // alone. Works on the program's device and discrete run states.
    explicit TFrameD(QWidget* owner = nullptr);
    // A frame on its own registry, host and states, all of which must
    // outlive it.
    TFrameD(std::vector<DiscreteFrame*>& registry, FrameDHost& host, DeviceState& state, DiscreteRunState& run,
            QWidget* owner = nullptr);
    // Leaves the registry, so no report walks a frame that is gone.
    ~TFrameD() override;

    TFrameD(const TFrameD&) = delete;
    TFrameD& operator=(const TFrameD&) = delete;

    // --- DiscreteFrame
    void RefreshDOutIcons() override;
    void RefreshDInIcons() override;
    void RefreshDInIcon(int index) override;
    void ShowDInTime(int index) override;

    // Every icon from the shared states; enabled states and DOutShownState
    // stay as they are. For a page that holds a frame being shown.
    void RefreshIcons();
    // The frame's texts; the number signs come from the shared texts, which
    // the main window loads first.
    void LoadLanguage(const IniFile& language);
    // The input icons take the settings' input colours.
    void ApplyChartColors(const ChartColors& colors);

    // The click on an output icon; the channel is the icon's Tag.
    void ImageDOut1Click(QObject* Sender);

    // The components, by the names the language files and tests use.
    QGroupBox* GroupBoxDIn = nullptr;
    QGroupBox* GroupBoxDOut = nullptr;
    std::array<QLabel*, 4> ImageDIn{};
    std::array<FrameDImage*, 4> ImageDOut{};
    std::array<QLabel*, 4> LabelDIn{};
    std::array<QLabel*, 4> LabelDOut{};
    std::array<QLineEdit*, 4> LabeledEditDIn{};

    // The property of each image that names the icon it shows (0 off, 1 on).
    static constexpr const char* IconProperty = "ImageIndex";

private:
    struct MainWindowHost;
    void build();
    void setIcon(QLabel* image, bool on, bool input);
    QPixmap icon(bool on, bool input) const;

    std::vector<DiscreteFrame*>* registry_ = nullptr;
    // Set when registered with the main window: the list goes away with it.
    TXQ2FormMain* mainWindow_ = nullptr;
    std::unique_ptr<FrameDHost> ownHost_;
    FrameDHost* host_;
    DeviceState& state_;
    DiscreteRunState& run_;
    QColor dInOn_;
    QColor dInOff_;
};
