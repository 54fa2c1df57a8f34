#pragma once
// Small pieces the account pages share.

#include <QLabel>
#include <QString>

#include "widgets/theme.h"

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

// Tab goes through the widgets in this order.
void chainTabOrder(const QList<QWidget *> &widgets);

// Closes the page: pops it from its page stack.
void closePage(QWidget *page);

} // namespace formparts
