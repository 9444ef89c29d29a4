#pragma once
// The melee layer of the main window: melee attacks declared and resolved.

#include "zrk/UnitsM.h"

class MeleeMenu : public UnitsMenu
{
public:
    MeleeMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~MeleeMenu() override;
};
