#include "app/TXQ2FormMain.h"

#include "app/DefaultSetups.h"
#include "app/MainWindowRules.h"
#include "app/AppPaths.h"
#include "app/LanguageFiles.h"
#include "app/MainWindowTexts.h"
#include "app/OptionsIni.h"
#include "app/ProtocolRecovery.h"
#include "app/ProtocolTabs.h"
#include "app/DeviceReplies.h"
#include "app/InputEvents.h"
#include "app/LinkMessageRouter.h"
#include "app/ModuleRegistry.h"
#include "app/RunSupervision.h"
#include "app/SaveFailureBox.h"
#include "app/SharedTexts.h"
#include "app/TAboutBox.h"
#include "app/UnsavedProtocolSnapshot.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/MessageParser.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"
#include "platform/FtdiPort.h"
#include "platform/HotPlug.h"
#include "platform/Sound.h"
#include "app/ToolIcons.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSessionManager>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cstdio>

TXQ2FormMain* XQ2FormMain = nullptr;

namespace {

// The application title: caption of the window and of its message boxes.
const QString AppTitle = QStringLiteral("Kelvary");

// The first panel's text: the menu hint.
constexpr char MenuHintProperty[] = "menuHint";

// The windows of the module menu's items.
constexpr int MenuModules[] = {ModuleManual, ModuleSimple, ModulePower, ModuleTime, ModuleDelayed, ModuleHold,
                               ModuleCurrentProtection, ModuleBistable, ModuleHarmonicsLoaded,
                               ModuleDigigramsLoaded, ModuleComplexLoaded};

// The link icon: a plug drawn green while the link is open, grey while not.
QPixmap linkIcon(bool open)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = open ? QColor(0, 160, 0) : QColor(140, 140, 140);
    p.setPen(QPen(colour.darker(), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(3, 6, 9, 7), 2, 2);
    p.drawLine(QPointF(12, 8), QPointF(16, 8));
    p.drawLine(QPointF(12, 11), QPointF(16, 11));
    p.drawLine(QPointF(1, 9.5), QPointF(3, 9.5));
    return pixmap;
}

// The mains-synchronisation icon: a sine wave, green when synchronised.
QPixmap syncIcon(bool synchronised)
{
    QPixmap pixmap(26, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(synchronised ? QColor(0, 160, 0) : QColor(200, 0, 0), 2));
    QPainterPath wave;
    wave.moveTo(2, 9);
    wave.cubicTo(6, 1, 9, 1, 13, 9);
    wave.cubicTo(17, 17, 20, 17, 24, 9);
    p.drawPath(wave);
    return pixmap;
}

Dialogs::Icon boxIcon(uint32_t flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return Dialogs::Icon::Critical;
    case MB_ICONEXCLAMATION:
        return Dialogs::Icon::Warning;
    case MB_ICONINFORMATION:
        return Dialogs::Icon::Information;
    default:
        return Dialogs::Icon::None;
    }
}

} // namespace

// What the run supervision and the device replies ask of the main window.
class TXQ2FormMain::Hosts : public RunHost, public RepliesHost {
public:
    explicit Hosts(TXQ2FormMain& window) : w_(window) {}

    void setStatusText(int panel, const QString& text) override { w_.setStatusText(panel, text); }
    FtStatus sendCommand(const uint8_t* data, size_t size) override { return w_.link().sender().send(data, size); }
    void showBox(const QString& text, uint32_t flags) override { w_.showBox(text, flags, AppTitle); }
    void beep(int frequency, int durationMs) override { Beep(frequency, durationMs); }
    void showAuxReminder() override
    {
        // Only over the program the user is working in.
        if (!applicationActive())
            return;
        const SharedTexts& texts = sharedTexts();
        balloonOver(4, texts.Reminder, texts.Reminder_AUXDC);
    }
    void setLinkActionEnabled(bool enabled) override { w_.ActionLink->setEnabled(enabled); }
    void clearDInTimes() override { w_.inputs_->clear(); }

