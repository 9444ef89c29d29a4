#include "zrk/FileM.h"

FileMenu::FileMenu(const String &scenario, int start_mode, bool open_saved, bool campaign_game,
                   int campaign_side, QWidget *parent)
    : DisplayMenu(campaign_game, campaign_side, parent)
    , _scenario(scenario)
    , _start_mode(start_mode)
    , _open_saved(open_saved)
{}

FileMenu::~FileMenu() = default;
