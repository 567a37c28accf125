#pragma once
// The automation objects' way into the main window: its orders cursor and its handlers, by the
// window's public members, nothing of its widgets.

#include "automation/model/Objects.h"

namespace kestrel {

class TMainForm;

class MainFormEditorHost : public automation::EditorHost
{
public:
    explicit MainFormEditorHost(TMainForm& window) : m_window(window) {}
    data::DataSet& orders() override;
    void NewPlatClick() override;
    void PostButClick() override;
    void ExitItmClick() override;
    void showMessage(const QString& text) override;

private:
    TMainForm& m_window;
};

} // namespace kestrel
