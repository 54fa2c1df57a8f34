#pragma once
// Precompiled for the library; keep to headers that most sources use.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
