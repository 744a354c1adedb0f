#pragma once

#include "app/MainWindowTexts.h"

#include "app/DiscreteFrame.h"
#include "app/ModuleWindow.h"
#include "device/Link.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DeviceReplies;
class FtdiPort;
class InputEvents;
class LinkMessageRouter;
class RunSupervision;
class SetupModuleWindow;
class HotPlug;
class QAction;
class QLabel;
class QMenu;
class QSpinBox;
class QStatusBar;
class QTabBar;
class ProtocolTabs;
class ReportEditor;
class UnsavedProtocolSnapshot;
class QToolBar;
struct DeviceState;
struct SaveFailure;

// What the digigrams window offers for a COMTRADE configuration handed to
// the program (command line, second start, drop).
class ComtradeFileReader {
public:
    virtual ~ComtradeFileReader() = default;
    virtual void ReadComtradeFile(const QString& path) = 0;
    // Its waveform is on its way to the test set: a recording read now would
    // be shown while the test set gets the one before.
    virtual bool uploadUnderWay() const { return false; }
};

// The main window: menus, toolbar, status bar, the module menu and
// CurrentModule, the commands sent from the menu, and the link to the test
// set, whose events it hands to the module windows.
class TXQ2FormMain : public QMainWindow, public ModuleWindow, public LinkHost {
    Q_OBJECT
public:
    // The link opens port; the window owns the link, not the port.
    explicit TXQ2FormMain(FtdiPort& port, QWidget* parent = nullptr);
    ~TXQ2FormMain() override;

    // --- ModuleWindow
    QString className() const override { return QStringLiteral("TXQ2FormMain"); }
    QWidget* widget() override { return this; }
    // The menu and action texts, the shared texts, the dialog texts.
    void LoadLanguage(const IniFile& language) override;
    // The language menu from the language files of a folder, the saved one
    // marked; and the click on one of its items.
    void BuildLanguageMenu(const QString& folder);
    // A module starts a run: the run clocks and the inputs' first-change
    // ticks and times start again.
    void clearRunTimes();
    void ActionLangExecute(QAction* item);
    // Start-up: clicks the saved language's item; a saved language file
    // that is there but cannot be read is told in a box.
    void applyStoredLanguage();

    // --- What the other windows and main() call
    // Number of the module window last opened from the module menu, the
    // calibration item or a COMTRADE file; -1 until the first.
    int CurrentModule = -1;
    // A module window closed: the module menu and the calibration item work
    // again, unless another module window is still open.
    void enableModuleMenus();
    QMenu* LangMenu() const { return langMenu_; }
    // The one entry of a file from outside: command line, second start, drop.
    void OpenDocumentFile(const QString& path);
    // A COMTRADE file from outside: the module window shown (closeFirst's,
    // then any other) gives way to the digigrams window as the module menu's
    // rule has it; one that cannot (a refused close, an upload) stays, and
    // the box says why the file was not opened. While the digigrams window
    // or a window to close loads a setup, the file waits for the load and
    // opens when it ends; a later file takes the waiting one's place.
    void openComtradeFile(const QString& path, int closeFirst);
    void refuseComtradeFile(const QString& path, const QString& reason);
    Link& link() { return *link_; }
    // Status panels 0 to 6.
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;
    // Plug and play: arrivals connect, removals of our test set disconnect.
    void attachHotPlug(HotPlug& hotPlug);
    // Redraws the discrete-output icons while the link is closed.
    void RefreshAllDOutIcons();
    // Switches the generation timer on again (a relay module's timed step
    // after the test set's time protection stopped it).
    void startGenerationTimer();
    // The run clocks rest between the power-direction steps; the life-sign
    // watch goes on.
    void suspendGenerationClock();
    RunSupervision& runSupervision() { return *run_; }
    // The main window's part of an upload: while the upload thread runs,
    // the window takes no input and the cursor shows the wait; for a
    // waveform or program the status bar says so too. The source window
    // adds its own steps.
    void beginUpload();
    void beginBusy();
    void endUpload();
    // Every indicator frame and program frame, registered by the frames.
    std::vector<DiscreteFrame*> FrameDList;
    std::vector<DiscreteFrame*> DFrameProgramList;
    // Checks the synchronisation item and redraws the sync icon.
    void SetSyncIndicator(bool on);
    // The help file that the help item opens (its hint).
    QString helpPath() const;
    void setHelpPath(const QString& path);

