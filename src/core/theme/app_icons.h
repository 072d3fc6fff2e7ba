#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's own line icons, drawn as vector paths so that they stay
// sharp at every scale and need no icon theme on the machine. Their outlines
// are worked out at build time (app_icon_outlines.h).
enum class AppIconGlyph {
    // Top bar and guide.
    bellOutline,    // notifications, outline
    bellActive,     // notifications with ringing marks
    bellOff,        // crossed-out bell
    swapHorizontal, // two opposed horizontal arrows
    supportAgent,   // head with headset
    settings,       // gear
    refresh,        // two circling arrows
    feedback,       // speech bubble with an exclamation mark
    menuBook,       // open book
    mailOutline,    // envelope
    key,
    tune,  // tuning sliders
    phone, // handset / smartphone
    home,
    // Feed.
    clock,
    tag,    // label tag
    source, // source / feed stream
    folder,
    chevronRight,
    chevronDown,
    checklist,
    sweepDelete, // broom with a cross
    selectAll,
    deleteOutline, // bin
    close,
    search,
    arrowUpward,
    pauseCircle,
    image,
    videoCamera,
    microphone,
    musicNote,
    attachFile, // paper clip
    inbox,
    article,
    errorOutline,
    add, // plus
    addChart,
    moreVertical, // three vertical dots
    edit,         // pencil
    // Reader.
    openInNew,
    reply,
    forward,
    playCircle,
    fileDocument,
    download,
    zoomIn,
    zoomOut,
    brokenImage,
    // Sign-in and forms.
    visibility,
    visibilityOff,
    language, // globe
    lock,
    send, // paper plane
    arrowBack,
    check,
    checkCircle,
    info,
    person,
    logout,
    // System notifications.
    smartToy,      // robot head
    bellRinging,   // notifications, outline, with ringing marks
    markEmailRead, // envelope with a tick
    arrowForward,
    place,                 // map pin
    videoOff,              // crossed-out video camera
    sentimentDissatisfied, // sad face
    emoji,                 // smiling face
    manageAccounts,        // two people
    recordCircle,          // ring around a dot
    // Telegram credentials.
    sensors,        // a dot with radiating waves on both sides
    radioUnchecked, // an empty circle
    verified,       // rosette with a check mark
    save,           // floppy disk
    groupAdd,       // two people and a plus
    login,          // an arrow into an open frame
    // New glyphs go last and move kAppIconGlyphCount (app_icon_outlines.h)
    // with them; their drawing is in assets/icons/app_icon_glyphs.txt.
};

// Whether the glyph points along the reading direction (back, forward,
// send, ...): such glyphs are drawn mirrored for a right-to-left language.
bool isDirectionalAppIcon(AppIconGlyph glyph);

// An icon that paints `glyph` in `color` at any size (normal, disabled
// drawn at 38 % opacity). A directional glyph follows the application's
// layout direction when it is painted, so an icon already set on a button
// turns with a language change.
QIcon appIcon(AppIconGlyph glyph, const QColor &color);
// One rendering at `size` logical pixels for `devicePixelRatio`, in the
// application's layout direction at the time of the call, or in `direction`.
QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio = 1.0);
QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio,
                      Qt::LayoutDirection direction);
// Paints the glyph into `rect` (a square is used, centred) as drawn, or, with
// a `direction`, mirrored when that is right to left and the glyph is
// directional.
class QPainter;
void paintAppIcon(QPainter &painter, const QRectF &rect, AppIconGlyph glyph, const QColor &color);
void paintAppIcon(QPainter &painter, const QRectF &rect, AppIconGlyph glyph, const QColor &color,
                  Qt::LayoutDirection direction);
