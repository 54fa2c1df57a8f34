/*
 * Gives tests a sandboxed environment and a set of probes that read a widget tree and return what
 * they find. The environment has to be prepared before the application object is built, while the
 * probes need that application and live widgets. The accessibility probes share one breadth-first
 * walk that drops hidden widgets, then filter its nodes by role, name or echo. The language probe
 * compares shown texts with the message tables, so it relies on a language switch having been
 * delivered to the widgets first. The scope classes change process-wide state, language or
 * environment variables, and so affect everything running in the process until they end.
 */
#include "support/test_support.h"

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include "common/panel/panel_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/message_tables.h"
#include "l10n/message_catalog.h"
#include "widgets/scroll_behavior.h"

#include <sys/stat.h>

namespace testsupport {

QString toolsDir()
{
    // The macro has to expand to a quoted literal, because QStringLiteral builds its string at
    // compile time.
    return QStringLiteral(DOVRIN_TOOLS_DIR);
}

QString sourceDir()
{
    return QStringLiteral(DOVRIN_SOURCE_DIR);
}

void prepareEnvironment()
{
    // A home of this process's own: what the code under test writes there
    // (Qt's test mode puts it below ~/.qttest) never lands in the user's
    // home, needs none to exist, and never meets another test running beside
    // this one. Removed when the process ends.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/dovrin-test-home-XXXXXX"));
    // If the folder could not be created, HOME stays as it was. The static above makes a second
    // call reuse the same home.
    if (home.isValid()) qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // Qt picks its platform plugin while the application object is constructed, so a later change
    // would have no effect. A value already set wins, which lets someone run the tests on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the service's real hosts: what the machine's network
    // and resolver do (a lookup that hangs where there is no network) must
    // not decide a result. A port on loopback where nothing listens refuses
    // at once; tests of the panel point these at their stand-in.
    PanelSettings &panel = panelSettings();
    const QString nowhere = QStringLiteral("http://127.0.0.1:1");
    // The .invalid top-level domain is reserved and never resolves, so even a working resolver
    // finds no host for it.
    panel.configSources = {nowhere + QStringLiteral("/config.json"), QStringLiteral("config.invalid")};
    panel.aliDnsHost = panel.cloudflareDnsHost = panel.googleDnsHost = panel.tencentDnsHost = nowhere;
    panel.updateSource = QStringLiteral("update.invalid");
    panel.crispEmbedBase = nowhere + QStringLiteral("/chat/embed/");
}

// Samples a grid of pixels instead of the whole picture: a 100 by 50 image gives 25 columns times
// 13 rows, 325 samples. A widget without a size yields a null image and the answer 0, the same as
// a fully black one.
double drawnLightness(QWidget &widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 0;
    double sum = 0;
    qint64 count = 0;
    // Every fourth pixel each way is plenty for a mean.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += QColor(image.pixel(x, y)).lightnessF();
            ++count;
        }
    }
    return count ? sum / double(count) : 0;
}

QStringList namelessControls(QWidget *root)
{
    QStringList out;
    // A screen reader presses what offers an action of its own, focusable
    // or not (every focusable widget offers to take the focus).
    const auto pressable = [](QWidget *w) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
        if (!actions) return false;
        const QStringList names = actions->actionNames();
        return std::any_of(names.begin(), names.end(),
                           [](const QString &n) { return n != QAccessibleActionInterface::setFocusAction(); });
    };
    const auto reachable = [root, &pressable](QWidget *w) {
        return w->isEnabled() && w->isVisibleTo(root) && ((w->focusPolicy() & Qt::TabFocus) || pressable(w));
    };
    // findChildren leaves out the widget it is called on, so root is added by hand.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!reachable(w)) continue;
        // A scroll area's viewport or a line edit inside a spin box takes
        // focus for its owner, which carries the name.
        if (w->focusProxy()) continue;
        if (auto *area = qobject_cast<QScrollArea *>(w); area && passesFocusOn(area)) continue;
        QString name = w->accessibleName();
        if (name.isEmpty()) {
            // The property is empty unless somebody set it; the interface can still derive a name,
            // for instance from a button's own text, and that is what a screen reader would say.
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w))
                name = iface->text(QAccessible::Name);
        }
        if (name.trimmed().isEmpty()) {
            QString what = QString::fromLatin1(w->metaObject()->className());
            if (!w->objectName().isEmpty()) what += QLatin1Char('#') + w->objectName();
            out << what;
        }
    }
    return out;
}

