/*
 * Shows the stored scripts as a column of cards and runs the flows that add, edit and delete them.
 * The list is thrown away and built again when scriptsProvider reports a change or the language
 * changes, so the flows only write to the provider and leave the display to that. Adding and
 * editing share one path: handleToEditor opens the editor page, whose save callback starts
 * handleEditorSave and whose pop callback asks handleEditorPop, which may start a save too. Saving
 * and leaving are coroutines, so after a wait they test that the view still exists.
 */
#include "views/scripts_view.h"

#include "common/script_syntax.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "providers/config.h"
#include "views/editor_page.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/null_status.h"
#include "widgets/popup.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"

#include <QScrollArea>
#include <QVBoxLayout>

// The identity function: saved unedited, a new script hands the configuration back as it came.
QString ScriptsView::scriptTemplate()
{
    return QStringLiteral("const main = (config) => {\n  return config;\n}");
}

ScriptsView::ScriptsView(QWidget *parent) : QWidget(parent)
{
    auto *add = new MaterialButton(QString(), MaterialButton::Kind::tonal);
    add->setObjectName(QStringLiteral("AddScript"));
    connect(add, &QAbstractButton::clicked, this, [this] { handleToEditor(std::nullopt); });

    auto *holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    auto *page = new BaseScaffold(l10n::textOf(&AppLocalizations::script), {new CommonMinFilledButtonTheme(add)}, holder);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    scriptsProvider.listen(this, [this](const Scripts &) { rebuild(); });
    l10n::applyTexts(this, [this, add] {
        add->setText(appLocalizations().add());
        add->setAccessibleName(appLocalizations().add());
        // The list's strings, such as the empty notice and the scroll area's accessible name, are
        // fixed when it is built, so a new language needs a new list.
        rebuild();
    });
}

EditorPage *ScriptsView::editor() const
{
    return m_editor;
}

// Swaps m_content as a whole instead of updating single cards. Needs m_body, so it can run only
// once the constructor has made that layout.
void ScriptsView::rebuild()
{
    discardWidget(m_content);
    auto &loc = appLocalizations();
    const Scripts scripts = scriptsProvider.read();
    if (scripts.isEmpty()) {
        m_content = new NullStatus(loc.nullTip(loc.script()), EmptyIllustration::Kind::script);
        m_body->addWidget(m_content);
        return;
    }
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(16, 8, 16, 88);
    rows->setSpacing(12);
    // The menu actions run long after this method has returned, perhaps when the view is gone;
    // each one tests this pointer first.
    QPointer<ScriptsView> self(this);
    for (const Script &script : scripts) {
        auto *menu = new CommonPopupBox(
            [label = script.label](CommonPopupBox::Open open) -> QWidget * {
                auto *button = new IconButton(IconGlyph::moreVert);
                button->setAccessibleName(appLocalizations().more() + u' ' + label);
                QObject::connect(button, &QAbstractButton::clicked, button, [open] { open({}); });
                return button;
            },
            [self, script]() -> QWidget * {
                // The closure holds its own copy of script, because the loop variable refers into
                // a local list that no longer exists when the menu opens. Edit needs the entire
                // record to fill the editor, delete only the id.
                auto &l = appLocalizations();
                std::vector<PopupMenuItemData> items;
                items.push_back({l.edit(), [self, script] { if (self) self->handleToEditor(script); }, IconGlyph::edit, {}});
                items.push_back({l.delete_(), [self, id = script.id] { if (self) self->handleDelScript(id); },
                                 IconGlyph::delete_, {}});
                return new CommonPopupMenu(items);
            });
        ListItemOptions o;
        o.title = script.label;
        o.trailing = menu;
        auto *item = new ListItem(o);
        CommonCardOptions card;
        card.type = CommonCardType::filled;
        auto *framed = new CommonCard(item, card);
        // Named by id and not by label, so a renamed script is found under the same name after the
        // rebuild.
        framed->setObjectName(QStringLiteral("Script:") + script.id);
        framed->setAccessibleName(script.label);
        rows->addWidget(framed);
    }
    // Takes up the spare height, so that a few cards stay together at the top.
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setWidget(column);
    scroll->setAccessibleName(loc.script());
    m_content = scroll;
    m_body->addWidget(m_content);
}

