#pragma once
// Colours a widget sets on itself or its children (a palette, a style
// sheet) that must follow a live switch of the theme.

#include <QObject>
#include <functional>

// Runs fn now and after every change of the application theme while
// context lives.
void followTheme(QObject *context, std::function<void()> fn);
