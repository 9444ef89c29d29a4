// The panel pictures of "Info/" (boxes, name strip, backgrounds, unit pictures, portraits, the
// unknown figure, the scroll arrows) and the pictures of "Screens/" (the phase box and the
// victory screens). The plain pictures are the colour ones in sepia.

#include "tools/art/Art.h"
#include "tools/art/Figures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace art {

namespace {

// Turns the name of one requested file into its finished picture. DrawPanels splits off the last
// part of the name, matches it against known names and prefixes, and hands the file to one
// painter. Each painter makes an image of the file's size, draws on it and passes it to Finish,
// through Done for opaque pictures and directly for the keyed unknown figure. Shared helpers draw
// frames, figures, flags and text, and they leave their pen and brush set on the painter, so a
// caller sets its own again before drawing on. Painting must have ended before the pixels are read
// for sepia or finishing.
constexpr double Pi = std::numbers::pi;
const QColor Ink(22, 20, 24);
const QColor Gold(214, 178, 74);

// QImage leaves new memory uninitialised, so the fill is what gives every pixel a defined, opaque
// value before anything is painted over it.
QImage Opaque(int w, int h, const QColor &fill)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// The false asks Finish for a picture without transparency, in contrast to the keyed call in
// Unknown. An active painter must be ended first, since the return expression runs before a local
// painter is destroyed.
QImage Done(QImage &image)
{
    return Finish(image, false, QColor(0, 0, 0));
}

// An old photograph's tones: each pixel's brightness on a brown scale.
void Sepia(QImage &image, const QRect &rect)
{
    // QRect's bottom and right are the last row and column inside the rectangle, hence <= in both
    // loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The three weights add up to 1, so the brightness l runs from 0 for black to 1 for
            // white.
            const double l = (0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c)) / 255.0;
            // Two ramps joined: dark to mid brown, then towards cream. With l = 0.5 the inner mix
            // is at 0.8 and the outer at 0.2. Below l = 0.375 the cream has no share, and from
            // 0.625 the inner mix stays at its mid brown.
            const QColor s =
                Mix(Mix(QColor(40, 26, 14), QColor(150, 112, 70), std::min(1.0, l * 1.6)),
                    QColor(240, 222, 186), std::max(0.0, l * 1.6 - 0.6));
            // rgb() carries full alpha, so this suits only opaque images: a transparent pixel
            // would come out solid.
            image.setPixel(x, y, s.rgb());
        }
}

// The size is set in pixels, not points, so lettering keeps its proportion to the picture whatever
// resolution the paint device reports.
QFont Serif(int pixels, bool bold = true)
{
    QFont font("Liberation Serif");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws the text twice, first in ink one pixel right and down as a shadow, then in its colour on
// top, so that it stands out from a busy background.
void Text(QPainter &p, const QRectF &rect, const QString &text, const QFont &font,
          const QColor &colour, int flags = Qt::AlignCenter)
{
    p.setFont(font);
    p.setPen(Ink);
    p.drawText(rect.translated(1, 1), flags, text);
    p.setPen(colour);
    p.drawText(rect, flags, text);
}

// A panel: a dark ground with a fine grain and an engraved frame.
void Panel(QPainter &p, const QRectF &r, const QColor &ground, const QColor &frame, int seed)
{
    // The gradient runs straight down, from lighter than the ground at the top to darker at the
    // bottom, as if lit from above.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, ground.lighter(118));
    g.setColorAt(1, ground.darker(112));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(r);
    // The caller's number goes into the seed, so panels given different numbers get their own
    // grain.
    Rng rng(Seed("panel", seed));
    p.setPen(QPen(ground.darker(125), 1));
    // One grain line for every three pixels of height, so a panel 90 pixels high gets 30. The
    // frame is drawn afterwards and covers the ends of the lines.
    for (int k = 0; k < static_cast<int>(r.height() / 3); ++k) {
        const double y = r.top() + rng.Uniform(0, r.height());
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y + rng.Uniform(-1, 1)));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(frame, 2));
    // A pen two pixels wide on a path one pixel in covers exactly the outer two pixels. The next
    // line, at 3.5, fills the fourth, which leaves one pixel of ground between the two frames.
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(frame.darker(160), 1));
    p.drawRect(r.adjusted(3.5, 3.5, -3.5, -3.5));
}

// Dark edges at the top and left and light ones at the bottom and right make the area look sunk
// into the panel. The fill comes first, or it would cover the edges' inner halves.
void Inset(QPainter &p, const QRectF &r, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(r);
    p.setPen(QPen(QColor(0, 0, 0, 255), 1));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QPen(fill.lighter(170), 1));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Side 0 is blue and any other side grey. Selection only brightens the same base, so the side can
