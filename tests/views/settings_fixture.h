/*
 * Resets the shared state with the given config before the window is shown, takes one view through
 * show(), then finds rows by object name and dialogs through the overlay host. Call show() before
 * row() or item(), as both search the view it stored.
 */
#pragma once
// A window holding one settings view, with fresh settings, a manual clock
// and ways to reach the rows and the dialog on top.

#include "../providers/state_fixture.h"
#include "common/timer_source.h"
#include "views/setting_row.h"
#include "widgets/overlay.h"

#include <QVBoxLayout>

struct SettingsWindow {
    ManualTimeScope time;
    QWidget window;
    QWidget *view = nullptr;

    explicit SettingsWindow(int width = 800, Config config = {})
    {
        resetState(std::move(config));
        window.resize(width, 900);
        new QVBoxLayout(&window);
        window.show();
    }
    // Runs before the members are destroyed, so the window and the manual clock still exist during
    // the flush.
    ~SettingsWindow() { store::Store::instance().flush(); }
    template <class W>
    W *show(W *w)
    {
        view = w;
        window.layout()->addWidget(w);
        QCoreApplication::processEvents();
        return w;
    }
    WatchedRow *row(const char *name) const
    {
        return view->findChild<WatchedRow *>(QString::fromLatin1(name));
    }
    ListItem *item(const char *name) const
    {
        WatchedRow *r = row(name);
        return r ? r->item() : nullptr;
    }
    OverlayRoute *top() { return OverlayHost::of(&window)->topRoute(); }
    template <class D>
    D *dialog()
    {
        // Settles first, so a dialog opened by pending work is on top before the lookup.
        settle();
        return top() ? qobject_cast<D *>(top()->content()) : nullptr;
    }
    void settle()
    {
        time.source.advance(400);
        QCoreApplication::processEvents();
    }
};
