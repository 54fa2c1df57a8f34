#pragma once
// The checks and small computations behind the settings rows and tool
// pages, kept apart from the widgets so they are tested as plain functions.
// A validator gives the message to show under the field, or none when the
// text is accepted.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace settingrules {

using Message = std::optional<QString>;

// A whole number, surrounding blanks allowed; none otherwise (also when it
// does not fit an int).
std::optional<int> wholeNumber(const QString &text);

// At least one character (blanks count): the text is stored as typed.
Message notEmpty(const QString &text, const QString &subject);
// Keep-alive interval: not empty, then a whole number of any sign.
Message keepAliveInterval(const QString &text);
// Delay-test address: not empty, then starting with http://, https:// or
// ftp:// exactly (case and leading blanks matter).
Message testUrl(const QString &text);

// One field of the port dialog.
struct PortText {
    QString label;
    QString text;
};
// Checks fields[index]; the first field is the mixed port, for which 0 is
// not allowed. Ports conflict by number, so "07890" and "7890" are the same
// port; the listeners that are off (0) never conflict.
Message port(const QList<PortText> &fields, int index);
// Every field, the ones the dialog hides included: the first message.
Message ports(const QList<PortText> &fields);

// The text-scale label's number: the scale in percent, halves rounded away
// from zero.
int textScalePercent(double scale);
inline constexpr double kMinTextScale = 0.8;
inline constexpr double kMaxTextScale = 1.4;

// Moves the item at `from` to the place `to` as a list view reports a drop
// (the index before which it lands, counted before the removal).
template <class T>
QList<T> reorder(QList<T> list, int from, int to)
{
    if (from < 0 || from >= list.size() || to < 0 || to > list.size()) return list;
    if (from < to) --to;
    T item = list.takeAt(from);
    list.insert(to, std::move(item));
    return list;
}

// Bytes of an imported file as text: UTF-8 when they are valid UTF-8, else
// one character per byte (Latin-1), so no byte is lost either way.
QString decodeImport(const QByteArray &bytes);

// A field of the rule dialog: trimmed, not empty, on one line. The cleaned
// text is what is stored.
QString cleanRuleField(const QString &text);
Message ruleField(const QString &text, const QString &subject);
// The same, and no comma unless the field may hold a payload of several
// parts (the content of AND, OR and NOT rules): a comma elsewhere would
// split the rule line into other parts than were typed.
Message ruleField(const QString &text, const QString &subject, bool commasAllowed);

// Positions of the about page's grid lines along one side of `extent`:
// 0, cell, 2·cell, ... while below extent.
QList<int> gridLines(int extent, int cell = 20);

// ---- theme colours ----

// Columns of the swatch grid for an available width: one per 96 pixels,
// never fewer than three.
int swatchColumns(double width);
// The side of one square tile when `columns` share `width` with 16 between.
double swatchSide(double width, int columns);
// A colour as stored from the palette: always opaque (a seed without alpha
// would give a transparent theme).
qint64 opaqueColor(qint64 argb);
// The chosen colour after `removed` left the list: unchanged unless it was
// the removed one; then the default colour when the list still offers it,
// else none (the system's colour).
std::optional<qint64> primaryAfterDelete(const QList<qint64> &remaining, std::optional<qint64> primary,
                                         qint64 removed, qint64 defaultColor);

// ---- geo resources ----

// An address a geo file may be downloaded from: "http://" or "https://"
// exactly at its start. None when accepted, else the failure text.
Message geoUrl(const QString &text);

} // namespace settingrules
