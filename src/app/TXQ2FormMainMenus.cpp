// The main window's menus, tool bar and status bar, built once at start-up.
#include "app/TXQ2FormMain.h"
#include "app/MainWindowRules.h"
#include "app/ModuleRegistry.h"
#include "app/ProgramShortcuts.h"
#include "app/ToolIcons.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace {

// The status bar's panels, left to right.
constexpr int PanelWidths[7] = {26, 60, 300, 150, 103, 36, 50};

} // namespace

// Creates each action once, with the window as parent so Qt deletes it along with the window. The
// menus and the tool bar are handed these same pointers, so this has to run before createMenus and
// createToolBar.
void TXQ2FormMain::createActions()
{
    // Gives the actions below one common set-up: object name, caption, hint and, if wanted, a key.
    // The name is read as Latin-1, so it has to stay within that range; the captions are QString
    // literals because they are Cyrillic.
    const auto action = [this](const char* name, const QString& caption, const QString& hint,
                               const QKeySequence& shortcut = {}) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        setHint(a, hint);
        // Callers that leave out the last argument pass an empty sequence, as ActionExit does, and
        // their action gets no key.
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        // The module windows are windows of their own: the main window's
        // keys must work while one of them has the focus too.
        a->setShortcutContext(Qt::ApplicationShortcut);
        return a;
    };
    // Nor may a text field with the focus keep one of these keys as its
    // own (Ctrl+Ins is a field's Copy too).
    new ProgramShortcuts(*this, [this] { updateActions(); });
    // Standard icons come from the window's current style and pass through toolIcon, which adds
    // the faint disabled picture.
    const auto style = this->style();

    ActionOpenIni = action("ActionOpenIni", QStringLiteral("Открыть конфигурацию"),
                           QStringLiteral("Открыть файл конфигурации модуля."), QKeySequence(QStringLiteral("Ctrl+O")));
    ActionOpenIni->setIcon(toolIcon(style->standardIcon(QStyle::SP_DialogOpenButton)));
    connect(ActionOpenIni, &QAction::triggered, this, &TXQ2FormMain::ActionOpenIniExecute);
    ActionSaveIni = action("ActionSaveIni", QStringLiteral("Сохранить конфигурацию"),
                           QStringLiteral("Сохранить конфигурацию модуля в файл."),
                           QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    ActionSaveIni->setIcon(toolIcon(style->standardIcon(QStyle::SP_DialogSaveButton)));
    connect(ActionSaveIni, &QAction::triggered, this, &TXQ2FormMain::ActionSaveIniExecute);

    // The protocol actions; the protocol tabs give them their work.
    ActionCreateProtocol = action("ActionCreateProtocol", QStringLiteral("Создать протокол"),
                                  QStringLiteral("Создать протокол."), QKeySequence(QStringLiteral("Ctrl+Ins")));
    ActionCreateProtocol->setIcon(toolIcon(style->standardIcon(QStyle::SP_FileIcon)));
    connect(ActionCreateProtocol, &QAction::triggered, this, &TXQ2FormMain::ActionCreateProtocolExecute);
    // From here to ProtocolPageSetup the actions get only their looks and keys; triggered is not
    // connected in this function.
    ActionCloseProtocol = action("ActionCloseProtocol", QStringLiteral("Закрыть протокол"),
                                 QStringLiteral("Закрыть протокол."), QKeySequence(QStringLiteral("Ctrl+Del")));
    ActionCloseProtocol->setIcon(toolIcon(style->standardIcon(QStyle::SP_DialogCloseButton)));
    ActionOpenProtocol = action("ActionOpenProtocol", QStringLiteral("Открыть протокол"),
                                QStringLiteral("Открыть файл протокола."), QKeySequence(QStringLiteral("Ctrl+Alt+O")));
    ActionOpenProtocol->setIcon(toolIcon(style->standardIcon(QStyle::SP_DirOpenIcon)));
    ActionSaveProtocol = action("ActionSaveProtocol", QStringLiteral("Сохранить протокол"),
                                QStringLiteral("Сохранить протокол."), QKeySequence(QStringLiteral("Ctrl+S")));
    ActionSaveProtocol->setIcon(toolIcon(style->standardIcon(QStyle::SP_DriveFDIcon)));
    // Written as text, the way the shortcut parser reads a language's keys.
    ActionSaveAsOne = action("ActionSaveAsOne", QStringLiteral("Сохранить в один файл"),
                             QStringLiteral("Сохранить все протоколы в один файл."),
                             QKeySequence::fromString(QStringLiteral("Shift+Ctrl+S")));
    ActionSaveAsOne->setIcon(toolIcon(style->standardIcon(QStyle::SP_DialogApplyButton)));
    ActionPrintProtocol = action("ActionPrintProtocol", QStringLiteral("Печать протокола"),
                                 QStringLiteral("Печать протокола."), QKeySequence(QStringLiteral("Ctrl+P")));
    ActionPrintProtocol->setIcon(toolIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView)));
    ProtocolPageSetup = action("ProtocolPageSetup", QStringLiteral("Параметры страницы"),
                               QStringLiteral("Настройка полей страницы протокола."),
                               QKeySequence::fromString(QStringLiteral("Shift+Ctrl+P")));
    ProtocolPageSetup->setIcon(toolIcon(style->standardIcon(QStyle::SP_FileDialogListView)));
    // Both are made without a key. A shortcut set here is application-wide, so an action holding
    // Ctrl+C would compete with the copy key of whichever text field has the focus.
    EditCopy = action("EditCopy", QStringLiteral("Копировать"), QStringLiteral("Копировать|Копирование выделенного в буфер."));
    EditSelectAll = action("EditSelectAll", QStringLiteral("Выделить всё"),
                           QStringLiteral("Выделить всё|Выделение всего текста протокола."));

    ActionExit = action("ActionExit", QStringLiteral("Выход"), QStringLiteral("Выход из программы."));
    connect(ActionExit, &QAction::triggered, this, &TXQ2FormMain::ActionExitExecute);

    ActionLink = action("ActionLink", QStringLiteral("Cвязь с прибором"),
                        QStringLiteral("Установить/разорвать связь по USB с прибором."));
    // Qt flips the check mark of a checkable action before it emits triggered, so
    // ActionLinkExecute runs with the new state already in place. Calling setChecked from code
    // emits toggled but not triggered, and so does not reach that slot.
    ActionLink->setCheckable(true);
    connect(ActionLink, &QAction::triggered, this, &TXQ2FormMain::ActionLinkExecute);

    CalibrationModule = action("CalibrationModule", QStringLiteral("Калибровка"), {}, QKeySequence(Qt::Key_F7));
    connect(CalibrationModule, &QAction::triggered, this, &TXQ2FormMain::CalibrationModuleClick);
    AUXDCwin = action("AUXDCwin", QStringLiteral("Источник оперативного питания"), {}, QKeySequence(Qt::Key_F8));
    // A disabled action ignores its shortcut as well as clicks, so F8 does nothing until AUXDCwin
    // is enabled. Synchronizacia (F9), AdminF (F6) and AboutDOR (F3) start the same way.
    AUXDCwin->setEnabled(false);
    connect(AUXDCwin, &QAction::triggered, this, &TXQ2FormMain::AUXDCwinClick);
    Synchronizacia = action("Synchronizacia", QStringLiteral("Синхронизация с сетью"), {}, QKeySequence(Qt::Key_F9));
    Synchronizacia->setCheckable(true);
    Synchronizacia->setEnabled(false);
    connect(Synchronizacia, &QAction::triggered, this, &TXQ2FormMain::SynchronizaciaClick);
    Options = action("Options", QStringLiteral("Настройки программы"), {}, QKeySequence(Qt::Key_F4));
    connect(Options, &QAction::triggered, this, &TXQ2FormMain::OptionsClick);
    NoErrorRegim = action("NoErrorRegim", QStringLiteral("Блокировка защит прибора"), {}, QKeySequence(Qt::Key_F5));
    connect(NoErrorRegim, &QAction::triggered, this, &TXQ2FormMain::NoErrorRegimClick);
    AdminF = action("AdminF", QStringLiteral("Служебные функции"), {}, QKeySequence(Qt::Key_F6));
    AdminF->setEnabled(false);
    connect(AdminF, &QAction::triggered, this, &TXQ2FormMain::AdminFClick);
    // The empty braces are the hint; with no fourth argument there is no key either.
    ZvukM = action("ZvukM", QStringLiteral("Звук"), {});
    ZvukM->setCheckable(true);
    ZvukM->setEnabled(false);
    connect(ZvukM, &QAction::triggered, this, &TXQ2FormMain::ZvukMClick);

    // The hint here is the default help file's name, not a sentence, and it is converted from
    // Latin-1.
    HelpManual = action("HelpManual", QStringLiteral("Справка"), QString::fromLatin1(MainWindowRules::DefaultHelpFile),
                        QKeySequence(Qt::Key_F1));
    connect(HelpManual, &QAction::triggered, this, &TXQ2FormMain::HelpManualClick);
    // The ampersand makes the next letter the menu mnemonic and is not shown; a caption that
    // replaces this one has to carry its own.
    About = action("About", QStringLiteral("&О программе..."), {}, QKeySequence(Qt::Key_F2));
    connect(About, &QAction::triggered, this, &TXQ2FormMain::AboutClick);
    AboutDOR = action("AboutDOR", QStringLiteral("О приборе..."), {}, QKeySequence(Qt::Key_F3));
    AboutDOR->setEnabled(false);
    connect(AboutDOR, &QAction::triggered, this, &TXQ2FormMain::AboutDORClick);
}

