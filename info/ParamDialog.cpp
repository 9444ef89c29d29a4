// The "Parameter Data" panel, where the player looks up the scenario's rule parameters.

#include "info/ParamDialog.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Xc.h"
#include "info/ParamReport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace {

constexpr float Centre = 0.5F;
constexpr const char *HelpDocument = "zrk.pdf";

// The panel's template, in dialog units.
constexpr QRect DialogUnitsRect(0, 0, 432, 210);
constexpr QRect LabelRect(7, 7, 120, 9);
constexpr QRect EditRect(7, 18, 418, 164);
constexpr QRect OkRect(156, 189, 50, 14);
constexpr QRect HelpRect(226, 189, 50, 14);

// Layout: the edit keeps its top-left corner and grows both ways; the buttons follow the bottom.
constexpr int FixedTopLeft = 9;
constexpr int GrowBoth = 3;
constexpr int FollowBottom = 2;

} // namespace

ParameterDialog::ParameterDialog()
    : CSmartDialog(Centre, Centre, SavePosition | SaveSize)
    , _edit(nullptr)
{
    XC_TRACE(TraceConstructor);
}

void ParameterDialog::Make(QWidget *parent)
{
    XC_TRACE(TraceLevel);
    // A window of its own beside the parent, as a modeless dialog is.
    setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    setObjectName(TemplateName);
    setWindowTitle(Caption);
    if (_edit == nullptr) CreateControls();
    hide();
}

void ParameterDialog::CreateControls()
{
    const QFont &units = font();
    auto *label = new QLabel(QStringLiteral("Parameter Data"), this);
    label->setGeometry(MapDialogRect(units, LabelRect));

    _edit = new QPlainTextEdit(this);
    SetControlId(_edit, EditId);
    _edit->setGeometry(MapDialogRect(units, EditRect));
    _edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    _edit->setReadOnly(true);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, OkId);
    ok->setGeometry(MapDialogRect(units, OkRect));
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });

    auto *help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(help, HelpId);
    help->setGeometry(MapDialogRect(units, HelpRect));
    help->setAutoDefault(false);
    ConnectCommand(help, &QPushButton::clicked, this, [] { PdfHelp(HelpDocument); });

    resize(MapDialogRect(units, DialogUnitsRect).size());
}

bool ParameterDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    (void)CSmartDialog::OnInitDialog();
    AddLayout(
        {{EditId, FixedTopLeft, GrowBoth}, {OkId, FollowBottom, 0}, {HelpId, FollowBottom, 0}}, 0);
    return true;
}

void ParameterDialog::Display(const Pdata &pdata)
{
    XC_TRACE(TraceLevel);
    if (_edit == nullptr) Make(parentWidget());
    Report(pdata);
    show();
    raise();
}

void ParameterDialog::Report(const Pdata &pdata)
{
    XC_TRACE(TraceLevel);
    auto *edit = qobject_cast<QPlainTextEdit *>(FindControl(this, EditId));
    if (edit == nullptr) return;
    edit->setTabStopDistance(MapDialogRect(font(), QRect(0, 0, TabStop, 0)).width());
    edit->setReadOnly(true);
    XcWaitCursor wait;
    std::string text = ParameterReport(pdata);
    // The edit breaks lines at "\n" alone; a carriage return would show as a stray character.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // Names in the game's files hold one byte per character.
    edit->setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