    // The program is told to end (SIGTERM, SIGHUP, SIGINT) with nobody to answer:
    // the window's own close, with the unsaved protocols kept in the
    // recovery folder instead of the questions, and the default setups
    // stored. A second call while ending does nothing.
    void endUnattended();
    // At start: protocols an unattended end kept are offered back (yes:
    // opened as new unsaved tabs; no: deleted; cancel: asked again at the
    // next start).
    void offerRecoveredProtocols();
    // Where an unattended end keeps the unsaved protocols: beside the
    // program's settings file.
    QString recoveryFolder() const;

    // Protocol files accepted by OpenDocumentFile, until the protocol tabs
    // take them over.
    const QStringList& protocolFilesReceived() const { return protocolFiles_; }

    // --- Handlers
    void ByHandsClick(int tag);
    void CalibrationModuleClick();
    void AUXDCwinClick();
    void NoErrorRegimClick();
    void AdminFClick();
    void OptionsClick();
    void AboutClick();
    void ActionExitExecute();
    void AboutDORClick();
    void SynchronizaciaClick();
    void ZvukMClick();
    void UpDownAUXChangingEx(int newValue);
    void ActionOpenIniExecute();
    void ActionSaveIniExecute();
    void ActionCreateProtocolExecute();
    // The enabled state of the setup-file and create-protocol actions.
    void updateActions();
    void HelpManualClick();
    void ActionLinkExecute();
    // Reopens the status texts and icons from the link state.
    void repaintStatusBar();

    // --- LinkHost
    void onMessage(HandlerId id, const MessageParser& fields) override;
    void onLinkError(FtStatus status) override;
    void showDeviceMessage(const QString& text, uint32_t flags) override;
    void stopGenerationTimer() override;
    void showErrorBox(const QString& text) override;
    void onConnected(const QString& serialText) override;
    void onDisconnected() override;
    void onDOutStatesSent() override;
    void showLinkStatus(const QString& text, bool repaint) override;
    void beep(int frequency, int durationMs) override;

    // The components, by the names the language files and tests use.
    QMenu* File = nullptr;
    QMenu* Mods = nullptr;
    QMenu* ServF = nullptr;
    QMenu* OptionsMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* ActionOpenIni = nullptr;
    QAction* ActionSaveIni = nullptr;
    QAction* ActionCreateProtocol = nullptr;
    QAction* ActionCloseProtocol = nullptr;
    QAction* ActionOpenProtocol = nullptr;
    QAction* ActionSaveProtocol = nullptr;
    QAction* ActionSaveAsOne = nullptr;
    QAction* ActionPrintProtocol = nullptr;
    QAction* ProtocolPageSetup = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionLink = nullptr;
    QAction* CalibrationModule = nullptr;
    QAction* AUXDCwin = nullptr;
    QAction* Synchronizacia = nullptr;
    QAction* Options = nullptr;
    QAction* NoErrorRegim = nullptr;
    QAction* AdminF = nullptr;
    QAction* ZvukM = nullptr;
    QAction* HelpManual = nullptr;
    QAction* About = nullptr;
    QAction* AboutDOR = nullptr;
    QAction* EditCopy = nullptr;
    QAction* EditSelectAll = nullptr;
    QToolBar* ToolBarMain = nullptr;
    QStatusBar* StatusBarMain = nullptr;
    QSpinBox* UpDownAUX = nullptr;
    // The protocol tabs over the report editor.
    QTabBar* TabSetReport = nullptr;
    ReportEditor* RichEditReport = nullptr;
    ProtocolTabs& protocols() { return *protocols_; }

signals:
    // The window has closed for good (its close rules agreed): the program
    // ends with it, also while module windows, which are windows of their
    // own, are still open.
    void mainWindowClosed();

protected:
    // A report file as a new protocol tab.
    virtual void OpenProtocolFile(const QString& path);
    // Whether the window may close (unsaved protocols are asked about here).
    virtual bool FormCloseQuery();
    // The window closes: the default setups are written.
    virtual void FormClose();

