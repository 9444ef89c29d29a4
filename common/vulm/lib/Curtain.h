#pragma once
// The curtain: a black window over the whole screen, behind the intro video and the cover.

#include <QDialog>

class XCCurtain : public QDialog
{
public:
    explicit XCCurtain(QWidget *parent = nullptr);

    // The modeless creation: initialises the dialog and shows it.
    void Create();
    // Shows the window maximised.
    void OnInitDialog();

protected:
    void paintEvent(QPaintEvent *event) override;
};
