#pragma once
// The more-links page of the home navigation: the remote configuration's
// slides and the link groups of its "More" document as tiles. Opening and
// every refresh fetch the configuration again for the slides (the refresh
// and Retry buttons at most once a second); the links follow the "More"
// value held at that moment.

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/support_rules.h"
#include "models/panel/remote_config.h"

class PanelPageState;
class RefreshAction;
class QVBoxLayout;
class CarouselBanner;

namespace supportui {
class ClickableBox;
} // namespace supportui

// Tiles in rows: the number per row follows the width it is given.
class MoreLinkGrid : public QWidget {
    Q_OBJECT
public:
    explicit MoreLinkGrid(QWidget *parent = nullptr);
    void addTile(QWidget *tile);
    int columns() const { return support::moreLinkColumns(width()); }
    QList<QWidget *> tiles() const { return m_tiles; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    int tileHeight(int tileWidth) const;
    QList<QWidget *> m_tiles;
};

class MorePage : public QWidget {
    Q_OBJECT
public:
    explicit MorePage(QWidget *parent = nullptr);
    ~MorePage() override;

    // The refresh and Retry buttons: at most one accepted per second.
    QCoro::Task<> refreshWithDebounce();
    // Both loads again, without the rate limit (F5).
    QCoro::Task<> reload();
    void openLink(const MoreLink &link);

    PanelPageState *state() const { return m_state; }
    RefreshAction *refreshAction() const { return m_refreshAction; }
    CarouselBanner *banner() const;
    QList<MoreLinkGrid *> grids() const;
    QList<supportui::ClickableBox *> tiles() const;
    QWidget *hintCard() const;
    // How many loads of the links and of the configuration ran.
    int linkLoads() const { return m_linkLoads; }
    int configFetches() const { return m_configFetches; }

private:
    QCoro::Task<> loadMoreConfig();
    QCoro::Task<> loadCarouselData();
    QCoro::Task<> loadBoth();
    void render();
    QWidget *buildGroup(const MoreLinkGroup &group);
    QWidget *buildTile(const MoreLink &link);

    PanelPageState *m_state;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    RefreshAction *m_refreshAction;
    std::optional<MoreLinkConfig> m_links;
    bool m_loading = true;
    bool m_failed = false;
    QList<Carousel> m_slides;
    bool m_carouselLoading = true;
    support::ActionGuard m_guard{1000};
    int m_linkLoads = 0;
    int m_configFetches = 0;
};
