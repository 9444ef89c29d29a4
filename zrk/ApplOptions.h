#pragma once
// The settings registry of the main window: every user setting is one object keyed by a short
// name, with its default from the table below, its value from the profile section "Options" and
// an optional change handler that applies a new value where it is used. Settings change only
// through the change operation here, so that every change runs the handler.

#include "gr/Geometry.h"
#include "info/HexInfo.h"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class Units;

// The values of the enumerated settings.
enum class ScrollingTypeValue : int {
    ScrollBars = 0,
    WindowEdge = 1,
    ScreenEdge = 2,
};
// 1 and 2 are the values older versions stored for medium and large.
enum class ToolBarTypeValue : int {
    None = 0,
    OldMedium = 1,
    OldLarge = 2,
    Small = 3,
    Medium = 4,
    Large = 5,
};
// 3 names no category: its toolbar shows the "All" set.
enum class ToolBarCategoryValue : int {
    StaticAll = -1,
    All = 0,
    Unit = 1,
    Combat = 2,
    Report = 4,
    Map = 5,
    Highlight = 6,
};
enum class CursorSizeValue : int {
    Small = 0,
    Standard = 1,
    Large = 2,
};
enum class HexHighlightValue : int {
    Shading = 0,
    Outline = 1,
};

// The type of a setting's value.
enum class OptionKind : int {
    Bool,
    Int,
    Unsigned,
    ScrollingType,
    ToolBarType,
    ToolBarCategory,
    CursorSize,
    HexHighlight,
    Zoom,
    HexInfo,
};

// One row of the table of settings: key, default, type, and the range a value read from the
// profile must keep (a bool takes any int; "rules" keeps its optional-rule bits).
struct OptionDefaultEntry
{
    const char *_key;
    int _default;
    OptionKind _kind;
    int _min;
    int _max;
};

inline constexpr int OptionCount = 43;
// The optional rules always on, whatever the profile or a new battle's dialog says.
inline constexpr int RequiredRules = 0x3c8000;
// Bits 0 to 27 are optional rules; the profile's "rules" keeps no other.
inline constexpr int RuleBitCount = 28;
inline constexpr int RuleBits = (1 << RuleBitCount) - 1;
// The slowest action delay the speed commands reach, in milliseconds.
inline constexpr int SlowestDelay = 21844;
inline constexpr int AnyInt = 0; // range of a bool: unchecked
inline constexpr const char *OptionsSection = "Options";

// The table of settings, in its order; it exists before any window does.
inline constexpr std::array<OptionDefaultEntry, OptionCount> OptionDefaults = {{
    {"prompt", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"save", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"backupsaves", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"ask", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"beep", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"blink", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"scrollingtype", 0, OptionKind::ScrollingType, 0, 2},
    {"altscroll", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"smooth", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"wheel", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"toolbartype", 4, OptionKind::ToolBarType, 0, 5},
    {"toolbarcategory", 0, OptionKind::ToolBarCategory, -1, 6},
    {"cursorsize", 1, OptionKind::CursorSize, 0, 2},
    {"hexhighlighttype", 0, OptionKind::HexHighlight, 0, 1},
    {"contourscolor", 1, OptionKind::Int, 0, 3},
    {"contourswidth", 2, OptionKind::Int, 1, 3},
    {"handdrawn3Dmap", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"highlight", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"unitsymbols", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"altlabels", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"unitboxescolor", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"intro", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"continuous", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"onmap", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"delay", 1024, OptionKind::Unsigned, 0, SlowestDelay},
    {"delayisai", 1024, OptionKind::Unsigned, 0, SlowestDelay},
    {"delayinreplay", 1024, OptionKind::Unsigned, 0, SlowestDelay},
    {"confirmspeeds", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"encrypt", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"sound", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"music", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"last", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"initial", 3, OptionKind::Zoom, 0, 4},
    {"info", 0, OptionKind::HexInfo, 0, 3},
    {"leaders", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"bases", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"carnage", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"labels", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"outlines", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"slopes", 1, OptionKind::Bool, AnyInt, AnyInt},
    {"contours", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"colors", 0, OptionKind::Bool, AnyInt, AnyInt},
    {"rules", 0x6fffcd4, OptionKind::Int, 0, RuleBits},
}};

