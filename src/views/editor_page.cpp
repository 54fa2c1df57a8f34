/*
 * Builds the text editor page and works out when there is something to save. Edits of the title or
 * the text run updateSave(), which enables the save button by comparing both with the strings in
 * m_options. Those strings are not changed here, so the comparison stays with what the page was
 * opened with, also after a save. Both imports are coroutines that end in the editor's
 * replaceAll(); after a wait they test a QPointer first, as the page may be gone by then.
 */
#include "views/editor_page.h"

#include "manager/shell_box.h"

#include "common/extensions.h"
#include "common/num_ext.h"
#include "common/panel/request.h"
#include "common/picker.h"
#include "common/setting_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "providers/app.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// One function for the whole process, shared by the pages and handed out by reference so that
// setFetchForTests() can assign to it. While it is empty, editorFetch() makes real requests.
EditorPage::Fetch &editorFetchOverride()
{
    static EditorPage::Fetch fetch;
    return fetch;
}

// The parameters are taken by value: a coroutine copies them into its frame, so they outlive the
// caller's strings while the download waits.
QCoro::Task<HttpResult> editorFetch(QString url, std::optional<qint64> limit)
{
    if (const EditorPage::Fetch &fetch = editorFetchOverride()) co_return co_await fetch(url, limit);
    if (!limit) co_return co_await request().getTextResponseForUrl(url);
    // importFromUrl() recognises a refusal by building this same text from the same limit, so the
    // two must be changed together.
    const QString tooLarge = appLocalizations().importTooLargeTip(traffic(double(*limit)).show());
    co_return co_await request().getLimitedResponseForUrl(url, *limit, tooLarge);
}

} // namespace

// Passing an empty function brings the real requests back.
void EditorPage::setFetchForTests(Fetch fetch)
{
    editorFetchOverride() = std::move(fetch);
}

EditorPage::EditorPage(EditorPageOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    const ThemeData &theme = Theme::of(this);

    m_title = new QLineEdit(m_options.title);
    m_title->setFrame(false);
    m_title->setFont(theme.text.titleLarge.font());
    m_title->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    m_title->setPalette(titlePalette);

    m_editor = new CodeEditor(m_options.languages);
    m_editor->setPlainText(m_options.content);
    m_findPanel = new FindPanel(m_editor->findController(), isMobileViewProvider.read());
    isMobileViewProvider.listen(m_findPanel, [panel = m_findPanel](bool narrow) { panel->setNarrow(narrow); });

    m_save = new IconButton(IconGlyph::save);
    l10n::applyTexts(this, [this] {
        const AppLocalizations &loc = appLocalizations();
        m_title->setPlaceholderText(loc.unnamed());
        m_title->setAccessibleName(loc.name());
        m_editor->setAccessibleName(loc.content());
        m_save->setAccessibleName(loc.save());
        m_save->setToolTip(loc.save());
    });
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });

    // A QPointer turns null once the page is destroyed, so the menu and pop callbacks can test it
    // where a plain pointer would dangle.
    QPointer<EditorPage> self(this);
    m_menu = new CommonPopupBox(
        [](CommonPopupBox::Open open) -> QWidget * {
            auto *button = new IconButton(IconGlyph::moreVert);
            l10n::applyTexts(button, [button] { button->setAccessibleName(appLocalizations().more()); });
            QObject::connect(button, &QAbstractButton::clicked, button, [open] { open({}); });
            // The items are made when this callback runs, so undo and redo match the document at
            // that moment.
            return button;
        },
        [self]() -> QWidget * { return new CommonPopupMenu(self ? self->menuItems() : std::vector<PopupMenuItemData>{}); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_findPanel);
    column->addWidget(m_editor, 1);

    CommonScaffold::Config config;
    config.title = l10n::fixedText(m_options.title);
    config.titleWidget = m_title;
    config.actions = {m_save, m_menu};
    auto *scaffold = new CommonScaffold(body, config);

    auto *scope = new CommonPopScope(
        [self](QWidget *context) -> QCoro::Task<bool> {
            if (!self || !self->m_options.onPop) co_return true;
            const QString title = self->title();
            const QString content = self->content();
            const bool leave = co_await self->m_options.onPop(context, title, content);
            // If the page went away during the wait the answer is false, even when onPop agreed to
            // leave.
            co_return leave && self;
        },
        scaffold);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);

    connect(m_title, &QLineEdit::textChanged, this, [this] { updateSave(); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { updateSave(); });
    // The fields were filled before the two connections above, so the button needs this call for
    // its first state.
    updateSave();
    setFocusProxy(m_editor);
}

EditorPage::~EditorPage() = default;

QString EditorPage::title() const
{
    return m_title->text();
}