    void setMenuEnabled(DeviceMenuItem item, bool enabled) override { action(item)->setEnabled(enabled); }
    void setMenuChecked(DeviceMenuItem item, bool checked) override { action(item)->setChecked(checked); }
    void setAuxUpDownVisible(bool visible) override { w_.UpDownAUX->setVisible(visible); }
    void setAuxUpDownPosition(int volts) override
    {
        // Showing the test set's value is no request to change it.
        const QSignalBlocker blocker(w_.UpDownAUX);
        w_.UpDownAUX->setValue(volts);
    }
    void SetSyncIndicator(bool on) override { w_.SetSyncIndicator(on); }
    void repaintStatusBar() override { w_.repaintStatusBar(); }
    void showMessage(const QString& text) override { w_.showBox(text, 0, AppTitle); }
    // One of the program's windows is the active window.
    bool applicationActive() const override { return QApplication::activeWindow() != nullptr; }
    // The calibration hint: over the status text, right of the serial number.
    void showBalloonHint(const QString& title, const QString& text) override { balloonOver(2, title, text); }

private:
    // A balloon hint, title and text, over one panel of the status bar.
    void balloonOver(int panel, const QString& title, const QString& text)
    {
        QStatusBar* bar = w_.StatusBarMain;
        const QPoint at = bar->mapToGlobal(w_.panels_[size_t(panel)]->geometry().topLeft());
        QToolTip::showText(at, QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()), bar);
    }

    QAction* action(DeviceMenuItem item) const
    {
        switch (item) {
        case DeviceMenuItem::AboutDOR: return w_.AboutDOR;
        case DeviceMenuItem::ZvukM: return w_.ZvukM;
        case DeviceMenuItem::AdminF: return w_.AdminF;
        case DeviceMenuItem::AUXDCwin: return w_.AUXDCwin;
        case DeviceMenuItem::Synchronizacia: return w_.Synchronizacia;
        }
        return w_.AboutDOR;
    }

    TXQ2FormMain& w_;
};

