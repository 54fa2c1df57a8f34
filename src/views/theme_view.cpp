#include "views/theme_view.h"

#include "common/setting_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/config.h"
#include "views/primary_color_item.h"
#include "views/setting_row.h"
#include "widgets/cards.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

void writeTextScale(const TextScale &next)
{
    themeSettingProvider.notifier().updateState(
        [next](const ThemeProps &p) { return p.with(&ThemeProps::textScale, next); });
}

} // namespace

ThemeModeItem::ThemeModeItem(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    themeSettingProvider.select(
        this, [](const ThemeProps &p) { return p.themeMode; },
        [this](ThemeMode mode) {
            const QList<ThemeMode> modes = enums::values<ThemeMode>();
            for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setSelected(modes.value(i) == mode);
        });
}

void ThemeModeItem::build()
{
    QLayout *layout = this->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    m_cards.clear();
    layout->addWidget(new InfoHeader(Info{appLocalizations().themeMode(), IconGlyph::settings}));
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 0, 16, 8);
    rowLayout->setSpacing(16);
    const ThemeMode current = themeSettingProvider.read().themeMode;
    const QList<QPair<ThemeMode, QString>> cards{
        {ThemeMode::system, appLocalizations().auto_()}, {ThemeMode::light, appLocalizations().light()}, {ThemeMode::dark, appLocalizations().dark()}};
    for (const auto &[mode, label] : cards) {
        auto *text = new QLabel(label);
        text->setAlignment(Qt::AlignCenter);
        text->setMinimumWidth(96);
        text->setMinimumHeight(48);
        CommonCardOptions o;
        o.selected = mode == current;
        const ThemeMode m = mode;
        o.onPressed = [m] {
            themeSettingProvider.notifier().updateState(
                [m](const ThemeProps &p) { return p.with(&ThemeProps::themeMode, m); });
        };
        auto *card = new CommonCard(text, o);
        card->setAccessibleName(label);
        m_cards.append(card);
        rowLayout->addWidget(card);
    }
    rowLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(row);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    layout->addWidget(scroll);
}

void ThemeModeItem::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) build();
    QWidget::changeEvent(event);
}

QWidget *buildPureBlackItem()
{
    return switchRow(themeSettingProvider, "PureBlackItem", [] { return appLocalizations().pureBlackMode(); }, std::nullopt,
                     memberField(&ThemeProps::pureBlack));
}

TextScaleItem::TextScaleItem(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_switch = watchedRow(
        themeSettingProvider, [](const ThemeProps &p) { return p.textScale.enable; },
        [](bool enable) -> QWidget * {
            return new ListItem(switchOptions(appLocalizations().textScale(), std::nullopt, enable, [](bool on) {
                const TextScale current = themeSettingProvider.read().textScale;
                writeTextScale(current.with(&TextScale::enable, on));
            }));
        });
    m_switch->setObjectName(QStringLiteral("TextScaleSwitch"));
    layout->addWidget(m_switch);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 0, 16, 8);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setRange(int(settingrules::kMinTextScale * kSteps), int(settingrules::kMaxTextScale * kSteps));
    m_slider->setAccessibleName(appLocalizations().textScale());
    l10n::onLanguageChange(m_slider, [slider = m_slider] { slider->setAccessibleName(appLocalizations().textScale()); });
    m_label = new QLabel;
    m_label->setFont(Theme::text(this).titleMedium.font());
    m_label->setMinimumWidth(QFontMetrics(m_label->font()).horizontalAdvance(QStringLiteral("140%")) + 4);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rowLayout->addWidget(m_slider, 1);
    rowLayout->addWidget(m_label);
    layout->addWidget(row);

    // Every step of a drag is written at once: the window rescales live.
    connect(m_slider, &QSlider::valueChanged, this, [](int v) {
        const TextScale current = themeSettingProvider.read().textScale;
        if (!current.enable) return;
        writeTextScale(current.with(&TextScale::scale, double(v) / kSteps));
    });
    themeSettingProvider.select(
        this, [](const ThemeProps &p) { return p.textScale; },
        [this](const TextScale &s) { show(s.scale, s.enable); });
    const TextScale s = themeSettingProvider.read().textScale;
    show(s.scale, s.enable);
}

void TextScaleItem::show(double scale, bool enable)
{
    const int steps = int(std::lround(scale * kSteps));
    if (m_slider->value() != steps) {
        QSignalBlocker block(m_slider);
        m_slider->setValue(steps);
    }
    // Greyed and deaf to the pointer, the value still shown.
    m_slider->setEnabled(enable);
    m_label->setText(QString::number(settingrules::textScalePercent(scale)) + u'%');
}

QWidget *buildThemeView()
{
    auto *view = new SettingsListView([] { return appLocalizations().theme(); });
    auto gap = [](int height) {
        auto *w = new QWidget;
        w->setFixedHeight(height);
        return w;
    };
    view->addWidget(new ThemeModeItem);
    view->addWidget(gap(16));
    view->addWidget(new PrimaryColorItem);
    view->addWidget(gap(16));
    view->addWidget(buildPureBlackItem());
    view->addWidget(gap(16));
    view->addWidget(new TextScaleItem);
    view->addWidget(gap(32));
    view->finish();
    return new BaseScaffold([] { return appLocalizations().theme(); }, {}, view);
}
