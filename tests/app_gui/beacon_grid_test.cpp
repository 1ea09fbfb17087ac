// The beacon strip's cells as painted: colours, the one-pixel black gaps and
// the place in its panel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFrame>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "app_gui/gui_fixture.h"
#include "gateway/beacon_grid_widget.h"
#include "gateway/beacon_marks.h"
#include "platform/clock.h"

using namespace veltrin;

namespace {

// One fixed instant is used for both marking and painting, so each mark's column does not depend
// on the real clock.
constexpr std::time_t kNow = 1700000000;

// Pixels are compared after conversion to RGB32, so the painted colours must equal these values
// exactly.
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kBlack = qRgb(0, 0, 0);

// Builds a 534×24 panel with the beacon panel's object name and the grid as its child, plus a
// BeaconMarks stored in a temporary directory for each test.
class BeaconGridTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    BeaconMarks marks;
    std::unique_ptr<QFrame> panel;  // after the application exists
    BeaconGridWidget* grid = nullptr;

    void SetUp() override
    {
        veltrin::testing::application();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory name joins the pid and the test name, so parallel runs and separate tests
        // never share a marks file.
        dir = std::filesystem::temp_directory_path() /
              ("veltrin_grid_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        marks.load((dir / "beacon_marks.bin").string());
        panel = std::make_unique<QFrame>();
        panel->setObjectName(QStringLiteral("PanelBeacon4h"));
        panel->resize(534, 24);
        grid = new BeaconGridWidget(panel.get());
        panel->show();
        // Processing events lets the grid lay itself out in the panel before a test reads its
        // geometry.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Deleting the panel also deletes the grid, its Qt child. Resetting the clock source
        // returns later tests to the real clock.
        panel.reset();
        setClockSource({});
        std::filesystem::remove_all(dir);
    }

    void markAt(std::time_t t, int faults)
    {
        // Marks are stamped with whatever time the clock source returns, so it is pinned to t
        // first.
        setClockSource([t] { return t; });
        marks.markBeacon(faults);
    }
    QImage picture()
    {
        setClockSource([] { return kNow; });
        return grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

}  // namespace

TEST_F(BeaconGridTest, CellsShowTheMarksOfTheLastFourHoursWithBlackGaps)
{
    // Columns are 600 s wide and 24 of them cover four hours, with the newest in column 23; kNow -
    // 2*600 therefore lands two columns to its left.
    markAt(kNow, 1);              // column 23: damaged only
    markAt(kNow - 2 * 600, 0);    // column 21: clean
    markAt(kNow - 2 * 600, 1);    //            and damaged: still green
    markAt(kNow - 23 * 600, 1);   // column 0
    markAt(kNow - 24 * 600, 0);   // four hours ago: off the strip
    grid->setMarks(&marks);

    // 528 = 24 × 22. The 6 pixels the 534-wide panel has left over are split evenly, giving x = 3,
    // and the 22-high grid sits one pixel down in the 24-high panel.
    ASSERT_EQ(grid->geometry(), QRect(3, 1, 528, 22));
    const QImage image = picture();
    ASSERT_EQ(image.size(), QSize(528, 22));
    for (int c = 0; c < 24; ++c) {
        QRgb expected = kGrey;
        if (c == 23 || c == 0)
            expected = kYellow;
        else if (c == 21)
            expected = kGreen;
        // Each 22-pixel cell has black at its first and last pixel and its colour from pixel 1 to
        // 20, checked at the top, middle and bottom rows.
        const int left = c * 22;
        for (int y : {0, 11, 21}) {
            EXPECT_EQ(image.pixel(left, y), kBlack) << c << " " << y;
            EXPECT_EQ(image.pixel(left + 1, y), expected) << c << " " << y;
            EXPECT_EQ(image.pixel(left + 11, y), expected) << c << " " << y;
            EXPECT_EQ(image.pixel(left + 20, y), expected) << c << " " << y;
            EXPECT_EQ(image.pixel(left + 21, y), kBlack) << c << " " << y;
        }
    }
}

TEST_F(BeaconGridTest, WithoutMarksEveryCellIsGrey)
{
    // setMarks is never called in this test, so the mark cannot reach the grid.
    markAt(kNow, 0);  // not shown: the grid has no marks to read
    const QImage image = picture();
    for (int c = 0; c < 24; ++c) {
        EXPECT_EQ(image.pixel(c * 22 + 11, 11), kGrey) << c;
        EXPECT_EQ(image.pixel(c * 22, 11), kBlack) << c;
    }
}

TEST_F(BeaconGridTest, FollowsThePanelsWidth)
{
    // 860 gives 860 / 24 = 35-pixel columns, a grid 840 wide, centred at (860 - 840) / 2 = 10. A
    // 100-wide panel still gets 5-pixel columns, a 120-wide grid starting at 0.
    struct Case {
        int panelWidth;
        QRect geometry;
        int columnWidth;
    } cases[] = {
        {100, QRect(0, 1, 120, 22), 5},
        {860, QRect(10, 1, 840, 22), 35},
        {534, QRect(3, 1, 528, 22), 22},
    };
    grid->setMarks(&marks);
    markAt(kNow, 0);
    for (const Case& c : cases) {
        panel->resize(c.panelWidth, 24);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->geometry(), c.geometry) << c.panelWidth;
        EXPECT_EQ(grid->columnWidth(), c.columnWidth) << c.panelWidth;
        const QImage image = picture();
        // last is the left edge of column 23, where the single mark sits; last - 2 falls inside
        // column 22, which stays grey.
        const int last = 23 * c.columnWidth;
        EXPECT_EQ(image.pixel(last, 11), kBlack) << c.panelWidth;
        EXPECT_EQ(image.pixel(last + 1, 11), kGreen) << c.panelWidth;
        EXPECT_EQ(image.pixel(last + c.columnWidth - 2, 11), kGreen) << c.panelWidth;
        EXPECT_EQ(image.pixel(last + c.columnWidth - 1, 11), kBlack) << c.panelWidth;
        EXPECT_EQ(image.pixel(last - 2, 11), kGrey) << c.panelWidth;
    }
}

class BeaconStripWindow : public veltrin::testing::WindowFixture {};

TEST_F(BeaconStripWindow, IsTheGridLaidOutInItsPanel)
{
    TRxForm& w = createWindow();
    showAndActivate();
    auto* strip = w.findChild<BeaconGridWidget*>(QStringLiteral("Beacon4hGrid"));
    ASSERT_NE(strip, nullptr);
    QWidget* stripPanel = strip->parentWidget();
    ASSERT_NE(stripPanel, nullptr);
    EXPECT_EQ(stripPanel->objectName(), QStringLiteral("PanelBeacon4h"));
    EXPECT_EQ(stripPanel->height(), 24);
    EXPECT_EQ(strip->height(), 22);
    for (int width : {700, 534}) {
        w.resize(width, w.height());
        QCoreApplication::processEvents();
        // The expected width and left edge come from beaconStripLayout applied to the panel's
        // contents width, so the window's grid must follow that function at each window width.
        const BeaconStripLayout layout = beaconStripLayout(stripPanel->contentsRect().width());
        EXPECT_EQ(strip->width(), layout.gridWidth) << width;
        EXPECT_EQ(strip->x(), stripPanel->contentsRect().left() + layout.gridLeft) << width;
    }
}