TXQ2FormMain::TXQ2FormMain(FtdiPort& port, QWidget* parent)
    : QMainWindow(parent), state_(deviceState()), port_(port)
{
    if (!XQ2FormMain)
        XQ2FormMain = this;
    setObjectName(QStringLiteral("XQ2FormMain"));
    setWindowTitle(AppTitle);
    QThread::currentThread()->setObjectName(QStringLiteral("MainThread_XQ"));

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    protocols_ = std::make_unique<ProtocolTabs>(texts_, this);
    TabSetReport = protocols_->TabSetReport;
    RichEditReport = protocols_->RichEditReport;
    setCentralWidget(protocols_->widget());
    protocols_->setActions(ActionSaveProtocol, ActionCloseProtocol, ActionSaveAsOne, ActionPrintProtocol);
    protocols_->setEditActions(EditCopy, EditSelectAll);
    connect(ActionOpenProtocol, &QAction::triggered, protocols_.get(), &ProtocolTabs::ActionOpenProtocolExecute);
    connect(ActionSaveProtocol, &QAction::triggered, protocols_.get(), [this] { protocols_->ActionSaveProtocol(); });
    connect(ActionSaveAsOne, &QAction::triggered, protocols_.get(), &ProtocolTabs::ActionSaveAsOne);
    connect(ActionCloseProtocol, &QAction::triggered, protocols_.get(), &ProtocolTabs::ActionCloseProtocolExecute);
    connect(ActionPrintProtocol, &QAction::triggered, protocols_.get(), &ProtocolTabs::ActionPrintProtocolExecute);
    connect(ProtocolPageSetup, &QAction::triggered, protocols_.get(), &ProtocolTabs::ProtocolPageSetupAccept);
    // Every change of the protocols (made, opened, saved, closed, moved)
    // comes through changed(); what is unsaved then is what an end by a
    // signal keeps when this thread cannot answer it.
    unsavedSnapshot_ = std::make_shared<UnsavedProtocolSnapshot>();
    connect(protocols_.get(), &ProtocolTabs::changed, this, [this] {
        // Each tab has an editor of its own: this is the one shown.
        RichEditReport = protocols_->RichEditReport;
        unsavedSnapshot_->update(recoveryFolder(), protocols_->unsavedProtocols());
    });
    if (XQ2FormMain == this)
        UnsavedProtocolSnapshot::setOfMainWindow(unsavedSnapshot_);
    // Log-off and shut-down: the same questions as closing the window; a
    // cancelled question keeps the session, otherwise the window closes.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction())
            return;
        const bool mayEnd = protocols_->sessionEndQuery();
        manager.release();
        if (!mayEnd)
            manager.cancel();
        else
            close();
    });

    link_ = std::make_unique<Link>(port_, state_, outputUpdate(), discreteConfig(), systemClock(), *this, this);
    hosts_ = std::make_unique<Hosts>(*this);
    run_ = std::make_unique<RunSupervision>(state_, outputUpdate(), moduleRegistry(), systemClock(), *hosts_);
    inputs_ = std::make_unique<InputEvents>(state_, discreteRunState(), discreteConfig(), moduleRegistry(), FrameDList,
                                            DFrameProgramList);
    replies_ = std::make_unique<DeviceReplies>(state_, moduleRegistry(), link_->sender(), *hosts_);
    router_ = std::make_unique<LinkMessageRouter>(*run_, *inputs_, *replies_,
                                                  [this](const QString& text) { setStatusText(2, text); });
    BuildLanguageMenu(AppPaths::languagesDir());
    if (XQ2FormMain == this)
        OptionsIni().setFailureReport(
            [this](const QString& fileName, const SaveFailure& failure) { reportOptionsFailure(fileName, failure); });

    setAcceptDrops(true);
    setWindowState(Qt::WindowMaximized);

    // The actions follow the module windows' visibility, which changes
    // without telling the main window; they are brought up to date while
    // the program idles, as often as a user could notice.
    auto* idleUpdate = new QTimer(this);
    connect(idleUpdate, &QTimer::timeout, this, [this] {
        updateActions();
        updateModuleMenus();
    });
    idleUpdate->start(200);
    keepModuleMenusToTheRule();
    updateActions();
    repaintStatusBar();
}

TXQ2FormMain::~TXQ2FormMain()
{
    // The link's threads are joined before the port closes, and before the
    // windows they report to go away.
    link_->disconnectLink();
    link_.reset();
    // The menus go with the window's parts, after this object's own.
    for (QAction* action : moduleMenuActions())
        disconnect(action, &QAction::enabledChanged, this, nullptr);
    if (XQ2FormMain == this) {
        OptionsIni().setFailureReport({});
        UnsavedProtocolSnapshot::setOfMainWindow(nullptr);
        XQ2FormMain = nullptr;
    }
}

// --- What others call

void TXQ2FormMain::enableModuleMenus()
{
    menuHolder_ = 0;
    updateModuleMenus();
}

void TXQ2FormMain::setStatusText(int panel, const QString& text)
{
    if (panel < 0 || panel >= int(panels_.size()))
        return;
    panels_[size_t(panel)]->setText(text);
}

QString TXQ2FormMain::statusText(int panel) const
{
    if (panel < 0 || panel >= int(panels_.size()))
        return {};
    return panels_[size_t(panel)]->text();
}

void TXQ2FormMain::attachHotPlug(HotPlug& hotPlug)
{
    connect(&hotPlug, &HotPlug::arrived, this, [this] { link_->onDeviceArrived(); ActionLink->setChecked(link_->isOpen()); });
    connect(&hotPlug, &HotPlug::removed, this, [this] { link_->onDeviceRemoved(); ActionLink->setChecked(link_->isOpen()); });
}

