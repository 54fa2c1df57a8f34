#pragma once
// The support pages as named routes of the root view, so other pages (the
// account page's support card) open them by name through pageroutes::open.
// Each opens in the presentation that suits the window: a side sheet on a
// wide window, a pushed page on a narrow one.

#include <QString>
#include <QStringList>

#include "enum/enums.h"

class QWidget;

namespace supportroutes {

inline const QString kTicketList = QStringLiteral("/ticket_list");
inline const QString kKnowledgeCenter = QStringLiteral("/knowledge_center");
inline const QString kTrafficDetail = QStringLiteral("/traffic_detail");
inline const QString kNoticeCenter = QStringLiteral("/notice_center");

const QStringList &routes();
bool isSupportRoute(const QString &route);
// The page of a route for a presentation; nullptr for another route.
QWidget *build(const QString &route, SheetType type);
// Opens the route over context; false for another route.
bool open(QWidget *context, const QString &route);

// The dashboard's notice centre and the navigation's more-links page.
void registerSupportPages();

} // namespace supportroutes
