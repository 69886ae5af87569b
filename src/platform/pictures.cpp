/*
 * Paints icons with QPainter onto transparent pixmaps, mostly in fractions of the requested size
 * so that they scale with it. Each public function gets its pixmap from Blank, sets up the painter
 * with Prepare and then combines the shape helpers with strokes of its own. The helpers leave
 * their last pen and brush set in the painter, so a caller must choose its own again before it
 * goes on drawing. Later shapes cover earlier ones, which makes the drawing order part of the
 * picture. Nothing is cached: a call draws a new pixmap.
 */
#include "platform/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pultara::platform {

namespace {

// The fill is needed because a new QPixmap has undefined pixels; without it the area around a
// shape would show random content.
QPixmap Blank(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Render hints belong to the painter, not to the pixmap, so each new painter needs this call
// before it draws.
void Prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// Draws the shaft as a line and the head as a filled triangle with its tip exactly at `to`. The
// painter is left without a pen and with `colour` as its brush.
void Arrow(QPainter &painter, QPointF from, QPointF to, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    // The head's back corners lie 2.4 line widths behind the tip, turned 0.6 radians (about 34
    // degrees) to either side of the shaft. For a downward arrow to (10, 11.2) with width 2.4,
    // head is 5.76 and the corners are near (6.75, 6.45) and (13.25, 6.45).
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double head = width * 2.4;
    const QPointF left(to.x() - head * std::cos(angle - 0.6), to.y() - head * std::sin(angle - 0.6));
    const QPointF right(to.x() - head * std::cos(angle + 0.6), to.y() - head * std::sin(angle + 0.6));
    QPainterPath path;
    path.moveTo(to);
    path.lineTo(left);
    path.lineTo(right);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
}

// A curved arrow along a circle around `centre`, from `startDeg` sweeping
// `spanDeg` (Qt angles: counter-clockwise), with a head at its end.
void CircleArrow(QPainter &painter, QPointF centre, double radius, double startDeg, double spanDeg,
                 const QColor &colour, double width)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, so a span of 280 is passed as 4480.
    painter.drawArc(box, static_cast<int>(startDeg * 16), static_cast<int>(spanDeg * 16));
    const double end = (startDeg + spanDeg) * M_PI / 180.0;
    // Qt angles run counter-clockwise while y grows downwards, hence the minus before the sine.
    // With centre (10, 10), radius 6.4, start 100 and span 280, the end is at 380, that is 20
    // degrees, and the point is about (16.0, 7.8).
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // Tangent direction in screen coordinates.
    const double sign = spanDeg >= 0 ? 1.0 : -1.0;
    // This is the direction of travel at the end of the arc. At 0 degrees and a positive span it
    // is (0, -1), straight up; a negative span reverses it.
    const QPointF tangent(-std::sin(end) * sign, -std::cos(end) * sign);
    const double head = width * 2.2;
    const QPointF normal(-tangent.y(), tangent.x());
    QPainterPath path;
    // The base of the head sits on the end of the arc and its point reaches `head` further on, so
    // the arrow covers more than `spanDeg`. Callers have to leave a gap for it.
    path.moveTo(tip + tangent * head);
    path.lineTo(tip + normal * head * 0.9);
    path.lineTo(tip - normal * head * 0.9);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
}

// Builds a teardrop with its point at `top` and its lowest edge exactly `height` below. The round
// part has a radius of 0.32 of the height, so the drop is 0.64 of its height wide.
void Drop(QPainter &painter, QPointF top, double height, const QColor &colour)
{
    const double r = height * 0.32;
    const QPointF centre(top.x(), top.y() + height - r);
    QPainterPath path;
    path.moveTo(top);
    // The last control point lies straight above the end point, so the curve arrives vertically
    // and runs into the half circle without a corner. The left side mirrors this.
    path.cubicTo(QPointF(top.x() + r * 0.4, top.y() + height * 0.35), QPointF(centre.x() + r, centre.y() - r * 0.6),
                 QPointF(centre.x() + r, centre.y()));
    // Starts at angle 0, the rightmost point where the curve ended, and sweeps clockwise through
    // the bottom to the leftmost point. Another start angle would add a straight line across the
    // drop.
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, -180);
    path.cubicTo(QPointF(centre.x() - r, centre.y() - r * 0.6), QPointF(top.x() - r * 0.4, top.y() + height * 0.35),
                 top);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
}

