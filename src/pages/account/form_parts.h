#pragma once
// Small pieces the account pages share, and the one builder of the
// sign-in, registration and password reset forms.

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "widgets/icons.h"
#include "widgets/theme.h"
#include "widgets/wrap_row.h"

class QBoxLayout;
class QVBoxLayout;
class AuthLayout;
class ErrorBanner;
class FormButton;
class FormField;
class MaterialButton;

namespace formparts {

inline QLabel *plainLabel(const QString &text = QString())
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

inline void paint(QLabel *label, const TextStyle &style, const QColor &color, bool bold = false)
{
    QFont f = style.font();
    if (bold) f.setBold(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// A field check that refuses an empty text with message() (read when the
// check runs, so it follows the language).
std::function<std::optional<QString>(const QString &)> requiredText(std::function<QString()> message);

// Tab goes through the widgets in this order.
void chainTabOrder(const QList<QWidget *> &widgets);

// Closes the page: pops it from its page stack.
void closePage(QWidget *page);

// Checks again the fields that show a message: one that no longer applies
// goes, one that still does stays.
void recheckShownErrors(const QList<FormField *> &fields);

// Lays out a form in the frame's column, top to bottom in the order of the
// calls: the heading, the error banner, fields each with its caption above
// (wide layout) or inside the box (narrow), the submit button and the
// footer row. retranslate() names what it built for the current language
// and layout.
class AuthForm {
public:
    explicit AuthForm(AuthLayout *frame);
    ~AuthForm();

    // A gap in the column: `wide` pixels in the wide layout, `narrow` in the
    // narrow one.
    struct Gap {
        int wide;
        int narrow;
    };

    // Title and subtitle; with titleWideOnly both hide in the narrow layout,
    // where the frame shows them above the card.
    void addHeading(bool titleWideOnly, Gap underTitle = {8, 8}, Gap underSubtitle = {24, 24});
    ErrorBanner *addBanner(Gap after = {12, 12});
    FormField *addField(IconGlyph icon, Gap after = {14, 14});
    FormButton *addSubmit(IconGlyph icon, Gap before = {0, 0});
    // A centred row of a dimmed text and a text button.
    MaterialButton *addFooter();
    // A row of links, spread to both ends.
    WrapRow *addLinks(QList<QWidget *> links);
    // The round back button in the frame's corner.
    MaterialButton *addBackButton();
    void addSpacing(int px);
    // A gap that goes with the widget above it: none while that is hidden.
    void addGap(Gap gap, QWidget *follows = nullptr);
    void addWidget(QWidget *w);
    void addLayout(QBoxLayout *layout);

    struct FieldTexts {
        QString caption;
        QString hint;
    };
    // Captions (above the box when wide, inside when narrow, and the name a
    // screen reader says), hints, heading and footer texts, painted in the
    // theme's styles.
    void retranslate(const QString &title, const QString &subtitle, const QList<FieldTexts> &fields,
                     const QString &footer = QString());
    // Sizes the gaps for the layout in force and what is shown.
    void applyGaps();

    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    QLabel *footerText() const { return m_footerText; }
    QList<QLabel *> captions() const { return m_captions; }
    QList<FormField *> fields() const { return m_fields; }
    QVBoxLayout *column() const;

private:
    struct TrackedGap;
    AuthLayout *m_frame;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_footerText = nullptr;
    bool m_titleWideOnly = true;
    QList<QLabel *> m_captions;
    QList<FormField *> m_fields;
    QList<TrackedGap> m_gaps;
    QPointer<QObject> m_gapWatch;
};

} // namespace formparts
