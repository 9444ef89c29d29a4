// Paints the soldiers, horses, guns, wagons and boats of the 3D figure sheets and the panel's unit
// pictures.

#include "tools/art/Figures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace art {

// Turns a side, style and arm into uniform colours, and paints small figures from plain shapes
// scaled by a single height or length. Each figure is built up from a base point with y growing
// downwards, so parts above the ground have negative offsets. The painting functions turn a facing
// into a screen direction through FacingOnGround and OnScreen, and the order of their draw calls
// matters because later shapes cover earlier ones. Team draws its pair with Horseman, passing no
// rider. The painter's state is not saved or restored, so pen and brush are left changed for the
// caller.
QColor SideColour(int side)
{
    return side == 0 ? QColor(38, 62, 140) : QColor(122, 124, 132);
}

QColor SideLight(int side)
{
    return side == 0 ? QColor(104, 136, 214) : QColor(186, 188, 194);
}

// Works in layers, later ones overriding earlier: side and style give the base colours, zouave
// infantry then replace trousers, hat and trim but keep the coat, and gunboat crews replace only
// the coat. Any side other than 0 takes the second palette.
Uniform UniformOf(int side, int style, VariantArm arm)
{
    // Branch colours: infantry light blue, artillery red, cavalry yellow; boats' crews in navy.
    QColor trim = arm == VariantArm::Artillery ? QColor(196, 40, 36)
                  : arm == VariantArm::Cavalry ? QColor(226, 190, 40)
                                               : QColor(110, 160, 220);
    Uniform u;
    u._skin = QColor(226, 184, 148);
    if (side == 0) {
        u._coat = style == 1 ? QColor(26, 40, 92) : QColor(34, 50, 110);
        u._trousers = QColor(112, 140, 190);
        u._hat = QColor(30, 40, 80);
    } else {
        u._coat = style == 1 ? QColor(150, 128, 92) : QColor(128, 130, 138); // butternut or grey
        u._trousers = style == 1 ? QColor(136, 116, 84) : QColor(110, 112, 120);
        u._hat = style == 0 ? QColor(96, 96, 104) : QColor(84, 70, 52); // kepi or slouch hat
    }
    // Style 2 is special for infantry only. Cavalry of side 1 with style 2, for example, keeps the
    // grey coat and the slouch hat chosen above.
    if (style == 2 && arm == VariantArm::Infantry) {
        // Zouaves: short jackets, baggy red trousers, a fez.
        u._zouave = true;
        u._trousers = QColor(180, 36, 32);
        u._hat = QColor(170, 30, 30);
        trim = QColor(226, 190, 40);
    }
    if (arm == VariantArm::Gunboat) u._coat = QColor(20, 26, 50);
    // Stored last because the zouave branch may have replaced the arm's colour.
    u._trim = trim;
    return u;
}

// The variant must be a valid index into ArtVariants, as it is used without a range check.
Uniform UniformOfVariant(int variant)
{
    const ArtVariant &v = ArtVariants[static_cast<std::size_t>(variant)];
    return UniformOf(v._side, v._style, v._arm);
}

QPointF FacingOnGround(int facing)
{
    // Steps of 60 degrees clockwise from Up, with negative y pointing away from the viewer. No
    // entry is zero, which lets the painters below divide by the length of the projected vector.
    static const QPointF Facings[] = {{0, -1}, {0.866, -0.5}, {0.866, 0.5},
                                      {0, 1},  {-0.866, 0.5}, {-0.866, -0.5}};
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives 5,
    // and 7 gives 1.
    return Facings[((facing % 6) + 6) % 6];
}

// The result is no longer a unit vector: facing 1 becomes (0.866, -0.25), about 0.90 long, and Up
// shrinks to 0.5. Painters that need a true direction normalise it again.
QPointF OnScreen(QPointF ground)
{
    return {ground.x(), ground.y() * 0.5};
}

namespace {

// The floor of 0.7 applies up to a size of about 11.7. Callers scale the result further, so a
// drawn line can still be thinner than that.
double Pen(double h)
{
    return std::max(0.7, h * 0.06);
}

} // namespace

