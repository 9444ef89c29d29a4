// ZrkDriver: the real program, started as zrk starts, with its dialogs, message boxes, password
// prompts and file dialogs answered from a script, menu commands sent on events, and the battle
// written after every phase, so that whole games run in real windows without a person.
// Usage: ZrkDriver --script <file> [--out <file>] [--shots <dir>] [--requests <file>] --
//        <zrk's command line ...>

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/platform/UiHooks.h"
#include "common/vulm/lib/FileDialog.h"
#include "common/vulm/lib/SmartDialog.h"
#include "common/vulm/lib/Xc.h"
#include "gr/ArtLayout.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Scenario/TripFire.h"
#include "tests/e2e/Script.h"
#include "zrk/AIM.h"
#include "zrk/Appl.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemDialogs.h"
#include "zrk/ModemM.h"
#include "zrk/ModemTurn.h"
#include "zrk/PhaseM.h"
#include "zrk/Zrk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

Application application;

// Longest wait for a window to be shown on the X server before it is grabbed anyway: a loaded
// machine running the sanitizer build may take far longer than a quiet one.
constexpr int ExposeWaitMs = 60000;
// How often the title and the engine log are looked at.
constexpr int WatchIntervalMs = 100;

class Driver;

// Sees every top-level window as it is shown, and keeps the timer events of the windows held for
// their shown rules from reaching them.
class ShowWatch : public QObject
{
public:
    ShowWatch(Driver &driver, QObject *parent)
        : QObject(parent)
        , _driver(driver)
    {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    Driver &_driver;
};

class Driver
{
public:
    bool Open(const std::string &script_path, const std::string &out_path, const std::string &shots,
              const std::string &requests)
    {
        _requests = requests;
        std::ifstream in(script_path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ZrkDriver: cannot read the script %s\n", script_path.c_str());
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        _script.Parse(text.str());
        if (!out_path.empty()) {
            _out = std::fopen(out_path.c_str(), "w");
            if (_out == nullptr) {
                std::fprintf(stderr, "ZrkDriver: cannot write %s\n", out_path.c_str());
                return false;
            }
        }
        _shots = shots;
        return true;
    }

    void Line(const std::string &line)
    {
        std::FILE *out = _out != nullptr ? _out : stdout;
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }

    // Hooks that exist before the window: dialogs, file dialogs, the layers' observers.
    void InstallEarly()
    {
        for (const std::string &error : _script.Errors())
            Line("error script " + error);
        SetDialogHook(QString::fromLatin1(AnyDialog),
                      [this](QDialog &dialog) { return AnswerDialog(dialog); });
        SetFileDialogHook([this](const FileDialogRequest &) -> std::optional<QString> {
            std::string path;
            if (!_script.NextFile(path)) {
                Line("unscripted file");
                return std::nullopt;
            }
            Line("file " + path);
            return QDir::current().absoluteFilePath(QString::fromStdString(path));
        });
        _phase_end_observer = [this](PhaseMenu &menu) {
            PhaseEnded(menu);
        };
        _end_game_observer = [this](PhaseMenu &) {
            Line("end");
            Fire(e2e::EventKind::End, 0, 0, "");
        };
        _session_observer = [this](XCPeerDP &session, bool listening) {
            if (!listening)
                session.SetPort(0); // a free port: several computers share one machine
            else
                Line("port " + std::to_string(session.ListenPort()));
        };
        _email_turn_observer = [this](ModemMenu &, const std::string &battle) {
            // The battle as the file held it, and as the engine holds it after the read-back.
            const std::string base = "Logs/readback-" + std::to_string(++_readbacks);
            std::ofstream saved(base + "-saved.btl", std::ios::binary);
            saved << battle;
            saved.close();
            if (!saved || !WriteBattle(base + "-read.btl")) return;
            Line("readback " + std::to_string(_readbacks) + " " + base + "-saved.btl " + base +
                 "-read.btl");
            Fire(e2e::EventKind::Readback, _readbacks, 0, "");
        };
        modem::_email_seed_observer = [this](int seed) {
            Line("seed " + std::to_string(seed));
        };
        // The launcher a launched battle hands back to is not part of these runs.
        application.SetProcessStarter(
            [this](const QString &program, const QStringList &arguments, const QString &) {
                Line("launcher " + QFileInfo(program).fileName().toStdString() + " " +
                     arguments.join(' ').toStdString());
                return true;
            });
        // Once the event loop runs (the frame's own box hook installed by then), then the start.
        QTimer::singleShot(0, [this] {
            SetMessageBoxHook([this](const char *text, const char *caption, int type) {
                return AnswerBox(text != nullptr ? text : "", caption != nullptr ? caption : "",
                                 type);
            });
            // The test's requests are read from the start, dialogs of the start-up included.
            auto *requests = new QTimer(QCoreApplication::instance());
            QObject::connect(requests, &QTimer::timeout, [this] { ReadRequests(); });
            requests->start(WatchIntervalMs);
        });
        _startup_observer = [this](ApplWindow &) {
            QTimer::singleShot(0, [this] { Started(); });
        };
        // Owned by the application object, gone with it.
        QCoreApplication::instance()->installEventFilter(
            new ShowWatch(*this, QCoreApplication::instance()));
    }

    // A top-level window is being shown (before it is on the X server): its shown rules fire.
    void Shown(QWidget &window)
    {
        const std::string text = window.objectName().toStdString() + " " + ClassName(window);
        for (e2e::EventRule &event : _script.Events()) {
            if (!event.Matches(e2e::EventKind::Shown, 0, 0, text)) continue;
            event._fired = true;
            // A window that closes itself on a timer (a splash) stays up until the actions ran.
            _held.push_back(&window);
            RunShown(event._actions, &window);
        }
    }

    // Whether that object's timer events wait: it is a window held for its shown actions.
    bool Held(const QObject *object) const
    {
        return std::find(_held.begin(), _held.end(), object) != _held.end();
    }

private:
    QWidget *MainWidget() const { return application.MainWindow(); }
    PhaseMenu *Menu() const { return dynamic_cast<PhaseMenu *>(application.MainWindow()); }

    // ---- dialogs

    int AnswerDialog(QDialog &dialog)
    {
        const std::string name = dialog.objectName().toStdString();
        if (name == KeyDialog::TemplateName) {
            // A side's password (the label names the side), from the password queue.
            const QString label = ControlText(&dialog, KeyDialog::LabelId);
            std::string password;
            if (label != KeyDialog::LabelText(-1) && _script.NextPassword(password)) {
                SetControlText(&dialog, KeyDialog::KeyId, QString::fromStdString(password));
                Line("password " + label.toStdString());
                return IDOK;
            }
        }
        e2e::DialogRule *rule = _script.NextDialogRule(name);
        if (rule == nullptr) {
            Line("unscripted dialog " + name);
            return IDOK;
        }
        for (const auto &[id, value] : rule->_sets)
            if (!SetControl(dialog, id, QString::fromStdString(value)))
                Line("error dialog " + name + " control " + std::to_string(id) + " cannot take " +
                     value);
        if (!rule->_shot.empty()) Grab(&dialog, rule->_shot);
        if (rule->_answer == "person") {
            // Left up for the test's X input: it types into the window with this id.
            Line("dialog " + name + " person " + std::to_string(dialog.winId()));
            return -1;
        }
        Line("dialog " + name + " " + rule->_answer);
        if (rule->_answer == "ok") return IDOK;
        if (rule->_answer == "cancel") return IDCANCEL;
        const int code = std::atoi(rule->_answer.c_str());
        if (auto *button = qobject_cast<QAbstractButton *>(FindControl(&dialog, code))) {
            button->click();
        } else {
            dialog.done(code);
        }
        return -1;
    }

    static bool SetControl(QDialog &dialog, int id, const QString &value)
    {
        QWidget *control = FindControl(&dialog, id);
        if (control == nullptr) return false;
        bool number = false;
        const int n = value.toInt(&number);
        if (auto *button = qobject_cast<QAbstractButton *>(control);
            button != nullptr && button->isCheckable())
            return number && SetControlCheck(&dialog, id, n != 0);
        if (auto *combo = qobject_cast<QComboBox *>(control)) {
            if (value.startsWith('#')) {
                const int index = value.mid(1).toInt(&number);
                if (!number || index < 0 || index >= combo->count()) return false;
                combo->setCurrentIndex(index);
                return true;
            }
            return SetControlText(&dialog, id, value);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(control)) {
            QAbstractItemModel *model = view->model();
            if (model == nullptr) return false;
            int row = -1;
            if (value.startsWith('#')) {
                row = value.mid(1).toInt(&number);
                if (!number) return false;
            } else {
                for (int r = 0; r < model->rowCount(); ++r)
                    if (model->index(r, 0).data().toString() == value) {
                        row = r;
                        break;
                    }
            }
            if (row < 0 || row >= model->rowCount()) return false;
            view->setCurrentIndex(model->index(row, 0));
            return true;
        }
        if (auto *slider = qobject_cast<QAbstractSlider *>(control)) {
            if (!number) return false;
            slider->setValue(n);
            return true;
        }
        if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            if (!number) return false;
            spin->setValue(n);
            return true;
        }
        return SetControlText(&dialog, id, value);
    }