namespace {

// The nodes below root as assistive technology walks them, breadth first,
// up to the first for which stop holds.
QList<QAccessibleInterface *> walkAccessible(QWidget *root, const std::function<bool(QAccessibleInterface *)> &stop)
{
    QList<QAccessibleInterface *> out;
    QList<QAccessibleInterface *> queue{QAccessible::queryAccessibleInterface(root)};
    while (!queue.isEmpty()) {
        QAccessibleInterface *node = queue.takeFirst();
        // An interface may return null for a child, and a skipped node never has its children
        // queued.
        if (!node || !node->isValid()) continue;
        // Skipping here drops the whole subtree of a hidden widget. Root is exempt because a
        // window that was never shown counts as hidden even to itself. Nodes with no widget behind
        // them, such as items of a view, pass this test.
        if (QObject *o = node->object(); o && o->isWidgetType() && o != root
            && !static_cast<QWidget *>(o)->isVisibleTo(root))
            continue;
        out << node;
        // The node that stops the walk has already been added, so it is the last of the list;
        // findAccessible depends on that.
        if (stop(node)) break;
        for (int i = 0; i < node->childCount(); ++i) queue << node->child(i);
    }
    return out;
}

} // namespace

QAccessibleInterface *findAccessible(QWidget *root, QAccessible::Role role, const QString &name)
{
    const auto found = [&](QAccessibleInterface *node) {
        return node->role() == role && node->text(QAccessible::Name).startsWith(name);
    };
    const QList<QAccessibleInterface *> walked = walkAccessible(root, found);
    // The last node is either the match or merely the end of a walk that found nothing, so it is
    // tested once more.
    return !walked.isEmpty() && found(walked.last()) ? walked.last() : nullptr;
}

QList<QAccessibleInterface *> accessibleNamed(QWidget *root, const QString &name)
{
    QList<QAccessibleInterface *> out;
    for (QAccessibleInterface *node : walkAccessible(root, [](QAccessibleInterface *) { return false; }))
        if (node->text(QAccessible::Name) == name) out << node;
    return out;
}

QStringList echoedNodes(QWidget *root)
{
    QStringList out;
    for (QAccessibleInterface *node : walkAccessible(root, [](QAccessibleInterface *) { return false; })) {
        const QString name = node->text(QAccessible::Name);
        if (name.trimmed().isEmpty()) continue;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || !child->isValid() || child->role() != node->role()) continue;
            // These children come straight from the node, not from the filtered walk, so hidden
            // ones have to be ruled out again.
            if (QObject *o = child->object(); o && o->isWidgetType() && !static_cast<QWidget *>(o)->isVisibleTo(root))
                continue;
            if (child->text(QAccessible::Name) != name) continue;
            QString what = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role()));
            out << QStringLiteral("%1 '%2' (%3 in %4)")
                       .arg(what, name, QString::fromLatin1(child->object() ? child->object()->metaObject()->className() : "?"),
                            QString::fromLatin1(node->object() ? node->object()->metaObject()->className() : "?"));
        }
    }
    return out;
}

// A null node gives false. True means the action was offered and requested, not that it had an
// effect.
bool doAccessibleAction(QAccessibleInterface *node, const QString &action)
{
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) return false;
    actions->doAction(action);
    return true;
}