void Soldier(QPainter &p, QPointF base, double h, int facing, const Uniform &uniform, bool running)
{
    const QPointF dir = OnScreen(FacingOnGround(facing));
    const QColor ink(24, 20, 18);
    const double w = h * 0.26;
    p.setPen(QPen(ink, Pen(h) * 0.6));
    // Legs, apart when running.
    p.setBrush(uniform._trousers);
    // For h = 100 the width is 26, so the outer edge of each foot lies 13 from the centre when
    // standing and 24.7 when running.
    const double spread = running ? w * 0.7 : w * 0.25;
    p.drawPolygon(
        QPolygonF({base + QPointF(-spread - w * 0.25, 0), base + QPointF(-w * 0.1, -h * 0.42),
                   base + QPointF(w * 0.1, -h * 0.42), base + QPointF(spread + w * 0.25, 0),
                   base + QPointF(spread - w * 0.1, 0), base + QPointF(0, -h * 0.25),
                   base + QPointF(-spread + w * 0.1, 0)}));
    // Coat, leaning when running.
    const QPointF lean(running ? dir.x() * h * 0.12 : 0, 0);
    p.setBrush(uniform._coat);
    // Spans 0.38h to 0.8h above the ground, so it covers the leg tops at 0.42h and is itself
    // overlapped by the head, whose lower edge is at 0.78h.
    const QRectF coat(base.x() - w / 2 + lean.x(), base.y() - h * 0.8, w, h * 0.42);
    p.drawRoundedRect(coat, w * 0.2, w * 0.2);
    p.setPen(QPen(uniform._trim, Pen(h) * 0.7));
    p.drawLine(coat.bottomLeft() + QPointF(0, -h * 0.04),
               coat.bottomRight() + QPointF(0, -h * 0.04));
    // Head and hat.
    const QPointF head(base.x() + lean.x(), base.y() - h * 0.87);
    p.setPen(QPen(ink, Pen(h) * 0.5));
    p.setBrush(uniform._skin);
    p.drawEllipse(head, h * 0.085, h * 0.09);
    p.setBrush(uniform._hat);
    if (uniform._zouave)
        p.drawRect(QRectF(head.x() - h * 0.06, head.y() - h * 0.15, h * 0.12, h * 0.08));
    else
        p.drawPolygon(
            QPolygonF({head + QPointF(-h * 0.1, -h * 0.05), head + QPointF(h * 0.1, -h * 0.05),
                       head + QPointF(h * 0.06, -h * 0.15), head + QPointF(-h * 0.08, -h * 0.14)}));
    // Running figures carry no musket, so anything added below is drawn for standing ones only.
    if (running) return;
    // The musket, levelled toward the facing.
    const QPointF shoulder = head + QPointF(0, h * 0.18);
    p.setPen(QPen(QColor(70, 52, 36), Pen(h) * 0.9));
    // The 0.25 lifts the barrel to suit the oblique view: it climbs for the facings away from the
    // viewer, lies level for facings 2 and 4, and dips only for Down.
    const QPointF aim = QPointF(dir.x(), dir.y() - 0.25) * h * 0.55;
    p.drawLine(shoulder - aim * 0.3, shoulder + aim);
}

