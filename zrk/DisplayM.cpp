#include "zrk/DisplayM.h"

DisplayMenu::DisplayMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : MeleeMenu(campaign_game, campaign_side, parent)
{}

DisplayMenu::~DisplayMenu() = default;