namespace {

// A message as a pattern: its arguments may be anything.
QRegularExpression messagePattern(const l10n::MessageEntry &entry)
{
    // A control character that no ordinary text holds marks where arguments went. With it, a
    // message such as "5 days left" evaluates to the mark followed by " days left" and ends up as
    // the pattern ".* days left".
    const QString mark = QStringLiteral("\x01");
    const QString text = entry.evaluate(QStringList(8, mark));
    QString pattern = QRegularExpression::escape(text);
    // Escaping puts a backslash before the mark too, so the escaped form is the one to look for.
    pattern.replace(QRegularExpression::escape(mark), QStringLiteral(".*"));
    // Anchoring demands that the whole text match; otherwise a short message like "On" would be
    // found inside unrelated words. The option lets an argument span line breaks.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The application's event is posted, and it posts one to each window in turn.
void deliverLanguageChange()
{
    for (int round = 0; round < 2; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
}

} // namespace

QStringList staleTexts(QWidget *root, const QStringList &panelTexts)
{
    const l10n::MessageLookup *english = l10n::intl::builtInTable(QStringLiteral("en"));
    const std::optional<QString> name = l10n::MessageCatalog::instance().currentLocale();
    const l10n::MessageLookup *current = name ? l10n::intl::builtInTable(*name) : nullptr;
    // The answer is deliberately not empty: callers take an empty list as success, and here
    // nothing could be compared.
    if (!english || !current) return {QStringLiteral("(no language other than English is loaded)")};

    QList<QRegularExpression> patterns;
    for (const QString &key : english->keys()) {
        const l10n::MessageEntry *en = english->entry(key);
        const l10n::MessageEntry *other = current->entry(key);
        if (!en || !other) continue;
        const QStringList args(8, QStringLiteral("\x01"));
        // A message that reads the same in both languages cannot show whether a widget followed
        // the switch.
        if (en->evaluate(args) == other->evaluate(args)) continue;
        patterns << messagePattern(*en);
    }
    const auto isEnglish = [&patterns, &panelTexts](const QString &text) {
        // Outside words are excused only when they make up the entire text, not when they are part
        // of a longer one.
        if (text.trimmed().isEmpty() || panelTexts.contains(text)) return false;
        for (const QRegularExpression &p : patterns)
            if (p.match(text).hasMatch()) return true;
        return false;
    };

    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) && w != root) continue;
        // Tooltips are checked along with accessible names, for every kind of widget.
        QStringList texts{w->accessibleName(), w->toolTip()};
        if (auto *label = qobject_cast<QLabel *>(w)) texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w)) texts << button->text();
        for (const QString &text : texts) {
            if (isEnglish(text))
                out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ") + text;
        }
    }
    // A label whose accessible name repeats its text would otherwise be reported twice.
    out.removeDuplicates();
    return out;
}

ScopedLanguage::ScopedLanguage(const QString &locale)
{
    AppLocalizations::loadForSetting(locale);
    // Delivered before the constructor returns, so the widgets can be inspected right after it.
    deliverLanguageChange();
}

ScopedLanguage::~ScopedLanguage()
{
    // Goes back to English whatever was loaded before, so an inner scope ending inside another one
    // leaves English, not the outer language.
    AppLocalizations::loadForSetting(QStringLiteral("en"));
    deliverLanguageChange();
}

ScopedXdgDirs::ScopedXdgDirs(const QString &root)
    : m_config(qgetenv("XDG_CONFIG_HOME")), m_cache(qgetenv("XDG_CACHE_HOME"))
{
    // Only the variables are set; the folders are not created here. The old values were saved by
    // the initializers before this point.
    qputenv("XDG_CONFIG_HOME", root.toUtf8() + "/xdg-config");
    qputenv("XDG_CACHE_HOME", root.toUtf8() + "/xdg-cache");
}

ScopedXdgDirs::~ScopedXdgDirs()
{
    const auto restore = [](const char *name, const QByteArray &value) {
        // qgetenv returns an empty value for an unset variable, so both cases end up unset. The
        // XDG rules treat them alike.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_CONFIG_HOME", m_config);
    restore("XDG_CACHE_HOME", m_cache);
}

void keepShot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
    if (dir.isEmpty()) return;
    // A failed check marks the running test as failed but returns only from this function; the
    // caller carries on.
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(widget.grab().save(file), qPrintable(file));
}

int fileMode(const QString &path)
{
    struct stat st {};
    // stat follows symbolic links, so a link reports the mode of its target. Any failure gives -1,
    // not just a missing path.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // The mask removes the file type and keeps the set-id and sticky bits: a regular file's
    // 0100600 becomes 0600.
    return int(st.st_mode & 07777);
}

void turnLoop()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions queued when called outside a running loop; naming
    // the event type delivers them. Coming second, it also catches deletions requested by the
    // events just handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testsupport
