/*
 * Puts plugin actions into the main window's menu and carries clicks and list runs to them. Both
 * routes share one action object and hand it an order object: the menu uses the editor's current
 * one, the list one made per data set on first use. The window holds a bare pointer to the list
 * object, so the destructor has to take it back.
 */
#include "app/Automation.h"

#include "controls/Prompter.h"
#include "data/Database.h"
#include "editor/TMainForm.h"

#include <QMenu>

namespace kestrel {

void addToMenu(automation::PluginActions& actions, QMenu& menu, const std::function<void(int)>& handler)
{
    const int last = actions.count() - 1;
    for (int i = 0; i <= last; ++i) {
        const QString caption = actions.caption(i);
        QAction* item = menu.addAction(caption);
        item->setData(i);
        // The handler is copied into the connection, since the caller's function object may be
        // gone when the click comes.
        QObject::connect(item, &QAction::triggered, &menu, [handler, i] { handler(i); });
    }
}

void ListActions::Exec(int index, data::DataSet& order)
{
    auto it =
        std::find_if(m_bound.begin(), m_bound.end(), [&](const Bound& b) { return b.dataSet == &order; });
    if (it == m_bound.end()) {
        automation::DataSetBinding binding = automation::bindingTo(order);
        // Made from the binding before the next line moves that binding into the entry.
        auto plat = std::make_shared<automation::Plat>(binding);
        m_bound.push_back({&order, std::move(binding), std::move(plat)});
        // push_back may reallocate the vector, so the old iterator can't be reused.
        it = m_bound.end() - 1;
    }
    m_actions.exec(index, it->plat);
}

void ListActions::released(data::DataSet& order)
{
    std::erase_if(m_bound, [&](const Bound& b) { return b.dataSet == &order; });
}

MainAutomation::MainAutomation(TMainForm& window)
    : m_window(&window), m_host(window), m_binding(automation::bindingTo(window.Plat)),
      m_current(std::make_shared<automation::Plat>(m_binding)),
      m_app(std::make_shared<automation::App>(m_host, m_current,
                                              QString::fromLatin1(data::Database::DefaultName))),
      m_actions(m_app->payingOrderClass()->actions()), m_listActions(m_actions)
{
    window.setPlatActions(&m_listActions);
}

MainAutomation::~MainAutomation()
{
    // The window may already be gone or hold another list; just this object's own pointer is taken
    // back.
    if (m_window && m_window->platActions() == &m_listActions)
        m_window->setPlatActions(nullptr);
    m_binding.reset();
    m_app->release();
}

void MainAutomation::start(const QStringList& folders)
{
    automation::loadPlugins(folders, m_app, &m_dialogs);
    if (m_window)
        addToMenu(m_actions, m_window->platMenu(),
                  [this](int i) { guarded([&] { ExecAction(i); }, m_window); });
}

void MainAutomation::ExecAction(int index)
{
    // One write for the whole action, however many rows it stores (see ExecExternal of the list).
    data::WriteBatch batch(m_window ? m_window->Plat.databaseName()
                                    : QString::fromLatin1(data::Database::DefaultName));
    m_actions.run(index, m_current);
    // An exception from run() skips this commit.
    batch.commit();
}

} // namespace kestrel