void TXQ2FormMain::RefreshAllDOutIcons()
{
    // With the link open the icons follow the test set's own reports.
    if (state_.LinkOpen)
        return;
    for (DiscreteFrame* frame : FrameDList)
        frame->RefreshDOutIcons();
    for (DiscreteFrame* frame : DFrameProgramList)
        frame->RefreshDOutIcons();
    if (auto* timeRelay = dynamic_cast<DiscreteFrame*>(moduleRegistry().byClass(QStringLiteral("TFormTimeRelay"))))
        timeRelay->RefreshDOutIcons();
}

void TXQ2FormMain::SetSyncIndicator(bool on)
{
    Synchronizacia->setChecked(on);
    repaintStatusBar();
}

QString TXQ2FormMain::helpPath() const
{
    return hint(HelpManual);
}

void TXQ2FormMain::setHelpPath(const QString& path)
{
    setHint(HelpManual, path);
}

void TXQ2FormMain::BuildLanguageMenu(const QString& folder)
{
    const LanguageFiles files(folder);
    const QString saved = OptionsIni().language(files.defaultLanguagePath());
    buildLanguageMenu(langMenu_, files.items(saved), [this](QAction* item) { ActionLangExecute(item); });
}

void TXQ2FormMain::clearRunTimes()
{
    run_->GenerationTime = 0.0;
    run_->OutputTime = 0.0;
    inputs_->clear();
}

void TXQ2FormMain::ActionLangExecute(QAction* item)
{
    IniFile options = OptionsIni().read();
    const QString error = ::ActionLangExecute(
        item, options,
        [&options] { OptionsIni().setLanguage(options.ReadString("Options", "Language", QString())); },
        [this] { setStatusText(2, statusLineText()); });
    if (!error.isEmpty())
        showErrorBox(error);
}

void TXQ2FormMain::applyStoredLanguage()
{
    if (clickStoredLanguage(langMenu_))
        return;
    const QString error = storedLanguageUnreadable(OptionsIni().language(QString()));
    if (!error.isEmpty())
        showErrorBox(error);
}

void TXQ2FormMain::LoadLanguage(const IniFile& language)
{
    texts_.LoadLanguage(this, language);
    repaintStatusBar();
    // The run time stays shown after a run: it takes the new words at once,
    // not at the next run.
    if (!statusText(3).isEmpty())
        setStatusText(3, RunSupervision::timeText(run_->GenerationTime));
}

void TXQ2FormMain::repaintStatusBar()
{
    const bool open = state_.LinkOpen;
    panels_[0]->setPixmap(linkIcon(open));
    const SharedTexts& texts = sharedTexts();
    panels_[0]->setToolTip(open ? texts.LinkON : texts.LinkOff);
    if (state_.SyncCapable) {
        const bool synchronised = state_.SyncActive;
        panels_[5]->setPixmap(syncIcon(synchronised));
        panels_[5]->setToolTip(synchronised ? texts.SynchOn : texts.SynchOff);
    } else {
        panels_[5]->setPixmap(QPixmap());
    }
}

// --- OpenDocumentFile and drops

void TXQ2FormMain::OpenDocumentFile(const QString& path)
{
    using MainWindowRules::DocumentDecision;
    const DocumentDecision decision =
        MainWindowRules::openDocumentDecision(path, QFileInfo::exists(path), state_.GenerationState, CurrentModule);
    switch (decision.kind) {
    case DocumentDecision::Nothing:
        return;
    case DocumentDecision::OpenProtocol:
        OpenProtocolFile(path);
        return;
    case DocumentDecision::RefuseComtrade:
        Beep(100, 100);
        refuseComtradeFile(path, texts_.ComtradeOutputBusy);
        return;
    case DocumentDecision::OpenComtrade:
        openComtradeFile(path, decision.closeModule);
        return;
    case DocumentDecision::RejectExtension:
        showBox(MainWindowRules::notProtocolText(MainWindowRules::fileExtension(path), sharedTexts().NotProtocol),
                MB_ICONERROR, AppTitle);
        return;
    }
}

void TXQ2FormMain::OpenProtocolFile(const QString& path)
{
    protocolFiles_.append(path);
    protocols_->OpenProtocolFile(path);
}

void TXQ2FormMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TXQ2FormMain::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            OpenDocumentFile(url.toLocalFile());
}

