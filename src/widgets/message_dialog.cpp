#include "widgets/message_dialog.h"

#include "l10n/app_localizations.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTextBoundaryFinder>

namespace {

constexpr QChar kBreak = QChar(0x200B);  // zero-width space
// Stretches up to this long wrap as they are; longer ones may break inside.
constexpr int kLongWord = 20;
// Inside, after each separator or after this many characters without one.
constexpr int kLongStretch = 16;

bool isSeparator(QChar c)
{
    return QStringView(u"/\\._-,;:?&=@+#~|").contains(c);
}

// What the label's selection puts on the clipboard, without the breaks.
void keepCopiesClean(QLabel *label)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const auto clean = [label, clipboard](QClipboard::Mode mode) {
        const QString copied = clipboard->text(mode);
        if (!copied.contains(kBreak) || !label->hasSelectedText()) return;
        // The selection as the label copies it: its paragraphs as lines.
        QString selected = label->selectedText();
        selected.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
        if (copied == selected) clipboard->setText(QString(copied).remove(kBreak), mode);
    };
    QObject::connect(clipboard, &QClipboard::dataChanged, label, [clean] { clean(QClipboard::Clipboard); });
    QObject::connect(clipboard, &QClipboard::selectionChanged, label, [clean] { clean(QClipboard::Selection); });
}

} // namespace

QString breakableText(const QString &text)
{
    // Where the text may already break (after a blank, between two CJK
    // characters, ...): only a longer stretch without a chance gets more.
    QList<qsizetype> chances{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) chances << at;
    if (chances.last() != text.size()) chances << text.size();
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype n = 1; n < chances.size(); ++n) {
        const QStringView piece = QStringView(text).mid(chances[n - 1], chances[n] - chances[n - 1]);
        if (piece.trimmed().size() <= kLongWord) {
            out += piece;
            continue;
        }
        int stretch = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const QChar c = piece.at(i);
            out += c;
            // Never inside a surrogate pair, at the end, before a blank or
            // before a mark that belongs to c.
            if (c.isHighSurrogate() || i + 1 == piece.size()) continue;
            const QChar next = piece.at(i + 1);
            if (next.isSpace() || next.isMark()) continue;
            if (isSeparator(c) || ++stretch >= kLongStretch) {
                out += kBreak;
                stretch = 0;
            }
        }
    }
    return out;
}

QLabel *messageLabel(const QString &text, QWidget *context)
{
    const QString shown = breakableText(text);
    auto *label = new QLabel(shown);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(Theme::text(context).labelLarge.font());
    if (shown != text) {
        // Heard and copied as given, not as broken up.
        label->setAccessibleName(text);
        keepCopiesClean(label);
    }
    return label;
}

RouteResult showMessageDialog(QWidget *context, const QString &title, const QString &message,
                              const QString &confirmText, ConfirmLook look)
{
    auto *cancel = new MaterialButton(appLocalizations().cancel());
    auto *confirm = new MaterialButton(confirmText.isEmpty() ? appLocalizations().confirm() : confirmText,
                                       look == ConfirmLook::filled ? MaterialButton::Kind::filled
                                                                   : MaterialButton::Kind::text);
    auto *dialog = new CommonDialog(title, messageLabel(message, context), {cancel, confirm});
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, true); });
    return showCommonDialog(context, dialog);
}

QCoro::Task<std::optional<bool>> askDialog(QPointer<QWidget> context, QString title, QString message,
                                           QString confirmKey, ConfirmLook look)
{
    if (!context) co_return std::nullopt;
    const RouteResult result =
        showMessageDialog(context, title, message, AppLocalizations::lookup(confirmKey), look);
    const std::optional<bool> answer = co_await resultAs<bool>(result);
    co_return answer;
}

void whenConfirmed(QWidget *context, const QString &title, const QString &message, std::function<void()> fn)
{
    showMessageDialog(context, title, message).then(context, [fn](RouteValue v) {
        if (v && v->toBool() && fn) fn();
    });
}
