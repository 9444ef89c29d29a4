#include "zrk/UnitsM.h"

UnitsMenu::UnitsMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : PhaseMenu(campaign_game, campaign_side, parent)
{}

UnitsMenu::~UnitsMenu() = default;
