// The main menu: File, Setup, Frequency, (hidden) Zoom, Waterfall
// Brightness and Help. Every menu and item carries its control name.
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/rx_form.h"

namespace veltrin {

// Creates the item, names it and registers it in actions_ under that name. The caption file,
// action(), SetZoom and SetWaterfallGain all find items through this map. A second item with the
// same name replaces the first in the map.
QAction* TRxForm::addItem(QMenu* menu, const char* name, const QString& text)
{
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    actions_[item->objectName()] = item;
    return item;
}

// Returns nullptr for a name that was never registered, so every caller checks the result before
// using it.
QAction* TRxForm::action(const QString& objectName) const
{
    auto it = actions_.find(objectName);
    return it == actions_.end() ? nullptr : it->second;
}

void TRxForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Names the menu and also its entry on the bar, whose name gets an "Action" suffix, e.g.
    // "File1Action".
    auto newMenu = [&](const char* name, const char* title) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(title));
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
        return menu;
    };
    // The waterfall is not redrawn while a menu is open.
    auto holdWhileOpen = [this](QMenu* menu) {
        // The hold is set again on every opening of the menu, not just the first.
        connect(menu, &QMenu::aboutToShow, this, [this] { setDisplayHold(40); });
    };

    QMenu* file = newMenu("File1", "File");
    holdWhileOpen(file);
    addItem(file, "OpenWaveCaptureFile1", QStringLiteral("Open Wave Capture File"));
    // Starts disabled; nothing in this file enables it.
    addItem(file, "CloseWaveCaptureFile1", QStringLiteral("Close Wave Capture File "))->setEnabled(false);
    file->addSeparator();
    QAction* decode = addItem(file, "DecodeFromFile1", QStringLiteral("Decode From File"));
    // Shown in the menu; the window's key handling does the work.
    decode->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G));
    decode->setShortcutContext(Qt::WidgetShortcut);
    addItem(file, "StopDecodingFromFile1", QStringLiteral("Stop Decoding From File"))->setEnabled(false);
    file->addSeparator();
    connect(addItem(file, "SendPositionBeacon1", QStringLiteral("Send Position Beacon")), &QAction::triggered,
            this, [this] { SendPositionBeacon1Click(); });
    connect(addItem(file, "SendStatusBeacon1", QStringLiteral("Send Status Beacon")), &QAction::triggered,
            this, [this] { SendStatusBeacon1Click(); });
    file->addSeparator();
    connect(addItem(file, "Exit", QStringLiteral("Exit")), &QAction::triggered, this, [this] { ExitClick(); });

    // Setup is a bare action on the bar, not a menu, so one click runs Setup11Click. It is
    // registered in actions_ by hand because addItem needs a menu.
    QAction* setup = bar->addAction(QStringLiteral("Setup"));
    setup->setObjectName(QStringLiteral("Setup11"));
    actions_[setup->objectName()] = setup;
    connect(setup, &QAction::triggered, this, [this] { Setup11Click(); });

    // Frequency, Zoom and Waterfall Brightness are added here, so they sit between Setup and Help
    // on the bar.
    buildTuningMenus();

    QMenu* help = newMenu("Help1", "Help");
    holdWhileOpen(help);
    QAction* contents = addItem(help, "HelpContents1", QStringLiteral("Contents"));
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    // Like the decode item, the F1 shortcut only fires when the item's own widget has focus.
    contents->setShortcutContext(Qt::WidgetShortcut);
    connect(contents, &QAction::triggered, this, [this] { HelpContents1Click(); });
    connect(addItem(help, "About1", QStringLiteral("About")), &QAction::triggered, this, [this] { About1Click(); });
    help->addSeparator();
    connect(addItem(help, "Donation1", QStringLiteral("Support Veltrin ...")), &QAction::triggered, this,
            [this] { Donation1Click(); });
    connect(addItem(help, "Shop1", QStringLiteral("Corvane pagers shop ...")), &QAction::triggered, this,
            [this] { Shop1Click(); });
}

void TRxForm::buildTuningMenus()
{
    QMenuBar* bar = menuBar();

    // Its name is set directly rather than through newMenu, so the bar entry of this menu gets no
    // name.
    QMenu* frequency = bar->addMenu(QStringLiteral("Frequency"));
    frequency->setObjectName(QStringLiteral("CnterFreq1"));
    auto* centres = new QActionGroup(frequency);
    centres->setExclusive(true);
    // Makes 21 items from 500 to 2500 Hz in 100 Hz steps, named e.g. "CF_1500". Only the item
    // equal to settings_.displayCentre starts checked; a value off that grid checks none.
    for (int hz = 500; hz <= 2500; hz += 100) {
        const QByteArray name = "CF_" + QByteArray::number(hz);
        QAction* item = addItem(frequency, name.constData(), QString::number(hz));
        item->setCheckable(true);
        item->setChecked(hz == settings_.displayCentre);
        centres->addAction(item);
        // hz is captured by value, so each item tunes to its own frequency and then forces a full
        // redraw.
        connect(item, &QAction::triggered, this, [this, hz] {
            tuneTo(hz);
            state_.fullRedraw = true;
        });
    }

    // The zoom comes only from the settings file; its menu stays hidden.
    QMenu* zoom = bar->addMenu(QStringLiteral("Zoom"));
    zoom->setObjectName(QStringLiteral("Zoom1x"));
    zoom->menuAction()->setVisible(false);
    // QActionGroup is exclusive by default, so the zoom and gain groups allow one checked item,
    // like the frequency group.
    auto* zooms = new QActionGroup(zoom);
    // Makes Zoom1 to Zoom5 with captions "1:1" to "5:1". Zoom1 starts checked until SetZoom checks
    // the loaded value. No triggered handler is connected.
    for (int n = 1; n <= 5; ++n) {
        const QByteArray name = "Zoom" + QByteArray::number(n);
        QAction* item = addItem(zoom, name.constData(), QStringLiteral("%1:1").arg(n));
        item->setCheckable(true);
        item->setChecked(n == 1);
        zooms->addAction(item);
    }

    QMenu* brightness = bar->addMenu(QStringLiteral("Waterfall Brightness"));
    brightness->setObjectName(QStringLiteral("Waterfall1"));
    auto* gains = new QActionGroup(brightness);
    // Makes eleven steps, doubling the gain each step (1, 2, 4 ... 1024) while the caption adds 6
    // dB. Step 3 gives gain 8, named "PreampX8" and captioned "18 dB"; step 0 gives " 0 dB",
    // padded to width 2.
    for (int step = 0, gain = 1; step <= 10; ++step, gain *= 2) {
        const QByteArray name = "PreampX" + QByteArray::number(gain);
        QAction* item = addItem(brightness, name.constData(),
                                QStringLiteral("%1 dB").arg(step * 6, 2, 10, QLatin1Char(' ')));
        item->setCheckable(true);
        item->setChecked(gain == 1);
        gains->addAction(item);
        // Passes the gain itself, which SetWaterfallGain validates and looks up again as
        // "PreampX<gain>".
        connect(item, &QAction::triggered, this, [this, gain] { SetWaterfallGain(gain); });
    }
}

}  // namespace veltrin
