/*
 * Drives the main window through its controls, without a user, and checks the first display, the
 * layout, the keyboard, the Start and Stop buttons and the hand-over of display changes between
 * threads. The window tests share one settings store, which is emptied before each of them,
 * because OnInitDialog fills the fields from it and starts working at once if both settings are
 * there. The order is therefore to store settings, build the dialog, call OnInitDialog and then
 * act on the controls. The last test needs no dialog and uses the bridge on a plain widget.
 */
#include "UiTestSupport.h"
#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "service/MarkupTexts.h"
#include "ui/CselvarinDlg.h"
#include "ui/DialogUnits.h"
#include "ui/DisplayBridge.h"
#include "ui/MainDialogTemplate.h"
#include "ui/markup/MarkupStatic.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <thread>

namespace morvex::testing {
namespace {

class MainDialogTest : public ::testing::Test {
protected:
    // The store outlives a single test, so values left by an earlier one would fill the fields and
    // start the worker. Errors are not checked here; tests that rely on a stored value assert
    // their own writes.
    void SetUp() override {
        std::string error;
        m_settings.WriteToken("", error);
        m_settings.WriteHostname("", error);
    }

    SettingsStore m_settings{ApplicationName()};
};

TEST_F(MainDialogTest, FirstStartShowsEmptyFieldsTheFreeLevelAndStartOnly) {
    CselvarinDlg dialog(m_settings);
    dialog.OnInitDialog();
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "morvex v2.0");
    EXPECT_TRUE(Control<QLineEdit>(dialog, IDC_TOKEN)->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(dialog, IDC_TOKEN)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Control<QLineEdit>(dialog, IDC_HOSTNAME)->text().isEmpty());
    EXPECT_TRUE(Control<QLabel>(dialog, IDC_STATUS)->text().isEmpty());
    EXPECT_TRUE(Control<MarkupStatic>(dialog, IDC_PUBLIC_IP)->markup().isEmpty());
    // Before any answer from the service the level shown is that of 0, while the address and
    // expiry fields stay empty.
    EXPECT_EQ(Control<MarkupStatic>(dialog, IDC_LEVEL)->markup(),
              QString::fromStdU16String(ServiceLevelMarkup(0)));
    EXPECT_TRUE(Control<MarkupStatic>(dialog, IDC_EXPIRY)->markup().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_START)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, IDC_STOP)->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), Control<QPushButton>(dialog, IDC_START));
    EXPECT_EQ(Control<QPushButton>(dialog, IDC_START)->iconSize(), QSize(24, 24));
}

TEST_F(MainDialogTest, ControlsStandWhereTheDescriptionSaysAndStayWhenTheWindowIsResized) {
    CselvarinDlg dialog(m_settings);
    dialog.OnInitDialog();
    dialog.show();
    // The units depend on the font, so they are taken from the dialog itself; another font would
    // give other pixel positions.
    const DialogUnits units(dialog.font());
    EXPECT_EQ(dialog.size(), QSize(units.X(320), units.Y(162)));

    // Where the window's description puts some of the controls, in its units, written out here so
    // that a wrong entry in the description shows.
    struct Place {
        int id;
        int x, y, width, height;
    };
    const Place places[] = {
        {IDC_START, 7, 113, 90, 25},      {IDC_STOP, 102, 114, 90, 24},
        {IDC_TOKEN, 60, 18, 122, 14},     {IDC_HOSTNAME, 60, 45, 122, 14},
        {IDC_PUBLIC_IP, 207, 21, 97, 64}, {IDC_STATUS, 7, 141, 306, 14},
        {IDC_LOGO, 201, 105, 112, 33},
    };
    for (const Place& place : places) {
        EXPECT_EQ(Control<QWidget>(dialog, place.id)->geometry(),
                  units.ToPixels(place.x, place.y, place.width, place.height))
            << place.id;
    }

    std::vector<QRect> before;
    for (const ControlTemplate& control : kMainDialog.controls) {
        // Controls with id 0 are left out here and in the loop after the resize. Both loops run in
        // the same order, so before[i] belongs to the same control in each.
        if (control.id != 0) {
            before.push_back(Control<QWidget>(dialog, control.id)->geometry());
        }
    }
    dialog.resize(dialog.width() + 150, dialog.height() + 90);
    // Lets pending resize and layout events arrive first; a control moved by them would otherwise
    // go unnoticed.
    QApplication::processEvents();
    std::size_t i = 0;
    for (const ControlTemplate& control : kMainDialog.controls) {
        if (control.id != 0) {
            EXPECT_EQ(Control<QWidget>(dialog, control.id)->geometry(), before[i++]) << control.id;
        }
    }
    // The frames lie under the fields they frame.
    const auto children = dialog.children();
    // Qt stacks later siblings above earlier ones. A group box created after the field would lie
    // over it and take its mouse clicks.
    EXPECT_LT(children.indexOf(Control<QGroupBox>(dialog, IDC_CONFIG_GROUP)),
              children.indexOf(Control<QLineEdit>(dialog, IDC_TOKEN)));
}

