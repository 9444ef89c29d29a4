#pragma once
// The melee layer of the main window: a melee attack is declared against one hex, attackers are
// committed to it from the hexes around it, its odds are shown and it is resolved. The rules are
// the engine's; this layer shows, redraws, forwards and asks for reaction fire.

#include "zrk/UnitsM.h"

class MeleeMenu : public UnitsMenu
{
public:
    // The "Melee" menu.
    static constexpr int BeginMeleeCommand = 401;
    static constexpr int ClearMeleeCommand = 402;
    static constexpr int AddToMeleeCommand = 403;
    static constexpr int ResolveMeleeCommand = 404;
    static constexpr int ShowOddsCommand = 405;

    MeleeMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~MeleeMenu() override;

    // ---- the commands
    void OnBeginMelee();
    void OnClearMelee();
    void OnAddToMelee();
    void OnResolveMelee();
    void OnShowOdds();

    // ---- what the map view's mouse handlers reach
    // A melee against the hex.
    void BeginMelee(int column, int row);
    // Whether a click from the attacker hex on the target means melee rather than movement.
    [[nodiscard]] bool IsMeleeTarget(int from_column, int from_row, int to_column, int to_row);
    // The selected units of the current hex committed against the view's pointed hex, and the
    // outcome shown.
    void MeleeStatus();
    // The text MeleeStatus shows: the odds when every unit joined the melee at the target, else
    // the refusals one a line; joined tells which.
    String MeleeOddsText(int from_column, int from_row, const int *units, int count, int to_column,
                         int to_row, bool &joined);
};
