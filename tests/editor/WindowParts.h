#pragma once
// The main window's controls, actions and menus by their object names. The window names only the
// few controls its handlers work with; a test reaches the rest as anything outside the window
// does. A name that is missing or taken twice fails the test instead of handing back a null.

#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "editor/MainFormPanels.h"
#include "editor/TMainForm.h"
#include "editor/TSpeedBar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <stdexcept>

namespace kestrel::test {

template <typename T = QWidget> T* part(const QObject& window, const QString& name)
{
    const QList<T*> found = window.findChildren<T*>(name);
    if (found.size() != 1)
        throw std::logic_error(std::to_string(found.size()) + " parts named " + name.toStdString() +
                               " in the window");
    return found.constFirst();
}

inline QAction* action(const QObject& window, const QString& name)
{
    return part<QAction>(window, name);
}

} // namespace kestrel::test