    // ---- message boxes

    static int AnswerCode(const std::string &answer)
    {
        if (answer == "yes") return IDYES;
        if (answer == "no") return IDNO;
        if (answer == "cancel") return IDCANCEL;
        return IDOK;
    }

    int AnswerBox(const std::string &text, const std::string &caption, int type)
    {
        const std::string first = text.substr(0, text.find('\n'));
        e2e::BoxRule *rule = _script.MatchBox(text);
        if (rule == nullptr) {
            int answer = DefaultMessageBoxAnswer(type);
            // Closing as File > Exit does: every question then is answered No.
            if (_quitting && ((type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL))
                answer = IDNO;
            Line("unscripted box " + first);
            Fire(e2e::EventKind::Box, 0, 0, text);
            return answer;
        }
        if (!rule->_write.empty()) (void)WriteBattle(rule->_write);
        if (rule->_answer == "person") return AnswerBoxAsPerson(text, caption, type, first);
        if (!rule->_shot.empty()) {
            const MessageBoxLook look = LookOfMessageBox(type);
            QMessageBox box(look._icon, QString::fromStdString(caption),
                            QString::fromStdString(text), look._buttons, MainWidget());
            box.setTextFormat(Qt::PlainText);
            box.show();
            Grab(&box, rule->_shot);
            box.hide();
        }
        Line("box " + rule->_answer + " " + first);
        Fire(e2e::EventKind::Box, 0, 0, text);
        return AnswerCode(rule->_answer);
    }

    // The box stays up, as the program shows it, until the test's X input closes it, as a
    // person reads it meanwhile; the program goes on beneath it as it would.
    int AnswerBoxAsPerson(const std::string &text, const std::string &caption, int type,
                          const std::string &first)
    {
        const MessageBoxLook look = LookOfMessageBox(type);
        QMessageBox box(look._icon, QString::fromStdString(caption), QString::fromStdString(text),
                        look._buttons, MainWidget());
        box.setDefaultButton(look._default_button);
        box.setTextFormat(Qt::PlainText);
        box.show();
        Line("box person " + std::to_string(box.winId()) + " " + first);
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        const int answer =
            clicked == nullptr ? IDCANCEL : AnswerOfButton(box.standardButton(clicked));
        const char *word = answer == IDYES  ? "yes"
                           : answer == IDNO ? "no"
                           : answer == IDOK ? "ok"
                                            : "cancel";
        Line(std::string("box ") + word + " " + first);
        Fire(e2e::EventKind::Box, 0, 0, text);
        return answer;
    }

    // ---- events

    void Started()
    {
        Fire(e2e::EventKind::Start, 0, 0, "");
        auto *watch = new QTimer(MainWidget());
        QObject::connect(watch, &QTimer::timeout, [this] { Watch(); });
        watch->start(WatchIntervalMs);
    }

    void PhaseEnded(PhaseMenu &menu)
    {
        const Control *engine = menu.Engine();
        if (engine == nullptr) return;
        const int turn = engine->Phase::Turn();
        const int phase = engine->Phase::CurrentPhase();
        // Both sides number their phases alike: the side keeps the names apart.
        const int side = engine->Phase::CurrentSide();
        const std::string path = "Logs/phase-T" + std::to_string(turn) + "-S" +
                                 std::to_string(side) + "-P" + std::to_string(phase) + ".btl";
        if (!WriteBattle(path)) return;
        Line("phase " + std::to_string(turn) + "." + std::to_string(phase) + " " + path + " side " +
             std::to_string(side));
        if (_script.Snapshots()) Snapshot(menu, turn, side, phase);
        Fire(e2e::EventKind::Phase, turn, phase, "");
    }

    // Title, status line and log events: looked at while the program runs.
    void Watch()
    {
        if (QWidget *window = MainWidget()) {
            const std::string title = window->windowTitle().toStdString();
            Fire(e2e::EventKind::Title, 0, 0, title);
        }
        // The program's own title line: pane 0 of the status bar (messages show there as well).
        if (auto *frame = dynamic_cast<ApplWindow *>(MainWidget());
            frame != nullptr && frame->StatusBar() != nullptr)
            Fire(e2e::EventKind::Status, 0, 0, frame->StatusBar()->PaneText(0).toStdString());
        if (const CommDialog *chat = Chat(); chat != nullptr)
            Fire(e2e::EventKind::Chat, 0, 0, chat->LogText());
        WatchFiles();
        QFile log(QStringLiteral("Logs/engine.log"));
        if (!log.open(QIODevice::ReadOnly)) return;
        if (log.size() < _log_offset) _log_offset = 0; // emptied
        log.seek(_log_offset);
        _log_text += log.readAll().toStdString();
        _log_offset = log.pos();
        for (size_t end = _log_text.find('\n'); end != std::string::npos;
             end = _log_text.find('\n')) {
            Fire(e2e::EventKind::Log, 0, 0, _log_text.substr(0, end));
            _log_text.erase(0, end + 1);
        }
    }

    // A file the test made: the input it sent to the window before is handled first (everything
    // the X server has for the program fetched and delivered), then the rule's actions run.
    void WatchFiles()
    {
        for (const e2e::EventRule &event : _script.Events()) {
            if (event._kind != e2e::EventKind::File || event._fired ||
                !QFileInfo::exists(QString::fromStdString(event._part)))
                continue;
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            Fire(e2e::EventKind::File, 0, 0, event._part);
        }
    }

    // The actions of every event rule that matches, each rule once (box events every time), run
    // from the event loop once no modal window is up, so that the layer that reported the event
    // has returned first.
    void Fire(e2e::EventKind kind, int turn, int phase, const std::string &text)
    {
        for (e2e::EventRule &event : _script.Events()) {
            if (!event.Matches(kind, turn, phase, text)) continue;
            event._fired = kind != e2e::EventKind::Box;
            RunWhenIdle(event._actions);
        }
    }

    // ---- actions

    // A shown window's actions: as a player would, once no modal dialog or box is up (other than
    // the window itself, should it be a modal splash), so that a report answered over a splash is
    // gone from over it when it is grabbed. The window's timers are held meanwhile, so that no
    // time-out closes it first, however long the wait; then they run again (a repeating close
    // timer fires one period later).
    void RunShown(std::vector<e2e::Action> actions, QWidget *window)
    {
        QTimer::singleShot(
            0, [this, actions = std::move(actions), window, shown = QPointer<QWidget>(window)] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal != nullptr && modal != shown) {
                    QTimer::singleShot(WatchIntervalMs,
                                       [this, actions, window] { RunShown(actions, window); });
                    return;
                }
                for (const e2e::Action &action : actions)
                    Run(action, shown);
                // By the address held: the window may be gone by now.
                _held.erase(std::find(_held.begin(), _held.end(), window));
            });
    }