// still be told.
QColor BoxGround(int side, bool selected)
{
    const QColor base = side == 0 ? QColor(28, 40, 78) : QColor(66, 66, 72);
    return selected ? base.lighter(150) : base;
}

// Lays out four boxes in a grid of two by two: the row is the side, the column tells plain from
// selected. Box n = 3 is side 1, selected, with its corner at (w, h).
QImage Boxes(const ArtFile &file, bool leader)
{
    const int w = leader ? LeaderBoxWidth : UnitBoxWidth;
    const int h = leader ? LeaderBoxHeight : UnitBoxHeight;
    QImage image = Opaque(file._width, file._height, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int n = 0; n < 4; ++n) {
        const int side = n / 2;
        const bool selected = n % 2 == 1;
        const QRectF r(n % 2 * w, n / 2 * h, w, h);
        const QColor frame = selected ? QColor(255, 215, 0)
                                      : (side == 0 ? QColor(120, 146, 210) : QColor(168, 60, 52));
        // The box number doubles as the grain seed, so the four boxes do not show the same lines.
        Panel(p, r, BoxGround(side, selected), frame, n);
        // The picture's frame; the portrait sits at (12, 1), the unit's picture at (13, 5).
        if (leader) {
            Inset(p, QRectF(r.left() + 11, r.top() + 1, 72, 81),
                  BoxGround(side, selected).darker(160));
            Inset(p, QRectF(r.left() + 83, r.top() + 68, 20, 20),
                  BoxGround(side, selected).darker(140));
        } else {
            // The inset starts one pixel left of and above the picture's place, so its dark edges
            // frame the picture. Moving the place where the picture is put means moving this too.
            Inset(p, QRectF(r.left() + 12, r.top() + 4, 72, 88),
                  BoxGround(side, selected).darker(160));
            // The x of 94.5 is the middle of a pixel column, so the antialiased line fills one
            // column instead of blurring over two.
            p.setPen(QPen(frame.darker(130), 1));
            p.drawLine(QPointF(r.left() + 94.5, r.top() + 6),
                       QPointF(r.left() + 94.5, r.bottom() - 6));
        }
    }
    p.end();
    return Done(image);
}

QImage Background(const ArtFile &file, int seed)
{
    // Dark boards that tile: their grain repeats with the picture's size.
    QImage image = Opaque(file._width, file._height, Qt::black);
    for (int y = 0; y < file._height; ++y)
        for (int x = 0; x < file._width; ++x) {
            // u and v go once round the circle across the width and the height. The sines below
            // take them only with whole multipliers, which makes opposite edges meet; a factor
            // such as 2.5 would show a seam.
            const double u = 2 * Pi * x / file._width;
            const double v = 2 * Pi * y / file._height;
            const double grain =
                0.5 * std::sin(v * 9 + std::sin(u * 2) * 1.5) + 0.3 * std::sin(u * 3 + v * 17);
            // The grain lies within 0.8 either way, so the factor stays between 0.916 and 1.084.
            // The seed only shifts the phase of the fine ripple, which tells the two backgrounds
            // apart without breaking the tiling.
            const QColor c =
                Scale(QColor(46, 38, 30), 1 + 0.08 * grain + 0.02 * std::sin(u * 31 + seed));
            image.setPixel(x, y, c.rgb());
        }
    return Done(image);
}

QImage TerrainBox(const ArtFile &file)
{
    QImage image = Opaque(file._width, file._height, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Boxes uses the seeds 0 to 3, so 7 gives this panel a grain of its own.
    Panel(p, QRectF(0, 0, file._width, file._height), QColor(58, 54, 40), Gold, 7);
    p.end();
    return Done(image);
}

QImage NameStrip(const ArtFile &file)
{
    QImage image = Opaque(file._width, file._height, Qt::black);
    QPainter p(&image);
    // Antialiasing stays off here, so the light and dark lines below fill exactly the first and
    // the last pixel row.
    QLinearGradient g(0, 0, 0, file._height);
    g.setColorAt(0, QColor(96, 80, 56));
    g.setColorAt(0.5, QColor(60, 48, 32));
    g.setColorAt(1, QColor(40, 30, 20));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(150, 126, 84));
    p.drawLine(0, 0, file._width - 1, 0);
    p.setPen(QColor(20, 14, 8));
    p.drawLine(0, file._height - 1, file._width - 1, file._height - 1);
    p.end();
    return Done(image);
}