void Horseman(QPainter &p, QPointF base, double l, int facing, const Uniform *rider,
              const QColor &horse)
{
    const QPointF dir = OnScreen(FacingOnGround(facing));
    const QPointF along = dir / std::hypot(dir.x(), dir.y());
    const QColor ink(24, 20, 18);
    // Seen end on (Up or Down) the horse is short; seen from the side, long.
    const double side = std::abs(along.x());
    // The half length runs from 0.12l for Up and Down to about 0.29l for the four diagonal
    // facings.
    const double rx = l * 0.3 * (0.4 + 0.6 * side);
    const double ry = l * 0.14;
    const QPointF body = base - QPointF(0, l * 0.34);
    // True for facings 0, 1 and 5: the diagonals give about -0.28 after normalising, which passes
    // the threshold.
    const bool head_behind = along.y() < -0.2;
    const double leg = std::max(1.0, l * 0.055);
    // Sets its own pen and brush, so the body must set its pen again afterwards. Exactly one of
    // the two calls below runs.
    auto neck_and_head = [&]() {
        const QPointF shoulder = body + along * rx * 0.65 + QPointF(0, -ry * 0.3);
        const QPointF poll = body + along * (rx * 1.05 + l * 0.05) + QPointF(0, -l * 0.27);
        p.setPen(QPen(ink, Pen(l) * 0.5));
        p.setBrush(horse);
        const QPointF n(-along.y(), along.x());
        p.drawPolygon(QPolygonF({shoulder - QPointF(0, ry * 0.5), poll + QPointF(0, -l * 0.02),
                                 poll + QPointF(0, l * 0.07), shoulder + QPointF(0, ry * 0.6)}));
        p.drawEllipse(poll + along * l * 0.06 + QPointF(0, l * 0.03), l * (0.05 + 0.05 * side),
                      l * 0.055);
        (void)n;
    };
    // Legs, tail, body, then neck and head in front (or first, when the horse faces away).
    p.setPen(QPen(horse.darker(140), leg, Qt::SolidLine, Qt::RoundCap));
    for (int k = 0; k < 4; ++k) {
        const double t = (k < 2 ? -0.62 : 0.62) * rx;
        // The first two legs are the hind pair. The sideways shift of every second leg keeps a
        // pair from merging into one line when the horse is seen end on.
        const QPointF hip = body + along * t + QPointF((k % 2) * l * 0.04, ry * 0.4);
        p.drawLine(hip, QPointF(hip.x() + (k % 2) * l * 0.02, base.y()));
    }
    p.setPen(QPen(horse.darker(170), std::max(1.0, l * 0.05), Qt::SolidLine, Qt::RoundCap));
    const QPointF croup = body - along * rx * 0.95;
    p.drawLine(croup, croup - along * l * 0.06 + QPointF(0, l * 0.2));
    if (head_behind) neck_and_head();
    p.setPen(QPen(ink, Pen(l) * 0.6));
    p.setBrush(horse);
    p.drawEllipse(body, rx, ry);
    if (!head_behind) neck_and_head();
    // Team relies on this to draw horses in harness without a rider.
    if (rider == nullptr) return;
    const double h = l * 0.72;
    const QPointF seat = body - QPointF(0, ry * 0.7);
    p.setPen(QPen(ink, Pen(h) * 0.5));
    p.setBrush(rider->_trousers);
    // The rider has no separate legs: this block hangs from the seat over the horse's flank, which
    // is already painted.
    p.drawRect(QRectF(seat.x() - h * 0.1, seat.y() - h * 0.04, h * 0.2, ry * 1.1));
    p.setBrush(rider->_coat);
    const QRectF torso(seat.x() - h * 0.12, seat.y() - h * 0.4, h * 0.24, h * 0.4);
    p.drawRoundedRect(torso, h * 0.05, h * 0.05);
    p.setPen(QPen(rider->_trim, Pen(h) * 0.7));
    p.drawLine(torso.bottomLeft(), torso.bottomRight());
    p.setPen(QPen(ink, Pen(h) * 0.5));
    p.setBrush(rider->_skin);
    const QPointF face = seat - QPointF(0, h * 0.48);
    p.drawEllipse(face, h * 0.085, h * 0.09);
    p.setBrush(rider->_hat);
    p.drawPolygon(
        QPolygonF({face + QPointF(-h * 0.11, -h * 0.04), face + QPointF(h * 0.11, -h * 0.04),
                   face + QPointF(h * 0.06, -h * 0.15), face + QPointF(-h * 0.08, -h * 0.14)}));
    // A sabre raised toward the facing.
    p.setPen(QPen(QColor(210, 210, 220), Pen(h) * 0.7));
    const QPointF hand = seat - QPointF(0, h * 0.3);
    // The rise is the same for every facing, and the small constant x offset keeps the sabre
    // slanted for Up and Down, where along.x() is zero.
    p.drawLine(hand, hand + QPointF(along.x() * h * 0.35 + h * 0.05, -h * 0.38));
}

