// The settings registry of the main window: every user setting, its default, its stored value and
// what a change applies.

#include "zrk/ApplOptions.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/Window.h"
#include "src/Units/Units.h"

#include <QString>

#include <algorithm>

// Holds the single registry of settings and the code that fills, reads, resets and saves it.
// InitializeOptions builds each setting through MakeOption, and the TypedOption constructor calls
// ReadOptionValue, so a profile value is checked against OptionDefaults before it is stored.
// Change handlers are installed before a setting is registered but first run after all of them
// are, so a handler can look up another setting. SaveOptions copies the program's live values into
// their settings, then writes the registry to the profile. Before a key is registered, OptionValue
// and IsOptionSet answer with the table's default.
OptionTable OptionRegistry;
// SaveOptions copies this flag over "confirmspeeds", so a change that reaches only the setting and
// not the flag is lost on saving.
bool _confirm_speed_changes = false;
bool _backup_saves = true;

namespace {

constexpr std::string_view ToolBarTypeKey = "toolbartype";
constexpr std::string_view RulesKey = "rules";
constexpr int OldMediumToolBar = static_cast<int>(ToolBarTypeValue::OldMedium);
constexpr int OldLargeToolBar = static_cast<int>(ToolBarTypeValue::OldLarge);
constexpr int MediumToolBar = static_cast<int>(ToolBarTypeValue::Medium);
constexpr int LargeToolBar = static_cast<int>(ToolBarTypeValue::Large);

void LogCorrection(const char *key, int read, int used)
{
    XC_LOG(LogToErrorLog, false, LogWarning, 0,
           "setting \"%s\": profile value %d is not valid, %d used", key, read, used);
}

// A value of the setting's kind, from the int the registry keeps.
template <class T>
std::unique_ptr<SerializedOptionBase> Make(const char *key, int default_value)
{
    // The constructor puts the checked profile value in place of this default, which is kept apart
    // for ResetToDefault.
    return std::make_unique<TypedOption<T>>(key, default_value);
}

} // namespace

const OptionDefaultEntry *FindOptionDefault(std::string_view key)
{
    const auto found = std::find_if(OptionDefaults.begin(), OptionDefaults.end(),
                                    [key](const OptionDefaultEntry &e) { return e._key == key; });
    return found != OptionDefaults.end() ? &*found : nullptr;
}

int OptionDefault(const char *key)
{
    const OptionDefaultEntry *entry = FindOptionDefault(key);
    if (entry != nullptr) return entry->_default;
    XC_LOG(LogToErrorLog, false, LogError, 0, "no setting \"%s\" in the table", key);
    // 0 is also a real default ("ask" has it), so only the log line tells an unknown key apart.
    return 0;
}

int ReadOptionValue(const char *key, int default_value)
{
    const int read = GetProfileInt(OptionsSection, key, default_value);
    const OptionDefaultEntry *entry = FindOptionDefault(key);
    // A bool row has 0 as both _min and _max, so the range test below would reject a stored 1. A
    // key without a row has no range at all.
    if (entry == nullptr || entry->_kind == OptionKind::Bool) return read;
    if (entry->_key == RulesKey) {
        // Masked rather than range-checked, so a stray high bit costs only itself: 0x10000001 is
        // kept as 1, where the range test would swap the whole choice of rules for the default.
        const int kept = read & RuleBits;
        if (kept != read) LogCorrection(key, read, kept);
        return kept;
    }
    // The layout of older versions turned these into medium and large when it first ran.
    if (entry->_key == ToolBarTypeKey && (read == OldMediumToolBar || read == OldLargeToolBar)) {
        // This must precede the range test: 1 and 2 lie inside the row's 0 to 5 and would pass
        // unchanged.
        const int now = read == OldMediumToolBar ? MediumToolBar : LargeToolBar;
        XC_LOG(LogToErrorLog, false, LogInfo, 0, "setting \"%s\": older value %d read as %d", key,
               read, now);
        return now;
    }
    // Both ends belong to the range: "cursorsize" accepts 0 to 2, and a stored 5 becomes its
    // default 1.
    if (read >= entry->_min && read <= entry->_max) return read;
    LogCorrection(key, read, default_value);
    return default_value;
}

// ---------------------------------------------------------------------------------------------
// Settings and the registry

SerializedOptionBase::SerializedOptionBase(const char *key, int default_value)
    : _option_name(key)
    , _default(default_value)
    , _value(default_value)
{}

SerializedOptionBase::~SerializedOptionBase() = default;

void SerializedOptionBase::ResetToDefault()
{
    // Set directly and not through Change, so a can-change test cannot refuse a reset.
    _value = _default;
    Notify();
}

void OptionTable::Register(std::unique_ptr<SerializedOptionBase> option)
{
    if (option == nullptr) return;
    for (auto &held : _options) {
        if (held->Name() == option->Name()) {
            // Pointers that Find or FindOption gave out for the older setting are dead after this
            // line.
            held = std::move(option);
            return;
        }
    }
    // Growth moves the owning pointers, not the settings, so a pointer from Find survives the
    // registration of other keys.
    _options.push_back(std::move(option));
}

SerializedOptionBase *OptionTable::Find(std::string_view key) const
{
    for (const auto &held : _options)
        if (held->Name() == key) return held.get();
    return nullptr;
}

