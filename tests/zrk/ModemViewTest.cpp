// What a network player sees of the players' dialog and of a side switch: the map shows again
// what it showed before the dialog chose an organisation, however the dialog goes away, and the
// status line tells the new control at once when the host moves the player to the other side.

#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "tests/zrk/LoopbackPeer.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemM.h"
#include "zrk/ModemMulti.h"
#include "zrk/ModemText.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class ModemView : public FrameTest
{
protected:
    ModemView()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        _first_paint = true;
        _test_mode = false;
        WriteOption("intro", 0);
        _window = std::make_unique<LoopbackLayer<ModemMenu>>(false, 1);
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        EXPECT_TRUE(
            _window->Engine()->New("main.scn", report, arrivals, releases, hexes, modes, fogs));
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        _window.reset();
        FrameTest::TearDown();
    }

    static void AnswerPlayerDialog(const char *name, bool same_side)
    {
        SetDialogHook("PlayerDialog", [name, same_side](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 101, QString::fromLatin1(name)));
            (void)SetControlCheck(&dialog, 102, same_side);
            return IDOK;
        });
    }

    Draw &View() const { return *_window->MapView(); }
    Item *Org(const char *path) const { return _window->Engine()->_ob.FindItem(path); }
    QString Status() const { return _window->StatusBar()->PaneText(0); }

    std::unique_ptr<LoopbackLayer<ModemMenu>> _window;
};

// The host opens the players' dialog over a map with its own highlight, chooses an organisation
// (the map shows it), and the dialog goes: the map's highlight is the one of before, unless the
// player highlighted something else meanwhile.
TEST_F(ModemView, ThePlayersDialogGivesTheMapItsHighlightBackHowEverItGoes)
{
    ModemMenu &w = *_window;
    AnswerPlayerDialog("Hostess", true);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
    ASSERT_EQ(w.Mode(), ModeHost);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::MultiCommand));
    MultiDialog *dialog = w.Multi();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // Kessler's and Dunmore's brigades.
    Item *chosen = Org("1.2");
    Item *other = Org("1.3");
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(other, nullptr);

    struct Before
    {
        const char *_name;
        std::function<void()> _set;
        int _mode;
        const Item *_org;
    };
    const std::vector<Before> befores = {
        {"no highlight", [] {}, ForcesDraw::NoHighlight, nullptr},
        {"moved units", [&] { View().ToggleHighlight(ForcesDraw::MovedUnits); },
         ForcesDraw::MovedUnits, nullptr},
        {"another organisation", [&] { View().HighlightOrganization(other); },
         ForcesDraw::OrganizationUnits, other},
        {"the commanded organisations", [&] { w.ShowPlayerOrgs(); }, ForcesDraw::CommandedUnits,
         nullptr},
    };
    struct Way
    {
        const char *_name;
        std::function<void()> _close;
    };
    const std::vector<Way> ways = {
        {"Escape",
         [&] {
             QTest::keyClick(dialog, Qt::Key_Escape);
         }},
        {"its close button",
         [&] {
             dialog->close();
         }},
        {"hidden with the other modeless windows",
         [&] {
             dialog->hide();
         }},
    };
    for (const Before &before : befores) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(before._name) + ", " + way._name);
            View().HighlightOrganization(nullptr);
            before._set();
            ASSERT_EQ(View().HighlightMode(), before._mode);
            dialog->show();
            QApplication::processEvents();
            dialog->TreeOf(0)->setCurrentItem(dialog->TreeOf(0)->FindItem(chosen));
            EXPECT_EQ(View().HighlightMode(), ForcesDraw::OrganizationUnits);
            EXPECT_EQ(View().HighlightedOrganization(), chosen);
            way._close();
            QApplication::processEvents();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(View().HighlightMode(), before._mode);
            EXPECT_EQ(View().HighlightedOrganization(), before._org);
            dialog->TreeOf(0)->setCurrentItem(nullptr);
        }
    }

    // A highlight chosen by the player while the dialog was up stays when it goes.
    View().HighlightOrganization(nullptr);
    dialog->show();
    QApplication::processEvents();
    dialog->TreeOf(0)->setCurrentItem(dialog->TreeOf(0)->FindItem(chosen));
    View().ToggleHighlight(ForcesDraw::RoutedUnits);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(View().HighlightMode(), ForcesDraw::RoutedUnits);
}

// The host moves the caller to the other side: the caller's status line says at once that the
// side to move is no longer his to play.
TEST_F(ModemView, ASideSwitchShowsTheNewControlOnTheStatusLineAtOnce)
{
    ModemMenu &w = *_window;
    LoopbackPeer host;
    ASSERT_TRUE(host.Host("Boss"));
    AnswerPlayerDialog("Guest", true);
    SetDialogHook("IPAddressDialog", [&host](QDialog &dialog) {
        EXPECT_TRUE(SetControlText(
            &dialog, 1001, QString::fromStdString("127.0.0.1:" + std::to_string(host.Port()))));
        return IDOK;
    });
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    ASSERT_EQ(w.Mode(), ModeCaller);
    ASSERT_EQ(w.Engine()->CurrentSide(), 0);
    const unsigned id = w.Session()->OwnId();
    ASSERT_TRUE(WaitFor([&] { return w.Session()->IsMember(host.Id()); }));
    host.Send("d0 " + std::to_string(id) + " Guest");
    ASSERT_TRUE(WaitFor([&] { return w.Players().SideOf(id) == 0; }));
    w.ShowTitle();
    ASSERT_TRUE(Status().endsWith(" (Local Control)")) << Status().toStdString();

    host.Send(modem::Texts::Switch(1, id, "Guest"));
    ASSERT_TRUE(WaitFor([&] { return w.Players().SideOf(id) == 1 || w.LocalSide() == 1; }));
    ASSERT_TRUE(
        WaitFor([&] { return _boxes.find("switched to the other side") != std::string::npos; }));
    EXPECT_EQ(w.LocalSide(), 1);
    EXPECT_TRUE(Status().endsWith(" (Remote Control)")) << Status().toStdString();
}

} // namespace