void Gun(QPainter &p, QPointF base, double l, int facing, bool spiked)
{
    const QPointF dir = OnScreen(FacingOnGround(facing));
    const QPointF along = dir / std::hypot(dir.x(), dir.y());
    const QColor ink(24, 20, 18);
    const QColor wood(112, 80, 48);
    const QColor bronze = spiked ? QColor(70, 66, 60) : QColor(60, 58, 54);
    const double r = l * 0.24;
    const QPointF axle = base - QPointF(0, r);
    // A perpendicular to the barrel with its vertical part halved, like the ground. For Up it is
    // (1, 0), which puts the wheels left and right of the axle.
    const QPointF across(-along.y(), along.x() * 0.5);
    // Trail behind, wheels on both sides, barrel forward (down into the ground when spiked).
    p.setPen(QPen(ink, Pen(l) * 0.6));
    p.setPen(QPen(wood, std::max(1.0, l * 0.08)));
    p.drawLine(axle, base - along * l * 0.5 + QPointF(0, -l * 0.02));
    p.setPen(QPen(ink, Pen(l) * 0.6));
    // The axle is r above the ground, so dropping the spiked muzzle by 0.9r brings it almost down.
    // With l = 100, r is 24 and the drop 21.6, against a rise of 4 for a gun in order.
    const QPointF muzzle = spiked ? axle + along * l * 0.4 + QPointF(0, r * 0.9)
                                  : axle + along * l * 0.55 + QPointF(0, -l * 0.04);
    p.setPen(QPen(bronze, std::max(1.2, l * 0.11)));
    p.drawLine(axle - along * l * 0.12, muzzle);
    p.setPen(QPen(ink, Pen(l) * 0.6));
    p.setBrush(wood);
    for (int s = -1; s <= 1; s += 2) {
        const QPointF hub = axle + across * (s * l * 0.2);
        const double wx =
            r * (0.35 + 0.65 * std::abs(along.y() * 2 > 0.99 ? 1.0 : std::abs(along.x())));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(wood, std::max(1.0, l * 0.05)));
        p.drawEllipse(hub, std::max(1.0, wx * (std::abs(along.y()) > 0.4 ? 1.0 : 0.35)), r);
        p.setPen(QPen(ink, Pen(l) * 0.5));
        p.drawPoint(hub);
    }
    if (spiked) {
        p.setPen(QPen(QColor(200, 200, 210), std::max(1.0, l * 0.06)));
        // Drawn after barrel and wheels so that the pale nail stays visible on top of them.
        const QPointF vent = axle - along * l * 0.1 + QPointF(0, -l * 0.05);
        p.drawLine(vent, vent + QPointF(0, -l * 0.16));
    }
}

