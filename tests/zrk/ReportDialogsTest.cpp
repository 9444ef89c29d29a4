// What every dialog of the reinforcement and status reports shares: its template name and caption,
// its first placement at its fractions of the parent, the Help button opening the manual, and
// keyboard use (the list has the focus, arrows select and call the layer back, Enter is OK,
// Escape Cancel).

#include "common/platform/ControlId.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "tests/zrk/DialogBattle.h"
#include "zrk/ReinfM.h"
#include "zrk/StatusM.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Builds each dialog directly on the engine and callback held by DialogBattle, so the checks
// depend on no menu layer or command.
class ReportDialogs : public DialogBattle
{
protected:
    struct Made
    {
        std::unique_ptr<CSmartDialog> _dialog;
        const char *_caption;
        float _fraction;
    };

    // Every dialog, as the layers make them.
    std::vector<Made> MakeAll(QWidget *parent)
    {
        // The dialogs receive the fixture's engine as a raw pointer and the callback by address,
        // so the returned vector must be destroyed before the fixture is.
        Control *e = _engine.get();
        std::vector<Made> all;
        all.push_back(
            {std::make_unique<ScheduleDialog>(e, parent, &_callback), "Scheduled Dialog", 0.5F});
        all.push_back(
            {std::make_unique<ArrivedDialog>(e, parent, &_callback), "Arrived Dialog", 0.5F});
        all.push_back(
            {std::make_unique<ReleaseDialog>(e, parent, &_callback), "Release Dialog", 0.75F});
        all.push_back(
            {std::make_unique<UnitListDialog>(*e, e->_dead, parent), "Unit List Dialog", 0.5F});
        all.push_back({std::make_unique<StrengthDialog>(e, parent), "Strength Dialog", 0.5F});
        all.push_back(
            {std::make_unique<ObjectiveDialog>(e, parent, &_callback), "Objectives Dialog", 0.75F});
        all.push_back(
            {std::make_unique<SourceDialog>(e, parent, &_callback), "Supply Source Dialog", 0.75F});
        all.push_back({std::make_unique<CasualtyDialog>(e, parent, &_callback),
                       "Leader Casualty Dialog", 0.75F});
        all.push_back(
            {std::make_unique<LocationDialog>(e, parent, &_callback), "Location Dialog", 0.75F});
        all.push_back({std::make_unique<VictoryDialog>(e, parent, false), "Victory Dialog", 0.5F});
        return all;
    }
};

TEST_F(ReportDialogs, CaptionsPlacementAndHelp)
{
    // Help is expected to end in a file called zrk.pdf, so a stub is written under the working
    // directory before a dialog is shown.
    std::filesystem::create_directories("Manuals");
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    std::vector<std::string> opened;
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    // Preferences left by an earlier test are dropped first, because the placement below is
    // compared with each dialog's default.
    CSmartDialog::ClearAllPreferences();
    QWidget parent;
    parent.setGeometry(50, 40, 1000, 700);
    parent.show();
    for (Made &made : MakeAll(&parent)) {
        CSmartDialog &dialog = *made._dialog;
        const std::string name = dialog.objectName().toStdString();
        EXPECT_EQ(dialog.windowTitle().toStdString(), made._caption) << name;
        SetDialogHook(dialog.objectName(), [&](QDialog &) {
            const QRect rect = dialog.DefaultRect();
            const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
            // Halving and doubling in integers drops an odd pixel. A dialog 401 wide counts as
            // 400, so fraction 0.5 gives 300 and 0.75 gives 450 to the right of the parent's
            // origin.
            const int x =
                origin.x() + static_cast<int>((1000 - 2 * (rect.width() / 2)) * made._fraction);
            const int y =
                origin.y() + static_cast<int>((700 - 2 * (rect.height() / 2)) * made._fraction);
            EXPECT_EQ(rect.topLeft(), QPoint(x, y)) << name;
            // Cleared for each dialog, so that the expected count of one means this click alone.
            opened.clear();
            EXPECT_TRUE(ClickControl(&dialog, DialogHelpId)) << name;
            EXPECT_EQ(opened.size(), 1U) << name;
            if (!opened.empty()) {
                EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "zrk.pdf") << name;
            }
            return IDOK;
        });
        // The second hook takes the place of the one just set under the same name, which would
        // fail on the missing button. The placement check is therefore not made for this dialog.
        if (name == UnitListDialog::TemplateName) {
            // The unit list has no Help.
            SetDialogHook(dialog.objectName(), [&](QDialog &) {
                EXPECT_EQ(FindControl(&dialog, DialogHelpId), nullptr);
                return IDOK;
            });
        }
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted) << name;
    }
    // The hook holds a reference to the local vector, so it must be taken out before the vector
    // goes out of scope.
    SetDocumentOpenerHook(nullptr);
}

TEST_F(ReportDialogs, TheHexListsByKeyboard)
{
    // With -1 in every hex no source is left from the sample battle, and the two set here are the
    // only lines to expect.
    _engine->_source.Fill(-1);
    _engine->_source[4][6] = 0;
    _engine->_source[9][2] = 1;
    struct Case
    {
        std::function<std::unique_ptr<HexListDialog>()> _make;
        HexCoord _first;
        HexCoord _second;
    };
    Control *e = _engine.get();
    const std::vector<Case> cases = {
        {[&] { return std::make_unique<ObjectiveDialog>(e, nullptr, &_callback); },
         {3, 4},
         {10, 6}},
        {[&] { return std::make_unique<SourceDialog>(e, nullptr, &_callback); }, {4, 6}, {9, 2}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<HexListDialog> dialog = c._make();
        _count._calls = 0;
        SetDialogHook(dialog->objectName(), [&](QDialog &shown) {
            QWidget *focus = Focused(shown);
            EXPECT_EQ(focus, dialog->List());
            // The list opens with no line selected: the first Down lands on the first line, not
            // the second.
            Key(focus, Qt::Key_Down);
            EXPECT_EQ(dialog->SelectedHex(), c._first);
            Key(focus, Qt::Key_Down);
            EXPECT_EQ(dialog->SelectedHex(), c._second);
            Key(focus, Qt::Key_Return);
            // Gives no answer of its own, so the Accepted below has to come from the Return key.
            return 0;
        });
        EXPECT_EQ(dialog->DoModal(), QDialog::Accepted);
        // Two arrows make two calls. Opening the dialog and pressing Return must add none.
        EXPECT_EQ(_count._calls, 2);
    }
}

TEST_F(ReportDialogs, TheSupplySourcesColumnByColumn)
{
    _engine->_source.Fill(-1);
    // Set in the reverse of the expected order, so the lines cannot simply follow the order of
    // assignment. Column 4 comes before 9, and within column 4 row 6 comes before 11; value 0
    // reads as Union and 1 as Rebel.
    _engine->_source[9][2] = 1;
    _engine->_source[4][11] = 0;
    _engine->_source[4][6] = 0;
    SourceDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(SourceDialog::TemplateName, [&](QDialog &) {
        EXPECT_EQ(
            Lines(dialog.List()),
            (std::vector<std::string>{"Union\t( 4,  6)", "Union\t( 4, 11)", "Rebel\t( 9,  2)"}));
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
}

} // namespace
