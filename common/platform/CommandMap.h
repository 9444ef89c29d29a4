#pragma once
// Menu, toolbar and accelerator commands routed down a window's chain of layers. Each layer adds
// its own table of command ids in its constructor; a command runs in the most-derived layer whose
// table holds it, and update handlers decide check marks, enabling and texts, like message maps.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QObject;

// What an update handler may change on a command's menu item or button.
struct CommandUi
{
    explicit CommandUi(int id)
        : _id(id)
    {}
    void Enable(bool on) { _enabled = on; }
    void SetCheck(bool on) { _checked = on; }
    void SetText(const QString &text) { _text = text; }

    int _id;
    bool _enabled = true;
    std::optional<bool> _checked;
    std::optional<QString> _text;
};

// One layer's commands: single ids or ranges of ids (the handler then learns which id came).
class CommandTable
{
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CommandUi &update)>;

    explicit CommandTable(std::string layer);

    CommandTable &OnCommand(int id, std::function<void()> handler);
    CommandTable &OnCommandRange(int first, int last, Handler handler);
    CommandTable &OnUpdate(int id, UpdateHandler handler);
    CommandTable &OnUpdateRange(int first, int last, UpdateHandler handler);

    // A member function of the layer as the handler of one id.
    template <class T>
    CommandTable &On(int id, T *layer, void (T::*method)())
    {
        return OnCommand(id, [layer, method] { (layer->*method)(); });
    }
    template <class T>
    CommandTable &OnUpdateUi(int id, T *layer, void (T::*method)(CommandUi &))
    {
        return OnUpdate(id, [layer, method](CommandUi &update) { (layer->*method)(update); });
    }

    const Handler *FindCommand(int id) const;
    const UpdateHandler *FindUpdate(int id) const;
    const std::string &Layer() const { return _layer; }

private:
    template <class H>
    struct Entry
    {
        int _first;
        int _last;
        H _handler;
    };

    std::string _layer;
    std::vector<Entry<Handler>> _commands;
    std::vector<Entry<UpdateHandler>> _updates;
};

// The tables of one window, base layer first. Lookups go the other way, from the most-derived.
class CommandChain
{
public:
    CommandChain();
    ~CommandChain();
    CommandChain(const CommandChain &) = delete;
    CommandChain &operator=(const CommandChain &) = delete;

    // A new table for the layer being constructed; the reference stays valid with the chain.
    CommandTable &AddLayer(std::string layer);

    // Runs the command in the most-derived layer that has it, unless its update handler disables
    // it (an accelerator must not do what the greyed menu item would not). False when not run.
    bool Run(int id) const;
    // Called after every command the chain runs: what a command changes may change other
    // commands' states, which are brought up to date then rather than by polling.
    void SetAfterRun(std::function<void()> after) { _after_run = std::move(after); }
    // Fills the update from the most-derived layer with an update handler; false when none has.
    bool Update(CommandUi &update) const;
    // The layer that would run the command; null when none.
    const std::string *HandlingLayer(int id) const;

    // Ties an action to a command id: triggering it runs the command.
    void Bind(QAction *action, int id) const;
    // Refreshes a menu's actions from the update handlers each time it opens.
    void BindMenu(QMenu *menu) const;
    void UpdateAction(QAction *action) const;
    void UpdateActions(const QList<QAction *> &actions) const;

private:
    std::vector<std::unique_ptr<CommandTable>> _tables;
    std::function<void()> _after_run;
};

// The command id an action was bound to; 0 when none.
int CommandId(const QAction *action);
// Gives a bound action another command: triggering it runs the new one from then on.
void SetCommandId(QAction *action, int id);
