#include "zrk/AIM.h"

AIMenu::AIMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : ModemMenu(campaign_game, campaign_side, parent)
{}

AIMenu::~AIMenu() = default;

void AIMenu::ResumeAI()
{}

bool AIMenu::CheckTripFire(int, int, bool)
{
    return false;
}

void AIMenu::ShowMineHit()
{}
