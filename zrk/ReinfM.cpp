#include "zrk/ReinfM.h"

ReinfMenu::ReinfMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : AIMenu(campaign_game, campaign_side, parent)
{}

ReinfMenu::~ReinfMenu() = default;
