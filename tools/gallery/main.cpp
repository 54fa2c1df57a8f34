// Widget gallery. Without arguments it opens a window with one tab per set of
// widgets; with --shot DIR it writes light and dark screenshots of each set
// and of the overlays it opens to DIR and exits. --locale NAME ("zh_TW")
// shows the widgets' own texts in that language.

#include "gallery.h"

#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "state.h"
#include "widgets/theme.h"
#include "widgets/theme_style.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

namespace {

struct Gallery {
    QTabWidget *window = nullptr;
    QList<GallerySet> sets;
};

Gallery build()
{
    Gallery g;
    g.sets = {buildWidgetSet(), buildListSet()};
    g.window = new QTabWidget;
    g.window->setDocumentMode(true);
    g.window->setAutoFillBackground(true);
    for (const GallerySet &set : g.sets) g.window->addTab(set.page, set.title);
    return g;
}

// Runs the clock in steps so that chained timers fire in order.
void wait(ManualTimerSource &time, qint64 ms)
{
    for (qint64 left = ms; left > 0; left -= 200) {
        QApplication::processEvents();
        time.advance(std::min<qint64>(left, 200));
    }
    QApplication::processEvents();
}

int shoot(const QString &dir)
{
    ManualTimeScope time;
    QDir().mkpath(dir);
    for (bool dark : {false, true}) {
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark));
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // A fresh window per set: each one ends narrow with an overlay open.
        for (qsizetype i = 0, count = 1; i < count; ++i) {
            Gallery g = build();
            count = g.sets.size();
            const GallerySet &set = g.sets[i];
            g.window->setCurrentIndex(int(i));
            g.window->resize(set.size);
            g.window->show();
            for (const GalleryStep &step : set.steps) {
                step.act();
                wait(time.source, step.waitMs);
                if (!step.shot.isEmpty())
                    g.window->grab().save(dir + QStringLiteral("/") + step.shot + QStringLiteral("-") + suffix + QStringLiteral(".png"));
            }
            delete g.window;
            QApplication::processEvents();
        }
    }
    return 0;
}

} // namespace

QLabel *galleryHeading(const QString &text)
{
    auto *l = new QLabel(text);
    l->setFont(Theme::application().text.titleMedium.font());
    return l;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installThemeStyle();
    // The colour-scheme tiles read the theme settings, as after start-up.
    globalState().setConfig(Config{});
    globalState().setAppState(AppState{});
    const QStringList args = app.arguments();
    if (const qsizetype locale = args.indexOf(QStringLiteral("--locale")); locale >= 0 && locale + 1 < args.size())
        AppLocalizations::loadForSetting(args[locale + 1]);
    const int shot = int(args.indexOf(QStringLiteral("--shot")));
    if (shot >= 0) return shoot(shot + 1 < args.size() ? args[shot + 1] : QStringLiteral("/tmp/gallery"));
    const bool dark = args.contains(QStringLiteral("--dark"));
    Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark));
    Gallery g = build();
    g.window->resize(1380, 1180);
    g.window->show();
    return app.exec();
}