// A unit's picture: its arm in the variant's uniform before a sky and a field.
void UnitPicture(QPainter &p, const QRectF &r, int variant)
{
    // The variant is used as an index without a check. Pictures passes the cell number, so a unit
    // sheet may not have more cells than ArtVariants has entries, and the cells follow that
    // table's order.
    const ArtVariant &v = ArtVariants[static_cast<std::size_t>(variant)];
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(150, 180, 210));
    sky.setColorAt(0.6, QColor(226, 218, 190));
    p.fillRect(r, sky);
    const bool boat = v._arm == VariantArm::Gunboat;
    // The ground takes the lowest 28 per cent of the picture, water for a gunboat and grass for
    // the other arms. The base point at 90 per cent of the height therefore lies on it, below the
    // horizon.
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.72, r.width(), r.height() * 0.28),
               boat ? QColor(70, 110, 150) : QColor(104, 130, 70));
    const Uniform u = UniformOfVariant(variant);
    const QPointF base(r.center().x(), r.top() + r.height() * 0.9);
    switch (v._arm) {
    case VariantArm::Infantry:
        Soldier(p, base + QPointF(-6, 0), 66, 1, u, false);
        // The second soldier is smaller and stands six pixels higher, so he seems further off.
        // Both wear the same uniform.
        Soldier(p, base + QPointF(16, -6), 50, 1, u, false);
        break;
    case VariantArm::Artillery:
        Gun(p, base + QPointF(4, -2), 44, 1, false);
        Soldier(p, base + QPointF(-18, 0), 54, 1, u, false);
        break;
    case VariantArm::Cavalry:
        Horseman(p, base + QPointF(0, 2), 64, 1, &u,
                 v._side == 0 ? QColor(120, 78, 46) : QColor(90, 60, 40));
        break;
    case VariantArm::Gunboat:
        // A boat has no uniform: it takes the side's colour and the variant's style instead.
        Boat(p, base + QPointF(0, -4), 64, 1, SideColour(v._side), v._style);
        break;
    }
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::NoBrush);
    // The frame comes last, over any figure that reaches the edge, and its half-pixel inset puts
    // it on the outermost ring of pixels.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