    // The window's class as the program names it (its dynamic type), for shown rules.
    static std::string ClassName(const QWidget &window)
    {
        const char *mangled = typeid(window).name();
        int status = 0;
        std::unique_ptr<char, void (*)(void *)> name(
            abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
        return status == 0 && name != nullptr ? name.get() : mangled;
    }

    // As a player would: once no modal dialog or box is up.
    void RunWhenIdle(std::vector<e2e::Action> actions)
    {
        QTimer::singleShot(0, [this, actions = std::move(actions)]() mutable {
            if (QApplication::activeModalWidget() != nullptr) {
                QTimer::singleShot(WatchIntervalMs, [this, actions] { RunWhenIdle(actions); });
                return;
            }
            for (const e2e::Action &action : actions)
                Run(action);
        });
    }

    // `shown`: the window whose showing fired the rule (shown rules only).
    void Run(const e2e::Action &action, QWidget *shown = nullptr)
    {
        if (action._verb == "command") {
            RunCommand(std::atoi(action._words[0].c_str()), action._words.size() > 1);
        } else if (action._verb == "shot") {
            Grab(MainWidget(), action._words[0]);
        } else if (action._verb == "shotwin") {
            if (QWidget *found = Titled(action._verb, action._words[0]))
                Grab(found, action._words[1]);
        } else if (action._verb == "shotscreen") {
            GrabScreen(action._words[0]);
        } else if (action._verb == "shotmap") {
            GrabMap(action._words[0]);
        } else if (action._verb == "redraw") {
            if (ApplWindow *frame = Frame()) frame->MapView()->RedrawAll();
        } else if (action._verb == "shotshown") {
            if (shown == nullptr || !shown->isVisible())
                Line("error shot " + action._words[0] + " the shown window is gone");
            else
                Grab(shown, action._words[0]);
        } else if (action._verb == "place") {
            if (QWidget *found = Titled(action._verb, action._words[0]))
                found->move(std::atoi(action._words[1].c_str()),
                            std::atoi(action._words[2].c_str()));
        } else if (action._verb == "say") {
            Say(action._words[0]);
        } else if (action._verb == "write") {
            (void)WriteBattle(action._words[0]);
        } else if (action._verb == "locate") {
            Locate(action._words);
        } else if (action._verb == "current") {
            Current();
        } else if (action._verb == "quit") {
            _quitting = true;
            RunCommand(FileMenu::ExitCommand, false);
        } else if (action._verb == "where") {
            Where(action._words);
        } else if (action._verb == "find") {
            if (action._words[0] == "move")
                FindMove();
            else if (action._words[0] == "fire")
                FindFire();
            else
                FindEmpty();
        } else if (action._verb == "state") {
            State();
        } else if (action._verb == "count") {
            Count(std::atoi(action._words[0].c_str()), std::atoi(action._words[1].c_str()));
        } else if (action._verb == "mark") {
            Line("mark " + action._words[0]);
        }
    }

    void RunCommand(int id, bool alt)
    {
        auto *window = dynamic_cast<XCWindow *>(MainWidget());
        if (window == nullptr) {
            Line("error command " + std::to_string(id) + " without a window");
            return;
        }
        if (alt) SetKeyStateHook([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
        const bool run = window->Commands().Run(id);
        if (alt) SetKeyStateHook(nullptr);
        if (!run) Line("error command " + std::to_string(id) + " not run");
    }

    bool WriteBattle(const std::string &path)
    {
        PhaseMenu *menu = Menu();
        const Control *engine = menu != nullptr ? menu->Engine() : nullptr;
        std::ofstream out(path, std::ios::binary);
        if (engine == nullptr || !out || !engine->Write(out) || !out.flush()) {
            Line("error write " + path);
            return false;
        }
        return true;
    }

    // "at <what> <x> <y>": the screen point of the middle of a toolbar button, a menu of the menu
    // bar, an item of an open menu (by command id), a hex the map view shows or the map view, for
    // the test to point at.
    void Locate(const std::vector<std::string> &words)
    {
        auto *frame = dynamic_cast<ApplWindow *>(MainWidget());
        std::string what = words[0];
        for (size_t i = 1; i < words.size(); ++i)
            what += " " + words[i];
        QWidget *widget = nullptr;
        QRect place;
        if (frame == nullptr) {
        } else if (words[0] == "map") {
            widget = frame->MapView() != nullptr ? frame->MapView()->viewport() : nullptr;
            if (widget != nullptr) place = widget->rect();
        } else if (words[0] == "hex") {
            // The hex's centre, where the map view shows it now.
            Draw *view = frame->MapView();
            if (view != nullptr) {
                const QPoint centre = view->HexCentre(std::stoi(words[1]), std::stoi(words[2])) -
                                      QPoint(view->ViewOriginX(), view->ViewOriginY());
                if (view->viewport()->rect().contains(centre)) {
                    widget = view->viewport();
                    place = QRect(centre, QSize(1, 1));
                }
            }
        } else if (words[0] == "button") {
            XCToolBar *bar = frame->ToolBar();
            const int index = bar != nullptr
                                  ? bar->CommandToIndex(static_cast<unsigned>(std::stoi(words[1])))
                                  : -1;
            if (index >= 0) {
                widget = bar;
                place = bar->ItemRect(index).ToQRect();
            }
        } else if (words[0] == "menu") {
            QMenuBar *bar = frame->MainMenuBar();
            for (QAction *action : bar != nullptr ? bar->actions() : QList<QAction *>())
                if (action->text().toStdString() == words[1]) {
                    widget = bar;
                    place = bar->actionGeometry(action);
                }
        } else {
            const int id = std::stoi(words[1]);
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<QMenu *>(top);
                if (menu == nullptr || !menu->isVisible()) continue;
                for (QAction *action : menu->actions())
                    if (CommandId(action) == id) {
                        widget = menu;
                        place = menu->actionGeometry(action);
                    }
            }
        }
        if (widget == nullptr || place.isEmpty()) {
            Line("error locate " + what + " not found");
            return;
        }
        const QPoint at = widget->mapToGlobal(place.center());
        Line("at " + what + " " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    }

    // "current <column> <row> zoom <level> selected <count> status <text>": the map view's current
    // hex, its zoom level, how many units the hex information panel has selected and what the
    // status line shows.
    void Current()
    {
        auto *frame = dynamic_cast<ApplWindow *>(MainWidget());
        if (frame == nullptr || frame->MapView() == nullptr || frame->Panel() == nullptr) {
            Line("error current without a window");
            return;
        }
        const HexCoord hex = frame->MapView()->CurrentHex();
        Line("current " + std::to_string(hex._x) + " " + std::to_string(hex._y) + " zoom " +
             std::to_string(frame->MapView()->Zoom()) + " selected " +
             std::to_string(frame->Panel()->SelectedIndices().size()) + " status " +
             (frame->StatusBar() != nullptr ? frame->StatusBar()->PaneText(0).toStdString() : ""));
    }

    // The visible top-level window whose title holds the part; an error line when none is shown.
    QWidget *Titled(const std::string &verb, const std::string &part)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle().contains(QString::fromStdString(part)))
                return widget;
        Line("error " + verb + " no window titled " + part);
        return nullptr;
    }

    static CommDialog *Chat()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *chat = dynamic_cast<CommDialog *>(widget)) return chat;
        return nullptr;
    }

    // As a player types a line into the chat window's input and presses Enter: the window sends
    // it by its own path.
    void Say(const std::string &text)
    {
        CommDialog *chat = Chat();
        auto *input = chat != nullptr
                          ? qobject_cast<QLineEdit *>(FindControl(chat, CommDialog::InputId))
                          : nullptr;
        if (input == nullptr || !chat->isVisible()) {
            Line("error say without a chat window");
            return;
        }
        input->setText(QString::fromStdString(text));
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(input, &key);
        }
    }

    // The main window as the player sees it, with the program's other windows in front of it:
    // each window grabbed from the X server by its own id (nothing raised), the others laid over
    // the main window's grab at their places. (Without a window manager, the server's own picture
    // of the screen shows dialogs over the main window black.) The windows in front must not
    // overlap one another.
    void GrabScreen(const std::string &name)
    {
        QWidget *window = MainWidget();
        if (window == nullptr) {
            Line("error shot " + name + " without a window");
            return;
        }
        const QString folder = QString::fromStdString(_shots);
        QDir().mkpath(folder);
        const QString png = QDir(folder).absoluteFilePath(QString::fromStdString(name) + ".png");
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        QStringList layers{"xwd:" + png + ".0.xwd"};
        std::vector<QWidget *> grabbed{window};
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget == window || !widget->isVisible()) continue;
            const QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            if (!area.intersects(place)) continue;
            layers << "xwd:" + png + "." + QString::number(grabbed.size()) + ".xwd"
                   << "-geometry"
                   << QString("%1%2%3%4")
                          .arg(place.x() >= area.x() ? "+" : "")
                          .arg(place.x() - area.x())
                          .arg(place.y() >= area.y() ? "+" : "")
                          .arg(place.y() - area.y())
                   << "-composite";
            grabbed.push_back(widget);
        }
        bool ok = true;
        for (size_t i = 0; i < grabbed.size(); ++i) {
            grabbed[i]->repaint();
            QGuiApplication::sync();
            ok = ok &&
                 QProcess::execute("xwd", {"-id", QString::number(grabbed[i]->winId()), "-silent",
                                           "-out", png + "." + QString::number(i) + ".xwd"}) == 0;
        }
        ok = ok && QProcess::execute("convert", layers << png) == 0;
        for (size_t i = 0; i < grabbed.size(); ++i)
            QFile::remove(png + "." + QString::number(i) + ".xwd");
        const QString size = QString("%1x%2").arg(area.width()).arg(area.height());
        Line(ok ? "shot " + name + " " + png.toStdString() + " " + size.toStdString()
                : "error shot " + name);
    }

    // The map view as the X server shows it: the main window grabbed by its own id (xwd), cut to
    // the map view's window. Nothing is redrawn first: the picture is what the player sees.
    void GrabMap(const std::string &name)
    {
        ApplWindow *frame = Frame();
        if (frame == nullptr) {
            Line("error shotmap " + name + " without a window");
            return;
        }
        QCoreApplication::processEvents();
        QGuiApplication::sync();
        const QWidget *viewport = frame->MapView()->viewport();
        const QRect area(viewport->mapTo(frame, QPoint(0, 0)), viewport->size());
        const QString folder = QString::fromStdString(_shots);
        QDir().mkpath(folder);
        const QString png = QDir(folder).absoluteFilePath(QString::fromStdString(name) + ".png");
        const QString xwd = png + ".xwd";
        const QString crop =
            QString("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
        const bool ok =
            QProcess::execute(
                "xwd", {"-id", QString::number(frame->winId()), "-silent", "-out", xwd}) == 0 &&
            QProcess::execute("convert", {"xwd:" + xwd, "-crop", crop, "+repage", png}) == 0;
        QFile::remove(xwd);
        Line(ok ? "shot " + name + " " + png.toStdString() + " " + std::to_string(area.width()) +
                      "x" + std::to_string(area.height())
                : "error shotmap " + name);
    }

    // The window as the X server shows it: xwd of its own window id, then a PNG.
    void Grab(QWidget *widget, const std::string &name)
    {
        if (widget == nullptr) {
            Line("error shot " + name + " without a window");
            return;
        }
        widget->raise();
        QElapsedTimer waited;
        waited.start();
        while ((widget->windowHandle() == nullptr || !widget->windowHandle()->isExposed()) &&
               waited.elapsed() < ExposeWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, WatchIntervalMs);
        widget->repaint();
        QGuiApplication::sync();
        const QString folder = QString::fromStdString(_shots);
        QDir().mkpath(folder);
        const QString png = QDir(folder).absoluteFilePath(QString::fromStdString(name) + ".png");
        const QString xwd = png + ".xwd";
        const QString id = QString::number(widget->winId());
        const bool ok = QProcess::execute("xwd", {"-id", id, "-silent", "-out", xwd}) == 0 &&
                        QProcess::execute("convert", {"xwd:" + xwd, png}) == 0;
        QFile::remove(xwd);
        // The size the window has on the server, for the test to check the picture against.
        const QString size = QString("%1x%2").arg(widget->width()).arg(widget->height());
        Line(ok ? "shot " + name + " " + png.toStdString() + " " + size.toStdString()
                : "error shot " + name);
    }

    // ---- the requests of a test that plays by X input

    // New whole lines of the requests file, each run at once (a modal dialog or an open menu may
    // be up: the test asks where to click in it).
    void ReadRequests()
    {
        if (_requests.empty()) return;
        QFile file(QString::fromStdString(_requests));
        if (!file.open(QIODevice::ReadOnly)) return;
        if (file.size() < _requests_offset) _requests_offset = 0;
        file.seek(_requests_offset);
        _request_text += file.readAll().toStdString();
        _requests_offset = file.pos();
        for (size_t end = _request_text.find('\n'); end != std::string::npos;
             end = _request_text.find('\n')) {
            const std::string line = _request_text.substr(0, end);
            _request_text.erase(0, end + 1);
            std::vector<e2e::Action> actions;
            std::string error;
            if (!e2e::Script::ParseActions(line, actions, error)) {
                Line("error request " + line + ": " + error);
                continue;
            }
            for (const e2e::Action &action : actions)
                Run(action);
        }
    }

    ApplWindow *Frame() const { return dynamic_cast<ApplWindow *>(MainWidget()); }

    // A point of a widget on the screen, as "at <what> <x> <y>".
    void At(const std::string &what, const QWidget *widget, QPoint point)
    {
        const QPoint screen = widget->mapToGlobal(point);
        Line("at " + what + " " + std::to_string(screen.x()) + " " + std::to_string(screen.y()));
    }

    static std::string Plain(QString text)
    {
        // A menu text without its mnemonic mark and its key.
        text = text.left(text.indexOf('\t') < 0 ? text.size() : text.indexOf('\t'));
        return text.remove('&').toStdString();
    }

    // Where the player finds a thing on the screen: a hex of the map (its centre), a unit's box
    // in the hex panel, a menu of the menu bar, an item of the menu open now, a dialog's control;
    // or the main window's id.
    void Where(const std::vector<std::string> &words)
    {
        const std::string &kind = words[0];
        const std::string what = kind + (words.size() > 1 ? " " + words[1] : "") +
                                 (words.size() > 2 ? " " + words[2] : "");
        ApplWindow *frame = Frame();
        if (frame == nullptr) {
            Line("error where " + what + " without a window");
            return;
        }
        if (kind == "main") {
            Line("at main " + std::to_string(frame->winId()));
        } else if (kind == "hex") {
            const int x = std::atoi(words[1].c_str());
            const int y = std::atoi(words[2].c_str());
            const Draw *view = frame->MapView();
            const QWidget *viewport = view->viewport();
            const QPoint point =
                view->HexCentre(x, y) - QPoint(view->ViewOriginX(), view->ViewOriginY());
            if (!frame->Engine()->IsOnMap(x, y) || !InView(*view, {x, y})) {
                Line("error where " + what + " not in view");
                return;
            }
            At(what, viewport, point);
        } else if (kind == "box") {
            const std::optional<QPoint> box =
                frame->Panel()->BoxCentre(std::atoi(words[1].c_str()));
            if (!box) {
                Line("error where " + what + " not shown");
                return;
            }
            At(what, frame->Panel(), *box);
        } else if (kind == "menu") {
            for (QAction *action : frame->menuBar()->actions())
                if (Plain(action->text()) == words[1]) {
                    At(what, frame->menuBar(), frame->menuBar()->actionGeometry(action).center());
                    return;
                }
            Line("error where " + what + " no such menu");
        } else if (kind == "item") {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu != nullptr)
                for (QAction *action : menu->actions())
                    if (Plain(action->text()) == words[1]) {
                        At(what, menu, menu->actionGeometry(action).center());
                        return;
                    }
            Line("error where " + what + " no such item in an open menu");
        } else if (kind == "control") {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible() || widget->objectName().toStdString() != words[1])
                    continue;
                if (QWidget *control = FindControl(widget, std::atoi(words[2].c_str()))) {
                    At(what, control, control->rect().center());
                    return;
                }
            }
            Line("error where " + what + " not shown");
        } else if (kind == "row" || kind == "tree") {
            // A row of a dialog's list by its number from 0, or an item of its tree by a part
            // of its text.
            const std::string text = words.size() > 3 ? words[3] : std::string();
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible() || widget->objectName().toStdString() != words[1])
                    continue;
                QWidget *control = FindControl(widget, std::atoi(words[2].c_str()));
                if (auto *list = qobject_cast<QListWidget *>(control); list && kind == "row") {
                    QListWidgetItem *item = list->item(std::atoi(words[3].c_str()));
                    if (item == nullptr) break;
                    list->scrollToItem(item);
                    At(what, list->viewport(), list->visualItemRect(item).center());
                    return;
                }
                if (auto *tree = qobject_cast<QTreeWidget *>(control); tree && kind == "tree") {
                    const QList<QTreeWidgetItem *> found = tree->findItems(
                        QString::fromStdString(text), Qt::MatchContains | Qt::MatchRecursive);
                    if (found.isEmpty()) break;
                    for (QTreeWidgetItem *up = found.front()->parent(); up != nullptr;
                         up = up->parent())
                        up->setExpanded(true);
                    tree->scrollToItem(found.front());
                    At(what, tree->viewport(), tree->visualItemRect(found.front()).center());
                    return;
                }
            }
            Line("error where " + what + " not shown");
        }
    }

    // Whether the hex's centre lies in the map view's window, not covered by another window of
    // the program (a click there would reach that window).
    static bool InView(const Draw &view, HexCoord hex)
    {
        const QPoint point =
            view.HexCentre(hex._x, hex._y) - QPoint(view.ViewOriginX(), view.ViewOriginY());
        if (!view.viewport()->rect().contains(point)) return false;
        const QPoint screen = view.viewport()->mapToGlobal(point);
        const QWidget *main = view.window();
        for (const QWidget *widget : QApplication::topLevelWidgets())
            if (widget != main && widget->isVisible() && widget->frameGeometry().contains(screen))
                return false;
        return true;
    }

    // "count <x> <y> <units in the hex> fired <those that have fired>"
    void Count(int x, int y)
    {
        ApplWindow *frame = Frame();
        if (frame == nullptr || !frame->Engine()->IsOnMap(x, y)) {
            Line("error count " + std::to_string(x) + " " + std::to_string(y) + " not on a map");
            return;
        }
        int fired = 0;
        ListIterator<Counter> it(frame->Engine()->_units[x][y]);
        while (const ListNode<Counter> *node = it.Next())
            if (node->_value.Has(CounterFired)) ++fired;
        Line("count " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(frame->Engine()->_units[x][y].Count()) + " fired " +
             std::to_string(fired));
    }

    // A hex in view whose units are of the local side and commanded by the local player, with a
    // clear and empty neighbour in view: "move <from x> <from y> <to x> <to y>".
    void FindMove()
    {
        ApplWindow *frame = Frame();
        auto *modem = dynamic_cast<ModemMenu *>(frame);
        if (frame == nullptr || modem == nullptr) {
            Line("error find move without a window");
            return;
        }
        const Control &engine = *frame->Engine();
        const Draw &view = *frame->MapView();
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y) {
                if (engine.HexSide(x, y) != modem->Side() || !engine.HexShowsUnits(x, y) ||
                    !modem->CommandsHex(x, y) || !InView(view, {x, y}))
                    continue;
                for (const int direction : DirectionBits) {
                    HexCoord next;
                    if (!engine.Neighbour(DirectionSet(direction), x, y, next)) continue;
                    if (engine._units[next._x][next._y].Count() != 0 ||
                        engine.Terrain(next._x, next._y) != TerrainClear || !InView(view, next))
                        continue;
                    Line("move " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(next._x) + " " + std::to_string(next._y));
                    return;
                }
            }
        Line("error find move: no unit of the local side with room beside it in view");
    }

    // A hex in view with no units and none beside it: "empty <x> <y>". A click there leaves no
    // units selected.
    void FindEmpty()
    {
        ApplWindow *frame = Frame();
        if (frame == nullptr) {
            Line("error find empty without a window");
            return;
        }
        const Control &engine = *frame->Engine();
        const Draw &view = *frame->MapView();
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y) {
                if (!InView(view, {x, y}) || engine._units[x][y].Count() != 0) continue;
                bool alone = true;
                for (const int direction : DirectionBits) {
                    HexCoord next;
                    if (engine.Neighbour(DirectionSet(direction), x, y, next) &&
                        engine._units[next._x][next._y].Count() != 0)
                        alone = false;
                }
                if (!alone) continue;
                Line("empty " + std::to_string(x) + " " + std::to_string(y));
                return;
            }
        Line("error find empty: no empty hex in view");
    }

    // A unit of the local side in view that may fire directly at an enemy hex in view:
    // "fire <from x> <from y> <to x> <to y> <its box, from 0>". The error line names why the
    // nearest pair may not.
    void FindFire()
    {
        ApplWindow *frame = Frame();
        auto *modem = dynamic_cast<ModemMenu *>(frame);
        if (frame == nullptr || modem == nullptr) {
            Line("error find fire without a window");
            return;
        }
        Control &engine = *frame->Engine();
        const Draw &view = *frame->MapView();
        std::vector<HexCoord> own;
        std::vector<HexCoord> enemy;
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y) {
                if (!engine.HexShowsUnits(x, y) || !InView(view, {x, y})) continue;
                if (engine.HexSide(x, y) == modem->Side()) own.emplace_back(x, y);
                if (engine.HexSide(x, y) == 1 - modem->Side()) enemy.emplace_back(x, y);
            }
        std::string nearest;
        int nearest_distance = INT_MAX;
        for (const HexCoord from : own)
            for (const HexCoord to : enemy)
                for (int unit = 1; unit <= engine._units[from._x][from._y].Count(); ++unit) {
                    const String refusal = engine.CheckFire(from, to, &unit, 1);
                    const bool indirect = engine.NeedsIndirectFire(&unit, 1, from, to);
                    if (refusal.IsEmpty() && !indirect) {
                        Line("fire " + std::to_string(from._x) + " " + std::to_string(from._y) +
                             " " + std::to_string(to._x) + " " + std::to_string(to._y) + " " +
                             std::to_string(unit - 1));
                        return;
                    }
                    if (HexDistance(from, to) >= nearest_distance) continue;
                    nearest_distance = HexDistance(from, to);
                    nearest = std::to_string(from._x) + "," + std::to_string(from._y) + " at " +
                              std::to_string(to._x) + "," + std::to_string(to._y) + ": " +
                              (refusal.IsEmpty() ? "indirect fire" : refusal.Text());
                }
        Line("error find fire: no unit of the local side can fire at an enemy in view" +
             (nearest.empty() ? std::string() : " (nearest " + nearest + ")"));
    }

    // "state turn <t> side <side to move> phase <p> control <0|1> mode <m> local <side> move <0|1>
    // objectives <0|1> ai <0|1> status <the status line's first pane>"; "ai 1" while a step of the
    // computer opponent is under way or due (its step timer runs).
    void State()
    {
        ApplWindow *frame = Frame();
        auto *modem = dynamic_cast<ModemMenu *>(frame);
        const auto *ai = dynamic_cast<const AIMenu *>(frame);
        if (frame == nullptr || modem == nullptr) {
            Line("error state without a window");
            return;
        }
        const Control &engine = *frame->Engine();
        Line("state turn " + std::to_string(engine.Phase::Turn()) + " side " +
             std::to_string(engine.Phase::CurrentSide()) + " phase " +
             std::to_string(engine.Phase::CurrentPhase()) + " control " +
             std::to_string(modem->HasLocalControl() ? 1 : 0) + " mode " +
             std::to_string(modem->Mode()) + " local " + std::to_string(modem->Side()) + " move " +
             std::to_string(frame->MoveFireMode() ? 1 : 0) + " objectives " +
             std::to_string(frame->MapView()->ShowObjectives() ? 1 : 0) + " ai " +
             std::to_string(ai != nullptr && ai->StepDue() ? 1 : 0) + " status " +
             frame->StatusBar()->PaneText(0).toStdString());
    }

    // The map view's snapshot, as File > Snapshot writes it: the whole map as the view draws it.
    void Snapshot(PhaseMenu &menu, int turn, int side, int phase)
    {
        const QString folder = QString::fromStdString(_shots);
        QDir().mkpath(folder);
        const std::string name = "map-T" + std::to_string(turn) + "-S" + std::to_string(side) +
                                 "-P" + std::to_string(phase) + ".png";
        const std::string path =
            QDir(folder).absoluteFilePath(QString::fromStdString(name)).toStdString();
        const String error = menu.MapView()->SaveSnapshot(path);
        if (!error.IsEmpty()) {
            Line("error snapshot " + path + ": " + error.Text());
            return;
        }
        Line("snapshot " + std::to_string(turn) + "." + std::to_string(phase) + " " + path +
             " side " + std::to_string(side));
    }

    e2e::Script _script;
    std::FILE *_out = nullptr;
    std::string _shots = "Logs";
    bool _quitting = false;
    qint64 _log_offset = 0;
    int _readbacks = 0;
    std::string _log_text;
    std::vector<const QObject *> _held; // one entry per shown rule whose actions wait
    std::string _requests;
    qint64 _requests_offset = 0;
    std::string _request_text;
};

