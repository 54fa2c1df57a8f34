// The text editor page with a 5 MB YAML profile of 100,000 lines: from
// building the page to its first painted frame, and one character typed at
// the end of the text (the key press, the re-highlight and the repaint of
// the editor). The frame budget of a keystroke is 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>

#include "state.h"
#include "views/editor_page.h"

static QString largeYaml()
{
    QString text;
    text.reserve(5'300'000);
    text += QStringLiteral("mixed-port: 7890\nallow-lan: false\nmode: rule\nproxies:\n");
    int i = 0;
    while (text.size() < 5'000'000 || i % 4) {
        switch (i % 4) {
        case 0: text += QStringLiteral("  - name: \"node-%1 hk\"    # relay\n").arg(i / 4); break;
        case 1: text += QStringLiteral("    server: s%1.example-proxy-host.com\n").arg(i / 4); break;
        case 2: text += QStringLiteral("    port: %1\n    type: vmess\n").arg(443 + i % 1000); break;
        default: text += QStringLiteral("    uuid: b831381d-6324-4d53-ad4f-8cda48b3%1\n").arg(i % 10000, 4, 10, QLatin1Char('0')); break;
        }
        ++i;
    }
    return text;
}

static EditorPage *openPage(const QString &text)
{
    EditorPageOptions o;
    o.title = QStringLiteral("config");
    o.content = text;
    o.languages = {CodeLanguage::yaml};
    return new EditorPage(o);
}

// Stops at the first paint of the editor's viewport.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

static void BM_EditorOpenToFirstFrame(benchmark::State &state)
{
    const QString text = largeYaml();
    for (auto _ : state) {
        QWidget window;
        window.resize(1200, 900);
        EditorPage *page = openPage(text);
        page->setParent(&window);
        page->resize(window.size());
        FirstPaint probe;
        page->editor()->viewport()->installEventFilter(&probe);
        window.show();
        while (!probe.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        page->editor()->viewport()->removeEventFilter(&probe);
        window.close();
        delete page;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(text.toUtf8().size()) / 1e6;
    state.counters["lines"] = double(text.count(u'\n'));
}
BENCHMARK(BM_EditorOpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_EditorTypeAtEnd(benchmark::State &state)
{
    const QString text = largeYaml();
    QWidget window;
    window.resize(1200, 900);
    EditorPage *page = openPage(text);
    page->setParent(&window);
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    CodeEditor *editor = page->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    editor->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 highlightedBefore = editor->highlighter()->highlightCount();
    int keys = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        QCoreApplication::sendEvent(editor, &release);
        QCoreApplication::processEvents(); // the update request
        editor->viewport()->repaint();     // and the frame itself
        ++keys;
    }
    state.counters["lines_highlighted_per_key"] =
        double(editor->highlighter()->highlightCount() - highlightedBefore) / std::max(1, keys);
    delete page;
}
BENCHMARK(BM_EditorTypeAtEnd)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The page reads the theme and text scale from the state, as in the application.
    globalState().setConfig(Config());
    globalState().setAppState(AppState());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
