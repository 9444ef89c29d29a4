#pragma once
// The modeless "Parameter Data" panel: the scenario's rule parameters as a text report in one
// read-only edit, so that the player can look up the rules' numbers. The main window owns it.

#include "common/vulm/lib/SmartDialog.h"

class Pdata;
class QPlainTextEdit;

class ParameterDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "ParameterDialog";
    static constexpr const char *Caption = "Parameter Data Dialog";
    static constexpr int EditId = 101;
    static constexpr int OkId = 1;
    static constexpr int HelpId = 9;
    // The report's tab stop, in dialog units.
    static constexpr int TabStop = 96;

    ParameterDialog();

    // Creates the panel's window with its controls, hidden.
    void Make(QWidget *parent);
    // A fresh report of that parameter data, then the panel shown.
    void Display(const Pdata &pdata);
    bool OnInitDialog() override;
    // Writes the report of that parameter data into the edit.
    void Report(const Pdata &pdata);

private:
    void CreateControls();

    QPlainTextEdit *_edit;
};
