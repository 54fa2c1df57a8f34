#pragma once
// A drop-down drawn as the forms' text fields are: a rounded outline 56
// high with its caption inside, the chosen entry under it and a chevron
// at its end. The list that opens is the toolkit's own.

#include <QComboBox>

class OutlinedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit OutlinedComboBox(const QString &caption = QString(), QWidget *parent = nullptr);
    // The caption inside the outline; also the screen reader's name.
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_caption;
};

// For a drop-down's showPopup: the list that opens is named as the box,
// and the focus a screen reader is told of last is the current choice.
// Qt tells it of the choice first, then of the list itself (nameless), and
// a reader stays on what it was told of last.
void openChoices(QComboBox *box);
