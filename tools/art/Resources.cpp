// The program's own pictures ("Resources/"): the map cursors, the toolbar strips with one
// pictogram per command, the organisation tree's "Sides", the players' numbers and the icons.

#include "tools/art/Art.h"
#include "tools/art/Figures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace art {

namespace {

constexpr double Pi = std::numbers::pi;
const QColor Ink(30, 28, 34);
const QColor Paper(250, 248, 240); // never pure white: white is the strips' button face
const QColor Red(196, 40, 36);
const QColor Blue(40, 70, 160);
const QColor Green(60, 130, 60);
const QColor Brass(214, 170, 50);
const QColor Grey(130, 130, 136);
const QColor Face(212, 208, 200); // the drawn toolbars' own button face

// The size is cut to whole pixels and never goes below 5, so lettering on the smallest images
// still gets a valid pixel size: 0.32 of a 16 pixel square is 5.12 and becomes 5, and 0.3 of it is
// 4.8 and is raised to 5.
QFont Sans(double pixels, bool bold = true)
{
    QFont font("Liberation Sans");
    font.setPixelSize(std::max(5, static_cast<int>(pixels)));
    font.setBold(bold);
    return font;
}

// A pictogram is drawn in a unit square; the painter maps it onto the image.
struct Pen
{
    // Borrowed from the caller, so the painter must outlive the Pen. The drawing methods leave
    // their pen, brush and font set on it; callers that need the old state wrap the drawing in
    // save and restore.
    QPainter &_p;
    // Coordinates are multiplied by this instead of scaling the painter, so that stroke widths
    // stay in real pixels and can be held at one pixel or more.
    double _s; // pixels in the unit square

