/*
 * Draws the application's icons as vector strokes and hands them out as pixmaps or a QIcon.
 * appIcon() asks appIconPixmap() for two resolutions; that looks in Qt's shared pixmap cache and
 * calls drawnPixmap() only on a miss. drawnPixmap() sets up a painter whose coordinates run from 0
 * to 24 whatever the requested size, with the pen in the icon's colour and no brush, and draw()
 * and its helpers rely on exactly that state. The layout direction of the application is read
 * while drawing, so it is part of what identifies a cached pixmap.
 */
#include "ui/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>

namespace {

// The outline takes 16 steps of 22.5 degrees, alternating between radius 9 for a tooth and 7 for
// the space after it. Starting 11.25 degrees early centres the first tooth on the horizontal axis.
void drawGear(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 3, 3);
    QPainterPath outer;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        const double angle = (i * M_PI) / kTeeth - M_PI / (kTeeth * 2);
        const double radius = (i % 2 == 0) ? 9.0 : 7.0;
        const double next = ((i + 1) * M_PI) / kTeeth - M_PI / (kTeeth * 2);
        const QPointF a(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        const QPointF b(12 + radius * std::cos(next), 12 + radius * std::sin(next));
        if (i == 0) {
            outer.moveTo(a);
        } else {
            outer.lineTo(a);
        }
        // Both ends of a step have the same radius, which makes the flat of a tooth or a gap. The
        // next step begins at this angle with the other radius, so its lineTo(a) draws the flank.
        outer.lineTo(b);
    }
    outer.closeSubpath();
    p.drawPath(outer);
}

// Four points joined by curves whose control points lie close to the centre, which bends the sides
// inwards. With radius 7.5 the control points are 2.1 from the centre on each axis; a larger
// factor than 0.28 would make the star fatter.
void drawStar(QPainter& p, QPointF centre, double radius) {
    QPainterPath star;
    const double waist = radius * 0.28;
    star.moveTo(centre.x(), centre.y() - radius);
    star.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
    star.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
    star.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
    star.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
    // The painter has no brush, so solid shapes take their colour from the pen.
    p.fillPath(star, p.pen().color());
}

// Returns the path undrawn; the caller strokes it and adds its own mark on top.
QPainterPath cloudPath() {
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    cloud.cubicTo(3.5, 19, 2, 16.5, 2.5, 14.5);
    cloud.cubicTo(3, 12.5, 5, 11.5, 6.5, 11.8);
    cloud.cubicTo(7, 7.5, 10, 5, 13, 5.2);
    cloud.cubicTo(16.5, 5.5, 18.5, 8, 18.8, 11);
    cloud.cubicTo(21, 11.5, 22, 13.5, 21.8, 15.5);
    cloud.cubicTo(21.5, 17.5, 20, 19, 18, 19);
    // The curves run from (7, 19) clockwise to (18, 19), and closing the path draws the flat base
    // between these points.
    cloud.closeSubpath();
    return cloud;
}

// The rings at the top straddle the frame's upper edge at y = 5. Callers put their marks between
// the header line at 9.5 and the bottom edge at 20.5.
void drawCalendarFrame(QPainter& p) {
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
}

// The body spans y 4 to 17 and is centred on (12, 10.5), the point around which callers place
// their marks. The tail hangs from the bottom edge down to y = 21.
void drawChatBubble(QPainter& p) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
    p.drawPath(bubble);
    p.drawLine(QPointF(7, 17), QPointF(6, 21));
    p.drawLine(QPointF(6, 21), QPointF(11, 17));
}

// A circle turning back: from the left, clockwise over the top, with its arrowhead at the start.
void drawTurningBack(QPainter& p) {
    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock, so the
    // negative span runs clockwise. The arc starts at (5, 12), where the arrowhead has its tip,
    // and leaves a gap of 60 degrees at the lower left. Its centre is (13, 12), not the middle of
    // the icon, and marks inside it must use that point.
    p.drawArc(QRectF(5, 4, 16, 16), 180 * 16, -300 * 16);
    p.drawPolyline(QPolygonF({QPointF(2.5, 9.5), QPointF(5, 12), QPointF(7.5, 9.5)}));
}