// A portrait, head and shoulders in a dark civilian-cut coat: no side's colours unless asked.
void Portrait(QPainter &p, const QRectF &r, int number, int uniform_side)
{
    // The generator varies only the neck, a civilian coat and the width of the face; the other
    // features follow from number. Draws are taken in sequence, so a new one put in early changes
    // everything drawn after it.
    Rng rng(Seed("portrait", number, uniform_side));
    QRadialGradient back(r.center(), r.width() * 0.8);
    back.setColorAt(0, QColor(214, 196, 160));
    back.setColorAt(1, QColor(110, 90, 64));
    p.fillRect(r, back);
    const QPointF neck(r.center().x() + rng.Uniform(-2, 2), r.top() + r.height() * 0.62);
    // Side 0 gets blue and side 1 grey. Any other value, such as the -1 of the leader sheets, gets
    // a dark coat of slightly random shade, and only this case takes draws from the generator.
    const QColor coat = uniform_side == 0   ? QColor(30, 42, 86)
                        : uniform_side == 1 ? QColor(118, 120, 128)
                                            : QColor(34 + rng.Below(20), 30 + rng.Below(14), 28);
    // Shoulders, collar and shirt.
    p.setPen(QPen(Ink, 1));
    p.setBrush(coat);
    QPainterPath shoulders;
    shoulders.moveTo(r.left() + 4, r.bottom());
    shoulders.cubicTo(QPointF(r.left() + 6, neck.y() + 6), QPointF(neck.x() - 14, neck.y()),
                      neck + QPointF(0, 2));
    shoulders.cubicTo(QPointF(neck.x() + 14, neck.y()), QPointF(r.right() - 6, neck.y() + 6),
                      QPointF(r.right() - 4, r.bottom()));
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setBrush(QColor(236, 232, 220));
    p.drawPolygon(QPolygonF({neck + QPointF(-6, 1), neck + QPointF(6, 1), neck + QPointF(0, 12)}));
    // Only a uniformed figure gets the three buttons down the coat and the two shoulder straps,
    // which mirror each other at 8 to 20 pixels from either side.
    if (uniform_side >= 0) {
        p.setBrush(QColor(220, 186, 70));
        for (int k = 0; k < 3; ++k)
            p.drawEllipse(neck + QPointF(0, 14 + k * 5), 1.3, 1.3);
        p.drawRect(QRectF(r.left() + 8, neck.y() + 8, 12, 4));
        p.drawRect(QRectF(r.right() - 20, neck.y() + 8, 12, 4));
    }
    // Face, hair and beard.
    static const QColor Skins[] = {QColor(232, 196, 164), QColor(222, 180, 146),
                                   QColor(206, 160, 124), QColor(238, 206, 176)};
    static const QColor Hairs[] = {QColor(40, 30, 24),  QColor(92, 60, 34), QColor(150, 150, 146),
                                   QColor(130, 76, 40), QColor(60, 44, 30), QColor(196, 192, 184)};
    // number must not be negative, as the remainders index the tables. Number 3 gives skin 3, hair
    // (1 + 9) % 6 = 4, beard 3 and, being a multiple of 3, a hat. These choices repeat together
    // after 60 numbers.
    const QColor skin = Skins[number % 4];
    const QColor hair = Hairs[(number / 2 + number * 3) % 6];
    const QPointF face = neck - QPointF(0, r.height() * 0.2);
    const double fw = r.width() * 0.16 + rng.Uniform(-1, 1.5);
    const double fh = r.height() * 0.2;
    p.setBrush(hair);
    // The hair is a full ellipse set a quarter of the face's half-height higher. The face drawn
    // over it leaves a rim at the top and sides, so swapping the two would hide the face.
    p.drawEllipse(face - QPointF(0, fh * 0.25), fw * 1.1, fh * 1.0);
    p.setBrush(skin);
    p.drawEllipse(face, fw, fh);
    // 0 is clean-shaven, 1 a full beard, 3 a long one, 2 a moustache, and 4 a moustache with a
    // tuft on the chin.
    const int beard = number % 5;
    p.setBrush(hair);
    if (beard == 1 || beard == 3) {
        // A full beard, or a long one.
        QPainterPath b;
        b.moveTo(face + QPointF(-fw, 0));
        // A curve like this reaches three quarters of the way to its control points: 1.4 ends at
        // 1.05 face half-heights, just below the chin, and 1.9 at about 1.43.
        b.cubicTo(face + QPointF(-fw, fh * (beard == 3 ? 1.9 : 1.4)),
                  face + QPointF(fw, fh * (beard == 3 ? 1.9 : 1.4)), face + QPointF(fw, 0));
        // The way back dips only to about 0.38 of the half-height, so the beard is a crescent that
        // leaves the upper face free.
        b.cubicTo(face + QPointF(fw * 0.6, fh * 0.5), face + QPointF(-fw * 0.6, fh * 0.5),
                  face + QPointF(-fw, 0));
        p.drawPath(b);
    }
    if (beard == 2 || beard == 4) p.drawEllipse(face + QPointF(0, fh * 0.42), fw * 0.6, fh * 0.14);
    if (beard == 4) p.drawEllipse(face + QPointF(0, fh * 0.85), fw * 0.25, fh * 0.3);
    p.setBrush(Ink);
    p.drawEllipse(face + QPointF(-fw * 0.4, -fh * 0.12), 1.2, 1.0);
    p.drawEllipse(face + QPointF(fw * 0.4, -fh * 0.12), 1.2, 1.0);
    if (number % 3 == 0) {
        // A black hat.
        p.setBrush(QColor(26, 22, 20));
        // The brim ends at 0.78 half-heights above the middle of the face, well clear of the eyes
        // at 0.12. The crown drawn next overlaps it by a tenth, so no gap shows between them.
        p.drawRect(QRectF(face.x() - fw * 1.5, face.y() - fh * 1.0, fw * 3.0, fh * 0.22));
        p.drawRoundedRect(QRectF(face.x() - fw * 0.95, face.y() - fh * 1.65, fw * 1.9, fh * 0.75),
                          3, 3);
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The unknown figure: a dark shape with a question mark.
void UnknownFigure(QPainter &p, const QRectF &r, int side, bool portrait_sized)
{
    const QPointF c(r.center().x(), r.top() + r.height() * (portrait_sized ? 0.45 : 0.4));
    // More than half of the mix is near black, so the figure reads as a shadow with just a hint of
    // its side's colour.
    const QColor shade = Mix(SideColour(side), QColor(20, 20, 24), 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(c, r.width() * 0.16, r.height() * 0.15);
    QPainterPath body;
    body.moveTo(r.left() + r.width() * 0.12, r.bottom() - 1);
    body.cubicTo(QPointF(r.left() + r.width() * 0.15, c.y() + r.height() * 0.2),
                 QPointF(r.right() - r.width() * 0.15, c.y() + r.height() * 0.2),
                 QPointF(r.right() - r.width() * 0.12, r.bottom() - 1));
    body.closeSubpath();
    p.drawPath(body);
    QFont font = Serif(static_cast<int>(r.height() * 0.34));
    QPainterPath mark;
    // The mark is a path and not drawn text, so it can have an outline and be measured by its real
    // shape.
    mark.addText(0, 0, font, "?");
    // Moves the middle of the glyph's bounding box to the wanted point. The text was placed by its
    // baseline at the origin, which says nothing of where its middle is.
    mark.translate(QPointF(c.x(), c.y() + r.height() * 0.32) - mark.boundingRect().center());
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(240, 226, 180));
    p.drawPath(mark);
}

QImage Pictures(const ArtFile &file, bool colour, int kind)
{
    // kind 0 unit pictures, 1 portraits, 2 anonymous portraits (a row per side).
    QImage image = Opaque(file._width, file._height, QColor(60, 50, 40));
    {
        // The inner block destroys the painter at its end, before Sepia and Done work on the
        // pixels.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (std::size_t n = 0; n < file._cells.size(); ++n) {
            const ArtRect &c = file._cells[n]._rect;
            const QRectF r(c._x, c._y, c._w, c._h);
            p.save();
            // Figures may reach past their cell, and the clip keeps them off the neighbours. It
            // lasts only until the restore, along with any pen or brush the painters set.
            p.setClipRect(r);
            const int number = static_cast<int>(n);
            if (kind == 0) {
                UnitPicture(p, r, number);
            } else if (kind == 1) {
                Portrait(p, r, number, -1);
            } else {
                // On the anonymous sheet the row is the side. The first column holds the unknown
                // figure, the others uniformed portraits.
                const int side = number / PictureColumns;
                if (number % PictureColumns == 0) {
                    QRadialGradient back(r.center(), r.width() * 0.8);
                    back.setColorAt(0, QColor(190, 176, 146));
                    back.setColorAt(1, QColor(96, 80, 60));
                    // UnknownFigure paints no background of its own, so the cell gets one here.
                    // Portrait fills its own.
                    p.fillRect(r, back);
                    UnknownFigure(p, r, side, true);
                } else {
                    // Adding 100 gives other features than the leader of the same cell number has:
                    // cell 1 becomes 101, with hair 5 where leader 1 has hair 3.
                    Portrait(p, r, 100 + number, side);
                }
            }
            p.restore();
        }
    }
    // Both versions come from the same drawing and differ only in this step, so they match in
    // every outline.
    if (!colour) Sepia(image, image.rect());
    return Done(image);
}

QImage Unknown(const ArtFile &file)
{
    // This sheet starts transparent, unlike the panels, because the figure is laid over something
    // else.
    QImage image = NewSheet(file._width, file._height);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int side = 0; side < 2; ++side)
            UnknownFigure(p,
                          QRectF(side * UnitPictureWidth, 0, UnitPictureWidth, UnitPictureHeight),
                          side, false);
    }
    // Keyed: the empty surroundings stay transparent, and the dark colour is what the half-covered
    // edge pixels are seen against.
    return Finish(image, true, QColor(40, 40, 50));
}

