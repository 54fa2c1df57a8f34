#pragma once
// Small pieces the account pages share, and the one builder of the
// sign-in, registration and password reset forms.

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "widgets/icons.h"
#include "widgets/theme.h"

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

// A row of a few widgets that goes over into a centred column when they do
// not fit side by side (a narrow window, a language with long words).
class WrapRow : public QWidget {
    Q_OBJECT
public:
    // spread: the first at the start, the last at the end; else centred.
    WrapRow(QList<QWidget *> items, bool spread, QWidget *parent = nullptr);
    bool isStacked() const { return !fits(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool fits(int width) const;
    void place();
    QList<QWidget *> m_items;
    bool m_spread;
};

// Lays out a form in the frame's column, top to bottom in the order of the
// calls: the heading, the error banner, fields each with its caption above
// (wide layout) or inside the box (narrow), the submit button and the
// footer row. retranslate() names what it built for the current language
// and layout.
class AuthForm {
public:
    explicit AuthForm(AuthLayout *frame);

    // Title and subtitle; with titleWideOnly the title hides in the narrow
    // layout, where the frame shows it above the card.
    void addHeading(bool titleWideOnly);
    ErrorBanner *addBanner(int spacingAfter = 12);
    FormField *addField(IconGlyph icon, int spacingAfter = 14);
    FormButton *addSubmit(IconGlyph icon, int spacingBefore = 0);
    // A centred row of a dimmed text and a text button.
    MaterialButton *addFooter();
    // A row of links, spread to both ends.
    WrapRow *addLinks(QList<QWidget *> links);
    // The round back button in the frame's corner.
    MaterialButton *addBackButton();
    void addSpacing(int px);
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

    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    QLabel *footerText() const { return m_footerText; }
    QList<QLabel *> captions() const { return m_captions; }
    QList<FormField *> fields() const { return m_fields; }
    QVBoxLayout *column() const;

private:
    AuthLayout *m_frame;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_footerText = nullptr;
    bool m_titleWideOnly = true;
    QList<QLabel *> m_captions;
    QList<FormField *> m_fields;
};

} // namespace formparts
