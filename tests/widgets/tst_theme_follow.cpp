// The library's widgets keep no colour from the moment they were built: a
// live switch between light and dark leaves each one as a widget built
// fresh in the new theme would look.

#include "common/timer_source.h"
#include "support/test_support.h"
#include "support/theme_support.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/code_editor.h"
#include "widgets/form_field.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/null_status.h"
#include "widgets/sheets.h"

#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace {

using Maker = std::function<QWidget *()>;

QWidget *framed(QWidget *content)
{
    auto *window = new QWidget;
    auto *l = new QVBoxLayout(window);
    l->addWidget(content);
    window->resize(420, 360);
    return window;
}

ListItem *themeFollowRow(const QString &title, const QString &subtitle)
{
    ListItemOptions o;
    o.title = title;
    o.subtitle = subtitle;
    return new ListItem(o);
}

} // namespace


class TestThemeFollow : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualTimeScope> m_time;

private Q_SLOTS:
    void init() { m_time = std::make_unique<ManualTimeScope>(); }
    void cleanup()
    {
        testsupport::setLiveTheme(false);
        m_time.reset();
    }

    void followsLiveSwitch_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("side sheet frame") << Maker([] {
            return framed(new AdaptiveSheetScaffold(SheetType::sideSheet, themeFollowRow("Row", "below"),
                                                    QStringLiteral("Sheet"), {}));
        });
        QTest::newRow("page frame") << Maker([] {
            return framed(new AdaptiveSheetScaffold(SheetType::page, themeFollowRow("Row", "below"),
                                                    QStringLiteral("Page"), {}));
        });
        QTest::newRow("dialog") << Maker([] {
            auto *label = messageLabel(QStringLiteral("A question that takes\nthree\nlines"), nullptr);
            return framed(new CommonDialog(QStringLiteral("Title"), label,
                                           {new MaterialButton(QStringLiteral("Cancel")),
                                            new MaterialButton(QStringLiteral("OK"))}));
        });
        QTest::newRow("cards and header") << Maker([] {
            auto *box = new QWidget;
            auto *l = new QVBoxLayout(box);
            l->addWidget(new InfoHeader(Info{QStringLiteral("Heading")}));
            CommonCardOptions on;
            on.selected = true;
            l->addWidget(new CommonCard(new QLabel(QStringLiteral("chosen")), on));
            l->addWidget(new CommonCard(new QLabel(QStringLiteral("other")), CommonCardOptions{}));
            l->addWidget(new SettingTextCard(QStringLiteral("text card"), true));
            return framed(box);
        });
        QTest::newRow("form field") << Maker([] {
            auto *f = new FormField(IconGlyph::info, QStringLiteral("E-mail"));
            return framed(f);
        });
        QTest::newRow("text field") << Maker([] {
            return framed(new TextField(QStringLiteral("Reply"), QStringLiteral("some words"), 4));
        });
        QTest::newRow("empty state") << Maker([] {
            return framed(new NullStatus(QStringLiteral("Nothing here"), EmptyIllustration::Kind::data));
        });
        QTest::newRow("code editor") << Maker([] {
            auto *e = new CodeEditor({CodeLanguage::javaScript});
            e->setPlainText(QStringLiteral("const main = (config) => {\n  return config;\n}"));
            return framed(e);
        });
        QTest::newRow("check box row") << Maker([] {
            auto *box = new QWidget;
            auto *l = new QHBoxLayout(box);
            l->addWidget(new CommonCheckBox(true, [](bool) {}));
            l->addWidget(new CommonCheckBox(false, [](bool) {}));
            return framed(box);
        });
    }
    void followsLiveSwitch()
    {
        QFETCH(Maker, make);
        DOVRIN_VERIFY_FOLLOWS_THEME(make);
    }
};

DOVRIN_TEST_MAIN(TestThemeFollow)
#include "tst_theme_follow.moc"
