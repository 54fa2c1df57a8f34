#include "widgets/theme.h"

#include "common/color_ext.h"
#include "common/num_ext.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace {

constexpr QRgb kDefaultSeed = 0xFF1976D2;

ThemeData &applicationTheme()
{
    static ThemeData data = ThemeData::fromSeed(kDefaultSeed, color::SchemeVariant::content, false);
    return data;
}

class ThemeScope;

// Overrides by the widget they cover. Every paint asks for its theme, so
// the walk up the tree is a hash lookup per ancestor, and nothing at all
// while no override exists.
QHash<const QWidget *, ThemeScope *> &scopes()
{
    static QHash<const QWidget *, ThemeScope *> map;
    return map;
}

// Carries an override on the widget it belongs to.
class ThemeScope : public QObject {
public:
    ThemeScope(QWidget *owner, const ThemeData &d) : QObject(owner), data(d), m_owner(owner)
    {
        scopes().insert(owner, this);
    }
    ~ThemeScope() override { scopes().remove(m_owner); }
    ThemeData data;

private:
    const QWidget *m_owner;
};

ThemeScope *scopeOf(const QWidget *w)
{
    return scopes().value(w, nullptr);
}

void repaintTree(QWidget *root)
{
    root->update();
    for (QWidget *child : root->findChildren<QWidget *>()) child->update();
}

} // namespace

QFont TextStyle::font() const
{
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, int(std::lround(size * Theme::textScale()))));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(double px) const
{
    TextStyle s = *this;
    s.size = px;
    return s;
}

TextStyle TextStyle::toBold() const
{
    TextStyle s = *this;
    s.weight = 700;
    return s;
}

TextStyle TextStyle::toLight() const
{
    TextStyle s = *this;
    if (s.color.isValid()) s.color = colorext::opacity80(s.color);
    return s;
}

ThemeData ThemeData::fromSeed(QRgb seed, color::SchemeVariant variant, bool dark, bool pureBlack)
{
    ThemeData d;
    d.colors = color::toPureBlack(color::generateScheme(seed, variant, dark), dark && pureBlack);
    return d;
}

QPalette ThemeData::palette() const
{
    const auto &c = colors;
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.surface);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surfaceContainerLowest);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerLow);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surfaceContainer);
        p.setColor(group, QPalette::ButtonText, c.primary);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::Mid, c.outlineVariant);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Light, c.surfaceContainerHighest);
    }
    const QColor disabled = colorext::withAlpha(c.onSurface, 97);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Window, c.surface);
    p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceContainerLowest);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceContainer);
    return p;
}

Theme &Theme::instance()
{
    static Theme *theme = new Theme;
    return *theme;
}

const ThemeData &Theme::of(const QWidget *w)
{
    if (scopes().isEmpty()) return applicationTheme();
    for (const QWidget *it = w; it; it = it->parentWidget()) {
        if (const ThemeScope *scope = scopeOf(it)) return scope->data;
    }
    return applicationTheme();
}

const ThemeData &Theme::application()
{
    return applicationTheme();
}

void Theme::setApplication(const ThemeData &data)
{
    // Widgets are built in the application theme: the same one again (the
    // user's usual theme at start-up is the default) restyles nothing.
    const bool changed = !(applicationTheme() == data);
    applicationTheme() = data;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        static bool paletteSet = false;
        if (changed || !paletteSet) QApplication::setPalette(data.palette());
        paletteSet = true;
        if (changed)
            for (QWidget *w : QApplication::topLevelWidgets()) repaintTree(w);
    }
    if (changed) Q_EMIT instance().changed();
}

void Theme::setOverride(QWidget *w, const ThemeData &data)
{
    if (ThemeScope *scope = scopeOf(w))
        scope->data = data;
    else
        new ThemeScope(w, data);
    w->setPalette(data.palette());
    repaintTree(w);
}

void Theme::clearOverride(QWidget *w)
{
    delete scopeOf(w);
    w->setPalette(QPalette());
    repaintTree(w);
}

double Theme::textScale()
{
    return textScaleFactor();
}

void Theme::setTextScale(double factor)
{
    if (factor == textScaleFactor()) return;
    setTextScaleFactor(factor);
    Q_EMIT instance().changed();
}
