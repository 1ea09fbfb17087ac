// The setup dialog in the window, offscreen: filling, Apply, Cancel, Save
// and a restart, the GPS port it reopens, and its texts.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <fstream>

#include "gui_fixture.h"
#include "app/setup_dialog.h"
#include "config/interface_texts.h"
#include "gateway/gateways.h"
#include "gps/gps_service.h"
#include "gps/pseudo_terminal.h"

namespace veltrin::testing {
namespace {

// Adds helpers that open the setup dialog the way a user does and find its controls by object
// name.
class SetupDialogTest : public WindowFixture {
protected:
    TRxForm& openSetup()
    {
        // Reuses the window a test already made or creates one, so openSetup works again after
        // Cancel and after form.reset() in the restart test.
        TRxForm& w = form ? *form : createWindow();
        // Showing and activating happens only while the station is not activated, so a second
        // opening on the same window skips it.
        if (!w.station().activated())
            showAndActivate();
        w.findChild<QAction*>(QStringLiteral("Setup11"))->trigger();
        return w;
    }
    template <typename W>
    W* control(const char* name)
    {
        // Needs form to exist, so openSetup must run before any lookup.
        return form->setupForm()->findChild<W*>(QString::fromLatin1(name));
    }
    void click(const char* name) { control<QPushButton>(name)->click(); }
};

TEST_F(SetupDialogTest, CancelChangesNothingAndApplyTakesTheEdits)
{
    TRxForm& w = openSetup();
    // The defaults as shown: the rate with three decimals, GPS items as the COM name, two spaces
    // and the device path, and the call sign limited to 14 characters.
    EXPECT_EQ(control<QLineEdit>("InSamplingRateEdit")->text(), QStringLiteral("48000.000"));
    EXPECT_EQ(control<QComboBox>("InCardNumBox")->currentText(), QStringLiteral("DEFAULT"));
    EXPECT_EQ(control<QComboBox>("GpsPortBox")->itemText(1), QStringLiteral("COM1  /dev/ttyS0"));
    EXPECT_EQ(control<QLineEdit>("AprsCallEdit")->maxLength(), 14);
    control<QLineEdit>("AprsCallEdit")->setText(QStringLiteral("DL1ABC-10"));
    // Read up to its first non-digit, so Apply stores 50 and writes the cleaned 50 back into the
    // edit.
    control<QLineEdit>("TraccartPortEdit0")->setText(QStringLiteral("50x5"));
    click("SetupCancel");
    EXPECT_FALSE(w.setupForm()->isVisible());
    // Cancel hides the dialog and drops the edits: the default call stays and displayHoldTicks
    // stays 0.
    EXPECT_EQ(w.settings().AprsCall, "N0CALL-PG");
    EXPECT_EQ(w.state().displayHoldTicks, 0);

    openSetup();
    // Each opening refills the controls from the settings, so the cancelled edits are gone.
    EXPECT_EQ(control<QLineEdit>("AprsCallEdit")->text(), QStringLiteral("N0CALL-PG"));  // unchanged again
    control<QLineEdit>("AprsCallEdit")->setText(QStringLiteral("DL1ABC-10"));
    control<QLineEdit>("TraccartPortEdit0")->setText(QStringLiteral("50x5"));
    // The own fix goes back to the default coordinates on every Apply.
    w.station().gateways().ownFix().latitude = 1.0;
    click("SetupApply");
    EXPECT_TRUE(w.setupForm()->isVisible());
    // Apply keeps the dialog open and sets displayHoldTicks to 3000.
    EXPECT_EQ(w.state().displayHoldTicks, 3000);
    // A comma as decimal separator is accepted: this becomes 44100.5.
    control<QLineEdit>("InSamplingRateEdit")->setText(QStringLiteral("44100,5"));
    click("SetupApply");  // a new rate sets the receive chain up again
    EXPECT_EQ(w.settings().AprsCall, "DL1ABC-10");
    EXPECT_EQ(w.settings().TccPort0, 50);
    EXPECT_EQ(control<QLineEdit>("TraccartPortEdit0")->text(), QStringLiteral("50"));
    EXPECT_EQ(w.settings().SamplingFreq, 44100.5);
    EXPECT_EQ(w.station().gateways().ownFix().latitude, w.settings().DefLat);
    click("SetupOK");
    EXPECT_FALSE(w.setupForm()->isVisible());
}

TEST_F(SetupDialogTest, SavedValuesComeBackAfterARestart)
{
    openSetup();
    control<QLineEdit>("StatusBeaconEdit")->setText(QStringLiteral("Mobile station"));
    control<QComboBox>("GpsSpeedBox")->setCurrentText(QStringLiteral("4800"));
    control<QComboBox>("InputCardChannelBox")->setCurrentIndex(2);
    click("SetupSave");
    // Snapshot taken before the window and station are destroyed; the next openSetup builds both
    // anew and reads only what Save wrote.
    const SetupValues saved = form->setupForm()->values();
    form.reset();
    station.reset();

    openSetup();
    const SetupValues again = form->setupForm()->values();
    EXPECT_EQ(again.statusBeacon, "Mobile station");
    EXPECT_EQ(again.gpsSpeed, "4800");
    EXPECT_EQ(again.inputChannel, 2);
    // Fields left untouched come back equal to the snapshot, so saving and loading round-trips
    // them.
    EXPECT_EQ(again.aprsCall, saved.aprsCall);
    EXPECT_EQ(again.defaultLatitude, saved.defaultLatitude);
    EXPECT_EQ(again.traccarPath1, saved.traccarPath1);
}

TEST_F(SetupDialogTest, ChoosingTheGpsPortOpensIt)
{
    test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // Written before the window is created so its [Ports] section, mapping COM4 to the pseudo
    // terminal, is read at startup.
    std::ofstream(kSettingsFileName) << "[Ports]\r\nCOM4=" << pty.slavePath() << "\r\n";
    TRxForm& w = openSetup();
    EXPECT_EQ(control<QComboBox>("GpsPortBox")->itemText(4), QString::fromStdString("COM4  " + pty.slavePath()));
    control<QComboBox>("GpsPortBox")->setCurrentIndex(4);
    click("SetupApply");
    EXPECT_EQ(w.settings().gpsPort, 4);
    EXPECT_TRUE(w.station().gps().portOpen());
    // Opening the port succeeded without any message box.
    EXPECT_TRUE(boxes.shown.empty());

    // The keying port may not take the same COM port.
    auto* type = control<QComboBox>("PortTypeBox");
    type->setCurrentIndex(1);
    // Number index 3 is the COM port the GPS took, so the GPS box falls back to index 0 and the
    // PTT pin reads RTS.
    control<QComboBox>("PortNumberBox")->setCurrentIndex(3);
    EXPECT_EQ(control<QComboBox>("GpsPortBox")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>("PttPinBox")->currentText(), QStringLiteral("RTS"));
}

TEST_F(SetupDialogTest, TextsFileRenamesThePagesItNames)
{
    // SetupOK is given an empty text, which leaves its default OK; pages not named keep their
    // built-in titles, spaces included.
    std::ofstream(exeDir / "STRINGS.INI") << "[SetupForm]\r\nTabSheet1=Schnittstelle\r\nSetupCancel=Abbrechen\r\n"
                                             "SetupOK=\r\n";
    openSetup();
    auto* pages = control<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Schnittstelle"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("RX Speeds"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral(" Text "));
    EXPECT_EQ(control<QPushButton>("SetupCancel")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(control<QPushButton>("SetupOK")->text(), QStringLiteral("OK"));
}

// Values edited by hand into the files: the dialog and the station take
// them without harm, each falling back to what its rules give.
TEST_F(SetupDialogTest, AbsurdValuesInTheFilesFallBack)
{
    // Binary mode keeps the CRLF line ends as written; each value is outside what its control
    // offers.
    std::ofstream(kSettingsFileName, std::ios::binary)
        << "[General]\r\nkeyingPortType=99\r\nkeyingPortNumber=-5\r\npttPin=1000\r\npower1Pin=-7\r\n"
        << "gpsPort=1000\r\ngpsSpeed=-1\r\nlptAddress=999999\r\ncaptureChannel=7\r\ncaptureDeviceId=99\r\n"
        << "[TracCar]\r\nTccPort0=999999999999\r\nTccPort1=-80\r\n[Ports]\r\nCOM1000=/dev/null\r\n";
    // Undecodable bytes and a message with extra format directives must leave the built-in texts
    // in place.
    std::ofstream(exeDir / "STRINGS.INI", std::ios::binary)
        << "[SetupForm]\r\nTabSheet1=\xff\xfe\x00\x81\r\nSetupOK=\"\r\n[RxForm]\r\nDeleteFileMessage=%s%n\xff\r\n";
    TRxForm& w = openSetup();
    // Keying port type 99 falls back to 0, and GPS port 1000, though listed as COM1000, shows as
    // index 0.
    EXPECT_EQ(w.settings().keyingPortType, 0);
    EXPECT_EQ(control<QComboBox>("GpsPortBox")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>("InCardNumBox")->currentIndex(), 0);  // no device 99 here
    click("SetupApply");
    EXPECT_EQ(w.settings().gpsPort, 0);
    // With the GPS port off, Apply does not correct the negative speed.
    EXPECT_EQ(w.settings().gpsSpeed, -1);  // kept: the port is off
    EXPECT_EQ(w.objects().texts.DeleteFileMessage, "Delete the file %s ?");
    click("SetupOK");
    EXPECT_FALSE(w.setupForm()->isVisible());
}

}  // namespace
}  // namespace veltrin::testing