// Coordinates are in the 24 by 24 grid, with y growing downwards. Icons that point sideways are
// drawn here for a left-to-right layout; drawnPixmap() mirrors them. A name without a case would
// leave the pixmap transparent.
void draw(QPainter& p, AppIconName name) {
    switch (name) {
        case AppIconName::Spa: {
            QPainterPath centre;
            centre.moveTo(12, 19);
            centre.cubicTo(8.5, 15, 9, 8.5, 12, 4.5);
            centre.cubicTo(15, 8.5, 15.5, 15, 12, 19);
            p.drawPath(centre);
            // The side petals mirror each other about x = 12, so 2.5 pairs with 21.5 and 10 with
            // 14. Both stay open paths: closing them would add a line back to the root at (12,
            // 19).
            QPainterPath left;
            left.moveTo(12, 19);
            left.cubicTo(6.5, 19, 3, 15.5, 2.5, 10.5);
            left.cubicTo(5.5, 10.5, 8.5, 12, 10, 14);
            p.drawPath(left);
            QPainterPath right;
            right.moveTo(12, 19);
            right.cubicTo(17.5, 19, 21, 15.5, 21.5, 10.5);
            right.cubicTo(18.5, 10.5, 15.5, 12, 14, 14);
            p.drawPath(right);
            break;
        }
        // Both columns end at y = 20.5 and keep a gap of 3 between their tiles, so changing one
        // height means moving its neighbour too.
        case AppIconName::Dashboard:
            p.drawRoundedRect(QRectF(3.5, 3.5, 7, 10), 1.5, 1.5);
            p.drawRoundedRect(QRectF(13.5, 3.5, 7, 6), 1.5, 1.5);
            p.drawRoundedRect(QRectF(13.5, 12.5, 7, 8), 1.5, 1.5);
            p.drawRoundedRect(QRectF(3.5, 16.5, 7, 4), 1.5, 1.5);
            break;
        case AppIconName::EventNote:
            drawCalendarFrame(p);
            p.drawLine(QPointF(7.5, 13.5), QPointF(16.5, 13.5));
            p.drawLine(QPointF(7.5, 17), QPointF(13, 17));
            break;
        case AppIconName::People:
            p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
            p.drawEllipse(QPointF(16.5, 8.5), 2.5, 2.5);
            // Half an ellipse gives the shoulders. Its ends lie at half the rectangle's height,
            // 13.5 + 5.5 = 19, which is where the base line closes it.
            p.drawArc(QRectF(3, 13.5, 12, 11), 0, 180 * 16);
            p.drawLine(QPointF(3, 19), QPointF(15, 19));
            // Only the right quarter of the second figure's shoulders is drawn, so that it seems
            // to stand behind the first. It ends at y = 18.5, and the short line below brings it
            // down to the shared base at 19.
            p.drawArc(QRectF(13, 14, 8.5, 9), 0, 90 * 16);
            p.drawLine(QPointF(21.5, 18.5), QPointF(21.5, 19));
            break;
        case AppIconName::Payments:
            p.drawRoundedRect(QRectF(2.5, 5.5, 15, 10), 1.5, 1.5);
            p.drawEllipse(QPointF(10, 10.5), 2.3, 2.3);
            // Only the lower and right edges of the second note are drawn, as the first one covers
            // the rest.
            p.drawPolyline(QPolygonF({QPointF(6, 18.5), QPointF(21, 18.5), QPointF(21, 9)}));
            break;
        case AppIconName::CalendarMonth:
            drawCalendarFrame(p);
            for (int row = 0; row < 2; ++row) {
                for (int column = 0; column < 3; ++column) {
                    // A point drawn with the round cap is a dot as wide as the pen. The dots fall
                    // at x 8, 12 and 16 in rows at y 13.5 and 17.
                    p.drawPoint(QPointF(8 + column * 4, 13.5 + row * 3.5));
                }
            }
            break;
        case AppIconName::Scissors:
            p.drawEllipse(QPointF(6, 6.5), 2.6, 2.6);
            p.drawEllipse(QPointF(6, 17.5), 2.6, 2.6);
            // The blades start about 2.6 from the centres of the loops, on their outline, since
            // the unfilled loops would show a line drawn from the centre.
            p.drawLine(QPointF(8.2, 8), QPointF(20.5, 18.5));
            p.drawLine(QPointF(8.2, 16), QPointF(20.5, 5.5));
            break;
        case AppIconName::Badge:
            p.drawRoundedRect(QRectF(3, 7, 18, 13.5), 2, 2);
            p.drawRoundedRect(QRectF(9.5, 3.5, 5, 5), 1, 1);
            p.drawEllipse(QPointF(9, 13), 2, 2);
            p.drawLine(QPointF(6, 17.5), QPointF(12, 17.5));
            p.drawLine(QPointF(14.5, 12.5), QPointF(18, 12.5));
            p.drawLine(QPointF(14.5, 16), QPointF(18, 16));
            break;
        case AppIconName::Wallet:
            p.drawRoundedRect(QRectF(3, 6, 18, 14), 2.5, 2.5);
            p.drawLine(QPointF(5, 6), QPointF(16, 3.5));
            p.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1.5, 1.5);
            p.drawPoint(QPointF(17, 13));
            break;
        case AppIconName::Inventory:
            p.drawRoundedRect(QRectF(3, 4, 18, 5), 1, 1);
            p.drawPolyline(
                QPolygonF({QPointF(4.5, 9), QPointF(4.5, 20), QPointF(19.5, 20), QPointF(19.5, 9)}));
            p.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
            break;
        case AppIconName::BarChart: {
            QPainterPath bars;
            // Each bar's top and height add up to 20, which keeps the three on one base line.
            bars.addRect(QRectF(4.5, 12, 3.5, 8));
            bars.addRect(QRectF(10.25, 5, 3.5, 15));
            bars.addRect(QRectF(16, 9, 3.5, 11));
            p.fillPath(bars, p.pen().color());
            break;
        }
        case AppIconName::Globe:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawEllipse(QPointF(12, 12), 3.8, 9);
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
            p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
            break;
        case AppIconName::Sparkles:
            drawStar(p, QPointF(10, 13.5), 7.5);
            drawStar(p, QPointF(18.5, 5.5), 3.5);
            drawStar(p, QPointF(19, 18), 2.5);
            break;
        case AppIconName::Backup: {
            p.drawPath(cloudPath());
            p.drawLine(QPointF(12, 16.5), QPointF(12, 10.5));
            p.drawPolyline(QPolygonF({QPointF(9.5, 13), QPointF(12, 10.5), QPointF(14.5, 13)}));
            break;
        }
        case AppIconName::Settings:
            drawGear(p);
            break;
        case AppIconName::Notification: {
            QPainterPath bell;
            bell.moveTo(5, 17.5);
            bell.lineTo(6.5, 15.5);
            bell.lineTo(6.5, 11);
            bell.cubicTo(6.5, 7.5, 9, 5, 12, 5);
            bell.cubicTo(15, 5, 17.5, 7.5, 17.5, 11);
            bell.lineTo(17.5, 15.5);
            bell.lineTo(19, 17.5);
            bell.closeSubpath();
            p.drawPath(bell);
            p.drawLine(QPointF(12, 3), QPointF(12, 5));
            // From nine o'clock a positive span of 180 degrees passes through the bottom, so this
            // is the lower half of the ellipse.
            p.drawArc(QRectF(10, 18.5, 4, 3), 180 * 16, 180 * 16);
            break;
        }
        case AppIconName::Computer:
            p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
            p.drawLine(QPointF(12, 16), QPointF(12, 19.5));
            p.drawLine(QPointF(8, 20), QPointF(16, 20));
            break;
        case AppIconName::Devices:
            // The outline of the screen behind is left open on the right and at the bottom,
            // stopping short of the smaller device that starts at x = 15.5 and y = 9.5.
            p.drawPolyline(QPolygonF({QPointF(14, 17), QPointF(2.5, 17), QPointF(2.5, 15), QPointF(4, 15),
                                      QPointF(4, 5), QPointF(19, 5), QPointF(19, 7.5)}));
            p.drawRoundedRect(QRectF(15.5, 9.5, 6, 10.5), 1.2, 1.2);
            break;
        case AppIconName::Back:
            p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
            p.drawPolyline(QPolygonF({QPointF(10.5, 6), QPointF(4.5, 12), QPointF(10.5, 18)}));
            break;
        case AppIconName::ForwardArrow:
            p.drawLine(QPointF(4, 12), QPointF(19.5, 12));
            p.drawPolyline(QPolygonF({QPointF(13.5, 6), QPointF(19.5, 12), QPointF(13.5, 18)}));
            break;
        case AppIconName::Close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case AppIconName::Add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case AppIconName::Search:
            p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
            p.drawLine(QPointF(14, 14), QPointF(19.5, 19.5));
            break;
        case AppIconName::Person:
            p.drawEllipse(QPointF(12, 8.5), 3.8, 3.8);
            p.drawArc(QRectF(5, 14, 14, 12), 0, 180 * 16);
            p.drawLine(QPointF(5, 20), QPointF(19, 20));
            break;
        case AppIconName::Forward:
            p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
            break;
        case AppIconName::Backward:
            p.drawPolyline(QPolygonF({QPointF(14.5, 6), QPointF(8.5, 12), QPointF(14.5, 18)}));
            break;
        case AppIconName::MoreVertical:
            for (const double y : {6.0, 12.0, 18.0}) {
                // The pen reaches 0.95 to either side of the outline, more than the radius of 0.9,
                // so the unfilled circle comes out as a solid dot of radius 1.85.
                p.drawEllipse(QPointF(12, y), 0.9, 0.9);
            }
            break;
        case AppIconName::Warning:
            p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(21.5, 20), QPointF(2.5, 20)}));
            p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
            p.drawEllipse(QPointF(12, 17), 0.6, 0.6);
            break;
        case AppIconName::TrendingUp:
            p.drawPolyline(
                QPolygonF({QPointF(3, 17.5), QPointF(9, 11.5), QPointF(13, 15.5), QPointF(21, 7.5)}));
            p.drawPolyline(QPolygonF({QPointF(15.5, 7.5), QPointF(21, 7.5), QPointF(21, 13)}));
            break;
        case AppIconName::Insight:
            // The arc runs from 30 degrees below the horizontal on the right, over the top, to the
            // same height on the left, leaving the bottom open for the neck.
            p.drawArc(QRectF(6, 3, 12, 12), -30 * 16, 240 * 16);
            p.drawLine(QPointF(9, 13.5), QPointF(9.5, 17));
            p.drawLine(QPointF(15, 13.5), QPointF(14.5, 17));
            p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
            p.drawLine(QPointF(10, 20), QPointF(14, 20));
            break;
        case AppIconName::CloudDone:
            p.drawPath(cloudPath());
            p.drawPolyline(QPolygonF({QPointF(8.5, 13), QPointF(11, 15.5), QPointF(15.5, 11)}));
            break;
        case AppIconName::CloudOff:
            p.drawPath(cloudPath());
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
        case AppIconName::Send:
            // Points toward the reading direction's end: left in a right-to-left layout.
            p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(21, 12), QPointF(3, 20), QPointF(6, 12)}));
            p.drawLine(QPointF(6, 12), QPointF(13, 12));
            break;
        case AppIconName::NewChat:
            drawChatBubble(p);
            p.drawLine(QPointF(12, 7.5), QPointF(12, 13.5));
            p.drawLine(QPointF(9, 10.5), QPointF(15, 10.5));
            break;
        case AppIconName::Share:
            for (const QPointF& node : {QPointF(17.5, 5.5), QPointF(6.5, 12), QPointF(17.5, 18.5)}) {
                p.drawEllipse(node, 2.4, 2.4);
            }
            // The links start and end on the circles' outlines, 2.4 from the centres, because the
            // circles are not filled. Moving a node means working out these ends again.
            p.drawLine(QPointF(8.6, 10.8), QPointF(15.4, 6.7));
            p.drawLine(QPointF(8.6, 13.2), QPointF(15.4, 17.3));
            break;
        case AppIconName::Tune:
            for (const double y : {6.0, 12.0, 18.0}) {
                p.drawLine(QPointF(4, y), QPointF(20, y));
            }
            // Each knob must have the y of one of the lines above, as its stroke reaches 2.5 to
            // either side of it.
            for (const QPointF& knob : {QPointF(15, 6), QPointF(8, 12), QPointF(13, 18)}) {
                p.drawLine(knob - QPointF(0, 2.5), knob + QPointF(0, 2.5));
            }
            break;
        case AppIconName::Verified:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
            break;
        case AppIconName::PlusCircle:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawLine(QPointF(12, 8), QPointF(12, 16));
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            break;
        case AppIconName::MinusCircle:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            break;
        case AppIconName::Apps:
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    // Tiles of 3 at steps of 6.5 start at 4, 10.5 and 17, so the grid runs from 4
                    // to 20 and is centred.
                    p.drawRoundedRect(QRectF(4 + column * 6.5, 4 + row * 6.5, 3, 3), 0.8, 0.8);
                }
            }
            break;
        case AppIconName::Sms:
            drawChatBubble(p);
            for (const double x : {8.0, 12.0, 16.0}) {
                p.drawPoint(QPointF(x, 10.5));
            }
            break;
        case AppIconName::SystemUpdate:
            p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2, 2);
            p.drawLine(QPointF(12, 7), QPointF(12, 15));
            p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(12, 15), QPointF(15, 12)}));
            p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
            break;
        case AppIconName::SupportAgent:
            // The headband ends at y = 11 with x 4.5 and 19.5, the middle of the two ear pieces.
            p.drawArc(QRectF(4.5, 3.5, 15, 15), 0, 180 * 16);
            p.drawEllipse(QPointF(12, 11.5), 4, 4);
            p.drawRoundedRect(QRectF(3, 10, 3, 5.5), 1, 1);
            p.drawRoundedRect(QRectF(18, 10, 3, 5.5), 1, 1);
            // The quarter arc goes from (5, 16.5) down to (12, 20), where the short line after it
            // carries on.
            p.drawArc(QRectF(5, 13, 14, 7), 180 * 16, 90 * 16);
            p.drawLine(QPointF(12, 20), QPointF(13.5, 20));
            break;
        case AppIconName::CalendarToday:
            drawCalendarFrame(p);
            p.fillRect(QRectF(13.5, 13, 4, 4), p.pen().color());
            break;
        case AppIconName::Download:
            p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
            p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
            p.drawPolyline(QPolygonF(
                {QPointF(4.5, 15.5), QPointF(4.5, 19.5), QPointF(19.5, 19.5), QPointF(19.5, 15.5)}));
            break;
        case AppIconName::Clock:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
            break;
        case AppIconName::History:
            drawTurningBack(p);
            // The hands meet at (13, 12), the centre of the turning circle.
            p.drawPolyline(QPolygonF({QPointF(13, 8), QPointF(13, 12), QPointF(16, 14)}));
            break;
        case AppIconName::Restore: {
            drawTurningBack(p);
            QPainterPath point;
            point.addEllipse(QPointF(13, 12), 1.8, 1.8);
            p.fillPath(point, p.pen().color());
            break;
        }
        // Three corners are rounded by curves with their control point on the corner itself; the
        // top right one is cut off straight from (16.5, 4) to (20, 7.5).
        case AppIconName::Save: {
            QPainterPath disk;
            disk.moveTo(4, 5.5);
            disk.quadTo(4, 4, 5.5, 4);
            disk.lineTo(16.5, 4);
            disk.lineTo(20, 7.5);
            disk.lineTo(20, 18.5);
            disk.quadTo(20, 20, 18.5, 20);
            disk.lineTo(5.5, 20);
            disk.quadTo(4, 20, 4, 18.5);
            disk.closeSubpath();
            p.drawPath(disk);
            p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(8, 8.5), QPointF(15, 8.5), QPointF(15, 4)}));
            p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
            break;
        }
        case AppIconName::Shield: {
            QPainterPath shield;
            shield.moveTo(12, 3);
            shield.lineTo(19.5, 6);
            shield.lineTo(19.5, 11.5);
            // The two curves meet in the tip at (12, 21) and mirror each other about x = 12, so a
            // change to one side needs the same on the other.
            shield.cubicTo(19.5, 16, 16.5, 19.5, 12, 21);
            shield.cubicTo(7.5, 19.5, 4.5, 16, 4.5, 11.5);
            shield.lineTo(4.5, 6);
            shield.closeSubpath();
            p.drawPath(shield);
            break;
        }
    }
}

