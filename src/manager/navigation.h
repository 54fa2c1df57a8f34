#pragma once
// The top-level pages of the home screen: icon, label, description, page,
// whether the page is kept alive and where it is offered.

#include <QIcon>
#include <QWidget>
#include <functional>

#include "models/common.h"

class Navigation {
public:
    // Always the six items, in order; `openLogs` and `hasMore` only decide
    // where the logs and more pages are offered.
    QList<NavigationItem> getItems(bool openLogs = false, bool hasMore = false) const;

    // The icon of a page; the same object on every call, so item lists built
    // again compare equal.
    static QIcon icon(PageLabel label);

    // Pages that come from elsewhere register their builder; until then a
    // page shows only its localized name.
    static void setPageBuilder(PageLabel label, std::function<QWidget *()> builder);
    static QWidget *buildPage(PageLabel label);
};

Navigation &navigation();

// A page that is not there yet: the localized text of its message key,
// centred, read again when the language changes (pages stay alive).
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &key, QWidget *parent = nullptr);
    QString title() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_key;
};