// The title and content worked out here fill the editor and are also kept by the pop callback as
// the opened state, against which it later looks for changes.
void ScriptsView::handleToEditor(const std::optional<Script> &script)
{
    const QString title = script ? script->label : QString();
    const QString content = script ? script->content : scriptTemplate();
    QPointer<ScriptsView> self(this);
    EditorPageOptions options;
    options.title = title;
    options.content = content;
    options.languages = {CodeLanguage::javaScript};
    options.importLimit = kImportLimit;
    options.onSave = [self, script](QWidget *context, const QString &t, const QString &c) {
        // The callback cannot wait, so the save runs on by itself and tells of refusals in its own
        // dialogs.
        if (self) detachTask(self->handleEditorSave(context, t, c, script));
    };
    options.onPop = [self, script, title, content](QWidget *context, QString t, QString c) -> QCoro::Task<bool> {
        // Without the view nothing could carry out a save, so the page is free to leave.
        if (!self) co_return true;
        const bool leave = co_await self->handleEditorPop(context, t, c, title, content, script);
        co_return leave;
    };
    ExtendProps props;
    props.maxWidth = 600;
    props.blur = true;
    showExtend(
        this,
        [self, options](QWidget *, SheetType) -> QWidget * {
            auto *page = new EditorPage(options);
            // Kept in a QPointer, so editor() gives null again once the page is destroyed.
            if (self) self->m_editor = page;
            return page;
        },
        props);
}

QCoro::Task<bool> ScriptsView::handleEditorPop(QPointer<QWidget> context, QString title, QString content,
                                               QString openedTitle, QString openedContent,
                                               std::optional<Script> script)
{
    // A changed name alone is a change too: leaving would lose it.
    if (content == openedContent && title == openedTitle) co_return true;
    QPointer<ScriptsView> self(this);
    auto &loc = appLocalizations();
    const std::optional<bool> answer = co_await askDialog(context, loc.tip(), loc.saveChanges(), QStringLiteral("confirm"));
    // No answer counts like a refusal: the editor leaves and the edits go with it.
    if (!self || !answer || !*answer) co_return true;
    // The page is told to stay because the save closes it on success. If the syntax or the name is
    // refused, the editor is still there with the text.
    detachTask(self->handleEditorSave(context, title, content, script));
    co_return false;
}

// The parameters are values, not references, because the coroutine goes on after its caller has
// returned and needs its own copies.
QCoro::Task<> ScriptsView::handleEditorSave(QPointer<QWidget> context, QString title, QString content,
                                            std::optional<Script> script)
{
    QPointer<ScriptsView> self(this);
    auto &loc = appLocalizations();
    // A script that does not parse would only fail later, when a profile
    // is applied; the engine's own message says where.
    const std::optional<QString> syntax = co_await checkScriptSyntax(content);
    // The view or the editor page may have been destroyed during the wait; without the page there
    // is no place for a dialog and nothing to close.
    if (!self || !context) co_return;
    if (syntax) {
        showMessageDialog(context, loc.tip(), loc.scriptSyntaxErrorTip(*syntax));
        co_return;
    }

    // An edited script is copied with two fields replaced, which keeps its id; only a new one goes
    // through create.
    Script record = script ? script->with(&Script::label, title).with(&Script::content, content)
                           : Script::create(title, content);
    // Lets a script keep its own name. Editing "a" without renaming skips the lookup, which would
    // find the script itself; renaming it to "b" is looked up. For a new script this is empty, so
    // any name given is looked up.
    const QString storedLabel = script ? script->label : QString();
    if (record.label.isEmpty()) {
        InputDialogOptions options;
        options.title = loc.save();
        options.hintText = loc.pleaseEnterScriptName();
        options.validator = [storedLabel](const QString &text) -> std::optional<QString> {
            auto &l = appLocalizations();
            if (text.isEmpty()) return l.emptyTip(l.name());
            if (text != storedLabel && scriptsProvider.notifier().isExits(text)) return l.existsTip(l.name());
            return std::nullopt;
        };
        const RouteResult dialog = showInputDialog(context, options);
        const RouteValue answer = co_await dialog;
        const std::optional<QString> name = inputResult(answer);
        // Leaving the name dialog without a name stores nothing and keeps the editor open.
        if (!self || !context || !name || name->isEmpty()) co_return;
        record = record.with(&Script::label, *name);
    }
    // A name typed in the editor has not passed the dialog's validator, so the lookup is made here
    // for both ways.
    if (record.label != storedLabel && scriptsProvider.notifier().isExits(record.label)) {
        showMessageDialog(context, loc.tip(), loc.existsTip(loc.name()));
        co_return;
    }
    scriptsProvider.notifier().setScript(record);
    // Closing comes last, so each refusal above leaves the text in the editor.
    if (self && context) OverlayRoute::closeFrom(context);
}

void ScriptsView::handleDelScript(const QString &id)
{
    auto &loc = appLocalizations();
    // The id is copied into the callback, since the reference may be dead by the time the user
    // confirms. The list redraws through the provider's listener.
    whenConfirmed(this, loc.tip(), loc.deleteTip(loc.script()), [id] { scriptsProvider.notifier().del(id); });
}