void ReportMissingOption(const char *key)
{
    XC_LOG(LogToErrorLog, false, LogError, 0, "no setting \"%s\" of that type is registered", key);
}

bool IsOptionSet(const char *key)
{
    const TypedOption<bool> *option = FindOption<bool>(key);
    if (option != nullptr) return option->Value() != 0;
    ReportMissingOption(key);
    // Also reached for a key registered with another type, since FindOption<bool> is null for it
    // too.
    return OptionDefault(key) != 0;
}

int OptionValue(const char *key)
{
    const SerializedOptionBase *option = OptionRegistry.Find(key);
    return option != nullptr ? option->Value() : OptionDefault(key);
}

bool ToggleOption(const char *key)
{
    TypedOption<bool> *option = FindOption<bool>(key);
    if (option == nullptr) {
        ReportMissingOption(key);
        return false;
    }
    // Any nonzero value counts as on: a stored 5 is toggled to 0. The result says whether the
    // change was accepted, not the new state.
    return option->Change(option->Value() == 0);
}

void ResetOptionsToDefaults()
{
    XC_TRACE(TraceLevel);
    // A handler run here sees the settings before its own already at their defaults and the later
    // ones still at their old values.
    for (int i = 0; i < OptionRegistry.Count(); ++i)
        OptionRegistry.At(i).ResetToDefault();
}

bool OptionHandlers::Install(SerializedOptionBase &option) const
{
    const auto found = _installers.find(option.Name());
    if (found == _installers.end()) return true;
    // Handlers added for the key before the mismatching one have already been set on the option
    // and stay there.
    if (found->second(option)) return true;
    XC_LOG(LogToErrorLog, false, LogError, 0, "the handlers of \"%s\" are for another type",
           option.Name().c_str());
    return false;
}

std::unique_ptr<SerializedOptionBase> MakeOption(const char *key)
{
    const OptionDefaultEntry *entry = FindOptionDefault(key);
    if (entry == nullptr) return nullptr;
    const int d = entry->_default;
    // The type chosen here is the one FindOption and SetOption must name later: "delay" is made
    // unsigned, so asking for it as int finds nothing.
    switch (entry->_kind) {
    case OptionKind::Bool:
        return Make<bool>(key, d);
    case OptionKind::Int:
        return Make<int>(key, d);
    case OptionKind::Unsigned:
        return Make<unsigned>(key, d);
    case OptionKind::ScrollingType:
        return Make<ScrollingTypeValue>(key, d);
    case OptionKind::ToolBarType:
        return Make<ToolBarTypeValue>(key, d);
    case OptionKind::ToolBarCategory:
        return Make<ToolBarCategoryValue>(key, d);
    case OptionKind::CursorSize:
        return Make<CursorSizeValue>(key, d);
    case OptionKind::HexHighlight:
        return Make<HexHighlightValue>(key, d);
    case OptionKind::Zoom:
        return Make<ZoomLevel>(key, d);
    case OptionKind::HexInfo:
        return Make<HexInfoPosition>(key, d);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void InitializeOptions(const OptionHandlers &handlers, Units &engine)
{
    XC_TRACE(TraceLevel);
    for (const char *key : OptionCreationOrder) {
        // Each key of OptionCreationOrder has a row in OptionDefaults, so this is not null and may
        // be dereferenced below. A key added to the one must be added to the other.
        std::unique_ptr<SerializedOptionBase> option = MakeOption(key);
        (void)handlers.Install(*option);
        OptionRegistry.Register(std::move(option));
    }
    // A profile value of 0 becomes 0x3c8000; the default 0x6fffcd4 already holds those bits and
    // stays as it is.
    const int rules = OptionValue("rules") | RequiredRules;
    engine.SetOptions(rules);
    (void)SetOption<int>("rules", rules);
    // The first call of every handler: those that redraw or rebuild skip it, since the window
    // creation that follows builds and draws everything anyway.
    for (int i = 0; i < OptionRegistry.Count(); ++i)
        OptionRegistry.At(i).Notify();
}

void SaveOptions(int command_line_view, ZoomLevel current_view)
{
    XC_TRACE(TraceLevel);
    // The live values must be copied before the loop below, which writes only what the registry
    // holds.
    if (command_line_view == -1 && IsOptionSet("last"))
        (void)SetOption<ZoomLevel>("initial", current_view);
    (void)SetOption<unsigned>("delay", static_cast<unsigned>(Global_Delay));
    (void)SetOption<unsigned>("delayisai", static_cast<unsigned>(Global_IsAI));
    (void)SetOption<unsigned>("delayinreplay", static_cast<unsigned>(Global_Delay_In_Replay));
    (void)SetOption<bool>("confirmspeeds", _confirm_speed_changes);
    for (int i = 0; i < OptionRegistry.Count(); ++i) {
        const SerializedOptionBase &option = OptionRegistry.At(i);
        // A test run plays with the optional rules the window gave the engine, but the player's
        // own choice of them stays in the profile as the player left it.
        if (_test_mode && option.Name() == RulesKey) continue;
        // Settings still at their default are written too, so a default changed later in the table
        // does not reach a profile that already holds the key.
        WriteProfileInt(OptionsSection, QString::fromStdString(option.Name()), option.Value());
    }
}