QString EditorPage::content() const
{
    // The raw text keeps no-break spaces, which the plain-text form turns
    // into blanks.
    QString text = m_editor->document()->toRawText();
    // The raw text parts its blocks with U+2029. Swapping one character for one line feed keeps
    // the length, which the length test in canSave() relies on.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool EditorPage::canSave() const
{
    if (m_title->text() != m_options.title) return true;
    // A length that differs settles it without copying a large text.
    if (m_editor->document()->characterCount() - 1 != m_options.content.size()) return true;
    // The document counts a closing separator, hence the minus one above: "a\nb" has 3 characters
    // and the document counts 4. Only texts of equal length get this far, such as after one letter
    // is replaced by another.
    return content() != m_options.content;
}

void EditorPage::updateSave()
{
    m_save->setEnabled(canSave());
}

void EditorPage::save()
{
    // Tested here too, because save() is public and can be called without the button.
    if (!canSave() || !m_options.onSave) return;
    m_options.onSave(this, title(), content());
}

void EditorPage::search()
{
    m_editor->findController()->findMode();
}

std::vector<PopupMenuItemData> EditorPage::menuItems()
{
    auto &loc = appLocalizations();
    QPointer<EditorPage> self(this);
    std::vector<PopupMenuItemData> items;
    items.push_back({loc.search(), [self] { if (self) self->search(); }, IconGlyph::search, {}});
    PopupMenuItemData undo{loc.undo(), {}, IconGlyph::undo, {}};
    // With nothing to undo the item stays in the menu but has no action; redo below works the same
    // way.
    if (m_editor->document()->isUndoAvailable()) undo.onPressed = [self] { if (self) self->m_editor->undo(); };
    items.push_back(undo);
    PopupMenuItemData redo{loc.redo(), {}, IconGlyph::redo, {}};
    if (m_editor->document()->isRedoAvailable()) redo.onPressed = [self] { if (self) self->m_editor->redo(); };
    items.push_back(redo);
    PopupMenuItemData fetch{loc.externalFetch(), {}, IconGlyph::arrowDownward, {}};
    fetch.subItems.push_back({loc.importUrl(), [self] { if (self) detachTask(self->importFromUrl()); }, std::nullopt, {}});
    fetch.subItems.push_back({loc.importFile(), [self] { if (self) detachTask(self->importFromFile()); }, std::nullopt, {}});
    items.push_back(fetch);
    return items;
}

void EditorPage::refuseTooLarge()
{
    // Without a limit there is no size to name in the message.
    if (!m_options.importLimit) return;
    StatusManager::showNotifier(this, appLocalizations().importTooLargeTip(traffic(double(*m_options.importLimit)).show()));
}

void EditorPage::applyFileImport(const QByteArray &bytes)
{
    // QPlainTextEdit's setPlainText() would clear the undo history, so the import goes through
    // replaceAll().
    m_editor->replaceAll(settingrules::decodeImport(bytes));
}

QCoro::Task<> EditorPage::importFromFile()
{
    QPointer<EditorPage> self(this);
    const std::optional<qint64> limit = m_options.importLimit;
    const std::optional<platform::PickedFile> picked = co_await platform::picker().pickerFile(limit);
    // No picked file ends the import silently and leaves the text as it was.
    if (!self || !picked) co_return;
    if (picked->tooLarge) {
        self->refuseTooLarge();
        co_return;
    }
    self->applyFileImport(picked->bytes);
}

QCoro::Task<> EditorPage::importFromUrl()
{
    QPointer<EditorPage> self(this);
    auto &loc = appLocalizations();
    InputDialogOptions options;
    options.title = loc.import_();
    options.labelText = loc.url();
    options.validator = [](const QString &text) -> std::optional<QString> {
        auto &l = appLocalizations();
        if (text.isEmpty()) return l.emptyTip(l.value());
        if (!ext::isUrl(text)) return l.urlTip(l.value());
        return std::nullopt;
    };
    const RouteResult dialog = showInputDialog(this, options);
    const RouteValue answer = co_await dialog;
    const std::optional<QString> url = inputResult(answer);
    if (!self || !url) co_return;
    // m_options belongs to the page, so it may be read only after the test of self above.
    const std::optional<qint64> limit = m_options.importLimit;
    const HttpResult result = co_await editorFetch(*url, limit);
    if (!self) co_return;
    if (!result.ok()) {
        // The text stays as it was; the user hears why.
        const QString why = result.error ? result.error->message : QString();
        // A refusal for size arrives as an ordinary error message. Comparing the text lets it be
        // shown as it is, not wrapped in the general "import failed" message.
        if (limit && why == appLocalizations().importTooLargeTip(traffic(double(*limit)).show()))
            self->refuseTooLarge();
        else
            StatusManager::showNotifier(self, appLocalizations().importUrlFailed(why));
        co_return;
    }
    self->m_editor->replaceAll(result.response->text());
}
