#include <QTemporaryDir>

#include "common/picker.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// Returns a copy: QCoro's Task moves from an lvalue of another type given
// to co_return, which would empty the member after the first call.
class FakeDialogs final : public FileDialogs {
public:
    std::optional<QString> answer;
    QStringList startDirs;
    QString suggested;
    QCoro::Task<std::optional<QString>> openFile(QString startDir) override
    {
        startDirs << startDir;
        co_return std::optional<QString>(answer);
    }
    QCoro::Task<std::optional<QString>> saveFile(QString startDir, QString suggestedName) override
    {
        startDirs << startDir;
        suggested = suggestedName;
        co_return std::optional<QString>(answer);
    }
};

} // namespace

class TestPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickedFileCarriesNameAndContent()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("profile.yaml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("proxies: []\n\0binary", 19));
        file.close();
        FakeDialogs dialogs;
        dialogs.answer = file.fileName();
        Picker picker(&dialogs, [&] { return dir.path(); });
        const auto picked = QCoro::waitFor(picker.pickerFile());
        QVERIFY(picked);
        QCOMPARE(picked->name, QStringLiteral("profile.yaml"));
        QCOMPARE(picked->bytes, QByteArray("proxies: []\n\0binary", 19));
        QCOMPARE(dialogs.startDirs, QStringList{dir.path()});
    }

    void cancelledOpenIsNone()
    {
        FakeDialogs dialogs;
        Picker picker(&dialogs, [] { return QStringLiteral("/downloads"); });
        QVERIFY(!QCoro::waitFor(picker.pickerFile()));
    }

    void saveCreatesParentsAndReplacesContent()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("new/sub/DovrinVPN-2024.log");
        FakeDialogs dialogs;
        dialogs.answer = target;
        Picker picker(&dialogs, [&] { return dir.path(); });
        QCOMPARE(QCoro::waitFor(picker.saveFile("DovrinVPN.log", "a much longer first content")), target);
        QCOMPARE(QCoro::waitFor(picker.saveFile("DovrinVPN.log", "short")), target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("short"));
        QCOMPARE(dialogs.suggested, QStringLiteral("DovrinVPN.log"));
        QCOMPARE(dialogs.startDirs.first(), dir.path());
    }

    void cancelledSaveWritesNothing()
    {
        QTemporaryDir dir;
        FakeDialogs dialogs;
        Picker picker(&dialogs, [&] { return dir.path(); });
        QVERIFY(!QCoro::waitFor(picker.saveFile("invite_code_X.png", "png")));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

DOVRIN_TEST_CORE_MAIN(TestPicker)
#include "tst_picker.moc"
