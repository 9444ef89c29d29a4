#include "zrk/MeleeM.h"

MeleeMenu::MeleeMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : UnitsMenu(campaign_game, campaign_side, parent)
{}

MeleeMenu::~MeleeMenu() = default;