// Adds one entry to the Mods menu, which must already exist and which owns the new action. The
// entry does not go through the helper in createActions, so name, key and shortcut context are set
// here again. The pointer is not kept in a member; later code can find the entry by its object
// name or through the menu's actions.
QAction* TXQ2FormMain::addModuleItem(const char* name, const QString& caption, const QKeySequence& shortcut, int tag)
{
    QAction* item = Mods->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(shortcut);
    // Application-wide like the other actions, so a module can be opened while another module's
    // window has the focus.
    item->setShortcutContext(Qt::ApplicationShortcut);
    // The tag is stored on the action too, so code that walks the menu can tell which module an
    // entry stands for without comparing captions, which may be translated.
    item->setData(tag);
    // The tag is captured by value because the lambda outlives this call. Passing this as the
    // context object makes Qt drop the connection when the window is destroyed.
    connect(item, &QAction::triggered, this, [this, tag] { ByHandsClick(tag); });
    return item;
}

// Lays out the menu bar from left to right in the order of the addMenu calls. Apart from the
// module entries, which are made on the spot, it only places actions that createActions has
// already made.
void TXQ2FormMain::createMenus()
{
    File = menuBar()->addMenu(QStringLiteral("&Файл"));
    File->setObjectName(QStringLiteral("File"));
    File->addAction(ActionOpenIni);
    File->addAction(ActionSaveIni);
    File->addSeparator();
    File->addAction(ActionCreateProtocol);
    File->addAction(ActionOpenProtocol);
    File->addAction(ActionSaveProtocol);
    File->addAction(ActionSaveAsOne);
    File->addAction(ActionCloseProtocol);
    File->addSeparator();
    File->addAction(ActionPrintProtocol);
    File->addAction(ProtocolPageSetup);
    File->addSeparator();
    File->addAction(ActionExit);
    // updateActions runs each time just before the File menu opens, so the entries can be brought
    // up to date for the user. Keys do not open the menu, which is why createActions hands the
    // same call to ProgramShortcuts.
    connect(File, &QMenu::aboutToShow, this, &TXQ2FormMain::updateActions);

    // Has to be assigned before the first addModuleItem, which adds to Mods without checking it.
    Mods = menuBar()->addMenu(QStringLiteral("Модули"));
    Mods->setObjectName(QStringLiteral("Mods"));
    // The tag is what ByHandsClick receives, so each entry needs its own. This group uses Ctrl
    // with F1 to F7 and the later one Alt with F1 to F4; the plain function keys belong to
    // createActions, and a key given to two application-wide actions would become ambiguous and
    // trigger neither.
    addModuleItem("ByHands", QStringLiteral("Ручное управление"), QKeySequence(Qt::CTRL | Qt::Key_F1), ModuleManual);
    addModuleItem("RelayTestMod", QStringLiteral("Простые реле"), QKeySequence(Qt::CTRL | Qt::Key_F2), ModuleSimple);
    addModuleItem("PowerRelayMod", QStringLiteral("Реле мощности"), QKeySequence(Qt::CTRL | Qt::Key_F3), ModulePower);
    addModuleItem("CurProMod", QStringLiteral("Токовая защита"), QKeySequence(Qt::CTRL | Qt::Key_F4),
                  ModuleCurrentProtection);
    addModuleItem("HarmonicMod", QStringLiteral("Гармоники"), QKeySequence(Qt::CTRL | Qt::Key_F5),
                  ModuleHarmonicsLoaded);
    addModuleItem("DigigramsMod", QStringLiteral("Цифрограммы"), QKeySequence(Qt::CTRL | Qt::Key_F6),
                  ModuleDigigramsLoaded);
    addModuleItem("ComplexMod", QStringLiteral("Составной режим"), QKeySequence(Qt::CTRL | Qt::Key_F7),
                  ModuleComplexLoaded);
    // The separator keeps its place between the two groups but is not drawn, so the Ctrl and Alt
    // entries read as one list. Only the separator is hidden, not the entries after it.
    QAction* hidden = Mods->addSeparator();
    hidden->setVisible(false);
    addModuleItem("TimeRelayMod", QStringLiteral("Реле времени"), QKeySequence(Qt::ALT | Qt::Key_F1), ModuleTime);
    addModuleItem("SlowRelaysMod", QStringLiteral("Замедленные реле"), QKeySequence(Qt::ALT | Qt::Key_F2),
                  ModuleDelayed);
    addModuleItem("HoldRelayMod", QStringLiteral("Реле с удержанием"), QKeySequence(Qt::ALT | Qt::Key_F3),
                  ModuleHold);
    addModuleItem("BiRelayMod", QStringLiteral("Двухпозиционное реле"), QKeySequence(Qt::ALT | Qt::Key_F4),
                  ModuleBistable);

    // Both entries start disabled, so at start-up this menu opens with nothing to choose.
    ServF = menuBar()->addMenu(QStringLiteral("Вспомогательные функции"));
    ServF->setObjectName(QStringLiteral("ServF"));
    ServF->addAction(AUXDCwin);
    ServF->addAction(Synchronizacia);

    OptionsMenu = menuBar()->addMenu(QStringLiteral("Настройки"));
    OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    // The submenu gets no entries here. A submenu's line in its parent is drawn by its menuAction,
    // so the hint is set on that action and not on the QMenu.
    langMenu_ = OptionsMenu->addMenu(QStringLiteral("Язык"));
    langMenu_->setObjectName(QStringLiteral("LangMenu"));
    setHint(langMenu_->menuAction(), QStringLiteral("Выбор языка интерфейса из списка доступных"));
    OptionsMenu->addAction(Options);
    OptionsMenu->addAction(NoErrorRegim);
    OptionsMenu->addAction(AdminF);
    OptionsMenu->addAction(CalibrationModule);
    OptionsMenu->addAction(ZvukM);
    OptionsMenu->addAction(ActionLink);

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Справка"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpMenu->addAction(HelpManual);
    HelpMenu->addAction(About);
    HelpMenu->addAction(AboutDOR);
}