TEST_F(MainDialogTest, EnterInAFieldEndsAsOkAndEscEndsAsCancel) {
    for (const int field : {IDC_TOKEN, IDC_HOSTNAME}) {
        // Enter ends the dialog, so each field needs a new one. The fields are empty here: the key
        // must close the window, not press Start and bring up its refusal.
        CselvarinDlg dialog(m_settings);
        dialog.OnInitDialog();
        dialog.show();
        QTest::keyClick(Control<QLineEdit>(dialog, field), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << field;
        EXPECT_FALSE(dialog.isVisible()) << field;
    }
    CselvarinDlg dialog(m_settings);
    dialog.OnInitDialog();
    dialog.show();
    // A push button does not handle Esc, so the key travels up to the dialog, which rejects.
    QTest::keyClick(Control<QPushButton>(dialog, IDC_START), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MainDialogTest, StartWithAnEmptyFieldSaysSoAndStartsNothing) {
    struct Case {
        const char* token;
        const char* hostname;
        const char* message;
    };
    // Each case leaves just one field empty, so the message tells which of the two checks refused
    // the start.
    for (const Case c :
         {Case{"", "home.example", "请输入TOKEN."}, Case{"t0ken", "", "请输入域名."}}) {
        CselvarinDlg dialog(m_settings);
        dialog.OnInitDialog();
        dialog.show();
        QTest::keyClicks(Control<QLineEdit>(dialog, IDC_TOKEN), QString::fromUtf8(c.token));
        QTest::keyClicks(Control<QLineEdit>(dialog, IDC_HOSTNAME), QString::fromUtf8(c.hostname));
        const MessageBoxAnswers answers;
        Control<QPushButton>(dialog, IDC_START)->click();
        ASSERT_EQ(answers.Boxes().size(), 1U);
        EXPECT_EQ(answers.Boxes()[0].caption.toStdString(), ApplicationName());
        EXPECT_EQ(answers.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(Control<QPushButton>(dialog, IDC_START)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(dialog, IDC_STOP)->isEnabled());
    }
}

TEST_F(MainDialogTest, StoredSettingsStartTheWorkerDuringSetUp) {
    std::string error;
    // Two blanks count as a token: they start the worker like any other text, and the field shows
    // them untrimmed.
    ASSERT_TRUE(m_settings.WriteToken("  ", error)) << error;
    ASSERT_TRUE(m_settings.WriteHostname("home.example", error)) << error;
    CselvarinDlg dialog(m_settings);
    dialog.OnInitDialog();
    EXPECT_EQ(Control<QLineEdit>(dialog, IDC_TOKEN)->text(), "  ");
    EXPECT_EQ(Control<QLineEdit>(dialog, IDC_HOSTNAME)->text(), "home.example");
    EXPECT_FALSE(Control<QPushButton>(dialog, IDC_START)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_STOP)->isEnabled());
    // The settings alone disabled Start; Stop must bring the buttons back to the state of a first
    // start.
    Control<QPushButton>(dialog, IDC_STOP)->click();
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_START)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, IDC_STOP)->isEnabled());
}

TEST_F(MainDialogTest, StartAndStopFromTheKeyboardLeaveTheFocusOnTheOtherButton) {
    std::string error;
    ASSERT_TRUE(m_settings.WriteToken("", error)) << error;
    CselvarinDlg dialog(m_settings);
    dialog.OnInitDialog();
    dialog.show();
    dialog.activateWindow();
    // QApplication::focusWidget, used below, is null while no window of the program is active, so
    // the test cannot go on before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Control<QLineEdit>(dialog, IDC_TOKEN)->setText("t0k3n");
    Control<QLineEdit>(dialog, IDC_HOSTNAME)->setText("home.example");
    auto* start = Control<QPushButton>(dialog, IDC_START);
    auto* stop = Control<QPushButton>(dialog, IDC_STOP);

    // Not an edit field: its caret would blink for as long as the window stays up.
    start->setFocus();
    // Start is disabled while it has the focus, and Qt then moves the focus to the next widget in
    // the tab order, which need not be Stop. The window has to place it on purpose, and again on
    // the way back.
    QTest::keyClick(start, Qt::Key_Space);
    ASSERT_TRUE(stop->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), stop);
    QTest::keyClick(stop, Qt::Key_Space);
    ASSERT_TRUE(start->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), start);
    dialog.hide();
}

TEST(DisplayBridge, ChangesFromAnotherThreadArriveInOrderAndDieWithTheWindow) {
    QWidget window;
    std::vector<DisplayChange> applied;
    // The bridge is a child of the window, which would delete it; the explicit delete below takes
    // it out of the window first, so it is not freed twice.
    auto* bridge =
        new DisplayBridge(&window, [&](const DisplayChange& change) { applied.push_back(change); });
    bridge->HandOver({IDC_STATUS, std::string("on the window's thread")});
    EXPECT_EQ(applied.size(), 1U); // at once

    std::thread worker([bridge] {
        for (const char* text : {"one", "two", "three"}) {
            bridge->HandOver({IDC_STATUS, std::string(text)});
        }
        bridge->HandOver({IDC_LEVEL, std::u16string(u"level")});
    });
    // With the worker joined, the count of 1 is no matter of timing: the four changes have been
    // handed over but wait for this thread's event loop.
    worker.join();
    EXPECT_EQ(applied.size(), 1U); // queued, not applied on the worker
    QApplication::processEvents();
    EXPECT_EQ(applied,
              (std::vector<DisplayChange>{{IDC_STATUS, std::string("on the window's thread")},
                                          {IDC_STATUS, std::string("one")},
                                          {IDC_STATUS, std::string("two")},
                                          {IDC_STATUS, std::string("three")},
                                          {IDC_LEVEL, std::u16string(u"level")}}));

    std::thread late([bridge] { bridge->HandOver({IDC_STATUS, std::string("too late")}); });
    // The worker must be done with the bridge before it is deleted.
    late.join();
    delete bridge; // the window's child goes first, as it does when the window ends
    QApplication::processEvents();
    // Still 5: one applied directly, three status texts and one level. The late change was queued
    // before the delete and is dropped with its receiver, so the callback does not run for a
    // window that is ending.
    EXPECT_EQ(applied.size(), 5U);
}

} // namespace
} // namespace morvex::testing