QImage Arrow(const ArtFile &file, char direction, char state)
{
    QImage image = Opaque(file._width, file._height, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, file._width, file._height);
    // In the state, D means pressed and X disabled; any other letter gives the normal button. The
    // D of the direction, down, is a separate argument.
    const bool pressed = state == 'D';
    const bool disabled = state == 'X';
    // The shading runs along the arrow's axis, across for left and right, downwards for the rest.
    QLinearGradient g(r.topLeft(),
                      direction == 'L' || direction == 'R' ? r.topRight() : r.bottomLeft());
    g.setColorAt(0, pressed ? QColor(50, 40, 28) : QColor(110, 92, 64));
    g.setColorAt(1, pressed ? QColor(80, 66, 46) : QColor(56, 44, 30));
    p.fillRect(r, g);
    // Pressing swaps the light and dark edges, so the button looks sunk instead of raised. The
    // arrow also moves a pixel right and down with it.
    p.setPen(QPen(pressed ? QColor(20, 14, 8) : QColor(160, 136, 96), 1));
    p.drawLine(r.topLeft(), r.topRight() - QPointF(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPointF(0, 1));
    p.setPen(QPen(pressed ? QColor(160, 136, 96) : QColor(20, 14, 8), 1));
    p.drawLine(r.bottomLeft() - QPointF(0, 1), r.bottomRight() - QPointF(1, 1));
    p.drawLine(r.topRight() - QPointF(1, 0), r.bottomRight() - QPointF(1, 1));
    const QPointF c = r.center() + (pressed ? QPointF(1, 1) : QPointF(0, 0));
    // The arrow is sized by the shorter side: with 20 pixels s is 6.4, the tip lies 6.4 from the
    // centre and the base 5.12 behind it.
    const double s = std::min(r.width(), r.height()) * 0.32;
    QPolygonF tri;
    switch (direction) {
    case 'U':
        tri << c + QPointF(0, -s) << c + QPointF(s * 1.6, s * 0.8)
            << c + QPointF(-s * 1.6, s * 0.8);
        break;
    case 'D':
        tri << c + QPointF(0, s) << c + QPointF(s * 1.6, -s * 0.8)
            << c + QPointF(-s * 1.6, -s * 0.8);
        break;
    case 'L':
        tri << c + QPointF(-s, 0) << c + QPointF(s * 0.8, s * 1.6)
            << c + QPointF(s * 0.8, -s * 1.6);
        break;
    // Any letter other than U, D or L points right.
    default:
        tri << c + QPointF(s, 0) << c + QPointF(-s * 0.8, s * 1.6)
            << c + QPointF(-s * 0.8, -s * 1.6);
        break;
    }
    p.setPen(QPen(Ink, 1));
    p.setBrush(disabled ? QColor(110, 100, 90) : QColor(240, 210, 110));
    p.drawPolygon(tri);
    p.end();
    return Done(image);
}

// ---------------------------------------------------------------------------------------------
// Screens

void Banner(QPainter &p, const QRectF &r, int side)
{
    // A side's flag: the Union's blue field with stars, the Confederacy's grey with a red border.
    p.setPen(QPen(Ink, 1));
    // All inner measures are shares of the height, so the same flag works 30 pixels high in the
    // phase box and 130 on a victory screen. The painter is left without a pen.
    if (side == 0) {
        p.setBrush(QColor(34, 52, 120));
        p.drawRect(r);
        p.setBrush(QColor(240, 236, 220));
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 8; ++k) {
            // Eight stars, 45 degrees apart. The ring and a star's radius together take 0.33 of
            // the height, which keeps them inside the field.
            const double a = 2 * Pi * k / 8;
            p.drawEllipse(r.center() + QPointF(std::cos(a), std::sin(a)) * r.height() * 0.28,
                          r.height() * 0.05, r.height() * 0.05);
        }
    } else {
        p.setBrush(QColor(170, 40, 36));
        p.drawRect(r);
        p.setBrush(QColor(150, 152, 158));
        p.drawRect(r.adjusted(r.height() * 0.12, r.height() * 0.12, -r.height() * 0.12,
                              -r.height() * 0.12));
        p.setBrush(QColor(240, 236, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.center(), r.height() * 0.12, r.height() * 0.12);
    }
}

void PhaseEmblem(QPainter &p, QPointF c, double s, int column)
{
    const QColor ink(60, 40, 24);
    // All strokes scale with s: at the phase box's 46 the pen is about 3.7 pixels wide.
    QPen pen(ink, s * 0.08);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (column) {
    case 0: // movement: arrows marching on
        for (int k = 0; k < 3; ++k) {
            // k - 1 runs over -1, 0 and 1, so the three chevrons are centred on c.
            const QPointF a = c + QPointF((k - 1) * s * 0.35, 0);
            p.drawLine(a + QPointF(-s * 0.15, -s * 0.3), a + QPointF(s * 0.15, 0));
            p.drawLine(a + QPointF(s * 0.15, 0), a + QPointF(-s * 0.15, s * 0.3));
        }
        break;
    case 1:
    // Columns 1 and 2 share this emblem, as they share their title in PhaseBox.
    case 2: // defensive fire: a musket behind a breastwork
        p.drawLine(c + QPointF(-s * 0.5, s * 0.3), c + QPointF(s * 0.5, s * 0.3));
        p.drawLine(c + QPointF(-s * 0.3, s * 0.1), c + QPointF(s * 0.45, -s * 0.35));
        p.setBrush(QColor(250, 200, 80));
        p.setPen(Qt::NoPen);
        p.drawEllipse(c + QPointF(s * 0.52, -s * 0.4), s * 0.1, s * 0.1);
        break;
    case 3: { // offensive fire: a gun and its smoke
        p.drawLine(c + QPointF(-s * 0.4, s * 0.1), c + QPointF(s * 0.3, -s * 0.15));
        // The brush is still empty here, so the wheel is only a ring; the smoke after it is filled
        // and has no outline.
        p.drawEllipse(c + QPointF(-s * 0.25, s * 0.2), s * 0.16, s * 0.16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 160, 150));
        p.drawEllipse(c + QPointF(s * 0.45, -s * 0.25), s * 0.16, s * 0.12);
        break;
    }
    default: // melee: crossed sabres
        p.drawLine(c + QPointF(-s * 0.4, s * 0.35), c + QPointF(s * 0.4, -s * 0.4));
        p.drawLine(c + QPointF(s * 0.4, s * 0.35), c + QPointF(-s * 0.4, -s * 0.4));
        p.drawLine(c + QPointF(-s * 0.3, s * 0.15), c + QPointF(-s * 0.15, s * 0.3));
        p.drawLine(c + QPointF(s * 0.3, s * 0.15), c + QPointF(s * 0.15, s * 0.3));
        break;
    }
}

