#pragma once
// The designer's window: menus of file, edit, object and view commands, a palette of every object
// kind the engine knows, the field list of the data set, the page on its canvas and the property
// panel of the selection. Everything it changes goes through its DesignDocument; questions and
// messages go through the prompter.

#include "print/designer/DesignCanvas.h"
#include "print/designer/DesignDocument.h"

#include <QDialog>
#include <functional>

class QAction;
class QFormLayout;
class QListWidget;
class QMenu;
class QMenuBar;
class QScrollArea;
class QWidget;

namespace kestrel::designer {

class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    DesignerWindow(report::ReportTemplate t, QString fileName, QString dataSet, QStringList fields,
                   QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignDocument& document() { return m_doc; }
    DesignCanvas& canvas() { return *m_canvas; }
    const QString& fileName() const { return m_fileName; }

    // The preview over the current data, given the template as it stands.
    std::function<void(const report::ReportTemplate&)> preview;
    // Asked when the window is about to close; false keeps it open.
    std::function<bool()> confirmClose;

    // The file commands: false (and the user told why) when nothing was written or read.
    bool save();
    bool saveAs();
    bool openForm();
    void pageSetup();
    void copy();
    void cut();
    void paste();
    void editText(ObjRef r);
    void fitPage();
    void fitWidth();
    void insertField(const QString& field);

    void done(int result) override;

protected:
    // Escape drops the selection; it does not close the window, where a No would lose the work.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildMenus();
    void buildPalette(QWidget* bar);
    void rebuildProperties();
    bool saveTo(const QString& file);
    void updateTitle();
    QAction* action(QMenu* menu, const QString& text, const QKeySequence& key,
                    const std::function<void()>& f);

    DesignDocument m_doc;
    QString m_fileName;
    QString m_dataSet;
    QStringList m_fields;
    DesignCanvas* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    QListWidget* m_fieldList = nullptr;
    QWidget* m_props = nullptr;
    QScrollArea* m_propsScroll = nullptr;
    QMenuBar* m_menuBar = nullptr;
};

} // namespace kestrel::designer
