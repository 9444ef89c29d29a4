// The phase box that announces each new phase, and the test runs' file that says where the computer
// opponent keeps playing.

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/SplashDS.h"
#include "common/platform/Dc.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/SmartDialog.h"
#include "common/vulm/lib/Window.h"
#include "src/Base/Side.h"
#include "src/Units/Units.h"
#include "zrk/PhaseM.h"
#include "zrk/StatusM.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The picture row of a side in each column: the Offensive Fire column shows the other side's
// picture, since the side that fires is the one not moving.
constexpr std::array<std::array<int, 5>, 2> Rows = {{{0, 0, 1, 0, 0}, {1, 1, 0, 1, 1}}};

} // namespace

bool PassStopsAI(const std::string *text, int turn, int side)
{
    if (text == nullptr) return true;
    size_t at = 0;
    long long number = 0;
    // The digits' run; a number too long for an int counts as no turn of a battle.
    while (at < text->size() && std::isdigit(static_cast<unsigned char>((*text)[at])) != 0) {
        number = std::min<long long>(number * 10 + ((*text)[at] - '0'), INT_MAX);
        ++at;
    }
    if (number != 0 && number != turn) return false;
    const char letter = SideLetter(side);
    for (; at < text->size() && std::isalpha(static_cast<unsigned char>((*text)[at])) != 0; ++at)
        if (std::toupper(static_cast<unsigned char>((*text)[at])) == letter) return true;
    return false;
}

bool PassFileStopsAI(const std::string &folder, int turn, int side)
{
    const std::string path = folder.empty() ? PassFileName : folder + "/" + PassFileName;
    std::ifstream file(path, std::ios::binary);
    if (!file) return PassStopsAI(nullptr, turn, side);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string read = text.str();
    return PassStopsAI(&read, turn, side);
}

bool AutoSaves(bool save_setting, int moved_side_ai_mode, int play_mode, bool replay)
{
    constexpr int Automatic = 2;
    constexpr int NetworkCaller = 2;
    return save_setting && moved_side_ai_mode != Automatic && play_mode != NetworkCaller && !replay;
}

namespace {

std::uintmax_t SizeOf(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

ErrorLogWatch::ErrorLogWatch(std::string path)
    : _path(std::move(path))
    , _size(SizeOf(_path))
{}

bool ErrorLogWatch::Grown() const
{
    const std::uintmax_t now = SizeOf(_path);
    return now > (now < _size ? 0 : _size);
}

void ErrorLogWatch::Retake()
{
    _size = SizeOf(_path);
}

std::unique_ptr<XCSplashDS> MakeVictorySplash(const VictoryShown &shown, bool with_sound,
                                              XCSoundDS *player, QWidget *frame)
{
    XC_TRACE(TraceLevel);
    constexpr const char *Function = "PhaseMenu::VictoryScreen";
    if (!FileExists(shown._picture)) {
        XC_LOG(LogToEngineLog, true, LogWarning, XCWindow::NotFoundId, "in %s(), %s not found",
               Function, ShownPath(shown._picture).c_str());
        return nullptr;
    }
    if (!FileExists(shown._sound))
        XC_LOG(LogToEngineLog, true, LogWarning, XCWindow::NotFoundId, "in %s(), %s not found",
               Function, ShownPath(shown._sound).c_str());
    auto splash = std::make_unique<XCSplashDS>(PhaseDialog::TemplateName, frame,
                                               with_sound && FileExists(shown._sound) ? shown._sound
                                                                                      : nullptr,
                                               shown._picture, player, VictorySplashTime);
    splash->Create();
    return splash;
}

PhaseDialog::PhaseDialog(const Units *engine, QWidget *parent, bool auto_close)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , _engine(engine)
    , _picture_found(Dib::CanOpen(PictureFile))
    , _font(QStringLiteral("MS Sans Serif"), FontHeight)
    , _auto_close(auto_close)
    , _timer(0)
{
    XC_TRACE(TraceConstructor);
    setObjectName(TemplateName);
    setFixedSize(Width, Height);
    setFocusPolicy(Qt::StrongFocus);
    // The picture's file is checked above, with the window's making (a missing one is logged
    // then); the picture itself, a large one, is made in the event loop's first turn, once the
    // window is on the screen, or when the box first paints if that comes sooner.
    QMetaObject::invokeMethod(this, [this] { MakePicture(); }, Qt::QueuedConnection);
}

void PhaseDialog::MakePicture()
{
    if (_picture != nullptr) return;
    _picture = _picture_found ? std::make_unique<XcPicture>(PictureFile, nullptr)
                              : std::make_unique<XcPicture>(Dib(), nullptr);
}

PhaseDialog::~PhaseDialog()
{
    StopTimer();
}

int PhaseDialog::Column(int phase, int options)
{
    const bool phases = (options & (OptionPlayInPhases | OptionSeparateMelee)) != 0;
    return phase + (phase != MovementPhase && phases ? 1 : 0);
}

int PhaseDialog::Row(int side, int column)
{
    if (column < 0 || column >= static_cast<int>(Rows[0].size())) return side == 1 ? 1 : 0;
    return Rows[side == 1 ? 1 : 0][static_cast<size_t>(column)];
}

QString PhaseDialog::TurnText(int turn, int last_turn)
{
    return QStringLiteral("Turn %1 of %2").arg(turn).arg(last_turn);
}

int PhaseDialog::Run()
{
    XC_TRACE(TraceLevel);
    return RunModal(*this);
}

void PhaseDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the parent: its centre less half the box.
    if (const QWidget *parent = parentWidget()) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre.x() - Width / 2, centre.y() - Height / 2);
    }
    setFocus();
    StopTimer();
    if (_auto_close) _timer = startTimer(AutoCloseTime);
}

void PhaseDialog::hideEvent(QHideEvent *event)
{
    StopTimer();
    QDialog::hideEvent(event);
}

void PhaseDialog::StopTimer()
{
    if (_timer != 0) killTimer(_timer);
    _timer = 0;
}

void PhaseDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    XCDC dc(&painter, size());
    if (_engine != nullptr) {
        const int column = Column(_engine->CurrentPhase(), _engine->_options);
        const int row = Row(_engine->CurrentSide(), column);
        MakePicture();
        (void)_picture->Draw(&dc, {0, 0, Width, Height},
                             QPoint(Width * column + 1, Height * row + 1));
    }
    dc.SelectObject(_font);
    dc.SetTextColor(TextColour);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    if (_engine != nullptr)
        (void)dc.TextOut(TurnX, TurnY, TurnText(_engine->Turn(), _engine->LastTurn()));
}

void PhaseDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        accept();
    } else if (event->button() == Qt::RightButton) {
        // Auto close on stays on for every later box; turning it off keeps this one open.
        if (_auto_close) {
            StopTimer();
            _auto_close = false;
        } else {
            _auto_close = true;
            accept();
        }
    }
}

void PhaseDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        reject();
    else
        accept();
}

void PhaseDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer) {
        QDialog::timerEvent(event);
        return;
    }
    StopTimer();
    accept();
}
