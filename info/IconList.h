#pragma once
// Owner-drawn lists of units: each line shows the unit symbol of a counter, a mark when it is
// disrupted, and the line's text, greyed where the list kind says so. The kind of list (the units
// of a hex here; arrivals, leaders, batteries and targets with their dialogs) says which counter
// belongs to which line.

#include "common/platform/Gdi.h"
#include "src/Base/Misc.h"

#include <QListWidget>

class Counter;
class QPaintEvent;
class QPainter;
class Units;
class XCBitmap;

class IconList : public QListWidget
{
public:
    // Lines are this high, so a 32-pixel symbol reaches into the lines beside its own.
    static constexpr int LineHeight = 14;
    static constexpr int SymbolSize = 32;

    explicit IconList(QWidget *parent = nullptr);
    ~IconList() override;

    // Draws one line into its rectangle: symbol, mark and text; the text part framed when the
    // line has the focus and inverted when it is selected.
    void DrawItem(QPainter &painter, const QRect &rect, int line, bool selected, bool focus) const;
    // The counter whose symbol the line shows; null leaves the line blank.
    virtual const Counter *GetUnit(int line) const;
    // Whether the line continues the one above it; no list kind uses it yet.
    virtual bool IsSecondLine(int line) const;
    virtual bool IsGreyed(int line) const;

    const XCFont &Font() const { return _font; }
    Colour GreyTextColour() const { return _grey_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    XCFont _font;
    const XCBitmap *_symbol_sheet;
    Colour _grey_text;
};

// The units of one hex, line n for the hex's counter n + 1.
class UnitList : public IconList
{
public:
    explicit UnitList(Units *engine, QWidget *parent = nullptr);

    void SetHex(HexCoord hex) { _hex = hex; }
    HexCoord Hex() const { return _hex; }
    const Counter *GetUnit(int line) const override;

private:
    Units *_engine;
    HexCoord _hex;
};
