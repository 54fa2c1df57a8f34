// The floor of the start-up benchmark: a bare Qt window of the application's
// size, reporting its first frame the way the application does, so both are
// measured alike on the same machine in the same run.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QWidget>

namespace {
class BareWindow : public QWidget {
public:
    explicit BareWindow(QElapsedTimer clock) : m_clock(clock) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_reported) return;
        m_reported = true;
        QTextStream(stdout) << "first frame shown after " << m_clock.elapsed() << " ms (at "
                            << QDateTime::currentMSecsSinceEpoch() << ")" << Qt::endl;
    }

private:
    QElapsedTimer m_clock;
    bool m_reported = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    BareWindow window(clock);
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
