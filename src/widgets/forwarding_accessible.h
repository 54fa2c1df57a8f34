#pragma once
// An interface of ours standing in front of the one Qt's own factory gives a
// widget: everything is Qt's, but for the questions the subclass answers
// itself. Item views and text boxes use it (item_view_accessible.cpp,
// text_accessible.cpp).

#include <QAccessible>
#include <QPointer>
#include <QWidget>

namespace accessible {

// Qt's own interface for w, made by its factories with ours held back. It
// stays in the accessibility cache under its own id.
QAccessibleInterface *qtOwnInterface(QWidget *w);
// True while qtOwnInterface asks: our late factories then give nothing.
bool askingQtOwn();

class ForwardingInterface : public QAccessibleInterface {
public:
    // Takes w's place in the accessibility cache; Qt's own goes with it.
    ForwardingInterface(QWidget *w, QAccessibleInterface *qtOwn);
    ~ForwardingInterface() override;

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QColor foregroundColor() const override;
    QColor backgroundColor() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

protected:
    // Qt's own; none once the widget is gone. It is reached by its id, as
    // the cache may have let it go first when the application ends.
    QAccessibleInterface *own() const;
    QWidget *widget() const { return m_widget.data(); }

private:
    QPointer<QWidget> m_widget;
    QAccessible::Id m_own;
};

} // namespace accessible