// The order in which the frame creates and registers the settings.
inline constexpr std::array<const char *, OptionCount> OptionCreationOrder = {
    "backupsaves",    "prompt",
    "save",           "ask",
    "beep",           "blink",
    "scrollingtype",  "altscroll",
    "smooth",         "wheel",
    "toolbartype",    "toolbarcategory",
    "cursorsize",     "hexhighlighttype",
    "contourscolor",  "contourswidth",
    "handdrawn3Dmap", "highlight",
    "unitsymbols",    "altlabels",
    "unitboxescolor", "intro",
    "continuous",     "onmap",
    "delay",          "delayisai",
    "delayinreplay",  "confirmspeeds",
    "encrypt",        "sound",
    "music",          "last",
    "initial",        "info",
    "leaders",        "bases",
    "carnage",        "labels",
    "outlines",       "slopes",
    "contours",       "colors",
    "rules"};

// Each optional-rule bit with the string-table id of its description.
struct RuleTextId
{
    int _bit;
    int _text_id;
};
inline constexpr int FirstRuleTextId = 1701;
inline constexpr std::array<RuleTextId, RuleBitCount> RuleTextIds = [] {
    std::array<RuleTextId, RuleBitCount> ids{};
    for (int i = 0; i < RuleBitCount; ++i)
        ids[static_cast<std::size_t>(i)] = {1 << i, FirstRuleTextId + i};
    return ids;
}();

// The table's row of a key; null for a key the table does not hold.
const OptionDefaultEntry *FindOptionDefault(std::string_view key);
// The default of a key; 0, logged, for a key the table does not hold.
int OptionDefault(const char *key);
// The profile's value of a key, checked against the table: out of its range it is the default,
// "rules" loses any bit above the optional rules, and the older toolbar types 1 and 2 read as 4
// and 5. Each correction is logged with the key and the value read.
int ReadOptionValue(const char *key, int default_value);

// The type-independent part of one setting.
class SerializedOptionBase
{
public:
    SerializedOptionBase(const char *key, int default_value);
    virtual ~SerializedOptionBase();
    SerializedOptionBase(const SerializedOptionBase &) = delete;
    SerializedOptionBase &operator=(const SerializedOptionBase &) = delete;

    // Runs the change handler with the previous and the current value.
    virtual void Notify() = 0;
    // Back to the default, then the handler with the default as the current value; the previous
    // value stays as it was.
    void ResetToDefault();

    const std::string &Name() const { return _option_name; }
    int Default() const { return _default; }
    int Value() const { return _value; }

protected:
    std::string _option_name;
    int _default;
    int _value;
};

namespace option_detail {

template <class T>
T FromInt(int value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value != 0;
    else
        return static_cast<T>(value);
}

template <class T>
int ToInt(T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? 1 : 0;
    else
        return static_cast<int>(value);
}

} // namespace option_detail

// One setting of type bool, int, unsigned or one of the seven enumerations.
template <class T>
class TypedOption : public SerializedOptionBase
{
public:
    using ChangeHandler = std::function<void(T previous, T current, bool first)>;
    using CanChangeTest = std::function<bool()>;

    // The value is the profile's (checked), or the default; no handler yet.
    TypedOption(const char *key, int default_value)
        : SerializedOptionBase(key, default_value)
        , _previous(option_detail::FromInt<T>(default_value))
        , _notified(false)
    {
        _value = ReadOptionValue(key, default_value);
    }

    void SetOnChange(ChangeHandler handler) { _on_change = std::move(handler); }
    const ChangeHandler &OnChange() const { return _on_change; }
    void SetCanChange(CanChangeTest test) { _can_change = std::move(test); }

    // The change operation: refused (false) when the can-change test says no; else the previous
    // value is kept, the new one stored and the handler run.
    [[nodiscard]] bool Change(T value)
    {
        if (_can_change && !_can_change()) return false;
        _previous = Current();
        _value = option_detail::ToInt(value);
        Notify();
        return true;
    }

    void Notify() override
    {
        if (!_on_change) return;
        const bool first = !_notified;
        _on_change(_previous, Current(), first);
        _notified = true;
    }

