/*
 * Checks how message-box flags become a Qt box, how the pressed button becomes an answer code, and
 * how a key press ends a wait. Where a call blocks in an event loop, the test first queues a zero
 * timer, which fires inside that loop and plays the user. The tests that install the hooks clear
 * them at the end, because the hooks would otherwise outlive the test.
 */
#include "common/platform/UiHooks.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "tests/common/platform/TestApplication.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{

struct BoxCase
{
    int _type;
    QMessageBox::StandardButtons _buttons;
    QMessageBox::Icon _icon;
    QMessageBox::StandardButton _default;
};

TEST(MessageBoxLook, TypeFlagsGiveButtonsIconAndDefault)
{
    // The default button is counted among those shown: MB_DEFBUTTON3 on Yes, No, Cancel gives
    // Cancel, and without such a flag the first button is it. The last case asks for a second
    // button where there is only OK, and falls back to OK.
    const std::array cases = {
        BoxCase{MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
        BoxCase{MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Warning, QMessageBox::Ok},
        BoxCase{MB_YESNOCANCEL | MB_ICONQUESTION,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
                QMessageBox::Yes},
        BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoIcon,
                QMessageBox::Cancel},
        BoxCase{MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Information, QMessageBox::No},
        BoxCase{MB_OK | MB_ICONERROR | MB_DEFBUTTON2, QMessageBox::Ok, QMessageBox::Critical,
                QMessageBox::Ok},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c._type);
        const MessageBoxLook look = LookOfMessageBox(c._type);
        EXPECT_EQ(look._buttons, c._buttons);
        EXPECT_EQ(look._icon, c._icon);
        EXPECT_EQ(look._default_button, c._default);
    }
}

TEST(MessageBoxLook, ButtonsAnswerAsThePlatformBox)
{
    EXPECT_EQ(AnswerOfButton(QMessageBox::Ok), IDOK);
    EXPECT_EQ(AnswerOfButton(QMessageBox::Yes), IDYES);
    EXPECT_EQ(AnswerOfButton(QMessageBox::No), IDNO);
    EXPECT_EQ(AnswerOfButton(QMessageBox::Cancel), IDCANCEL);
}

TEST(UiHooks, TheInstalledBoxAnswersWithThePressedButton)
{
    TestApplication();
    InstallUiHooks();
    // Queued before the call below, which does not return until a button is pressed. By the time
    // it fires, the box is up as the active modal widget.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Inside a lambda this leaves only the lambda, not the test.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Do you want to save the current file?");
        EXPECT_EQ(box->windowTitle(), "File Has Changed");
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBoxX("Do you want to save the current file?", "File Has Changed",
                          MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    SetMessageBoxHook(nullptr);
    SetPumpMessagesHook(nullptr);
}

TEST(UiHooks, ABoxFromAnotherThreadIsShownOnTheInterfaceThread)
{
    TestApplication();
    int answer = 0;
    // Another thread does not wait for a press. It gets the default button's answer at once, here
    // the second of OK and Cancel, while the box itself is left for the interface thread to show.
    std::thread refill([&answer] {
        answer = ShowQtMessageBox("Sound buffer lost", "ERROR", MB_OKCANCEL | MB_DEFBUTTON2);
    });
    // Joined before any event is processed, so a call that waited for the interface thread would
    // hang here. The join also makes answer readable without a lock.
    refill.join();
    EXPECT_EQ(answer, IDCANCEL);
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QCoreApplication::processEvents(); // runs the posted box, which the timer above answers
    EXPECT_EQ(shown, "Sound buffer lost");
}

TEST(UiHooks, AKeyPressEndsThePauseAndTheWait)
{
    TestApplication();
    InstallUiHooks();
    QWidget target;
    // Raised by hand, so that the key press has a pause to end.
    _in_pause = true;
    QTimer::singleShot(0, &target, [&target] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        // sendEvent delivers at once, so the widget needs neither to be shown nor to have the
        // focus.
        QCoreApplication::sendEvent(&target, &press);
    });
    // A wait far longer than any test run: only the key press can end it.
    PumpMessages(24 * 60 * 60 * 1000);
    EXPECT_FALSE(_in_pause);
    SetMessageBoxHook(nullptr);
    SetPumpMessagesHook(nullptr);
}

} // namespace
