#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's own line icons, drawn in code on a 24-unit grid in one colour.
enum class AppIconName {
    Spa,
    Dashboard,
    EventNote,
    People,
    Payments,
    CalendarMonth,
    Scissors,
    Badge,
    Wallet,
    Inventory,
    BarChart,
    Globe,
    Sparkles,
    Backup,
    Settings,
    Notification,
    Computer,
    Devices,
    Back,          // points against the reading direction: right in a right-to-left layout
    ForwardArrow,  // points in the reading direction: left in a right-to-left layout
    Close,
    Add,
    Search,
    Person,
    Forward,   // a chevron in the reading direction: left in a right-to-left layout
    Backward,  // a chevron against the reading direction: right in a right-to-left layout
    MoreVertical,
    Warning,
    TrendingUp,
    Insight,
    CloudDone,
    CloudOff,
    Send,  // points in the reading direction, as a message goes out
    NewChat,
    Share,
    Tune,
    Verified,
    PlusCircle,
    MinusCircle,
    Apps,
    Sms,
    SystemUpdate,
    SupportAgent,
    CalendarToday,
    Download,
    Clock,
    History,  // a clock's hands inside an arrow turning back
    Restore,  // an arrow turning back round a point
    Save,
    Shield,
};

QPixmap appIconPixmap(AppIconName name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon appIcon(AppIconName name, const QColor& color, int size = 24);
