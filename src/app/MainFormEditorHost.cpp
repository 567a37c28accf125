/*
 * Passes the automation side's calls straight on to the main window, which is held by reference
 * and so must outlive this object; messages open as information prompts over that window.
 */
#include "app/MainFormEditorHost.h"

#include "controls/Prompter.h"
#include "editor/TMainForm.h"

namespace kestrel {

data::DataSet& MainFormEditorHost::orders()
{
    return m_window.Plat;
}

void MainFormEditorHost::NewPlatClick()
{
    m_window.NewPlatClick();
}

void MainFormEditorHost::PostButClick()
{
    m_window.PostButClick();
}

void MainFormEditorHost::ExitItmClick()
{
    m_window.ExitItmClick();
}

void MainFormEditorHost::showMessage(const QString& text)
{
    Prompter::instance().inform(&m_window, text, Prompter::Information);
}

} // namespace kestrel