QPixmap drawnPixmap(AppIconName name, const QColor& color, int size, qreal devicePixelRatio) {
    // size is in logical pixels: 24 at a ratio of 2 gives 48 by 48 real ones. With the ratio set
    // before the painter starts, everything below can go on counting in logical pixels.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the icon covers only part of it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen scales along with the shapes: at size 16 the factor is about 0.67, and the stroke of
    // 1.9 comes out about 1.27 wide.
    const double scale = size / 24.0;
    const bool mirrored =
        (name == AppIconName::Back || name == AppIconName::ForwardArrow || name == AppIconName::Forward ||
         name == AppIconName::Backward || name == AppIconName::Send) &&
        QGuiApplication::layoutDirection() == Qt::RightToLeft;
    if (mirrored) {
        // Together these map x to size - scale * x: at size 24 the tip of the back arrow moves
        // from 4.5 to 19.5. The translation has to come first, since after the scaling it would
        // itself be scaled and flipped, moving the icon out of the pixmap.
        p.translate(size, 0);
        p.scale(-scale, scale);
    } else {
        p.scale(scale, scale);
    }
    QPen pen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw(p, name);
    return pixmap;
}

}  // namespace

QPixmap appIconPixmap(AppIconName name, const QColor& color, int size, qreal devicePixelRatio) {
    // Lists draw the same few icons on every row: each is drawn once, then taken from the cache.
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // The key must name everything that changes the pixels, or one icon would be handed out for
    // another. rgba() keeps colours apart that differ only in their alpha, and the direction keeps
    // the mirrored drawings apart.
    const QString key = QStringLiteral("vyr-icon-%1-%2-%3-%4-%5")
                            .arg(int(name))
                            .arg(color.rgba())
                            .arg(size)
                            .arg(devicePixelRatio)
                            .arg(int(rightToLeft));
    QPixmap pixmap;
    // The cache has a size limit and may have dropped an entry, so a miss can happen for an icon
    // drawn before; it is then simply drawn again.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawnPixmap(name, color, size, devicePixelRatio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// The icon holds finished pixmaps, so colour and direction are fixed at this call: after a change
// of theme or layout direction the caller has to ask for a new icon.
QIcon appIcon(AppIconName name, const QColor& color, int size) {
    QIcon icon;
    // At size 24 this gives pixmaps of 24 and 48 real pixels, from which QIcon picks the one that
    // suits the screen.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(appIconPixmap(name, color, size, ratio));
    }
    return icon;
}
