#pragma once
// The few interface glyphs, drawn as paths on a 24-unit grid so they take
// any colour and size.

#include <QColor>
#include <QIcon>
#include <QPainter>

enum class IconGlyph {
    arrowBack,
    arrowBackOutlined,
    close,
    search,
    check,
    expandMore,
    moreVert,
    add,
    deleteOutline,
    info,
    settings,
    chevronRight,
    notifications,
    school,
    imageNotSupported,
    // Settings and tool pages.
    build,
    developerBoard,
    saveAs,
    block,
    verticalAlignTop,
    dns,
    vpnKey,
    libraryBooks,
    rocket,
    storage,
    // Forms and the sign-in pages.
    email,
    lock,
    visibility,
    visibilityOff,
    refresh,
    translate,
    palette,
    headset,
    shield,
    personAdd,
    help,
    login,
    errorOutline,
    cloudOff,
    gift,
    security,
    lockReset,
    contrast,
    brightnessAuto,
    lightMode,
    darkMode,
    // Plans, payment, orders and invitations.
    qrCode,
    payment,
    receipt,
    calendar,
    copy,
    schedule,
    cancel,
    pending,
    sync,
    checkCircle,
    link,
    wallet,
    swap,
    bank,
    chart,
    searchOff,
    offer,
    touch,
    save,
    warning,
    people,
    // The editor, rules, scripts and about pages.
    arrowUpward,
    arrowDownward,
    undo,
    redo,
    replay,
    edit,
    verified,
    systemUpdate,
    arrowForwardIos,
    language,
};

namespace icons {
void paint(QPainter &painter, IconGlyph glyph, const QRectF &rect, const QColor &color);
QPixmap pixmap(IconGlyph glyph, int size, const QColor &color, qreal dpr = 1.0);
} // namespace icons