// --- Closing

bool TXQ2FormMain::FormCloseQuery()
{
    // Nobody to ask (a termination signal): instead of the questions, the
    // unsaved protocols are kept for the next start, and nothing is written
    // over the user's files.
    if (unattended_) {
        keepUnsavedProtocols();
        return true;
    }
    return protocols_->FormCloseQuery();
}

void TXQ2FormMain::FormClose()
{
    SaveDefaultModuleConfigs();
}

bool TXQ2FormMain::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // The first panel draws the link icon over its text, so the hint is
        // kept there without covering the serial number, status, time and
        // auxiliary supply.
        panels_[0]->setProperty(MenuHintProperty, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

QString TXQ2FormMain::menuHint() const
{
    return panels_[0]->property(MenuHintProperty).toString();
}

void TXQ2FormMain::closeEvent(QCloseEvent* event)
{
    if (!ended_) {
        askingToClose_ = true;
        const bool mayClose = FormCloseQuery();
        askingToClose_ = false;
        // An unattended end during the questions has ended the program.
        if (!mayClose && !ended_) {
            event->ignore();
            return;
        }
    }
    event->accept();
    finishClose();
}

void TXQ2FormMain::finishClose()
{
    if (ended_)
        return;
    ended_ = true;
    // The questions were answered (or the protocols kept): an end by a
    // signal from here on keeps nothing the user let go.
    unsavedSnapshot_->settle();
    finishing_ = true;
    FormClose();
    finishing_ = false;
    emit mainWindowClosed();
}

void TXQ2FormMain::endUnattended()
{
    if (unattended_)
        return;
    if (ended_) {
        // The close waits in its box about the settings file, which nobody
        // will answer now: the box goes, the rest of the close is logged.
        if (finishing_) {
            unattended_ = true;
            QCoreApplication::exit(0);
        }
        return;
    }
    unattended_ = true;
    if (!askingToClose_) {
        close();
        return;
    }
    // A close the user began is waiting in one of its questions, and the
    // window takes no second close: its steps run here. Ending the program
    // ends that question too, as a cancel, so it saves nothing.
    FormCloseQuery();
    finishClose();
}

QString TXQ2FormMain::recoveryFolder() const
{
    return AppPaths::recoveryDir(OptionsIni().FileName());
}

void TXQ2FormMain::keepUnsavedProtocols()
{
    // Through the snapshot, so that this end and the one that does not wait
    // for this thread keep them once between them.
    unsavedSnapshot_->update(recoveryFolder(), protocols_->unsavedProtocols());
    unsavedSnapshot_->keep();
}

void TXQ2FormMain::offerRecoveredProtocols()
{
    const ProtocolRecovery recovery(recoveryFolder());
    const std::vector<KeptProtocol> kept = recovery.kept();
    if (kept.empty())
        return;
    const Dialogs::Answer answer = dialogs().askYesNoCancel(this, AppTitle, sharedTexts().Ask_RecoverProtocols);
    // Ended while asking (a termination signal): the question counts as
    // cancelled, so the protocols are offered again at the next start.
    if (ended_)
        return;
    switch (answer) {
    case Dialogs::Answer::Yes:
        for (const KeptProtocol& protocol : kept)
            protocols_->addRecoveredProtocol(protocol);
        recovery.discard(kept);
        break;
    case Dialogs::Answer::No:
        recovery.discard(kept);
        break;
    case Dialogs::Answer::Cancel:
        break;
    }
}

void TXQ2FormMain::reportOptionsFailure(const QString& fileName, const SaveFailure& failure)
{
    if (unattended_)
        std::fprintf(stderr, "kelvary: %s\n", qPrintable(saveFailureText(fileName, failure)));
    else if (finishing_)
        // The program ends right after: a box that did not wait would go
        // with it unseen.
        dialogs().showBoxAndWait(this, Dialogs::Icon::Critical, QString(), saveFailureText(fileName, failure));
    else
        openSaveFailureBox(this, fileName, failure);
}

// --- Module menu and windows

bool TXQ2FormMain::moduleWindowVisible(int number) const
{
    ModuleWindow* window = moduleRegistry().byNumber(number);
    return window && window->widget() && window->widget()->isVisible();
}

void TXQ2FormMain::updateModuleMenus()
{
    if (applyingModuleMenus_)
        return;
    const auto isOpen = [this](int number) {
        ModuleWindow* window = moduleRegistry().byNumber(number);
        QWidget* widget = window ? window->widget() : nullptr;
        if (!widget || widget == this)
            return false;
        // Installed again on every call: a window registered after the main
        // window is watched from the first update on.
        widget->installEventFilter(this);
        return widget->isVisible();
    };
    bool moduleOpen = menuHolder_ != 0 && menuHolder_ != ModuleCalibration;
    for (int number : MenuModules)
        moduleOpen = isOpen(number) || moduleOpen;
    const bool calibrationOpen = isOpen(ModuleCalibration) || menuHolder_ == ModuleCalibration;
    const MainWindowRules::ModuleMenuStates states = MainWindowRules::moduleMenuStates(moduleOpen, calibrationOpen);

    applyingModuleMenus_ = true;
    // The items too: their keys work whether the menu is enabled or not.
    for (QAction* action : moduleMenuActions())
        action->setEnabled(action == CalibrationModule ? states.calibration : states.modules);
    applyingModuleMenus_ = false;
}

QList<QAction*> TXQ2FormMain::moduleMenuActions() const
{
    QList<QAction*> actions{Mods->menuAction(), CalibrationModule};
    for (QAction* item : Mods->actions())
        if (!item->isSeparator())
            actions << item;
    return actions;
}

void TXQ2FormMain::keepModuleMenusToTheRule()
{
    for (QAction* action : moduleMenuActions())
        connect(action, &QAction::enabledChanged, this, &TXQ2FormMain::updateModuleMenus);
}

bool TXQ2FormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (event->type() == QEvent::Hide && menuHolder_ != 0) {
            ModuleWindow* holder = moduleRegistry().byNumber(menuHolder_);
            if (holder && holder->widget() == watched)
                menuHolder_ = 0;
        }
        updateModuleMenus();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TXQ2FormMain::showWindow(const QString& className)
{
    if (ModuleWindow* window = moduleRegistry().byClass(className)) {
        window->widget()->show();
        window->widget()->raise();
        window->widget()->activateWindow();
    }
}

void TXQ2FormMain::ByHandsClick(int tag)
{
    // One module window at a time: the menus stay off until it closes.
    menuHolder_ = tag;
    updateModuleMenus();
    const bool known = MainWindowRules::hasSetupFile(tag);
    ModuleWindow* window = known ? moduleRegistry().byNumber(tag) : nullptr;
    if (!window) {
        Beep(100, 100);
    } else {
        window->widget()->show();
        window->widget()->raise();
        window->widget()->activateWindow();
    }
    CurrentModule = tag;
    updateActions();
}

void TXQ2FormMain::CalibrationModuleClick()
{
    menuHolder_ = ModuleCalibration;
    updateModuleMenus();
    if (ModuleWindow* window = moduleRegistry().byNumber(ModuleCalibration)) {
        window->widget()->show();
        window->widget()->raise();
    }
    CurrentModule = ModuleCalibration;
    updateActions();
}

void TXQ2FormMain::AUXDCwinClick()
{
    if (state_.AuxDcPresent)
        showWindow(QStringLiteral("TFormAUX"));
}

void TXQ2FormMain::NoErrorRegimClick()
{
    showWindow(QStringLiteral("TBlockZashitForm"));
}

void TXQ2FormMain::AdminFClick()
{
    showWindow(QStringLiteral("TFormPass"));
}

void TXQ2FormMain::OptionsClick()
{
    showWindow(QStringLiteral("TFormOptions"));
}

void TXQ2FormMain::AboutClick()
{
    // The box of the start-up, in the language in force; a box of the moment
    // (built-in texts) only where the program made none.
    if (AboutBox) {
        AboutBox->exec();
        return;
    }
    TAboutBox box(port_.libraryVersion(), this);
    box.exec();
}

void TXQ2FormMain::ActionExitExecute()
{
    close();
}

// --- Commands to the test set

void TXQ2FormMain::AboutDORClick()
{
    const uint8_t command = cmdQueryAbout;
    if (link_->sender().sendIfReady(&command, 1, state_).failed())
        showErrorBox(writeErrorText(command));
}

void TXQ2FormMain::SynchronizaciaClick()
{
    // The check mark follows the test set's answer, not the click.
    Synchronizacia->setChecked(state_.SyncActive);
    if (!state_.SyncCapable)
        return;
    const uint8_t command = state_.SyncActive ? cmdSyncOff : cmdSyncOn;
    if (link_->sender().sendIfReady(&command, 1, state_).failed())
        showErrorBox(QStringLiteral("Error: FT_Write 0x29/0x2A"));
}

void TXQ2FormMain::ZvukMClick()
{
    ZvukM->setChecked(state_.SoundActive);
    const uint8_t command = state_.SoundActive ? cmdSoundOff : cmdSoundOn;
    if (link_->sender().sendIfReady(&command, 1, state_).failed())
        showErrorBox(QStringLiteral("Error: FT_Write 0x26/0x27"));
}

void TXQ2FormMain::UpDownAUXChangingEx(int newValue)
{
    if (!state_.AuxDcPresent)
        return;
    const uint8_t voltage = MainWindowRules::auxVoltageByte(newValue);
    // Kept also while the test set is not ready, so the setting survives.
    state_.AuxVoltage = voltage;
    const uint8_t command[2] = {cmdSetAux, voltage};
    if (link_->sender().sendIfReady(command, 2, state_).failed())
        showBox(writeErrorText(cmdSetAux), 0, AppTitle);
}

// --- Setup-file and protocol actions

void TXQ2FormMain::updateActions()
{
    const auto states = MainWindowRules::actionStates(
        CurrentModule, [this](int number) { return moduleWindowVisible(number); }, state_.GenerationState);
    ActionOpenIni->setEnabled(states.openIni);
    ActionSaveIni->setEnabled(states.saveIni);
    ActionCreateProtocol->setEnabled(states.createProtocol);
}

void TXQ2FormMain::ActionOpenIniExecute()
{
    // The tool bar may still show the action enabled from before the output
    // was loaded (the actions follow the state while the program idles): a
    // click that the loaded output refuses says so rather than do nothing.
    const bool shownEnabled = ActionOpenIni->isEnabled();
    updateActions();
    if (shownEnabled && state_.GenerationState != 0
        && moduleWindowVisible(MainWindowRules::setupActionWindow(CurrentModule))) {
        dialogs().showWarning(this, QCoreApplication::applicationName(),
                              texts_.SetupNotOpened + QStringLiteral("\n\n") + texts_.ComtradeOutputBusy,
                              QStringLiteral("SetupNotOpenedBox"));
        return;
    }
    if (!ActionOpenIni->isEnabled() || state_.GenerationState != 0 || !MainWindowRules::hasSetupFile(CurrentModule))
        return;
    if (ModuleWindow* window = moduleRegistry().byNumber(CurrentModule))
        window->ButtonLoadClick();
}

void TXQ2FormMain::ActionSaveIniExecute()
{
    updateActions();
    if (!ActionSaveIni->isEnabled() || !MainWindowRules::hasSetupFile(CurrentModule))
        return;
    if (ModuleWindow* window = moduleRegistry().byNumber(CurrentModule))
        window->ButtonSaveClick();
}

void TXQ2FormMain::ActionCreateProtocolExecute()
{
    updateActions();
    if (!ActionCreateProtocol->isEnabled())
        return;
    // A module without a protocol writer leaves the editor as it is, and
    // that content becomes the new protocol.
    if (MainWindowRules::hasProtocolWriter(CurrentModule))
        if (ModuleWindow* window = moduleRegistry().byNumber(CurrentModule))
            window->CreateProtocol();
    protocols_->AddCreatedProtocol();
}

void TXQ2FormMain::HelpManualClick()
{
    const QString file =
        MainWindowRules::helpFile(helpPath(), [](const QString& path) { return QFileInfo::exists(path); });
    if (!file.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
}

void TXQ2FormMain::ActionLinkExecute()
{
    link_->toggle();
    ActionLink->setChecked(link_->isOpen());
}

// --- The link's events

void TXQ2FormMain::onMessage(HandlerId id, const MessageParser& fields)
{
    onLinkMessage(id, fields);
}

void TXQ2FormMain::onLinkMessage(HandlerId id, const MessageParser& fields)
{
    router_->route(id, fields);
    // A message may load, start or end the output: the setup actions show
    // at once what they will do.
    updateActions();
}

void TXQ2FormMain::onLinkError(FtStatus)
{
    // The link has already named the failure in the status bar and tried
    // to recover the port.
}

void TXQ2FormMain::showDeviceMessage(const QString& text, uint32_t flags)
{
    showBox(text, flags, AppTitle);
}

void TXQ2FormMain::stopGenerationTimer()
{
    run_->stopGenerationTimer();
}

void TXQ2FormMain::showErrorBox(const QString& text)
{
    showBox(text, MB_ICONERROR, QString());
}

void TXQ2FormMain::onConnected(const QString& serialText)
{
    setStatusText(1, serialText);
    setStatusText(2, {});
    ActionLink->setChecked(true);
    repaintStatusBar();
}

void TXQ2FormMain::onDisconnected()
{
    for (int panel = 1; panel < int(panels_.size()); ++panel)
        setStatusText(panel, {});
    AboutDOR->setEnabled(false);
    AUXDCwin->setEnabled(false);
    // A run on the program's side ends; then the windows and menus go to
    // the unsynchronised, not-ready state.
    run_->OnGenerationStopped();
    replies_->BroadcastSyncState();
    replies_->UpdateDeviceMenus();
    ActionLink->setChecked(false);
    // An output icon clicked just before the link went is given back, and
    // the icons show the outputs as the program will drive them offline.
    RefreshAllDOutIcons();
    repaintStatusBar();
}

void TXQ2FormMain::onDOutStatesSent()
{
    // The initialisation has set the outputs as the icons show them.
    DiscreteRunState& shown = discreteRunState();
    for (int i = 0; i < int(shown.DOutShownState.size()); ++i)
        shown.DOutShownState[i] = state_.DOutState[i];
}

void TXQ2FormMain::startGenerationTimer()
{
    run_->StartGenerationTimer();
}

void TXQ2FormMain::suspendGenerationClock()
{
    run_->suspendGenerationClock();
}

void TXQ2FormMain::beginUpload()
{
    setStatusText(2, sharedTexts().PointsLoading);
    repaintStatusBar();
    beginBusy();
}

void TXQ2FormMain::beginBusy()
{
    setEnabled(false);
    if (!uploadCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        uploadCursor_ = true;
    }
}

void TXQ2FormMain::endUpload()
{
    setEnabled(true);
    // Balanced with beginUpload, so an end without a beginning (a
    // disconnect's closing steps) leaves the user's cursor alone.
    if (uploadCursor_) {
        QApplication::restoreOverrideCursor();
        uploadCursor_ = false;
    }
}

void TXQ2FormMain::showLinkStatus(const QString& text, bool repaint)
{
    setStatusText(2, text);
    if (repaint)
        repaintStatusBar();
}

void TXQ2FormMain::beep(int frequency, int durationMs)
{
    Beep(frequency, durationMs);
}

void TXQ2FormMain::showBox(const QString& text, uint32_t flags, const QString& caption)
{
    // Never blocks: the asking code, and a reader thread behind it, go on
    // while the box is open.
    dialogs().showBox(this, boxIcon(flags), caption, text, QStringLiteral("KelvaryMessageBox"));
}
