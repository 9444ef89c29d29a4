#pragma once
// The curtain: a black window over the whole screen, behind the intro video and the cover.

#include <QDialog>

class XCCurtain : public QDialog
{
public:
    explicit XCCurtain(QWidget *parent = nullptr);

    // The modeless creation: initialises the dialog and shows it.
    void Create();
    // Covers the screen it is shown on.
    void OnInitDialog();

protected:
    void paintEvent(QPaintEvent *event) override;
    // The frame coming up or being activated while the curtain is up goes behind it again.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
