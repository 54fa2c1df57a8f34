#pragma once
// The text editor page: an editable title, the code editor with its find
// panel and selection toolbar, undo and redo, and import from a file or an
// address. It stores nothing: saving and leaving are its caller's answers.

#include "common/panel/http_client.h"
#include "widgets/code_editor.h"
#include "widgets/popup.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QLineEdit;
class IconButton;
class CommonPopupBox;

struct EditorPageOptions {
    QString title;
    QString content;
    QList<CodeLanguage> languages;
    // context, title, content
    std::function<void(QWidget *, const QString &, const QString &)> onSave;
    // context, title, content; true lets the page close.
    std::function<QCoro::Task<bool>(QWidget *, QString, QString)> onPop;
    // An import larger than this many bytes is refused; none: any size.
    std::optional<qint64> importLimit;
};

class EditorPage : public QWidget {
    Q_OBJECT
public:
    explicit EditorPage(EditorPageOptions options, QWidget *parent = nullptr);
    ~EditorPage() override;

    QLineEdit *titleField() const { return m_title; }
    CodeEditor *editor() const { return m_editor; }
    FindPanel *findPanel() const { return m_findPanel; }
    IconButton *saveButton() const { return m_save; }
    CommonPopupBox *menuBox() const { return m_menu; }

    QString title() const;
    // The text as typed (nothing of it normalised).
    QString content() const;
    // The text or the title differ from what the page was given.
    bool canSave() const;
    // The menu as it is now: search, undo, redo, external fetch (import
    // from an address, import from a file).
    std::vector<PopupMenuItemData> menuItems();

    void save();
    void search();
    QCoro::Task<> importFromFile();
    QCoro::Task<> importFromUrl();
    // The bytes of a picked file replace the text as one undo step.
    void applyFileImport(const QByteArray &bytes);

    // Tests download from their own server.
    using Fetch = std::function<QCoro::Task<HttpResult>(QString url, std::optional<qint64> limit)>;
    static void setFetchForTests(Fetch fetch);

private:
    void updateSave();
    void refuseTooLarge();
    EditorPageOptions m_options;
    QLineEdit *m_title;
    CodeEditor *m_editor;
    FindPanel *m_findPanel;
    IconButton *m_save;
    CommonPopupBox *m_menu;
};
