#pragma once
// The knowledge base: the centre lists the articles by category in the
// panel's order; an article opens in a sheet of its own with its body on
// the rich-content view. The article language follows the interface
// language, read at each fetch.

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/panel/support_records.h"

class PanelPageState;
class RefreshAction;
class QVBoxLayout;
class QLabel;
class RichContentView;

namespace supportui {
class ClickableBox;
} // namespace supportui

class KnowledgeCenterPage : public QWidget {
    Q_OBJECT
public:
    // ownFrame: draws its own bar (title and refresh); off inside a frame
    // that brings its own, as the account page's sheet does.
    explicit KnowledgeCenterPage(bool ownFrame = true, QWidget *parent = nullptr);
    ~KnowledgeCenterPage() override;

    // Fetches again; ends when the page shows the answer (or is gone).
    QCoro::Task<> refresh();
    PanelPageState *state() const { return m_state; }
    // The category names as shown, in order.
    QStringList shownCategories() const;
    QList<supportui::ClickableBox *> rows() const;
    RefreshAction *refreshAction() const { return m_refreshAction; }
    // The language the last fetch asked for.
    QString lastLanguage() const { return m_language; }
    void openArticle(const KnowledgeItem &item);

private:
    void render();
    QWidget *buildCategory(const QString &name, const QList<KnowledgeItem> &items);

    PanelPageState *m_state;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    RefreshAction *m_refreshAction = nullptr;
    std::optional<KnowledgeListResponse> m_data;
    bool m_loading = true;
    std::optional<QString> m_error;
    quint64 m_fetches = 0;
    QString m_language;
};

class KnowledgeArticlePage : public QWidget {
    Q_OBJECT
public:
    KnowledgeArticlePage(qint64 articleId, bool ownFrame = true, QWidget *parent = nullptr);
    ~KnowledgeArticlePage() override;

    QCoro::Task<> refresh();
    PanelPageState *state() const { return m_state; }
    RichContentView *content() const { return m_content; }
    QLabel *titleLabel() const { return m_title; }
    const std::optional<KnowledgeDetail> &article() const { return m_article; }

private:
    void render();

    qint64 m_articleId;
    PanelPageState *m_state;
    QLabel *m_title;
    QWidget *m_meta;
    RichContentView *m_content;
    QLabel *m_barTitle = nullptr;
    RefreshAction *m_refreshAction = nullptr;
    std::optional<KnowledgeDetail> m_article;
    bool m_loading = true;
    std::optional<QString> m_error;
};

// The sheet frame of the account page and of an opened article: a title
// bar whose refresh action shows a spinner until the page's refresh ends.
QWidget *knowledgeCenterSheet(SheetType type);
QWidget *knowledgeArticleSheet(const KnowledgeItem &item, SheetType type);
