/*
 * Checks that a language switch reaches both a widget on screen and a listener on the notifier.
 * One test loads several languages in turn and waits for a label to show each new text; the other
 * counts the change signals. Both work on the same current language, which carries over from one
 * test to the next.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "support/test_support.h"

namespace {

// A widget the way pages are written: it reads its texts when built and
// again on every language change.
class Caption : public QLabel {
public:
    explicit Caption(QWidget *parent = nullptr) : QLabel(parent) { retranslate(); }
    int reads = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) retranslate();
        QLabel::changeEvent(event);
    }

private:
    void retranslate()
    {
        ++reads;
        setText(appLocalizations().settings());
    }
};

} // namespace

class TestL10nSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void shownTextsFollowTheLanguage()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *caption = new Caption;
        layout->addWidget(caption);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(caption->text(), QStringLiteral("Settings"));

        AppLocalizations::loadForSetting(std::nullopt);
        // Retries while events are processed, so the label may change after the load call has
        // returned.
        QTRY_COMPARE(caption->text(), QStringLiteral("Pengaturan"));
        AppLocalizations::loadForSetting(QStringLiteral("ko"));
        QTRY_COMPARE(caption->text(), QString::fromUtf8("설정"));
        AppLocalizations::loadForSetting(QStringLiteral("ja"));
        QTRY_COMPARE(caption->text(), QString::fromUtf8("設定"));
    }

    void signalFollowsEveryChangeOnly()
    {
        QSignalSpy changed(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged);
        // A change whether the language before was "ja", left by the test above, or "en" from
        // initTestCase when this test runs alone. The repeated "ko" must add no signal, which
        // leaves two: "ko" at index 0 and "en" at index 1.
        AppLocalizations::loadForSetting(QStringLiteral("ko"));
        AppLocalizations::loadForSetting(QStringLiteral("ko"));
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("en"));
    }
};

DOVRIN_TEST_MAIN(TestL10nSwitch)
#include "tst_l10n_switch.moc"
