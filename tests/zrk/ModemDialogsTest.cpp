// The dialogs of network play, answered through the dialog hook: their presets, the host's fixed
// side, the length limits, the address forms the session takes, and that OK keeps what was
// typed while Cancel keeps nothing.

#include "zrk/ModemDialogs.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "tests/common/platform/TestApplication.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test builds a dialog on the shown parent window and answers it from inside its own modal
// loop through Run. The hook types, clicks and checks while the dialog is open; what the dialog
// object kept is checked after Run returns.
class ModemDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _parent.setGeometry(10, 10, 640, 480);
        _parent.show();
    }
    // The hooks that Run sets hold references to its locals, which are gone once it returns, so no
    // hook may stay registered after the test.
    void TearDown() override { ClearDialogHooks(); }

    // Runs the dialog with a hook under its template name; the hook's answer closes it.
    static int Run(CSmartDialog &dialog, const std::function<int(QDialog &)> &hook)
    {
        // Most expectations sit inside the hook. Without this flag a dialog that closed without
        // reaching the hook would skip them and the test could still pass.
        bool called = false;
        SetDialogHook(dialog.Name(), [&](QDialog &shown) {
            called = true;
            return hook(shown);
        });
        const int result = dialog.DoModal();
        EXPECT_TRUE(called) << dialog.Name().toStdString();
        return result;
    }

    // A control that is not there counts as disabled, so a true answer also proves that the id
    // exists, while a false one does not.
    static bool IsEnabled(const QDialog &dialog, int id)
    {
        const QWidget *control = FindControl(&dialog, id);
        return control != nullptr && control->isEnabled();
    }

    // Declared before _parent on purpose: members are constructed in this order, and Qt needs the
    // application object before the first widget.
    QApplication &_app = TestApplication();
    QWidget _parent;
};

