// The profile reader on arbitrary profile files: every value of the program's settings read with
// the change handlers the program installs, and the saved placement of a dialog restored. Every
// setting ends within its range (the rules within their bits, the required ones on), the values
// the handlers pass on stay within theirs, and a restored dialog has a size of its own range.
// Qt runs offscreen; each input is a profile file of its own, so Qt's cache of settings files
// never serves an earlier one.
#include "common/platform/Profile.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Units/Units.h"
#include "tests/fuzz/FuzzHome.h"
#include "zrk/Appl.h"
#include "zrk/ApplOptions.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using fuzz_home::Check;

namespace {

// A dialog that saves both its position and its size, as the program's resizable ones do.
class PlacedDialog : public CSmartDialog
{
public:
    explicit PlacedDialog(QWidget *parent)
        : CSmartDialog("Fuzzed", parent, 0.5F, 0.5F, SavePosition | SaveSize)
    {
        resize(200, 100);
    }
};

void CheckSettings(const Units &engine)
{
    for (const OptionDefaultEntry &entry : OptionDefaults) {
        const SerializedOptionBase *option = OptionRegistry.Find(entry._key);
        Check(option != nullptr);
        if (entry._kind == OptionKind::Bool) continue;
        Check(option->Value() >= entry._min && option->Value() <= entry._max);
    }
    // What the engine plays by: the profile's rules within their bits, the required ones added.
    Check((engine._options & RequiredRules) == RequiredRules);
    Check((engine._options & ~RuleBits) == 0);
    Check(Global_Delay >= 0 && Global_Delay <= SlowestDelay);
    Check(Global_IsAI >= 0 && Global_IsAI <= SlowestDelay);
    Check(Global_Delay_In_Replay >= 0 && Global_Delay_In_Replay <= SlowestDelay);
    Check(_scrolling_type >= 0 && _scrolling_type <= 2);
}

void CheckPlacement()
{
    QWidget parent;
    parent.setGeometry(30, 20, 1000, 700);
    PlacedDialog dialog(&parent);
    dialog.show();
    const QRect placed = dialog.geometry();
    Check(placed.width() >= 0 && placed.width() <= CSmartDialog::MaxSavedCoordinate);
    Check(placed.height() >= 0 && placed.height() <= CSmartDialog::MaxSavedCoordinate);
    // The dialog writes its placement back as it goes; it must read again as it was written.
    dialog.OnDestroy();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fuzz_home::MakeHome("profile-fuzz");
    const std::filesystem::path config_dir = fuzz_home::Home() / "config";
    // Each input is written there as a file before the reader sees it.
    std::filesystem::create_directories(config_dir);
    const std::string config = config_dir.string();
    ::setenv("ZRK_CONFIG_DIR", config.c_str(), 1);
    static int argc = 1;
    static char name[] = "profile-fuzz";
    static char *argv[] = {name, nullptr};
    // Lives as long as the process: Qt's own objects must not outlive it at exit.
    static QApplication *const application = new QApplication(argc, argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static unsigned input = 0;
    SetProfileKey(QStringLiteral("profile%1").arg(++input));
    {
        QFile file(ProfilePath());
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) ==
              static_cast<qint64>(size));
    }
    static Units engine;
    OptionRegistry.Clear();
    OptionHandlers handlers;
    AddProgramOptionHandlers(handlers, engine);
    InitializeOptions(handlers, engine);
    CheckSettings(engine);
    CheckPlacement();
    OptionRegistry.Clear();
    QFile::remove(ProfilePath());
    return 0;
}
