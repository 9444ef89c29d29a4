#include "zrk/PhaseM.h"

PhaseMenu::PhaseMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : StatusMenu(campaign_game, campaign_side, parent)
{}

PhaseMenu::~PhaseMenu() = default;

void PhaseMenu::EmailSave()
{}
