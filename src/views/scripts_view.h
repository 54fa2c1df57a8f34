#pragma once
// The override scripts: a list of named JavaScript texts that a profile
// may choose to rewrite its configuration. Scripts are edited in the text
// editor page; this view decides what saving and leaving it mean.

#include "models/common.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorPage;
class QVBoxLayout;

class ScriptsView : public QWidget {
    Q_OBJECT
public:
    // What a new script starts with.
    static QString scriptTemplate();
    // An import larger than this is refused.
    static constexpr qint64 kImportLimit = 1024 * 1024;

    explicit ScriptsView(QWidget *parent = nullptr);

    // Opens the editor on the script (none: a new one).
    void handleToEditor(const std::optional<Script> &script);
    // context: the editor page. Checks the syntax, asks for a missing name,
    // refuses a name another script has, stores and closes the editor.
    QCoro::Task<> handleEditorSave(QPointer<QWidget> context, QString title, QString content,
                                   std::optional<Script> script);
    // Whether the editor may close: at once when neither the text nor the
    // name changed; otherwise after the question whether to save.
    QCoro::Task<bool> handleEditorPop(QPointer<QWidget> context, QString title, QString content,
                                      QString openedTitle, QString openedContent, std::optional<Script> script);
    void handleDelScript(const QString &id);

    // The editor this view opened last, while it is open.
    EditorPage *editor() const;
    QWidget *content() const { return m_content; }

private:
    void rebuild();
    QVBoxLayout *m_body;
    QPointer<QWidget> m_content;
    QPointer<EditorPage> m_editor;
};