    // The width is a fraction of the square too, with a floor of one pixel: 0.05 at 16 pixels
    // would be 0.8 and is drawn as 1. The round caps reach half the width beyond both end points,
    // which matters for strokes close to the edge of the square.
    void Line(double x1, double y1, double x2, double y2, const QColor &c, double w = 0.08)
    {
        QPen pen(c, std::max(1.0, w * _s));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        _p.setPen(pen);
        _p.drawLine(QPointF(x1, y1) * _s, QPointF(x2, y2) * _s);
    }
    // The outline is centred on the rectangle's edge, so the painted area is half a stroke larger
    // on all four sides than the given numbers.
    void Box(double x, double y, double w, double h, const QColor &fill, const QColor &edge = Ink)
    {
        _p.setPen(QPen(edge, std::max(1.0, 0.05 * _s)));
        _p.setBrush(fill);
        _p.drawRect(QRectF(x * _s, y * _s, w * _s, h * _s));
    }
    void Disc(double x, double y, double r, const QColor &fill, const QColor &edge = Ink)
    {
        _p.setPen(QPen(edge, std::max(1.0, 0.05 * _s)));
        _p.setBrush(fill);
        _p.drawEllipse(QPointF(x, y) * _s, r * _s, r * _s);
    }
    // The brush is cleared first, because a fill left by an earlier Box or Disc would otherwise
    // cover what lies inside the ring.
    void Ring(double x, double y, double r, const QColor &c, double w = 0.07)
    {
        _p.setPen(QPen(c, std::max(1.0, w * _s)));
        _p.setBrush(Qt::NoBrush);
        _p.drawEllipse(QPointF(x, y) * _s, r * _s, r * _s);
    }
    // The points are in unit coordinates and are scaled here, so callers must not multiply by _s
    // themselves. The outline closes itself from the last point back to the first.
    void Poly(std::initializer_list<QPointF> points, const QColor &fill, const QColor &edge = Ink)
    {
        QPolygonF polygon;
        for (const QPointF &pt : points)
            polygon << pt * _s;
        _p.setPen(QPen(edge, std::max(1.0, 0.05 * _s)));
        _p.setBrush(fill);
        _p.drawPolygon(polygon);
    }
    void Text(double x, double y, double w, double h, const QString &text, const QColor &c,
              double size = 0.5)
    {
        _p.setFont(Sans(size * _s));
        _p.setPen(c);
        _p.drawText(QRectF(x * _s, y * _s, w * _s, h * _s), Qt::AlignCenter, text);
    }
    // The shaft ends at the second point, but the head reaches 0.1 beyond it: an arrow from (0.78,
    // 0.8) to (0.78, 0.12) has its tip at y 0.02. Leave that room when placing one near the edge.
    void Arrow(double x1, double y1, double x2, double y2, const QColor &c)
    {
        Line(x1, y1, x2, y2, c, 0.1);
        // The direction as a unit vector, which keeps the head the same size whatever the shaft's
        // length. The two points must differ, as their distance is the divisor.
        const QPointF d = QPointF(x2 - x1, y2 - y1) / std::hypot(x2 - x1, y2 - y1);
        // The direction turned by a right angle; it spreads the head's two rear corners 0.14 to
        // either side of the shaft.
        const QPointF n(-d.y(), d.x());
        const QPointF tip(x2, y2);
        Poly({tip + d * 0.1, tip - d * 0.14 + n * 0.14, tip - d * 0.14 - n * 0.14}, c, c);
    }
    // The hex has flat sides at top and bottom, and r runs from the centre to the left and right
    // corners. The half height is 0.85 r, close to the 0.866 of a regular hex; r 0.42 around 0.5
    // spans x 0.08 to 0.92 and y 0.143 to 0.857.
    void Hex(double x, double y, double r, const QColor &fill, const QColor &edge = Ink)
    {
        Poly({{x - r * 0.5, y - r * 0.85},
              {x + r * 0.5, y - r * 0.85},
              {x + r, y},
              {x + r * 0.5, y + r * 0.85},
              {x - r * 0.5, y + r * 0.85},
              {x - r, y}},
             fill, edge);
    }
    // Only the width is given; the height is 0.8 of it. The cross runs from a quarter to three
    // quarters of that height, since 0.2 and 0.6 of the width are 0.25 and 0.75 of the height.
    void Counter(double x, double y, double w, const QColor &fill)
    {
        Box(x, y, w, w * 0.8, fill);
        Line(x + w * 0.2, y + w * 0.2, x + w * 0.8, y + w * 0.6, Paper, 0.05);
        Line(x + w * 0.2, y + w * 0.6, x + w * 0.8, y + w * 0.2, Paper, 0.05);
    }
    void Star(double x, double y, double r, const QColor &fill)
    {
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between the full radius and 0.42 of it. The
        // walk starts at minus 90 degrees, which is straight up because y grows downwards, so one
        // point of the star stands on top.
        for (int k = 0; k < 10; ++k) {
            const double a = -Pi / 2 + k * Pi / 5;
            star << QPointF(x + std::cos(a) * r * (k % 2 == 0 ? 1 : 0.42),
                            y + std::sin(a) * r * (k % 2 == 0 ? 1 : 0.42)) *
                        _s;
        }
        _p.setPen(QPen(Ink, std::max(1.0, 0.04 * _s)));
        _p.setBrush(fill);
        _p.drawPolygon(star);
    }
    // The blades take the caller's colour. The two short strokes near the lower ends are the
    // hilts; they come last so that they lie over the blades.
    void Sabres(const QColor &c)
    {
        Line(0.2, 0.82, 0.82, 0.18, c, 0.09);
        Line(0.8, 0.82, 0.18, 0.18, c, 0.09);
        Line(0.12, 0.7, 0.32, 0.9, Ink, 0.08);
        Line(0.88, 0.7, 0.68, 0.9, Ink, 0.08);
    }
    void Cannon()
    {
        Line(0.18, 0.62, 0.82, 0.3, Ink, 0.14);
        Ring(0.36, 0.64, 0.17, QColor(112, 80, 48), 0.08);
        Line(0.36, 0.64, 0.1, 0.84, QColor(112, 80, 48), 0.08);
    }
    void Eye()
    {
        QPainterPath eye;
        eye.moveTo(QPointF(0.1, 0.5) * _s);
        // The control points are not touched by the curve: with 0.12 and 0.88 the lids reach y
        // 0.31 and 0.69 in the middle. The iris of radius 0.14 spans 0.36 to 0.64 and so fits
        // between them.
        eye.quadTo(QPointF(0.5, 0.12) * _s, QPointF(0.9, 0.5) * _s);
        eye.quadTo(QPointF(0.5, 0.88) * _s, QPointF(0.1, 0.5) * _s);
        _p.setPen(QPen(Ink, std::max(1.0, 0.06 * _s)));
        _p.setBrush(Paper);
        _p.drawPath(eye);
        Disc(0.5, 0.5, 0.14, Blue);
    }
    // The grey counter goes first and the blue one, 0.06 further left and 0.08 lower, covers most
    // of it, which makes the pair read as a pile.
    void Stack()
    {
        Box(0.28, 0.42, 0.44, 0.34, Grey);
        Box(0.22, 0.5, 0.44, 0.34, Blue);
    }
    // The level stroke is drawn in both cases and serves as the minus; the upright stroke added
    // for zooming in turns it into a plus.
    void Magnifier(bool in)
    {
        Ring(0.42, 0.42, 0.26, Ink, 0.1);
        Line(0.6, 0.6, 0.86, 0.86, Ink, 0.14);
        Line(0.3, 0.42, 0.54, 0.42, Ink, 0.08);
        if (in) Line(0.42, 0.3, 0.42, 0.54, Ink, 0.08);
    }
    void Curl(bool clockwise)
    {
        QPainterPath arc;
        const QRectF r(QPointF(0.2, 0.22) * _s, QPointF(0.8, 0.82) * _s);
        // Qt counts these angles in degrees, anticlockwise from three o'clock. Clockwise goes from
        // 160 by -250 to -90, the other way from 20 by 250 to 270, so both arcs end at the bottom.
        // Moving to the start angle first keeps arcTo from adding a straight line from the path's
        // origin.
        arc.arcMoveTo(r, clockwise ? 160 : 20);
        arc.arcTo(r, clockwise ? 160 : 20, clockwise ? -250 : 250);
        QPen pen(Blue, std::max(1.0, 0.1 * _s));
        pen.setCapStyle(Qt::RoundCap);
        _p.setPen(pen);
        _p.setBrush(Qt::NoBrush);
        _p.drawPath(arc);
        // The path is in pixels while Poly expects unit coordinates, so the end point is divided
        // back before the head is built around it.
        const QPointF end = arc.currentPosition() / _s;
        const double dx = clockwise ? -0.12 : 0.12;
        Poly({end + QPointF(dx, -0.08), end + QPointF(0.0, 0.14), end + QPointF(-dx * 0.4, -0.12)},
             Blue, Blue);
    }
    void Document(const QColor &mark)
    {
        Poly({{0.24, 0.1}, {0.66, 0.1}, {0.78, 0.22}, {0.78, 0.9}, {0.24, 0.9}}, Paper);
        for (int k = 0; k < 3; ++k)
            Line(0.34, 0.36 + k * 0.14, 0.68, 0.36 + k * 0.14, Grey, 0.05);
        Disc(0.66, 0.76, 0.12, mark);
    }
    // A counter lit by a highlight mode, and that mode's small sign.
    void Highlight(const std::function<void()> &sign)
    {
        Box(0.12, 0.22, 0.6, 0.5, Blue, QColor(255, 215, 0));
        // The frame is drawn a second time with a wider stroke and no fill, over the same
        // rectangle as the Box, so the yellow edge stays clear at small sizes.
        _p.setPen(QPen(QColor(255, 215, 0), std::max(1.0, 0.08 * _s)));
        _p.setBrush(Qt::NoBrush);
        _p.drawRect(QRectF(QPointF(0.12, 0.22) * _s, QPointF(0.72, 0.72) * _s));
        // The sign is drawn last because it overlaps the counter's lower right part and has to
        // stay on top.
        sign();
    }
};

// Draws the picture for one command id with its top left corner at the painter's origin, s pixels
// wide and high. It neither clips nor restores the painter; StaticStrip and CategoryStrip set up
// the cell around each call. Within a case the order matters, since later shapes cover earlier
// ones.
void Pictogram(QPainter &painter, int id, double s)
{
    Pen d{painter, s};
    switch (id) {
    case 201:
    case 202: // next
        d.Poly({{0.15, 0.25}, {0.55, 0.5}, {0.15, 0.75}}, Green);
        d.Poly({{0.45, 0.25}, {0.85, 0.5}, {0.45, 0.75}}, Green);
        break;
    case 910: // computer opponent
        d.Disc(0.5, 0.5, 0.3, Grey);
        // Eight short teeth, 45 degrees apart, run from the disc's rim at 0.3 out to 0.42 and make
        // it a cog.
        for (int k = 0; k < 8; ++k) {
            const double a = k * Pi / 4;
            d.Line(0.5 + std::cos(a) * 0.3, 0.5 + std::sin(a) * 0.3, 0.5 + std::cos(a) * 0.42,
                   0.5 + std::sin(a) * 0.42, Ink, 0.1);
        }
        d.Text(0.2, 0.2, 0.6, 0.6, "A", Paper, 0.4);
        break;
    case 103: // fire modifiers by quality
        d.Ring(0.5, 0.5, 0.32, Red, 0.08);
        d.Ring(0.5, 0.5, 0.14, Red, 0.08);
        d.Text(0.55, 0.5, 0.45, 0.45, "Q", Ink, 0.4);
        break;
    case 301:
        d.Stack();
        d.Arrow(0.78, 0.8, 0.78, 0.12, Green);
        break;
    case 302:
        d.Stack();
        d.Arrow(0.78, 0.12, 0.78, 0.85, Red);
        break;
    case 306: // formation
        d.Box(0.1, 0.3, 0.5, 0.14, Blue);
        d.Box(0.68, 0.15, 0.16, 0.7, Blue);
        d.Arrow(0.35, 0.62, 0.6, 0.62, Ink);
        break;
    case 309: // skirmishers
        // The discs stand at x 0.14, 0.32, 0.5, 0.68 and 0.86 and alternate between two heights,
        // so the line looks loose.
        for (int k = 0; k < 5; ++k)
            d.Disc(0.14 + k * 0.18, k % 2 == 0 ? 0.4 : 0.55, 0.07, Blue);
        d.Line(0.1, 0.8, 0.9, 0.8, Ink, 0.08);
        break;
    case 304:
        d.Curl(false);
        break;
    case 303:
        d.Curl(true);
        break;
    case 305: // about face
        d.Arrow(0.3, 0.8, 0.3, 0.3, Blue);
        d.Arrow(0.7, 0.2, 0.7, 0.7, Red);
        break;
    case 307: // entrench: a spade
        d.Line(0.3, 0.15, 0.6, 0.6, QColor(112, 80, 48), 0.08);
        d.Poly({{0.5, 0.55}, {0.75, 0.5}, {0.82, 0.82}, {0.58, 0.88}}, Grey);
        d.Line(0.1, 0.9, 0.9, 0.9, QColor(112, 80, 48), 0.1);
        break;
    case 311: // spike
        d.Cannon();
        d.Line(0.55, 0.1, 0.55, 0.5, Red, 0.1);
        break;
    case 310: // recrew
        d.Cannon();
        d.Line(0.75, 0.6, 0.75, 0.9, Green, 0.1);
        d.Line(0.6, 0.75, 0.9, 0.75, Green, 0.1);
        break;
    case 308: // repair bridge
        d.Box(0.1, 0.45, 0.8, 0.12, QColor(150, 112, 72));
        d.Line(0.2, 0.57, 0.2, 0.85, QColor(112, 80, 48), 0.08);
        d.Line(0.8, 0.57, 0.8, 0.85, QColor(112, 80, 48), 0.08);
        d.Line(0.5, 0.15, 0.65, 0.38, Ink, 0.1);
        d.Box(0.4, 0.1, 0.22, 0.1, Grey);
        break;
    case 312: // remove from map
        d.Counter(0.15, 0.2, 0.55, Blue);
        d.Line(0.55, 0.55, 0.9, 0.9, Red, 0.12);
        d.Line(0.9, 0.55, 0.55, 0.9, Red, 0.12);
        break;
    case 314: // undo move
        d.Curl(false);
        d.Text(0.3, 0.3, 0.4, 0.4, "U", Ink, 0.32);
        break;
    case 313:
        d.Cannon();
        break;
    case 909: // automatic defensive fire ranges
        d.Ring(0.5, 0.5, 0.38, Red, 0.06);
        d.Ring(0.5, 0.5, 0.24, Red, 0.06);
        d.Disc(0.5, 0.5, 0.08, Red, Red);
        break;
    case 604: // leader casualties
        d.Star(0.4, 0.45, 0.3, Brass);
        d.Line(0.6, 0.6, 0.9, 0.9, Red, 0.1);
        d.Line(0.9, 0.6, 0.6, 0.9, Red, 0.1);
        break;
    case 601: // strength
        d.Box(0.15, 0.5, 0.18, 0.38, Blue);
        d.Box(0.41, 0.25, 0.18, 0.63, Red);
        d.Box(0.67, 0.4, 0.18, 0.48, Green);
        break;
    case 501: // scheduled reinforcements
        d.Box(0.15, 0.2, 0.7, 0.65, Paper);
        d.Box(0.15, 0.2, 0.7, 0.15, Red);
        d.Text(0.15, 0.35, 0.7, 0.5, "+", Green, 0.5);
        break;
    case 503: // releases: an open padlock
        d.Box(0.25, 0.45, 0.5, 0.42, Brass);
        d.Line(0.35, 0.45, 0.35, 0.25, Grey, 0.1);
        d.Line(0.35, 0.25, 0.62, 0.2, Grey, 0.1);
        break;
    case 502: // arrived
        d.Line(0.3, 0.1, 0.3, 0.9, Ink, 0.06);
        d.Poly({{0.3, 0.12}, {0.8, 0.25}, {0.3, 0.4}}, Blue);
        d.Arrow(0.65, 0.5, 0.65, 0.88, Green);
        break;
    case 605: // removed units
        d.Counter(0.15, 0.2, 0.55, Grey);
        d.Line(0.55, 0.78, 0.92, 0.78, Red, 0.12);
        break;
    case 718: // organisation
        d.Box(0.38, 0.1, 0.24, 0.18, Blue);
        d.Line(0.5, 0.28, 0.5, 0.45, Ink, 0.05);
        d.Line(0.2, 0.45, 0.8, 0.45, Ink, 0.05);
        for (double x : {0.2, 0.5, 0.8}) {
            d.Line(x, 0.45, x, 0.6, Ink, 0.05);
            d.Box(x - 0.1, 0.6, 0.2, 0.16, Grey);
        }
        break;
    case 607: { // locations: a map pin
        // The head comes first, the triangle then covers its lower edge to form the point, and the
        // small pale disc goes on last as the hole.
        d.Disc(0.5, 0.38, 0.24, Red);
        d.Poly({{0.32, 0.5}, {0.68, 0.5}, {0.5, 0.9}}, Red);
        d.Disc(0.5, 0.38, 0.09, Paper);
        break;
    }
    case 602: // objectives
    case 705:
        // Both ids share the star; 705 gets a map hex beneath it, which therefore has to be drawn
        // before the star.
        if (id == 705) d.Hex(0.5, 0.5, 0.42, QColor(150, 176, 100));
        d.Star(0.5, 0.5, 0.3, Brass);
        break;
    case 603: // supply sources
        d.Box(0.2, 0.25, 0.6, 0.55, QColor(150, 110, 60));
        d.Text(0.2, 0.25, 0.6, 0.55, "S", Paper, 0.45);
        break;
    case 609: // weather
        // The sun is drawn first so that the two pale discs of the cloud cover part of it.
        d.Disc(0.62, 0.36, 0.2, Brass);
        d.Disc(0.38, 0.6, 0.2, Paper);
        d.Disc(0.58, 0.62, 0.22, Paper);
        break;
    case 606: // victory: a wreath and a star
        d.Ring(0.5, 0.55, 0.32, Green, 0.1);
        d.Star(0.5, 0.5, 0.2, Brass);
        break;
    case 401:
        d.Sabres(QColor(210, 210, 220));
        break;
    case 403:
        d.Sabres(QColor(210, 210, 220));
        d.Text(0.5, 0.5, 0.5, 0.5, "+", Green, 0.5);
        break;
    case 405: // odds: a balance
        d.Line(0.5, 0.15, 0.5, 0.85, Ink, 0.07);
        d.Line(0.15, 0.3, 0.85, 0.3, Ink, 0.07);
        // The top corner of each pan lies on the beam at y 0.3, at x 0.2 and 0.8, so the pans seem
        // to hang from it.
        d.Poly({{0.05, 0.6}, {0.35, 0.6}, {0.2, 0.3}}, Brass);
        d.Poly({{0.65, 0.6}, {0.95, 0.6}, {0.8, 0.3}}, Brass);
        break;
    case 404:
        d.Disc(0.5, 0.5, 0.3, QColor(250, 180, 60));
        d.Sabres(QColor(210, 210, 220));
        break;
    case 402:
        d.Sabres(Grey);
        d.Line(0.15, 0.5, 0.85, 0.5, Red, 0.12);
        break;
    case 1501:
        d.Magnifier(true);
        break;
    case 1502:
        d.Magnifier(false);
        break;
    case 711: // full screen map
        d.Box(0.2, 0.25, 0.6, 0.5, QColor(150, 176, 100));
        d.Arrow(0.35, 0.4, 0.12, 0.15, Ink);
        d.Arrow(0.65, 0.6, 0.88, 0.85, Ink);
        break;
    case 720: // jump
        d.Box(0.12, 0.2, 0.76, 0.6, QColor(150, 176, 100));
        d.Arrow(0.25, 0.7, 0.65, 0.35, Red);
        break;
    case 710: // labels
        d.Box(0.12, 0.3, 0.76, 0.4, Paper);
        d.Text(0.12, 0.3, 0.76, 0.4, "Abc", Ink, 0.3);
        break;
    case 715: // coordinates
        d.Hex(0.5, 0.5, 0.42, QColor(150, 176, 100));
        d.Text(0.1, 0.25, 0.8, 0.5, "1,2", Ink, 0.32);
        break;
    case 713: // contours
        // The radii are 0.14, 0.27 and 0.4. With the centre at y 0.55 the outermost ring reaches
        // 0.95, plus half a stroke, so a fourth ring at this spacing would leave the square.
        for (int k = 0; k < 3; ++k)
            d.Ring(0.5, 0.55, 0.14 + k * 0.13, QColor(145, 104, 30), 0.06);
        break;
    case 712: // slopes
        d.Hex(0.5, 0.5, 0.42, QColor(196, 180, 120));
        for (int k = 0; k < 5; ++k)
            d.Line(0.3 + k * 0.1, 0.15, 0.3 + k * 0.1, 0.3, QColor(120, 90, 50), 0.05);
        break;
    case 716: // combat modifiers
        d.Hex(0.5, 0.5, 0.42, QColor(150, 176, 100));
        d.Text(0.1, 0.25, 0.8, 0.5, "%", Red, 0.45);
        break;
    case 714: // elevations
        d.Poly({{0.1, 0.85}, {0.45, 0.2}, {0.62, 0.5}, {0.72, 0.38}, {0.92, 0.85}},
               QColor(160, 130, 90));
        break;
    case 723: // trench values
        d.Line(0.1, 0.7, 0.3, 0.55, QColor(92, 66, 40), 0.1);
        d.Line(0.3, 0.55, 0.5, 0.7, QColor(92, 66, 40), 0.1);
        d.Line(0.5, 0.7, 0.7, 0.55, QColor(92, 66, 40), 0.1);
        d.Text(0.55, 0.05, 0.4, 0.45, "2", Ink, 0.4);
        break;
    case 1113: // hex outlines
        d.Hex(0.35, 0.35, 0.25, Paper);
        d.Hex(0.65, 0.52, 0.25, Paper);
        d.Hex(0.35, 0.7, 0.25, Paper);
        break;
    case 702: // leaders on top
        d.Stack();
        d.Star(0.5, 0.3, 0.2, Brass);
        break;
    case 701: // units off
        d.Counter(0.2, 0.25, 0.6, Blue);
        d.Line(0.1, 0.9, 0.9, 0.1, Red, 0.1);
        break;
    case 703: // bases
        // Drawn on the painter directly because Disc and Ring make circles only and the base is a
        // flat ellipse. The scaling by s and the one pixel floor that Pen normally applies are
        // therefore repeated by hand.
        d._p.setPen(QPen(Ink, std::max(1.0, 0.05 * s)));
        d._p.setBrush(Blue);
        d._p.drawEllipse(QPointF(0.5, 0.68) * s, 0.38 * s, 0.16 * s);
        d.Line(0.5, 0.3, 0.5, 0.65, Ink, 0.1);
        d.Disc(0.5, 0.26, 0.08, QColor(226, 184, 148));
        break;
    case 722: // brigade colours
        d.Box(0.15, 0.2, 0.2, 0.6, Red);
        d.Box(0.4, 0.2, 0.2, 0.6, Green);
        d.Box(0.65, 0.2, 0.2, 0.6, Brass);
        break;
    case 707: // reachable hexes
        d.Hex(0.5, 0.5, 0.42, QColor(150, 176, 100));
        d.Arrow(0.25, 0.7, 0.72, 0.35, Blue);
        break;
    case 708: // visible hexes
        d.Eye();
        break;
    case 709: // command range
        d.Ring(0.5, 0.5, 0.4, Blue, 0.06);
        d.Star(0.5, 0.5, 0.2, Brass);
        break;
    case 802:
        // Highlight calls the sign before it returns, so capturing d by reference is enough here
        // and in the cases that follow.
        d.Highlight([&] {
            d.Poly({{0.7, 0.45}, {0.95, 0.3}, {0.85, 0.55}, {0.98, 0.75}}, QColor(250, 180, 40));
        });
        break;
    case 803:
        d.Highlight([&] { d.Arrow(0.55, 0.85, 0.95, 0.85, Ink); });
        break;
    case 808:
        d.Highlight([&] { d.Disc(0.8, 0.8, 0.12, Red); });
        break;
    case 814:
        d.Highlight([&] { d.Box(0.72, 0.7, 0.2, 0.2, Grey); });
        break;
    case 805:
        d.Highlight([&] {
            d.Poly({{0.78, 0.5},
                    {0.68, 0.75},
                    {0.8, 0.72},
                    {0.72, 0.98},
                    {0.95, 0.65},
                    {0.83, 0.66},
                    {0.9, 0.5}},
                   QColor(250, 140, 30));
        });
        break;
    case 813:
        d.Highlight([&] { d.Text(0.6, 0.6, 0.4, 0.4, "z", Ink, 0.4); });
        break;
    case 809:
        d.Highlight([&] { d.Ring(0.8, 0.8, 0.13, Red, 0.07); });
        break;
    case 812:
        d.Highlight([&] { d.Box(0.72, 0.66, 0.22, 0.26, QColor(150, 110, 60)); });
        break;
    case 801:
        d.Highlight([&] {
            d.Disc(0.82, 0.8, 0.13, Paper);
            d.Disc(0.82, 0.8, 0.06, Blue, Blue);
        });
        break;
    case 806:
        d.Highlight([&] {
            d.Disc(0.72, 0.88, 0.07, Ink);
            d.Disc(0.9, 0.88, 0.07, Ink);
            d.Box(0.66, 0.66, 0.3, 0.16, Paper);
        });
        break;
    case 811:
        d.Highlight([&] {
            d.Line(0.82, 0.6, 0.82, 0.95, Ink, 0.05);
            d.Line(0.7, 0.78, 0.95, 0.78, Ink, 0.05);
        });
        break;
    case 816:
        d.Highlight([&] { d.Star(0.82, 0.8, 0.14, Brass); });
        break;
    case 1503: // next stack
        d.Stack();
        d.Arrow(0.55, 0.2, 0.9, 0.2, Green);
        break;
    case 1504: // previous stack
        d.Stack();
        d.Arrow(0.9, 0.2, 0.55, 0.2, Green);
        break;
    case 1627: // move or fire mode: a boot's arrow and a gun sight
        d.Arrow(0.1, 0.75, 0.45, 0.75, Blue);
        d.Ring(0.66, 0.36, 0.22, Red, 0.07);
        d.Line(0.66, 0.08, 0.66, 0.64, Red, 0.05);
        d.Line(0.38, 0.36, 0.94, 0.36, Red, 0.05);
        break;
    case 1506: // roaming: a wandering path
        d.Line(0.1, 0.8, 0.35, 0.5, Blue, 0.08);
        d.Line(0.35, 0.5, 0.55, 0.7, Blue, 0.08);
        d.Arrow(0.55, 0.7, 0.88, 0.22, Blue);
        break;
    // The same two heads as 1610, mirrored to point left and in grey instead of green.
    case 1612:
        d.Poly({{0.85, 0.25}, {0.5, 0.5}, {0.85, 0.75}}, Grey);
        d.Poly({{0.5, 0.25}, {0.15, 0.5}, {0.5, 0.75}}, Grey);
        break;
    case 1611:
        d.Poly({{0.3, 0.2}, {0.75, 0.5}, {0.3, 0.8}}, Green);
        break;
    // The heads meet at x 0.5, unlike those of 201 and 202, which overlap between 0.45 and 0.55.
    case 1610:
        d.Poly({{0.15, 0.25}, {0.5, 0.5}, {0.15, 0.75}}, Green);
        d.Poly({{0.5, 0.25}, {0.85, 0.5}, {0.5, 0.75}}, Green);
        break;
    case 1609:
        d.Poly({{0.1, 0.25}, {0.4, 0.5}, {0.1, 0.75}}, Red);
        d.Poly({{0.4, 0.25}, {0.7, 0.5}, {0.4, 0.75}}, Red);
        d.Box(0.74, 0.25, 0.1, 0.5, Red);
        break;
    case 1621:
        d.Box(0.28, 0.2, 0.14, 0.6, Ink);
        d.Box(0.58, 0.2, 0.14, 0.6, Ink);
        break;
    // An id without a picture draws nothing, so its cell in the strip keeps the plain background.
    default:
        break;
    }
}

// CategoryStrip treats 1126 to 1131 as label buttons; 1131 has no case of its own and gets its
// label from the default. A new category id needs a case here as well as a wider range there.
const char *CategoryLabel(int id)
{
    switch (id) {
    case 1126:
        return "All";
    case 1127:
        return "Unit";
    case 1128:
        return "Combat";
    case 1129:
        return "Report";
    case 1130:
        return "Map";
    default:
        return "Highlight";
    }
}

// A category button, three images wide: part k of its label.
void CategoryPart(QPainter &p, int id, int part, double s, bool pressed)
{
    p.save();
    // The clip is set before the shift, so it stays on the current cell. Set after the shift, it
    // would follow the button and always show its first third.
    p.setClipRect(QRectF(0, 0, s, s));
    // The whole button is drawn for every part and moved left by the parts already shown: with 16
    // pixel cells, part 1 moves it by 16, which brings its pixels 16 to 32 into the cell.
    p.translate(-part * s, 0);
    // One pixel is left free at each end and two above and below, so 16 pixel cells give a face of
    // 46 by 12 pixels.
    const QRectF r(1, 2, 3 * s - 2, s - 4);
    p.setPen(QPen(pressed ? QColor(60, 56, 50) : QColor(120, 110, 90), 1));
    p.setBrush(pressed ? QColor(150, 138, 110) : QColor(232, 222, 194));
    p.drawRoundedRect(r, s * 0.2, s * 0.2);
    p.setFont(Sans(s * 0.42));
    p.setPen(Ink);
    // When pressed, the label moves one pixel right and down while the face stays where it is and
    // just turns darker.
    p.drawText(r.translated(pressed ? 1 : 0, pressed ? 1 : 0), Qt::AlignCenter, CategoryLabel(id));
    p.restore();
}

// Makes one row of square cells, in the order StaticToolbarImages gives the ids, so a picture's
// position is its index there. The image takes its measures from the file entry, which has to be
// at least as wide as the number of ids times size; cells beyond that would be cut off.
QImage StaticStrip(const ArtFile &file, int size)
{
    const std::vector<int> ids = StaticToolbarImages();
    QImage image(file._width, file._height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        p.save();
        p.translate(static_cast<double>(i) * size, 0);
        // Set after the move, so the clip is the cell itself. It stops arrow heads and soft edges
        // from running into the neighbouring picture.
        p.setClipRect(QRectF(0, 0, size, size));
        Pictogram(p, ids[i], size);
        p.restore();
    }
    // Painting ends before the image is passed on, so that no painter is still active on it.
    p.end();
    return Finish(image, false, Qt::white);
}

// Makes two rows with the same cells: the upper one shows the buttons at rest, the lower one
// pressed. The file entry must therefore be two cells high.
QImage CategoryStrip(const ArtFile &file, int category, int size)
{
    const std::vector<int> ids = CategoryToolbarImages(category);
    QImage image(file._width, file._height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Face);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int row = 0; row < 2; ++row) {
        const bool pressed = row == 1;
        int part = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            p.save();
            p.translate(static_cast<double>(i) * size, row * size);
            p.setClipRect(QRectF(0, 0, size, size));
            const int id = ids[i];
            if (id >= 1126 && id <= 1131) {
                // Counts the place within a run of equal ids: 1127, 1127, 1127 gives 0, 1, 2, and
                // the next different id starts at 0 again. A label is three cells wide, so its id
                // has to stand three times in a row for the button to appear whole.
                part = i > 0 && ids[i - 1] == id ? part + 1 : 0;
                CategoryPart(p, id, part, size, pressed);
            } else {
                // A raised button face, sunk when pressed.
                const QRectF r(0.5, 0.5, size - 1, size - 1);
                p.fillRect(r, pressed ? Face.darker(118) : Face);
                // Light falls from the upper left: the top and left edges are bright and the other
                // two dark on a raised button. Swapping the two colours for the pressed row makes
                // the same face look sunk.
                p.setPen(pressed ? QColor(90, 88, 84) : QColor(250, 250, 248));
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.setPen(pressed ? QColor(250, 250, 248) : QColor(90, 88, 84));
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                // A tenth of the cell is kept free on every side for the edges: at 16 pixels the
                // picture starts at 1.6 and is 12.8 wide. Pressed, it moves one pixel right and
                // down along with the face's look.
                const double inset = size * 0.1;
                p.translate(inset + (pressed ? 1 : 0), inset + (pressed ? 1 : 0));
                Pictogram(p, id, size - 2 * inset);
            }
            p.restore();
        }
    }
    p.end();
    return Finish(image, false, Face);
}