void Device(QPainter &painter, double size)
{
    // The body takes the height from 0.62 to 0.92 of the size, which leaves the space above it for
    // the arrow that ToolGlyph adds.
    const QRectF body(size * 0.15, size * 0.62, size * 0.7, size * 0.3);
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(225, 225, 225));
    fill.setColorAt(1, QColor(160, 160, 160));
    painter.setBrush(fill);
    painter.drawRoundedRect(body, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 140, 0));
    painter.drawEllipse(QPointF(body.right() - size * 0.12, body.center().y()), size * 0.05, size * 0.05);
}

void Lines(QPainter &painter, double size)
{
    painter.setPen(QPen(QColor(90, 90, 90), size * 0.08));
    for (int i = 0; i < 3; ++i) {
        // The lines lie at 0.25, 0.47 and 0.69 of the size; at size 20 that is 5, 9.4 and 13.8.
        // They end at 0.6 of the width to leave room for the mark at the right.
        const double y = size * (0.25 + 0.22 * i);
        painter.drawLine(QPointF(size * 0.1, y), QPointF(size * 0.6, y));
    }
}

void Magnifier(QPainter &painter, double size, bool plus)
{
    const QPointF centre(size * 0.42, size * 0.42);
    const double r = size * 0.28;
    painter.setPen(QPen(QColor(110, 80, 40), size * 0.14, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first so that the lens covers its inner end. The rim crosses the diagonal
    // at 0.42 + 0.28 * 0.71, about 0.62, which is where the handle starts.
    painter.drawLine(QPointF(size * 0.62, size * 0.62), QPointF(size * 0.9, size * 0.9));
    painter.setPen(QPen(QColor(60, 60, 60), size * 0.07));
    painter.setBrush(QColor(225, 240, 255));
    painter.drawEllipse(centre, r, r);
    painter.setPen(QPen(QColor(20, 60, 160), size * 0.09, Qt::SolidLine, Qt::FlatCap));
    // The horizontal bar belongs to both signs; `plus` only adds the vertical one.
    painter.drawLine(QPointF(centre.x() - r * 0.55, centre.y()), QPointF(centre.x() + r * 0.55, centre.y()));
    if (plus)
        painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.55), QPointF(centre.x(), centre.y() + r * 0.55));
}

} // namespace