TEST_F(ModemDialogs, ThePlayerDialogPresetsByRoleAndFixesTheHostsSide)
{
    struct Case
    {
        bool _host;
        const char *_preset;
        bool _check_enabled;
    };
    // The same expectations run for both roles: the host's box starts ticked and locked, the
    // caller's starts clear and free.
    for (const Case c : {Case{true, "Host", false}, Case{false, "Caller", true}}) {
        SCOPED_TRACE(c._preset);
        PlayerDialog dialog(c._host, &_parent);
        EXPECT_EQ(dialog.objectName(), "PlayerDialog");
        const int result = Run(dialog, [&](QDialog &shown) {
            EXPECT_EQ(ControlText(&shown, PlayerDialog::NameId), c._preset);
            EXPECT_EQ(ControlText(&shown, PlayerDialog::SameSideId),
                      "Play same side as Host player");
            EXPECT_EQ(IsControlChecked(&shown, PlayerDialog::SameSideId), c._host);
            EXPECT_EQ(IsEnabled(shown, PlayerDialog::SameSideId), c._check_enabled);
            EXPECT_TRUE(SetControlText(&shown, PlayerDialog::NameId, "Ada"));
            // The host's box cannot be cleared; the caller's can be checked.
            (void)SetControlCheck(&shown, PlayerDialog::SameSideId, !c._host);
            return IDOK;
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.Name(), "Ada");
        // Both roles end ticked, for different reasons: the hook tried to clear the host's box
        // (!true) and that had no effect, while it ticked the caller's (!false).
        EXPECT_TRUE(dialog.SameSideAsHost());
    }
}

TEST_F(ModemDialogs, ThePlayerNameIsCutAt79AndMustBeCarriable)
{
    PlayerDialog dialog(false, &_parent);
    Run(dialog, [](QDialog &shown) {
        EXPECT_TRUE(SetControlText(&shown, PlayerDialog::NameId, QString(100, 'n')));
        return IDOK;
    });
    // 100 characters were set and 79 come back; a long name is shortened, not refused.
    EXPECT_EQ(dialog.Name(), QString(79, 'n'));
    // The hook left the box alone, so this is the caller's preset coming back through OK.
    EXPECT_FALSE(dialog.SameSideAsHost());

    struct Case
    {
        QString _name;
        bool _taken;
    };
    // The limit counts bytes, not characters: 39 accented letters make 78 bytes and pass, 40 make
    // 80 and exceed 79. The two plain names of 79 and 80 letters mark the same edge with one byte
    // each.
    for (const Case &c :
         {Case{"Ada", true}, Case{"", false}, Case{"   ", false}, Case{"Bad\tname", false},
          Case{QString(79, 'a'), true}, Case{QString(80, 'a'), false},
          // Two bytes each in the messages.
          Case{QString(39, QChar(0xE9)), true}, Case{QString(40, QChar(0xE9)), false}})
        EXPECT_EQ(PlayerDialog::IsPlayerName(c._name), c._taken) << c._name.toStdString();

    // A blank name leaves OK greyed and is not taken; Cancel then keeps the earlier name.
    PlayerDialog blank(true, &_parent);
    const int result = Run(blank, [](QDialog &shown) {
        EXPECT_TRUE(SetControlText(&shown, PlayerDialog::NameId, ""));
        EXPECT_FALSE(IsEnabled(shown, PlayerDialog::OkId));
        // Calls accept() directly, as a path that does not go through the greyed button would. The
        // dialog must check the name there too and stay open.
        shown.accept();
        EXPECT_TRUE(shown.isVisible());
        return IDCANCEL;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(blank.Name(), "Host");
}

TEST_F(ModemDialogs, TheAddressDialogTakesTheFormsTheSessionTakes)
{
    struct Case
    {
        QString _text;
        bool _taken;
    };
    // Brackets separate an IPv6 address from its port, so an unclosed one or text after the
    // closing one is refused, while a bare "::1" is an address without a port. Port 70000 is above
    // 65535, the highest there is, and 256 characters are one over the limit.
    const Case cases[] = {{"localhost", true},
                          {"192.168.1.20", true},
                          {"host.example:28920", true},
                          {"127.0.0.1:1", true},
                          {"[::1]:4000", true},
                          {"[fe80::1]", true},
                          {"::1", true},
                          {" host ", true},
                          {"", false},
                          {"host:", false},
                          {"host:port", false},
                          {"host:70000", false},
                          {"[::1", false},
                          {"[::1]x", false},
                          {"two words", false},
                          {QString(256, 'h'), false}};
    for (const Case &c : cases)
        EXPECT_EQ(IPAddressDialog::IsHostAddress(c._text), c._taken) << c._text.toStdString();

    IPAddressDialog dialog(&_parent);
    EXPECT_EQ(dialog.objectName(), "IPAddressDialog");
    // One visit goes through the states in order: empty, cut to 255, a port out of range, then a
    // good address. The last step shows that OK comes back after a refusal.
    int result = Run(dialog, [](QDialog &shown) {
        EXPECT_NE(shown.findChild<QLabel *>(), nullptr);
        EXPECT_EQ(shown.findChild<QLabel *>()->text(), "Enter IP Address of Host:");
        EXPECT_FALSE(IsEnabled(shown, IPAddressDialog::OkId)); // empty
        EXPECT_TRUE(SetControlText(&shown, IPAddressDialog::AddressId, QString(300, 'h')));
        EXPECT_EQ(ControlText(&shown, IPAddressDialog::AddressId).size(), 255);
        EXPECT_TRUE(SetControlText(&shown, IPAddressDialog::AddressId, "host:99999"));
        EXPECT_FALSE(IsEnabled(shown, IPAddressDialog::OkId));
        shown.accept();
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(SetControlText(&shown, IPAddressDialog::AddressId, " [::1]:4000 "));
        EXPECT_TRUE(IsEnabled(shown, IPAddressDialog::OkId));
        return IDOK;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The blanks typed around the address are gone, so the caller gets it ready to use.
    EXPECT_EQ(dialog.Address(), "[::1]:4000");

    IPAddressDialog cancelled(&_parent);
    result = Run(cancelled, [](QDialog &shown) {
        EXPECT_TRUE(SetControlText(&shown, IPAddressDialog::AddressId, "localhost"));
        return IDCANCEL;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(cancelled.Address().isEmpty());
}

TEST_F(ModemDialogs, TheKeyDialogNamesWhoseKeyAndTakesAtMost29Characters)
{
    struct Case
    {
        int _index;
        const char *_label;
    };
    for (const Case c : {Case{-1, "Encryption key:"}, Case{0, "Union encryption key:"},
                         Case{1, "Rebel encryption key:"}}) {
        SCOPED_TRACE(c._index);
        KeyDialog dialog(c._index, &_parent);
        const int result = Run(dialog, [&](QDialog &shown) {
            EXPECT_EQ(ControlText(&shown, KeyDialog::LabelId), c._label);
            const auto *edit = qobject_cast<QLineEdit *>(FindControl(&shown, KeyDialog::KeyId));
            EXPECT_NE(edit, nullptr);
            // An ASSERT cannot be used in a hook that returns a value, so the null case is
            // reported above and the pointer guarded here.
            if (edit != nullptr) {
                EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            }
            EXPECT_TRUE(SetControlText(&shown, KeyDialog::KeyId, QString(40, 'k')));
            return IDOK;
        });
        EXPECT_EQ(result, QDialog::Accepted);
        // 29 of the 40 characters are kept, and they come back readable: the password echo hides
        // them on screen only.
        EXPECT_EQ(dialog.Key(), QString(29, 'k'));
    }
    KeyDialog cancelled(-1, &_parent);
    Run(cancelled, [](QDialog &shown) {
        EXPECT_TRUE(SetControlText(&shown, KeyDialog::KeyId, "secret"));
        return IDCANCEL;
    });
    EXPECT_TRUE(cancelled.Key().isEmpty());
}

} // namespace