    T Current() const { return option_detail::FromInt<T>(_value); }
    T Previous() const { return _previous; }
    bool IsNotified() const { return _notified; }

private:
    T _previous;
    bool _notified;
    ChangeHandler _on_change;
    CanChangeTest _can_change;
};

// The program's settings by key, in the order they were registered. Registering a key again
// replaces the older setting in its place and destroys it.
class OptionTable
{
public:
    void Register(std::unique_ptr<SerializedOptionBase> option);
    SerializedOptionBase *Find(std::string_view key) const;
    int Count() const { return static_cast<int>(_options.size()); }
    SerializedOptionBase &At(int index) const { return *_options[static_cast<std::size_t>(index)]; }
    void Clear() { _options.clear(); }

private:
    std::vector<std::unique_ptr<SerializedOptionBase>> _options;
};

extern OptionTable OptionRegistry;

template <class T>
void RegisterOption(std::unique_ptr<TypedOption<T>> option)
{
    OptionRegistry.Register(std::move(option));
}

// The setting of that key and type; null when none is registered under the key with that type.
template <class T>
TypedOption<T> *FindOption(const char *key)
{
    return dynamic_cast<TypedOption<T> *>(OptionRegistry.Find(key));
}

// Logs a change asked of a key no setting of that type holds.
void ReportMissingOption(const char *key);

// The change operation on the setting of that key; false when refused or not registered.
template <class T>
bool SetOption(const char *key, T value)
{
    TypedOption<T> *option = FindOption<T>(key);
    if (option == nullptr) {
        ReportMissingOption(key);
        return false;
    }
    return option->Change(value);
}

// The bool setting is on.
bool IsOptionSet(const char *key);
// The current value of any setting; its default when it is not registered.
int OptionValue(const char *key);
// Flips a bool setting through the change operation, as a menu toggle does.
bool ToggleOption(const char *key);
// "Clear Settings": every setting back to its default, each handler told.
void ResetOptionsToDefaults();

// The change handlers a frame installs, by key. Several handlers of one key run in the order
// they were added; a key without any keeps its setting without a handler.
class OptionHandlers
{
public:
    template <class T>
    void Add(const char *key, typename TypedOption<T>::ChangeHandler handler)
    {
        Installer &install = _installers[key];
        install = [earlier = std::move(install),
                   handler = std::move(handler)](SerializedOptionBase &option) {
            if (earlier && !earlier(option)) return false;
            auto *typed = dynamic_cast<TypedOption<T> *>(&option);
            if (typed == nullptr) return false;
            typed->SetOnChange(
                [before = typed->OnChange(), handler](T previous, T current, bool first) {
                    if (before) before(previous, current, first);
                    handler(previous, current, first);
                });
            return true;
        };
    }

    // Gives the setting the handlers of its key; false, logged, when they are for another type.
    bool Install(SerializedOptionBase &option) const;
    bool Has(const char *key) const { return _installers.count(key) != 0; }

private:
    using Installer = std::function<bool(SerializedOptionBase &)>;
    std::map<std::string, Installer, std::less<>> _installers;
};

// A new setting of the key's type in the table, its value from the profile; null for a key the
// table does not hold.
std::unique_ptr<SerializedOptionBase> MakeOption(const char *key);

// What the frame's window creation does with the settings: creates and registers every setting
// in the creation order with the given handlers, gives the engine the profile's optional rules
// with the required ones added (and stores them back into "rules"), then calls each setting's
// handler once with first = true.
void InitializeOptions(const OptionHandlers &handlers, Units &engine);

// What the frame's window destruction does with the settings: with "last" on and no start view
// from the command line (-1), "initial" becomes the view's zoom level; the three delays and
// "confirmspeeds" take the program's current values; then every setting is written to the profile,
// but for "rules" in a test run.
void SaveOptions(int command_line_view, ZoomLevel current_view);

// The program-wide confirm-speed-changes flag (setting "confirmspeeds"); the speed commands read
// it.
extern bool _confirm_speed_changes;
// The program-wide backup-saves flag (setting "backupsaves"); nothing else reads it, but its
// setting goes to and from the profile.
extern bool _backup_saves;