bool ShowWatch::eventFilter(QObject *object, QEvent *event)
{
    if (!object->isWidgetType()) return false;
    auto *widget = static_cast<QWidget *>(object);
    if (event->type() == QEvent::Show && widget->isWindow())
        _driver.Shown(*widget);
    else if (event->type() == QEvent::Timer && _driver.Held(widget))
        return true;
    return false;
}

Driver driver;

// Run as the application object is constructed, before the program's own start-up.
void InstallDriver()
{
    driver.InstallEarly();
}
Q_COREAPP_STARTUP_FUNCTION(InstallDriver)

int Usage()
{
    std::fprintf(stderr, "usage: ZrkDriver --script <file> [--out <file>] [--shots <dir>] "
                         "[--requests <file>] -- <zrk's command line ...>\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string script;
    std::string out;
    std::string shots = "Logs";
    std::string requests;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string word = argv[at];
        if (word == "--") {
            ++at;
            break;
        }
        if (at + 1 >= argc) return Usage();
        if (word == "--script")
            script = argv[++at];
        else if (word == "--out")
            out = argv[++at];
        else if (word == "--shots")
            shots = argv[++at];
        else if (word == "--requests")
            requests = argv[++at];
        else
            return Usage();
    }
    if (script.empty()) return Usage();
    if (!driver.Open(script, out, shots, requests)) return 2;
    // The dice and the reaction-fire shuffle fixed, so that two runs of one game play alike.
    if (const char *seed = std::getenv("ZRK_DRIVER_SEED"); seed != nullptr && *seed != '\0') {
        const int value = static_cast<int>(std::strtol(seed, nullptr, 10));
        SetRandomSeed(value);
        SetRandomSeed(value, true);
        SetReactionShuffleSeed(static_cast<unsigned>(value));
    }
    // The program's own command line, under the program's own name.
    std::vector<char *> args;
    static char program[] = "zrk";
    args.push_back(program);
    for (; at < argc; ++at)
        args.push_back(argv[at]);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    return application.Run(count, args.data());
}