    // Menu and toolbar hints go to the first status panel, as the
    // original's status bar gives them its first panel; the bar keeps its
    // panels instead of being replaced by one line of text.
    bool event(QEvent* event) override;
    // The module windows showing and hiding decide the module menus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    // The hint of the menu item or tool under the mouse (empty: none).
    QString menuHint() const;

private:
    // The main window's own texts; kept, as it holds the dialog titles and filters.
    MainWindowTexts texts_;
    // A COMTRADE file from outside waiting for a setup load: its path and
    // the window to close first.
    std::optional<std::pair<QString, int>> waitingComtradeFile_;
    SetupModuleWindow* comtradeFileWaitsFor(ModuleWindow* digigrams, int closeFirst) const;
    void openWaitingComtradeFile();
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    QAction* addModuleItem(const char* name, const QString& caption, const QKeySequence& shortcut, int tag);
    bool moduleWindowVisible(int number) const;
    // The module menu, each of its items and "Калибровка" set from the
    // windows open now. Whatever else enables one of them (the main window
    // enabled again after an upload turns its menus' own actions back on)
    // is set back at once.
    void updateModuleMenus();
    void keepModuleMenusToTheRule();
    // The module menu's own action, its items and "Калибровка".
    QList<QAction*> moduleMenuActions() const;
    // The number whose menu item took the module menus, until its window
    // closes: also a number without a window keeps them (0: none).
    int menuHolder_ = 0;
    bool applyingModuleMenus_ = false;
    void showWindow(const QString& className);
    // One place for every message of the test set that the window handles.
    void onLinkMessage(HandlerId id, const MessageParser& fields);
    void showBox(const QString& text, uint32_t flags, const QString& caption);
    void keepUnsavedProtocols();
    // A failed write of "options.ini": a box (one the close waits for
    // while closing), or the log while ending unattended.
    void reportOptionsFailure(const QString& fileName, const SaveFailure& failure);
    // FormClose and the end of the program, once.
    void finishClose();
    bool unattended_ = false;
    bool askingToClose_ = false;
    bool ended_ = false;
    // FormClose is running.
    bool finishing_ = false;

    DeviceState& state_;
    FtdiPort& port_;
    std::unique_ptr<Link> link_;
    // The main thread's handling of the test set's reports: the run
    // (states, echoes, stops, the generation timer), the discrete inputs
    // and outputs, and the configuration, calibration and service replies.
    class Hosts;
    std::unique_ptr<Hosts> hosts_;
    bool uploadCursor_ = false;
    std::unique_ptr<RunSupervision> run_;
    std::unique_ptr<InputEvents> inputs_;
    std::unique_ptr<DeviceReplies> replies_;
    std::unique_ptr<LinkMessageRouter> router_;
    QMenu* langMenu_ = nullptr;
    std::array<QLabel*, 7> panels_{};
    QStringList protocolFiles_;
    // The unsaved protocols as of their last change, for an end that finds
    // the window's thread held; it outlives the tabs that update it.
    std::shared_ptr<UnsavedProtocolSnapshot> unsavedSnapshot_;
    std::unique_ptr<ProtocolTabs> protocols_;
};

extern TXQ2FormMain* XQ2FormMain;