// The id must be listed in CursorArts, because its entry supplies the size and the hot spot that
// everything below is measured from.
QImage Cursor(const ArtFile &file, int id)
{
    QImage image = NewSheet(file._width, file._height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const CursorArt *art = nullptr;
    for (const CursorArt &c : CursorArts)
        if (c._id == id) art = &c;
    const double s = art->_size;
    // Half a pixel is added to reach the centre of the hot pixel instead of its upper left corner.
    const QPointF hot(art->_hot_x + 0.5, art->_hot_y + 0.5);
    // Ids up to 9 get the arrow and all higher ones the gun sight, so the number of a new cursor
    // also decides its shape. The arrow extends only right and down from the hot spot, which
    // therefore belongs near the upper left corner.
    if (id <= 9) {
        // An arrow pointing with its tip on the hot spot, a marching chevron beside it.
        QPolygonF arrow({hot, hot + QPointF(0, s * 0.62), hot + QPointF(s * 0.16, s * 0.48),
                         hot + QPointF(s * 0.28, s * 0.74), hot + QPointF(s * 0.38, s * 0.7),
                         hot + QPointF(s * 0.26, s * 0.44), hot + QPointF(s * 0.46, s * 0.44)});
        p.setPen(QPen(Qt::black, std::max(1.0, s / 24.0)));
        p.setBrush(QColor(250, 250, 250));
        p.drawPolygon(arrow);
        QPen chevron(QColor(40, 90, 200), std::max(1.5, s / 14.0));
        chevron.setCapStyle(Qt::RoundCap);
        p.setPen(chevron);
        p.drawLine(QPointF(s * 0.62, s * 0.6), QPointF(s * 0.78, s * 0.74));
        p.drawLine(QPointF(s * 0.78, s * 0.74), QPointF(s * 0.62, s * 0.88));
    } else {
        // A gun sight centred on the hot spot.
        const double r = s * 0.32;
        // A wide black ring goes under a red one of half its width, leaving a dark rim on both
        // sides: at 32 pixels the strokes are 3.2 and 1.6 wide, so 0.8 of black shows on each
        // side. This keeps the sight visible on light and dark ground.
        p.setPen(QPen(Qt::black, std::max(2.0, s / 10.0)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(hot, r, r);
        p.setPen(QPen(QColor(220, 30, 30), std::max(1.0, s / 20.0)));
        p.drawEllipse(hot, r, r);
        p.setPen(QPen(Qt::black, std::max(1.5, s / 16.0)));
        // Four hairs point right, down, left and up. At 32 pixels they run from about 4.6 to 15.4
        // pixels from the hot spot, crossing the ring at 10.24 and leaving the aimed point itself
        // open.
        for (int k = 0; k < 4; ++k) {
            const QPointF d(std::cos(k * Pi / 2), std::sin(k * Pi / 2));
            p.drawLine(hot + d * r * 0.45, hot + d * (s * 0.48));
        }
    }
    p.end();
    return Finish(image, true, QColor(128, 128, 128));
}

QImage Sides(const ArtFile &file)
{
    QImage image(file._width, file._height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int n = 0; n < SidesPictures; ++n) {
        p.save();
        // Each picture starts one pixel in from the left of its tile. The clip below begins at -1
        // to make up for it and so covers exactly the tile, not its neighbour.
        p.translate(n * SidesPictureWidth + 1, 0);
        p.setClipRect(QRectF(-1, 0, SidesPictureWidth, SidesPictureHeight));
        // The unit is the tile's height, not its width, so shapes keep their proportions whatever
        // the width is; an x of 1 means as many pixels across as the tile is high.
        Pen d{p, static_cast<double>(SidesPictureHeight)};
        switch (n) {
        // The kinds' pictures stand for both sides alike: none in a side's colours (the Union
        // blue, the Confederate red and grey of the side pictures 8 and 9).
        case 0: // army: a dark flag with a star
            d.Line(0.1, 0.05, 0.1, 0.95, Ink, 0.08);
            d.Box(0.1, 0.08, 0.8, 0.5, Ink);
            d.Star(0.5, 0.33, 0.17, Brass);
            break;
        case 1: // corps: a badge
            d.Poly({{0.5, 0.05}, {0.9, 0.45}, {0.5, 0.95}, {0.1, 0.45}}, Brass);
            break;
        case 2: // division: a square flag
            d.Line(0.1, 0.05, 0.1, 0.95, Ink, 0.08);
            d.Box(0.1, 0.1, 0.6, 0.45, Paper);
            break;
        case 3: // brigade: a pennant
            d.Line(0.1, 0.05, 0.1, 0.95, Ink, 0.08);
            d.Poly({{0.1, 0.1}, {0.9, 0.3}, {0.1, 0.5}}, Green);
            break;
        case 4: // leader
            d.Star(0.5, 0.5, 0.42, Brass);
            break;
        case 5: // combat unit
            d.Counter(0.08, 0.15, 0.84, Ink);
            break;
        case 6: // supply wagon
            d.Poly({{0.1, 0.6}, {0.2, 0.2}, {0.8, 0.2}, {0.9, 0.6}}, Paper);
            d.Disc(0.28, 0.78, 0.14, QColor(112, 80, 48));
            d.Disc(0.72, 0.78, 0.14, QColor(112, 80, 48));
            break;
        case 7: // gunboat
            d.Poly({{0.05, 0.55}, {0.95, 0.55}, {0.8, 0.85}, {0.15, 0.85}}, QColor(60, 54, 50));
            d.Box(0.42, 0.15, 0.14, 0.4, Ink);
            break;
        // Every number without a case of its own lands here, and all but 8 get the red flag, so a
        // further picture needs its own case above.
        default: { // 8 Union, 9 Confederate
            d.Line(0.08, 0.02, 0.08, 0.98, Ink, 0.08);
            const QColor c = n == 8 ? Blue : QColor(150, 152, 158);
            d.Box(0.08, 0.08, 0.86, 0.6, n == 8 ? c : Red);
            // The grey field lies 0.1 inside the red one on all four sides, which leaves the red
            // showing as a border.
            if (n == 9) d.Box(0.18, 0.18, 0.66, 0.4, c, c);
            break;
        }
        }
        p.restore();
    }
    p.end();
    return Finish(image, false, Qt::white);
}

// The number painted on a picture is its index in the strip, and index 0 stands for no player.
// Positions are computed in whole-strip coordinates, so no save, move or clip is needed for each
// picture.
QImage Players(const ArtFile &file)
{
    QImage image(file._width, file._height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int n = 0; n < PlayersPictures; ++n) {
        // One pixel is left free at either side, so neighbouring badges do not touch. The half
        // pixel above and below puts the one pixel outline fully inside the image.
        const QRectF r(n * PlayersPictureWidth + 1, 0.5, PlayersPictureWidth - 2,
                       PlayersPictureHeight - 1);
        if (n == 0) {
            // Held by nobody: an empty ring with a dash.
            p.setPen(QPen(Grey, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.center(), 5, 5);
            p.drawLine(r.center() - QPointF(3, 0), r.center() + QPointF(3, 0));
            continue;
        }
        static const QColor Colours[] = {QColor(40, 70, 160), QColor(170, 40, 36),
                                         QColor(50, 120, 50), QColor(150, 100, 30)};
        p.setPen(QPen(Ink, 1));
        // The four colours repeat, so player 5 gets the colour of player 1 and just the number
        // tells them apart. Index 0 never gets here, which keeps n - 1 from being negative.
        p.setBrush(Colours[(n - 1) % 4]);
        p.drawRoundedRect(r, 3, 3);
        p.setFont(Sans(9));
        p.setPen(QColor(250, 248, 240));
        p.drawText(r, Qt::AlignCenter, QString::number(n));
    }
    p.end();
    return Finish(image, false, Qt::white);
}

// All measures derive from the width alone, so the file entry is expected to be square.
QImage Icon(const ArtFile &file)
{
    QImage image = NewSheet(file._width, file._height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    Pen d{p, static_cast<double>(file._width)};
    // A hex of the map with crossed guns over it.
    d.Hex(0.5, 0.52, 0.46, QColor(150, 176, 100), QColor(40, 50, 30));
    d.Line(0.2, 0.78, 0.8, 0.25, Ink, 0.11);
    d.Line(0.8, 0.78, 0.2, 0.25, Ink, 0.11);
    // The wheels come after both barrels so that they lie over them.
    d.Disc(0.3, 0.72, 0.1, QColor(112, 80, 48));
    d.Disc(0.7, 0.72, 0.1, QColor(112, 80, 48));
    p.end();
    return Finish(image, true, QColor(128, 128, 128));
}

} // namespace

// Picks the drawing routine from the file's name alone. An empty image means that the name is not
// one of these pictures, either because it lies outside the resources folder or because no name or
// bitmap number matches.
QImage DrawResources(const ArtFile &file)
{
    const std::string &name = file._name;
    // Searching backwards from position 0 can match only at the very start, so this tests whether
    // the name begins with the folder.
    if (name.rfind(ResourcesArtFolder, 0) != 0) return {};
    const std::string stem = name.substr(name.rfind('/') + 1);
    // The stem still has its extension; stoi stops at the first character that is not a digit, so
    // "Cursor12" with any extension gives 12. It throws when no digit follows the word, so names
    // with these beginnings must carry a number.
    if (stem.rfind("Cursor", 0) == 0) return Cursor(file, std::stoi(stem.substr(6)));
    if (stem.rfind("Bitmap", 0) == 0) {
        const int id = std::stoi(stem.substr(6));
        // This one is a single white pixel, whatever measures the file entry holds.
        if (id == NoneToolbarBitmap) {
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return Finish(image, false, Qt::white);
        }
        // The tables run in parallel: the same index selects the bitmap numbers and the cell size
        // in pixels, and c selects the category in both the bitmap table and ToolbarCategories.
        // Reordering one table alone would draw a strip with the wrong size or the wrong buttons.
        for (std::size_t size = 0; size < 3; ++size) {
            if (StaticToolbarBitmaps[size] == id) return StaticStrip(file, ToolbarImageSizes[size]);
            for (std::size_t c = 0; c < ToolbarCategories.size(); ++c)
                if (CategoryToolbarBitmaps[size][c] == id)
                    return CategoryStrip(file, ToolbarCategories[c], ToolbarImageSizes[size]);
        }
    }
    if (stem == "Sides.bmp") return Sides(file);
    if (stem == "Players.bmp") return Players(file);
    if (stem.rfind("ProgramIcon", 0) == 0) return Icon(file);
    return {};
}

} // namespace art
