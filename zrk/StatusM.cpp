#include "zrk/StatusM.h"

StatusMenu::StatusMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : ReinfMenu(campaign_game, campaign_side, parent)
{}

StatusMenu::~StatusMenu() = default;
