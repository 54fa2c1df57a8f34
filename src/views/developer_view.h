#pragma once
// The developer page: developer mode, log delivery and level, and four
// checks of the application's own machinery (a message, a burst of logs,
// clearing all data, the loading indicator).

#include <QWidget>

class ListItem;

class DeveloperView : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperView(QWidget *parent = nullptr);

    void messageTest();
    // Appends 1000 lines "[0]…" to "[999]…" to the application log.
    void logsTest();
    // Asks first; only Confirm clears the stored data.
    void clearData();
    void loadTest();

private:
    QWidget *buildContent();
};