QImage PhaseBox(const ArtFile &file)
{
    // Indexed by column, so the order must match the cases of PhaseEmblem, and PhaseBoxColumns may
    // not go beyond these five.
    static const char *Phases[] = {"Movement Phase", "Defensive Fire Phase", "Defensive Fire Phase",
                                   "Offensive Fire Phase", "Melee Phase"};
    QImage image = Opaque(file._width, file._height, QColor(20, 16, 12));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (int row = 0; row < PhaseBoxRows; ++row)
        for (int column = 0; column < PhaseBoxColumns; ++column) {
            const ArtRect c = PhaseBoxCell(column, row);
            const QRectF r(c._x, c._y, c._w, c._h);
            // Row j names side j; which row a phase shows is the phase box's own rule.
            const int side = row;
            QLinearGradient paper(r.topLeft(), r.bottomRight());
            paper.setColorAt(0, QColor(236, 222, 186));
            paper.setColorAt(1, QColor(206, 186, 144));
            p.fillRect(r, paper);
            p.setPen(QPen(QColor(90, 64, 36), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(3, 3, -3, -3));
            p.setPen(QPen(QColor(90, 64, 36), 1));
            p.drawRect(r.adjusted(7, 7, -7, -7));
            Banner(p, QRectF(r.right() - 62, r.top() + 14, 46, 30), side);
            PhaseEmblem(p, QPointF(r.right() - 40, r.top() + 80), 46, column);
            p.setFont(Serif(15));
            p.setPen(QColor(60, 36, 20));
            // The text starts 12 pixels in and ends 72 before the right edge, ten short of the
            // flag. A wider flag or emblem needs a narrower text.
            p.drawText(QRectF(r.left() + 12, r.top() + 14, r.width() - 84, 22),
                       Qt::AlignLeft | Qt::AlignVCenter, side == 0 ? "Union" : "Confederate");
            // The fire phases have the longer titles, so they get smaller letters to wrap within
            // the 50 pixels of height.
            p.setFont(Serif(column == 1 || column == 2 || column == 3 ? 19 : 22));
            p.drawText(QRectF(r.left() + 12, r.top() + 40, r.width() - 84, 50),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, Phases[column]);
            // The plaque that "Turn %d of %d" is written on, centred on x 49 from y 106.
            const QRectF plaque(r.left() + PhaseBoxTurnX - 45, r.top() + PhaseBoxTurnY - 3, 90, 22);
            p.setPen(QPen(QColor(150, 120, 70), 1));
            p.setBrush(QColor(36, 28, 20));
            p.drawRoundedRect(plaque, 3, 3);
        }
    p.end();
    return Done(image);
}

QImage Victory(const ArtFile &file, char who)
{
    QImage image = Opaque(file._width, file._height, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double w = file._width;
    const double h = file._height;
    QLinearGradient sky(0, 0, 0, h * 0.65);
    sky.setColorAt(0, who == 'n' ? QColor(80, 84, 96) : QColor(40, 70, 130));
    sky.setColorAt(1, who == 'n' ? QColor(190, 170, 140) : QColor(226, 180, 110));
    p.fillRect(QRectF(0, 0, w, h), sky);
    // Hills, the field and drifting smoke.
    Rng rng(Seed("victory", who));
    // The layers go from far to near, each starting a tenth of the height lower and filled down to
    // the bottom edge, so a nearer one covers the foot of the one behind.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        const double y0 = h * (0.55 + layer * 0.1);
        hills.moveTo(0, h);
        // x counts in 800ths of the width whatever the picture's size, and as 20 divides 800 the
        // last point lands exactly on the right edge.
        for (int x = 0; x <= 800; x += 20)
            hills.lineTo(x * w / 800,
                         y0 + std::sin(x * 0.01 + layer * 2 + rng.Uniform(0, 0.2)) * 18);
        hills.lineTo(w, h);
        hills.closeSubpath();
        p.setPen(Qt::NoPen);
        // The 2.0 keeps the division from being a whole-number one: the layers mix at 0, 0.5 and
        // 1, where 2 would give 0, 0 and 1.
        p.setBrush(Mix(QColor(70, 90, 50), QColor(40, 56, 30), layer / 2.0));
        p.drawPath(hills);
    }
    p.setBrush(QColor(200, 196, 186));
    for (int k = 0; k < 14; ++k)
        p.drawEllipse(QPointF(rng.Uniform(0, w), rng.Uniform(h * 0.45, h * 0.7)),
                      rng.Uniform(30, 80), rng.Uniform(12, 26));
    // The flag: held high for the victor, furled flags of both for a drawn battle.
    const QPointF pole(w * 0.5, h * 0.82);
    p.setPen(QPen(QColor(70, 50, 30), 6));
    if (who == 'n') {
        // Both poles are drawn before the first flag because Banner changes the pen. The left flag
        // ends and the right one begins at its pole's top, 40 pixels from the middle.
        p.drawLine(pole + QPointF(-80, 0), pole + QPointF(-40, -230));
        p.drawLine(pole + QPointF(80, 0), pole + QPointF(40, -230));
        Banner(p, QRectF(pole.x() - 150, pole.y() - 230, 110, 70), 0);
        Banner(p, QRectF(pole.x() + 40, pole.y() - 230, 110, 70), 1);
    } else {
        p.drawLine(pole, pole + QPointF(0, -320));
        Banner(p, QRectF(pole.x(), pole.y() - 320, 200, 130), who == 'u' ? 0 : 1);
    }
    const QString title =
        who == 'u' ? "UNION VICTORY" : (who == 'c' ? "CONFEDERATE VICTORY" : "A DRAWN BATTLE");
    Text(p, QRectF(0, h * 0.06, w, 80), title, Serif(56), QColor(246, 226, 160));
    p.end();
    return Done(image);
}

} // namespace

