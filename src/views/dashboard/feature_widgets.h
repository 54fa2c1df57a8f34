#pragma once
// The cards of the Feature sheet: the TUN, system-proxy and VPN quick
// switches, each opening a sheet of its settings rows, and the machine's
// intranet address.

#include <QWidget>
#include <functional>
#include <optional>

#include "enum/enums.h"
#include "widgets/grid/grid.h"
#include "widgets/icons.h"

class CommonCard;
class FadeThroughBox;
class ListSwitch;

// One quick switch: the card's switch shows one setting and writes only it.
class FeatureSwitchCard : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        std::function<QString()> title;
        IconGlyph icon = IconGlyph::settings;
        std::function<bool()> read;
        std::function<void(bool)> write;
        // Subscribes `context` to changes of the setting.
        std::function<void(QObject *context, std::function<void()> changed)> watch;
        // The rows of the card's sheet.
        std::function<QList<QWidget *>()> rows;
    };
    FeatureSwitchCard(Spec spec, QWidget *parent = nullptr);
    ListSwitch *switchWidget() const { return m_switch; }
    CommonCard *card() const { return m_card; }
    void openSheet();
    // The width at which its title and "Options" show whole, as laid out
    // now; 0 before it is laid out.
    int uncutWidth() const;

private:
    Spec m_spec;
    CommonCard *m_card;
    ListSwitch *m_switch;
};

FeatureSwitchCard *buildTunButton();
FeatureSwitchCard *buildSystemProxyButton();
FeatureSwitchCard *buildVpnButton();

// The intranet address: a spinner until the first report and for 300 ms
// after each change, then the address or "No network" on one line.
class IntranetIpCard : public QWidget {
    Q_OBJECT
public:
    explicit IntranetIpCard(QWidget *parent = nullptr);
    bool isWaiting() const;
    QString text() const;
    FadeThroughBox *valueBox() const { return m_box; }

private:
    void refresh();
    CommonCard *m_card;
    FadeThroughBox *m_box;
};

// The values the Feature sheet shows on a platform, in their order: the
// outbound-mode and traffic cards never.
QList<DashboardWidget> featureSheetWidgets(SupportPlatform platform = currentPlatform);
// The card of a value with its spans in the 8-column grid; none for the
// values that have no card of their own.
std::optional<GridItem> dashboardWidgetItem(DashboardWidget widget);
// The value whose card the item holds.
std::optional<DashboardWidget> getDashboardWidget(const GridItem &item);

// The Feature sheet's body: every offered card in an 8-column grid.
QWidget *buildFeatureGrid();
