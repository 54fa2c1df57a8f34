#pragma once
// A field of a page's form: a rounded, outlined box with a leading icon,
// an optional caption inside it, the text, an optional widget at its end
// (an eye button, a drop-down, a Send button) and an error line under it.
// It validates only when asked, as the panel forms do.

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/icons.h"

class QLabel;
class QHBoxLayout;
class IconButton;
class StatusText;

// The text box of a field. Its hint wraps onto as many lines as the width
// needs, the box growing with it, rather than being cut: a narrow window
// or a long language still shows the whole hint.
class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldEdit(QWidget *parent = nullptr);
    // The placeholder text, laid out again for its lines.
    void setHint(const QString &hint);
    // The hint's colour (the palette's placeholder colour stays clear, so
    // the one-line hint Qt would draw does not show under ours).
    void setHintColor(const QColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Where the first line of text stands, for a box this wide.
    QRect textArea(int width) const;
    // The hint's height laid out this wide; 0 without a hint.
    int hintHeight(int textWidth) const;
    QColor m_hintColor;
    int m_laidOutHeight = -1;
};

class FormField : public QWidget {
    Q_OBJECT
public:
    using Check = std::function<std::optional<QString>(const QString &)>;

    // innerLabel: the caption inside the box (narrow forms); empty for none.
    FormField(IconGlyph icon, const QString &hint, const QString &innerLabel = QString(), QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setHint(const QString &hint);
    void setInnerLabel(const QString &label);
    // A fixed text before what is typed (a currency sign); empty for none.
    void setPrefix(const QString &prefix);
    // The screen reader's name of the text box.
    void setAccessibleLabel(const QString &name);
    void setCheck(Check check) { m_check = std::move(check); }
    // Shows the check's message; true when valid.
    bool validate();
    QString error() const { return m_error; }
    // Shows a message of the page's own under the box (empty clears it).
    void setError(const QString &message);
    void clearError();
    // The box moves to a new look (focus, error) over ms instead of at once.
    void setAnimatedBox(int ms);

    // A hidden text, with an eye button that shows it.
    void setSecret(bool secret, const QString &showLabel);
    bool isObscured() const;
    IconButton *eyeButton() const { return m_eye; }
    // Adds a widget at the end of the box (before the eye button).
    void addTrailing(QWidget *w);
    QLineEdit *edit() const { return m_edit; }

Q_SIGNALS:
    void textChanged(const QString &text);
    // Enter in the field.
    void submitted();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setObscured(bool on);
    void restyle();
    QWidget *m_box;
    QLabel *m_icon;
    QLabel *m_inner;
    QLabel *m_prefix;
    FieldEdit *m_edit;
    QHBoxLayout *m_row;
    IconButton *m_eye = nullptr;
    StatusText *m_errorLabel;
    IconGlyph m_glyph;
    Check m_check;
    QString m_error;
};