QPixmap BluetoothSign(bool connected, int size)
{
    QPixmap pixmap = Blank(QSize(size, size));
    QPainter painter(&pixmap);
    Prepare(painter);
    const QColor badge = connected ? QColor(0, 102, 204) : QColor(150, 150, 150);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge);
    const double s = size;
    // The horizontal corner radius is half the width of the badge (0.38 of 0.76), so its top and
    // bottom are fully rounded with no flat piece between the corners.
    painter.drawRoundedRect(QRectF(s * 0.12, 0.5, s * 0.76, s - 1), s * 0.38, s * 0.45);
    const double cx = s * 0.5;
    const double top = s * 0.16;
    const double bottom = s * 0.84;
    const double left = s * 0.3;
    const double right = s * 0.69;
    // The sign is a single stroke: from the upper left across to the lower right, to the bottom,
    // up the spine to the top, to the upper right and across to the lower left.
    QPainterPath rune;
    rune.moveTo(left, s * 0.34);
    rune.lineTo(right, s * 0.66);
    rune.lineTo(cx, bottom);
    rune.lineTo(cx, top);
    rune.lineTo(right, s * 0.34);
    rune.lineTo(left, s * 0.66);
    // The stroke is a eleventh of the size but at least 1.2 pixels: size 16 gives about 1.45,
    // while size 10 would give 0.9 and gets 1.2.
    painter.setPen(QPen(Qt::white, std::max(1.2, s / 11.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Without this the badge brush would fill the areas that the open path encloses.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rune);
    return pixmap;
}

QPixmap LampDisc(bool lit, int size)
{
    QPixmap pixmap = Blank(QSize(size, size));
    QPainter painter(&pixmap);
    Prepare(painter);
    const QPointF centre(size / 2.0, size / 2.0);
    // The bright centre of the gradient is moved up and to the left, so the disc looks like a ball
    // lit from that side.
    QRadialGradient fill(centre - QPointF(size * 0.15, size * 0.15), size * 0.6);
    if (lit) {
        fill.setColorAt(0, QColor(255, 210, 120));
        fill.setColorAt(0.5, QColor(255, 140, 0));
        fill.setColorAt(1, QColor(205, 95, 0));
    } else {
        fill.setColorAt(0, QColor(225, 225, 225));
        fill.setColorAt(0.5, QColor(175, 175, 175));
        fill.setColorAt(1, QColor(125, 125, 125));
    }
    painter.setPen(QPen(lit ? QColor(160, 70, 0) : QColor(100, 100, 100), 0.8));
    painter.setBrush(fill);
    // The half-pixel inset keeps the 0.8 pixel outline, which reaches 0.4 to each side of the
    // edge, inside the pixmap.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    return pixmap;
}

QPixmap ToolGlyph(Glyph glyph, int size)
{
    QPixmap pixmap = Blank(QSize(size, size));
    QPainter painter(&pixmap);
    Prepare(painter);
    const double s = size;
    switch (glyph) {
    case Glyph::SaveToDevice:
        Device(painter, s);
        // Points down and stops at 0.56, just above the device body. The opposite glyph starts at
        // 0.58 and points up, away from the body.
        Arrow(painter, QPointF(s * 0.5, s * 0.05), QPointF(s * 0.5, s * 0.56), QColor(20, 90, 200), s * 0.12);
        break;
    case Glyph::ReadFromDevice:
        Device(painter, s);
        Arrow(painter, QPointF(s * 0.5, s * 0.58), QPointF(s * 0.5, s * 0.06), QColor(20, 140, 40), s * 0.12);
        break;
    case Glyph::ResetDefaults:
        // The sweep from 100 by 280 ends at 20 degrees and leaves 80 degrees open, where the arrow
        // head has its place.
        CircleArrow(painter, QPointF(s * 0.5, s * 0.5), s * 0.32, 100, 280, QColor(220, 110, 0), s * 0.12);
        break;
    case Glyph::Run: {
        QPainterPath path;
        path.moveTo(s * 0.25, s * 0.12);
        path.lineTo(s * 0.85, s * 0.5);
        path.lineTo(s * 0.25, s * 0.88);
        path.closeSubpath();
        painter.setPen(QPen(QColor(0, 110, 0), 1));
        painter.setBrush(QColor(40, 170, 40));
        painter.drawPath(path);
        break;
    }
    case Glyph::Stop:
        painter.setPen(QPen(QColor(140, 0, 0), 1));
        painter.setBrush(QColor(210, 30, 30));
        painter.drawRoundedRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 2, 2);
        break;
    case Glyph::ZoomIn:
        Magnifier(painter, s, true);
        break;
    case Glyph::ZoomOut:
        Magnifier(painter, s, false);
        break;
    case Glyph::ShowAll: {
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        painter.setBrush(QColor(235, 245, 255));
        painter.drawRect(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
        const QColor blue(20, 90, 200);
        const double w = s * 0.09;
        // The four arrows start inside the frame at 0.38 and 0.62 and are drawn after it, so they
        // cross its corners on their way out.
        Arrow(painter, QPointF(s * 0.38, s * 0.38), QPointF(s * 0.08, s * 0.08), blue, w);
        Arrow(painter, QPointF(s * 0.62, s * 0.38), QPointF(s * 0.92, s * 0.08), blue, w);
        Arrow(painter, QPointF(s * 0.38, s * 0.62), QPointF(s * 0.08, s * 0.92), blue, w);
        Arrow(painter, QPointF(s * 0.62, s * 0.62), QPointF(s * 0.92, s * 0.92), blue, w);
        break;
    }
    case Glyph::InsertStep:
        Lines(painter, s);
        painter.setPen(QPen(QColor(30, 150, 30), s * 0.16, Qt::SolidLine, Qt::FlatCap));
        // The two bars cross at (0.75, 0.72) and are both 0.4 of the size long. The mark is
        // painted after Lines and so covers the end of the lowest line.
        painter.drawLine(QPointF(s * 0.55, s * 0.72), QPointF(s * 0.95, s * 0.72));
        painter.drawLine(QPointF(s * 0.75, s * 0.52), QPointF(s * 0.75, s * 0.92));
        break;
    case Glyph::DeleteStep:
        Lines(painter, s);
        painter.setPen(QPen(QColor(200, 30, 30), s * 0.14, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.58, s * 0.55), QPointF(s * 0.92, s * 0.89));
        painter.drawLine(QPointF(s * 0.92, s * 0.55), QPointF(s * 0.58, s * 0.89));
        break;
    case Glyph::SaveToFile: {
        const QRectF body(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
        painter.setPen(QPen(QColor(20, 40, 90), 1));
        painter.setBrush(QColor(50, 90, 170));
        painter.drawRoundedRect(body, 1.5, 1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 230, 230));
        painter.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.3));
        // The small rectangle repeats the body colour and therefore looks like an opening in the
        // light plate. It has to be drawn after the plate.
        painter.setBrush(QColor(50, 90, 170));
        painter.drawRect(QRectF(s * 0.56, s * 0.14, s * 0.1, s * 0.22));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(s * 0.22, s * 0.55, s * 0.56, s * 0.35));
        break;
    }
    case Glyph::ReadFromFile: {
        painter.setPen(QPen(QColor(140, 100, 10), 1));
        painter.setBrush(QColor(230, 190, 70));
        QPainterPath back;
        back.moveTo(s * 0.08, s * 0.25);
        back.lineTo(s * 0.38, s * 0.25);
        back.lineTo(s * 0.45, s * 0.33);
        back.lineTo(s * 0.85, s * 0.33);
        back.lineTo(s * 0.85, s * 0.85);
        back.lineTo(s * 0.08, s * 0.85);
        back.closeSubpath();
        painter.drawPath(back);
        // Only the brush changes; the outline pen stays. The lighter, slanted front shares the
        // bottom edge of the back and covers its lower part, so the back must be painted first.
        painter.setBrush(QColor(250, 215, 110));
        QPainterPath front;
        front.moveTo(s * 0.2, s * 0.45);
        front.lineTo(s * 0.97, s * 0.45);
        front.lineTo(s * 0.85, s * 0.85);
        front.lineTo(s * 0.08, s * 0.85);
        front.closeSubpath();
        painter.drawPath(front);
        break;
    }
    }
    return pixmap;
}

