/*
 * One object serves as host to both RunSupervision and DeviceReplies, so a test reads the effects
 * of both in its public members. LinkRig::connectLink passes it to both and then sets sender,
 * which has to happen before the first command.
 */
#pragma once

#include "app/DeviceReplies.h"
#include "app/InputEvents.h"
#include "app/RunSupervision.h"
#include "device/LinkSender.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

// The main window's part for the run and the replies: the status panels,
// boxes and beeps are recorded, commands go to the test set.
class RecordingHosts : public RunHost, public RepliesHost {
public:
    // RunHost
    void setStatusText(int panel, const QString& text) override { panels[panel] = text; }
    // The link's own status goes back to the caller, so a failed send shows as one.
    FtStatus sendCommand(const uint8_t* data, size_t size) override { return sender->send(data, size); }
    void showBox(const QString& text, uint32_t) override { boxes.push_back(text); }
    void beep(int frequency, int duration) override { beeps.push_back({frequency, duration}); }
    void showAuxReminder() override {}
    void setLinkActionEnabled(bool enabled) override { linkActionEnabled = enabled; }
    void clearDInTimes() override
    {
        // connectLink leaves inputs null; unless the test sets it, this call does nothing.
        if (inputs)
            inputs->clear();
    }
    // RepliesHost
    void setMenuEnabled(DeviceMenuItem, bool) override {}
    void setMenuChecked(DeviceMenuItem, bool) override {}
    void setAuxUpDownVisible(bool) override {}
    void setAuxUpDownPosition(int) override {}
    void SetSyncIndicator(bool on) override { syncIndicator = on; }
    void repaintStatusBar() override {}
    // Shares boxes with showBox, and LinkRig adds the reader's and writer's texts, so the order
    // across sources is kept.
    void showMessage(const QString& text) override { boxes.push_back(text); }
    bool applicationActive() const override { return false; }
    void showBalloonHint(const QString&, const QString&) override {}

    // Not owned: the rig's LinkSender must outlive its use here.
    LinkSender* sender = nullptr;
    InputEvents* inputs = nullptr;
    // Only the latest text of each panel stays, while boxes and beeps grow with each call.
    std::map<int, QString> panels;
    std::vector<QString> boxes;
    std::vector<std::pair<int, int>> beeps;
    bool linkActionEnabled = true;
    bool syncIndicator = false;
};
