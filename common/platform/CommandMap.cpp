// Routes menu, toolbar and key commands down the main window's chain of layers to the layer that
// handles each.

#include "common/platform/CommandMap.h"

#include "common/platform/InputGuard.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace
{

// Joins Qt actions to handlers through a number stored on each action as a dynamic property.
// Layers are added base first and searched backwards, so a later layer overrides an earlier one
// for the same id. Triggering an action reads its number, asks the update handlers whether the
// command is enabled, then runs the handler found. The same update handlers set the action's
// enabling, check mark and text when its menu opens.
constexpr const char *CommandIdProperty = "xc_command_id";

// Both ends of a range count, and the entry registered first wins where ranges overlap: with 100
// to 199 added before 150 alone, id 150 goes to the range. The result points into the vector, so a
// later registration can leave it dangling.
template <class Entry>
auto FindIn(const std::vector<Entry> &entries, int id) -> decltype(&entries.front()._handler)
{
    for (const Entry &entry : entries) {
        if (id >= entry._first && id <= entry._last)
            return &entry._handler;
    }
    return nullptr;
}

} // namespace

CommandTable::CommandTable(std::string layer)
    : _layer(std::move(layer))
{
}

CommandTable &CommandTable::OnCommand(int id, std::function<void()> handler)
{
    return OnCommandRange(id, id, [handler = std::move(handler)](int) { handler(); });
}

CommandTable &CommandTable::OnCommandRange(int first, int last, Handler handler)
{
    _commands.push_back({first, last, std::move(handler)});
    return *this;
}

CommandTable &CommandTable::OnUpdate(int id, UpdateHandler handler)
{
    return OnUpdateRange(id, id, std::move(handler));
}

CommandTable &CommandTable::OnUpdateRange(int first, int last, UpdateHandler handler)
{
    _updates.push_back({first, last, std::move(handler)});
    return *this;
}

const CommandTable::Handler *CommandTable::FindCommand(int id) const
{
    return FindIn(_commands, id);
}

const CommandTable::UpdateHandler *CommandTable::FindUpdate(int id) const
{
    return FindIn(_updates, id);
}

CommandChain::CommandChain() = default;
CommandChain::~CommandChain() = default;

CommandTable &CommandChain::AddLayer(std::string layer)
{
    _tables.push_back(std::make_unique<CommandTable>(std::move(layer)));
    return *_tables.back();
}

bool CommandChain::Run(int id) const
{
    // The update handler may sit in another layer than the command's, so a derived layer can
    // disable what a base layer handles. Without an update handler the command runs.
    CommandUi update(id);
    if (Update(update) && !update._enabled)
        return false;
    for (auto table = _tables.rbegin(); table != _tables.rend(); ++table) {
        if (const CommandTable::Handler *handler = (*table)->FindCommand(id)) {
            // A copy: the command may end the window and its chain with it.
            const std::function<void()> after = _after_run;
            (*handler)(id);
            if (after) after();
            return true;
        }
    }
    return false;
}

bool CommandChain::Update(CommandUi &update) const
{
    for (auto table = _tables.rbegin(); table != _tables.rend(); ++table) {
        if (const CommandTable::UpdateHandler *handler = (*table)->FindUpdate(update._id)) {
            (*handler)(update);
            return true;
        }
    }
    return false;
}

const std::string *CommandChain::HandlingLayer(int id) const
{
    for (auto table = _tables.rbegin(); table != _tables.rend(); ++table) {
        if ((*table)->FindCommand(id) != nullptr)
            return &(*table)->Layer();
    }
    return nullptr;
}

void CommandChain::Bind(QAction *action, int id) const
{
    action->setProperty(CommandIdProperty, id);
    // The id is read when triggered: a bound action may change its command later. A menu item
    // pressed through accessibility triggers it under a modal box too.
    ConnectCommand(action, &QAction::triggered, action, [this, action] { Run(CommandId(action)); });
}

void CommandChain::BindMenu(QMenu *menu) const
{
    // The connection holds this chain by plain pointer and lasts as long as the menu, so the chain
    // must outlive every opening of the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [this, menu] { UpdateActions(menu->actions()); });
}

void CommandChain::UpdateAction(QAction *action) const
{
    const int id = CommandId(action);
    // An action with no stored number, such as a separator, reads as 0 and keeps its state.
    if (id == 0)
        return;
    CommandUi update(id);
    if (!Update(update)) {
        // A command no layer handles is greyed, as a menu item without a handler would be.
        action->setEnabled(HandlingLayer(id) != nullptr);
        return;
    }
    action->setEnabled(update._enabled);
    // Checkable comes first, as other actions show no mark. Setting the check emits toggled, not
    // triggered, so a refresh does not run the command.
    if (update._checked.has_value()) {
        action->setCheckable(true);
        action->setChecked(*update._checked);
    }
    if (update._text.has_value())
        action->setText(*update._text);
}

void CommandChain::UpdateActions(const QList<QAction *> &actions) const
{
    for (QAction *action : actions)
        UpdateAction(action);
}

void SetCommandId(QAction *action, int id)
{
    if (action != nullptr)
        action->setProperty(CommandIdProperty, id);
}

int CommandId(const QAction *action)
{
    if (action == nullptr)
        return 0;
    return action->property(CommandIdProperty).toInt();
}
