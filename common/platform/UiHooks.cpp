// Serves the engine's message boxes and waits with Qt, so that the engine reaches the real window
// system without knowing it.

#include "common/platform/UiHooks.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace
{

constexpr int ButtonsMask = 0xF;
constexpr int IconMask = 0xF0;
constexpr int DefaultMask = 0xF00;

// Ends a wait on the first key or mouse press anywhere in the program.
class PressWatcher : public QObject
{
public:
    explicit PressWatcher(QEventLoop &loop)
        : _loop(loop)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
            _in_pause = false;
            _loop.quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop &_loop;
};

} // namespace

MessageBoxLook LookOfMessageBox(int type)
{
    MessageBoxLook look{QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok};
    QMessageBox::StandardButton order[3] = {QMessageBox::Ok, QMessageBox::NoButton,
                                            QMessageBox::NoButton};
    switch (type & ButtonsMask) {
    case MB_OKCANCEL:
        order[1] = QMessageBox::Cancel;
        break;
    case MB_YESNOCANCEL:
        order[0] = QMessageBox::Yes;
        order[1] = QMessageBox::No;
        order[2] = QMessageBox::Cancel;
        break;
    case MB_YESNO:
        order[0] = QMessageBox::Yes;
        order[1] = QMessageBox::No;
        break;
    default:
        break;
    }
    look._buttons = order[0];
    for (int i = 1; i < 3; ++i) {
        if (order[i] != QMessageBox::NoButton)
            look._buttons |= order[i];
    }
    switch (type & IconMask) {
    case MB_ICONERROR:
        look._icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        look._icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        look._icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        look._icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    const int index = (type & DefaultMask) == MB_DEFBUTTON3   ? 2
                      : (type & DefaultMask) == MB_DEFBUTTON2 ? 1
                                                              : 0;
    look._default_button = order[index] != QMessageBox::NoButton ? order[index] : order[0];
    return look;
}

int AnswerOfButton(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

int ShowQtMessageBox(const char *text, const char *caption, int type)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return DefaultMessageBoxAnswer(type);
    if (QThread::currentThread() != app->thread()) {
        // Widgets live on the user-interface thread only. A box asked for by another thread (the
        // sound player's refill thread) is shown there later, and this caller gets the default
        // answer at once: waiting for the user could deadlock a thread the interface waits for.
        QMetaObject::invokeMethod(
            app,
            [text = QString::fromUtf8(text), caption = QString::fromUtf8(caption), type] {
                (void)ShowQtMessageBox(text.toUtf8().constData(), caption.toUtf8().constData(),
                                       type);
            },
            Qt::QueuedConnection);
        return DefaultMessageBoxAnswer(type);
    }
    const MessageBoxLook look = LookOfMessageBox(type);
    QMessageBox box(look._icon, QString::fromUtf8(caption), QString::fromUtf8(text),
                    look._buttons, QApplication::activeWindow());
    box.setDefaultButton(look._default_button);
    // Texts may carry a peer's name or report: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked == nullptr)
        return IDCANCEL;
    return AnswerOfButton(box.standardButton(clicked));
}

void PumpQtMessages(unsigned milliseconds)
{
    if (QCoreApplication::instance() == nullptr) {
        QThread::msleep(milliseconds);
        return;
    }
    QEventLoop loop;
    PressWatcher watcher(loop);
    QCoreApplication::instance()->installEventFilter(&watcher);
    const int wait = static_cast<int>(std::min<unsigned>(milliseconds, INT_MAX));
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&watcher);
}

void InstallUiHooks()
{
    SetMessageBoxHook(ShowQtMessageBox);
    SetPumpMessagesHook(PumpQtMessages);
}