// Returns a null image when no name matches, which a caller can tell by isNull(). Names are
// matched exactly, with upper and lower case distinct.
QImage DrawPanels(const ArtFile &file)
{
    const std::string &name = file._name;
    // Without a slash rfind gives npos, and npos + 1 wraps round to 0, so the whole name is the
    // stem.
    const std::string stem = name.substr(name.rfind('/') + 1);
    // Searching backwards from position 0 can only match at the start, which makes this a test for
    // a prefix.
    if (name.rfind(InfoArtFolder, 0) == 0) {
        if (stem == "Unitbox.bmp") return Boxes(file, false);
        if (stem == "Leaderbox.bmp") return Boxes(file, true);
        if (stem == "BlankboxH.bmp") return Background(file, 1);
        if (stem == "BlankboxV.bmp") return Background(file, 2);
        if (stem == "TerrainH.bmp" || stem == "TerrainV.bmp") return TerrainBox(file);
        if (stem == "Unitname.bmp") return NameStrip(file);
        const bool colour = stem.find(" color") != std::string::npos;
        if (stem.rfind("Units", 0) == 0) return Pictures(file, colour, 0);
        if (stem.rfind("Leaders", 0) == 0) return Pictures(file, colour, 1);
        if (stem.rfind("Anon", 0) == 0) return Pictures(file, colour, 2);
        if (stem == "Unknown.bmp") return Unknown(file);
        // The direction follows "Shift" and the state stands just before the four characters of
        // the extension: "ShiftLX.bmp" gives L and X.
        if (stem.rfind("Shift", 0) == 0) return Arrow(file, stem[5], stem[stem.size() - 5]);
    }
    if (name.rfind(ScreensArtFolder, 0) == 0) {
        if (stem == "phasebox.bmp") return PhaseBox(file);
        // Twelve characters are one letter plus the eleven of "victory.bmp". The length is tested
        // first, so substr(1) never meets an empty stem, on which it would throw.
        if (stem.size() == 12 && stem.substr(1) == "victory.bmp") return Victory(file, stem[0]);
    }
    return {};
}

} // namespace art