void Team(QPainter &p, QPointF base, double l, int facing, bool wagon, const QColor &horse)
{
    const QPointF dir = OnScreen(FacingOnGround(facing));
    const QPointF along = dir / std::hypot(dir.x(), dir.y());
    const QColor ink(24, 20, 18);
    const QColor wood(112, 80, 48);
    // Drawn back to front: whichever of horses and vehicle is further from the viewer first.
    const QPointF horses = base + along * l * 0.26;
    const QPointF cart = base - along * l * 0.22;
    auto draw_cart = [&]() {
        p.setPen(QPen(ink, Pen(l) * 0.5));
        p.setBrush(wood);
        // Half the width of the bed: 0.2l end on, about 0.39l on the diagonals. The bed itself
        // stays level for every facing.
        const double w = l * (0.2 + 0.2 * std::abs(along.x()));
        p.drawRect(QRectF(cart.x() - w, cart.y() - l * 0.22, 2 * w, l * 0.12));
        if (wagon) {
            p.setBrush(QColor(236, 228, 206));
            QPainterPath canvas;
            canvas.moveTo(cart + QPointF(-w, -l * 0.22));
            // A cubic curve with both control points at one height rises three quarters of the way
            // to them, so the canvas tops out near 0.39l, not 0.45l.
            canvas.cubicTo(cart + QPointF(-w, -l * 0.45), cart + QPointF(w, -l * 0.45),
                           cart + QPointF(w, -l * 0.22));
            canvas.closeSubpath();
            p.drawPath(canvas);
        } else {
            p.setPen(QPen(QColor(60, 58, 54), std::max(1.0, l * 0.06)));
            // Points against the heading, so the limber's dark bar trails behind the team.
            p.drawLine(cart + QPointF(0, -l * 0.2),
                       cart - along * l * 0.25 + QPointF(0, -l * 0.14));
        }
        // Needed because both branches change the painter: one leaves a canvas-coloured brush, the
        // other a thick pen.
        p.setPen(QPen(ink, Pen(l) * 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(cart + QPointF(-w * 0.7, -l * 0.06), l * 0.06, l * 0.07);
        p.drawEllipse(cart + QPointF(w * 0.7, -l * 0.06), l * 0.06, l * 0.07);
    };
    const bool horses_behind = along.y() < 0;
    if (!horses_behind) draw_cart();
    Horseman(p, horses, l * 0.42, facing, nullptr, horse);
    // The second horse is shifted right and down, nearer to the viewer, so it must come after the
    // first. The darker coat keeps the two apart.
    Horseman(p, horses + QPointF(l * 0.05, l * 0.05), l * 0.42, facing, nullptr, horse.darker(115));
    if (horses_behind) draw_cart();
}

void Boat(QPainter &p, QPointF base, double l, int facing, const QColor &flag, int style)
{
    const QPointF dir = OnScreen(FacingOnGround(facing));
    const QPointF along = dir / std::hypot(dir.x(), dir.y());
    const QColor ink(24, 20, 18);
    const double half = l * 0.5 * (0.4 + 0.6 * std::abs(along.x()));
    const QPointF bow = base + along * half;
    const QPointF stern = base - along * half;
    const double beam = l * 0.14;
    // The hull, the casemate (ironclads) or deckhouse, the funnel with its smoke, the flag.
    p.setPen(QPen(ink, Pen(l) * 0.5));
    p.setBrush(QColor(46, 40, 36));
    p.drawPolygon(QPolygonF({stern + QPointF(0, -beam), bow + QPointF(0, -beam * 0.6),
                             bow + QPointF(along.x() * beam, 0), stern + QPointF(0, beam * 0.4)}));
    // Only style 1 gets the grey casemate; any other value gets the brown deckhouse.
    p.setBrush(style == 1 ? QColor(80, 84, 90) : QColor(140, 110, 80));
    p.drawRect(QRectF(base.x() - half * 0.5, base.y() - beam - l * 0.14, half, l * 0.14));
    p.setBrush(QColor(30, 30, 30));
    // The foot of the funnel is 0.14l above the beam line, exactly the top of the house below it.
    p.drawRect(QRectF(base.x() - l * 0.03, base.y() - beam - l * 0.34, l * 0.06, l * 0.2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    // The smoke drifts against the heading, and rises straight up for Up and Down.
    p.drawEllipse(QPointF(base.x() - along.x() * l * 0.08, base.y() - beam - l * 0.4), l * 0.07,
                  l * 0.05);
    // Restores an outline after the smoke, which was painted without a pen; the staff would
    // otherwise not show.
    p.setPen(QPen(ink, Pen(l) * 0.4));
    p.drawLine(stern + QPointF(0, -beam), stern + QPointF(0, -beam - l * 0.3));
    p.setBrush(flag);
    // Hangs from the top of the staff and flies to the right whatever the facing.
    p.drawRect(QRectF(stern.x(), stern.y() - beam - l * 0.3, l * 0.14, l * 0.09));
}

} // namespace art
