#include "zrk/Zrk.h"

MainWindow::MainWindow(const String &scenario, int start_mode, bool open_saved, bool campaign_game,
                       int campaign_side, QWidget *parent)
    : FileMenu(scenario, start_mode, open_saved, campaign_game, campaign_side, parent)
{}

MainWindow::~MainWindow() = default;