QPixmap ApplianceKeyPicture(ApplianceKey key, QSize size)
{
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    Prepare(painter);
    const double w = size.width();
    const double h = size.height();
    // Plus and Minus are ovals that fill the whole size; the other keys are the largest centred
    // circle that fits.
    const bool oval = key == ApplianceKey::Plus || key == ApplianceKey::Minus;
    QRectF face;
    if (oval) {
        face = QRectF(2, 2, w - 4, h - 4);
    } else {
        // The margin of 2 pixels per side leaves room for the 1.5 pixel outline. A size of 60 x 40
        // gives d = 36 and a circle that starts at (12, 2).
        const double d = std::min(w, h) - 4;
        face = QRectF((w - d) / 2, (h - d) / 2, d, d);
    }
    // Rim and face of the key.
    QRadialGradient rim(face.center(), std::max(face.width(), face.height()) / 2);
    rim.setColorAt(0.0, QColor(250, 250, 250));
    rim.setColorAt(0.8, QColor(215, 215, 220));
    rim.setColorAt(1.0, QColor(165, 165, 170));
    painter.setPen(QPen(QColor(120, 120, 125), 1.5));
    painter.setBrush(rim);
    painter.drawEllipse(face);
    // Cutting 9 % from each side leaves an inner face of 82 %; the ring around it stays visible as
    // the rim.
    const QRectF inner = face.adjusted(face.width() * 0.09, face.height() * 0.09, -face.width() * 0.09,
                                       -face.height() * 0.09);
    QLinearGradient shine(inner.topLeft(), inner.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255));
    shine.setColorAt(1, QColor(225, 228, 235));
    painter.setPen(QPen(QColor(190, 190, 195), 1));
    painter.setBrush(shine);
    painter.drawEllipse(inner);

    const QColor ink(60, 60, 70);
    const QPointF c = inner.center();
    // Symbols are measured by the shorter side, so a long oval key does not stretch them.
    const double r = std::min(inner.width(), inner.height()) / 2;
    switch (key) {
    case ApplianceKey::Liquid:
        // Seen from the centre, the left drop spans about -0.60 r to 0.00 r and the right one 0.06
        // r to 0.54 r, so they stand side by side without touching.
        Drop(painter, QPointF(c.x() - r * 0.3, c.y() - r * 0.55), r * 0.95, QColor(40, 110, 200));
        Drop(painter, QPointF(c.x() + r * 0.3, c.y() - r * 0.25), r * 0.75, QColor(120, 70, 30));
        break;
    case ApplianceKey::Time:
        // The arcs run from 110 to 250 and from 290 to 430 (70) degrees. That leaves two gaps of
        // 40 degrees for the heads, and the arrows seem to chase each other.
        CircleArrow(painter, c, r * 0.55, 110, 140, ink, r * 0.1);
        CircleArrow(painter, c, r * 0.55, 290, 140, ink, r * 0.1);
        break;
    case ApplianceKey::Plus:
    case ApplianceKey::Minus: {
        const double arm = std::min(inner.width(), inner.height()) * 0.28;
        painter.setPen(QPen(ink, arm * 0.38, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        if (key == ApplianceKey::Plus)
            painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
        break;
    }
    case ApplianceKey::Start: {
        QFont font(QStringLiteral("Tahoma"));
        font.setBold(true);
        // The floor of 8 pixels keeps the word readable on small keys. A 60 x 60 key has r of
        // about 23 and gets 9 pixels; a 50 x 50 key would get 7 and is raised to 8.
        font.setPixelSize(std::max(8, static_cast<int>(r * 0.42)));
        painter.setFont(font);
        painter.setPen(QColor(190, 30, 30));
        painter.drawText(inner, Qt::AlignCenter, QStringLiteral("START"));
        break;
    }
    }
    return pixmap;
}

QPixmap LampLegends(QSize size)
{
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    Prepare(painter);
    const double cell = size.width() / 5.0;
    const double h = size.height();
    const QColor ink(70, 70, 80);
    // The default 201 x 57 gives cells 40.2 wide, and box is the smaller of 43 and 28.2, so 28.2.
    // Legends then keep 6 pixels to each side of their cell, and top is 14.4.
    const double box = std::min(h - 14, cell - 12);
    const double top = (h - box) / 2;
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Coffee: a cup with a handle and steam.
    {
        const double x = cell * 0 + cell / 2;
        // The cup sits left of the cell's middle, from -0.4 to 0.25 of box, so that the handle
        // fits in on its right.
        const QRectF cup(x - box * 0.4, top + box * 0.35, box * 0.65, box * 0.6);
        QPainterPath path;
        path.moveTo(cup.topLeft());
        path.lineTo(cup.topRight());
        // Two curves meet at the middle of the bottom edge and give the cup its round bowl.
        path.quadTo(QPointF(cup.right(), cup.bottom()), QPointF(cup.center().x(), cup.bottom()));
        path.quadTo(QPointF(cup.left(), cup.bottom()), cup.topLeft());
        painter.setBrush(QColor(120, 70, 30));
        painter.drawPath(path);
        painter.setBrush(Qt::NoBrush);
        // Starts at the top and sweeps 180 degrees clockwise, which draws only the right half of
        // the ellipse: a handle open towards the cup.
        painter.drawArc(QRectF(cup.right() - box * 0.1, cup.top() + box * 0.08, box * 0.28, box * 0.28), 90 * 16,
                        -180 * 16);
        painter.drawLine(QPointF(x - box * 0.12, top + box * 0.05), QPointF(x - box * 0.12, top + box * 0.25));
        painter.drawLine(QPointF(x + box * 0.08, top + box * 0.05), QPointF(x + box * 0.08, top + box * 0.25));
    }
    // Water: a drop.
    Drop(painter, QPointF(cell * 1 + cell / 2, top), box, QColor(40, 110, 200));
    // Milk: a jug.
    {
        const double x = cell * 2 + cell / 2;
        QPainterPath jug;
        jug.moveTo(x - box * 0.25, top);
        jug.lineTo(x + box * 0.25, top);
        jug.lineTo(x + box * 0.32, top + box * 0.3);
        jug.lineTo(x + box * 0.32, top + box);
        jug.lineTo(x - box * 0.32, top + box);
        jug.lineTo(x - box * 0.32, top + box * 0.3);
        jug.closeSubpath();
        // Drop has left the painter without a pen, so the outline has to be set again here.
        painter.setPen(QPen(ink, 2));
        painter.setBrush(Qt::white);
        painter.drawPath(jug);
        painter.setBrush(QColor(235, 235, 245));
        // Tints the jug from 0.45 of its height down to the bottom; the upper edge of the
        // rectangle appears as the filling level.
        painter.drawRect(QRectF(x - box * 0.32, top + box * 0.45, box * 0.64, box * 0.55));
    }
    // Degrees: the Celsius sign.
    {
        const double x = cell * 3 + cell / 2;
        QFont font(QStringLiteral("Tahoma"));
        font.setBold(true);
        font.setPixelSize(static_cast<int>(box * 0.8));
        painter.setFont(font);
        painter.setPen(ink);
        // The text area is as wide as the cell, not as box, so a wide font is less likely to be
        // cut.
        painter.drawText(QRectF(x - cell / 2, top, cell, box), Qt::AlignCenter, QString::fromUtf8("\u00B0C"));
    }
    // Time: a clock.
    {
        const QPointF centre(cell * 4 + cell / 2, top + box / 2);
        const double r = box / 2;
        painter.setPen(QPen(ink, 2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, r, r);
        // The long hand points up and the short one to the right: three o'clock.
        painter.drawLine(centre, QPointF(centre.x(), centre.y() - r * 0.7));
        painter.drawLine(centre, QPointF(centre.x() + r * 0.5, centre.y()));
    }
    return pixmap;
}

} // namespace pultara::platform