// Shows a selection of the File menu's actions as buttons. They are the same QAction objects, so
// enabling one or changing its caption or icon shows in both places at once.
void TXQ2FormMain::createToolBar()
{
    ToolBarMain = addToolBar(QStringLiteral("Kelvary"));
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    // The bar cannot be dragged, so it stays in the area where addToolBar puts it.
    ToolBarMain->setMovable(false);
    ToolBarMain->addAction(ActionOpenIni);
    ToolBarMain->addAction(ActionSaveIni);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(ActionCreateProtocol);
    ToolBarMain->addAction(ActionCloseProtocol);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(ActionOpenProtocol);
    ToolBarMain->addAction(ActionSaveProtocol);
    ToolBarMain->addAction(ActionSaveAsOne);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(ActionPrintProtocol);
    ToolBarMain->addAction(ProtocolPageSetup);
}

// Builds the labels of panels_ first, then sets the spin box into the fifth one. The order
// matters: the spin takes panels_[4] as its parent and the panel's final width depends on the
// spin's width.
void TXQ2FormMain::createStatusBar()
{
    StatusBarMain = new QStatusBar(this);
    StatusBarMain->setObjectName(QStringLiteral("StatusBarMain"));
    StatusBarMain->setSizeGripEnabled(false);
    setStatusBar(StatusBarMain);
    // The loop runs to the size of panels_ but also indexes PanelWidths, so panels_ may not have
    // more than the seven entries listed there.
    for (int i = 0; i < int(panels_.size()); ++i) {
        auto* panel = new QLabel(StatusBarMain);
        // The panels are named StatusPanel0, StatusPanel1 and so on, matching their index in
        // panels_.
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The widths are those of the original's small font; the text panels
        // may grow so a larger desktop font does not cut "S/N: ..." short.
        if (i == 1 || i == 2 || i == 3)
            panel->setMinimumWidth(PanelWidths[i]);
        else
            panel->setFixedWidth(PanelWidths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // QLabel centres its content vertically by default; these two panels hold it at the top
        // left.
        if (i == 0 || i == 5)
            panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Widgets added this way stand from left to right in order of adding, and Qt hides them
        // while a temporary message from showMessage is on display.
        StatusBarMain->addWidget(panel);
        panels_[size_t(i)] = panel;
    }

    // The spin sits at the right end of the auxiliary-supply panel.
    UpDownAUX = new QSpinBox(panels_[4]);
    UpDownAUX->setObjectName(QStringLiteral("UpDownAUX"));
    // Steps are cut off at the ends of the range: from 250 one step up gives 255, and from there
    // one step down gives 245.
    UpDownAUX->setRange(0, 255);
    UpDownAUX->setSingleStep(10);
    UpDownAUX->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Takes effect at once, so the width() calls below already return 18.
    UpDownAUX->setFixedWidth(18);
    UpDownAUX->setFixedHeight(18);
    // The text keeps clear of the spin, and the panel is wide enough for the
    // highest voltage beside it in the desktop's font.
    QLabel* aux = panels_[4];
    // Reserves 18 + 1 = 19 pixels on the right, so the label's text stops before the spin.
    aux->setContentsMargins(0, 0, UpDownAUX->width() + 1, 0);
    const int frame = 2 * aux->frameWidth();
    // Adds up the widest text, the spin, the one-pixel gap, the frame on both sides and the
    // label's margin on both sides. With a text of 100 pixels, a one-pixel frame and no margin
    // that is 100 + 18 + 1 + 2 = 121, which replaces the 103 of PanelWidths; a text of 70 needs
    // 91, and 103 stays. If the spin's maximum grows, the sample text has to follow.
    const int needed = aux->fontMetrics().horizontalAdvance(QStringLiteral("AUX DC: 255 В ")) + UpDownAUX->width()
                       + 1 + frame + aux->margin() * 2;
    aux->setFixedWidth(std::max(PanelWidths[4], needed));
    // Needs the final panel width, so it comes after setFixedWidth. In the 121-pixel case the spin
    // lands at x = 121 - 1 - 18 = 102. The place is worked out once and stays right because the
    // panel's width is fixed.
    UpDownAUX->move(aux->width() - aux->frameWidth() - UpDownAUX->width(), 1);
    // A child hidden explicitly does not appear with its parent, so the spin stays out of sight
    // until code shows it.
    UpDownAUX->setVisible(false);
    // A typed voltage goes out once, when it is complete (Enter or leaving
    // the spin), not digit by digit; the arrows still send each step.
    UpDownAUX->setKeyboardTracking(false);
    // valueChanged is also emitted when code sets a different value, not just when the user does.
    // Code that only wants to display a value has to block the signal, or the slot runs.
    connect(UpDownAUX, &QSpinBox::valueChanged, this, &TXQ2FormMain::UpDownAUXChangingEx);
}
