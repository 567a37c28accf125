// Searching and exporting the directories of the benchmark database (100,000 enterprises, 10,000
// banks; generated once when missing): the record search dialog (opening it, keystrokes in extended
// and in context search), quick search in the enterprise and bank windows, opening the bank window
// and exporting every enterprise to .xlsx. Run with QT_QPA_PLATFORM=offscreen.
// The baseline, measured in the same run, reads the searched column of every enterprise straight
// from SQLite: the least any way of listing all values must pay. Ends with one line per measure:
// name median_ms p90_ms max_ms, and the ratio of the dialog's opening to the baseline.

#include "BenchSupport.h"
#include "controls/Prompter.h"
#include "controls/TRaDBSearch.h"
#include "controls/TSearchForm.h"
#include "controls/TZfDBSearchEdit.h"
#include "data/Engine.h"
#include "directories/TBanksForm.h"
#include "directories/TClientForm.h"
#include "directories/TscExcelExport.h"
#include "settings/window/PropsForm.h"
#include "tools/Generator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

using bench::Banks, bench::Enterprises, bench::Orders;
std::unique_ptr<data::Database> g_db;
std::map<std::string, std::vector<double>> g_samples; // milliseconds

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void press(QWidget* w, QChar ch)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &up);
}

void record(benchmark::State& st, const char* name, double ms)
{
    st.SetIterationTime(ms / 1000.0);
    g_samples[name].push_back(ms);
}

// Types `words` one character at a time into `edit`, each word after clearing it; every keystroke
// is one sample (painting included).
void typeWords(benchmark::State& st, const char* name, QLineEdit* edit, const QStringList& words)
{
    int n = 0;
    for (auto _ : st) {
        const QString& word = words[(n / 4) % words.size()];
        const int k = n % 4;
        if (k == 0) {
            st.PauseTiming();
            edit->clear();
            QApplication::processEvents();
            st.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        press(edit, word.at(k));
        QApplication::processEvents();
        record(st, name, since(start));
        ++n;
    }
}

// ---- baseline: the full names of every enterprise with their row ids, straight from SQLite
void baseline_read_column(benchmark::State& st)
{
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        QSqlQuery q(g_db->sql());
        q.setForwardOnly(true);
        q.exec(u"SELECT rowid, Name FROM Enterprise"_s);
        qint64 n = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1).toString());
            ++n;
        }
        record(st, "baseline_read_column", since(start));
        st.counters["rows"] = double(n);
    }
}

// A bench prompter: modal windows are shown and handed to the running measure.
class BenchPrompter : public WidgetPrompter
{
public:
    std::function<int(QDialog&)> onExec;
    int exec(QDialog& d) override { return onExec ? onExec(d) : WidgetPrompter::exec(d); }
};
BenchPrompter* g_prompter = nullptr;

data::Table& clientTable()
{
    static data::Table table(u"Enterprise.DB"_s);
    if (!table.active()) {
        table.setIndexFieldNames(u"Name"_s); // as the enterprise window orders it
        table.open();
    }
    return table;
}

// ---- the record search dialog of the enterprise window, extended kind, on the full name: from the
// button to the painted dialog
void search_dialog_open(benchmark::State& st)
{
    data::Table& table = clientTable();
    QWidget owner;
    TRaDBSearch searcher(&owner);
    searcher.setDataSet(&table);
    searcher.setSearchKind(TSearchKind::skExtended);
    std::chrono::steady_clock::time_point start;
    g_prompter->onExec = [&](QDialog& d) {
        d.show();
        benchmark::DoNotOptimize(d.grab());
        record(st, "search_dialog_open", since(start));
        d.hide();
        return int(QDialog::Rejected);
    };
    for (auto _ : st) {
        start = std::chrono::steady_clock::now();
        searcher.Execute(&table.fieldByName(u"Name"_s));
    }
    g_prompter->onExec = nullptr;
}

// Keystrokes into the open dialog's template, extended or context kind.
void searchDialogKeys(benchmark::State& st, TSearchKind kind, const char* name, const QStringList& words)
{
    data::Table& table = clientTable();
    QWidget owner;
    TRaDBSearch searcher(&owner);
    searcher.setDataSet(&table);
    searcher.setSearchKind(kind);
    g_prompter->onExec = [&](QDialog& d) {
        auto& form = static_cast<TSearchForm&>(d);
        form.show();
        form.edTemplate->setFocus();
        QApplication::processEvents();
        typeWords(st, name, form.edTemplate, words);
        form.hide();
        return int(QDialog::Rejected);
    };
    searcher.Execute(&table.fieldByName(u"Name"_s));
    g_prompter->onExec = nullptr;
}

void search_dialog_extended_keystroke(benchmark::State& st)
{
    searchDialogKeys(st, TSearchKind::skExtended, "search_dialog_extended_keystroke",
                     {u"Публ"_s, u"Обще"_s, u"закр"_s, u"Инди"_s, u"Акци"_s, u"Яшма"_s});
}

void search_dialog_context_keystroke(benchmark::State& st)
{
    searchDialogKeys(st, TSearchKind::skContext, "search_dialog_context_keystroke",
                     {u"вост"_s, u"ток-"_s, u"ЗАРЯ"_s, u"-123"_s, u"нова"_s, u"щество"_s});
}

// ---- quick search in the enterprise window (short names) and in the bank window (names)
void quick_search_clients_keystroke(benchmark::State& st)
{
    TClientForm window;
    window.show();
    QApplication::processEvents();
    window.SearchEd->setFocus();
    typeWords(st, "quick_search_clients_keystroke", window.SearchEd,
              {u"Вост"_s, u"Шток"_s, u"Янта"_s, u"Кедр"_s, u"вос-"_s, u"Ясен"_s, u"Жемч"_s});
}

void quick_search_banks_keystroke(benchmark::State& st)
{
    TBanksForm window;
    window.show();
    QApplication::processEvents();
    window.SearchEd->setFocus();
    typeWords(st, "quick_search_banks_keystroke", window.SearchEd,
              {u"ПАО "_s, u"АО б"_s, u"пао "_s, u"Банк"_s, u"АО я"_s});
}

// ---- the bank window over 10,000 banks: created, shown and painted once
void open_banks_window(benchmark::State& st)
{
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<TBanksForm>();
        window->show();
        benchmark::DoNotOptimize(window->grab());
        record(st, "open_banks_window", since(start));
        st.PauseTiming();
        window.reset();
        st.ResumeTiming();
    }
}

// ---- every enterprise to .xlsx, as the enterprise window's export button writes them
void export_clients(benchmark::State& st)
{
    QTemporaryDir dir;
    data::Table& table = clientTable();
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        TscExcelExport exporter;
        exporter.setDataSet(&table);
        exporter.saveToFile(dir.filePath(u"clients.xlsx"_s));
        record(st, "export_clients", since(start));
        st.counters["rows"] = exporter.rowsWritten();
    }
}

BENCHMARK(baseline_read_column)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(search_dialog_open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(search_dialog_extended_keystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4 * 30);
BENCHMARK(search_dialog_context_keystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4 * 30);
BENCHMARK(quick_search_clients_keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4 * 50);
BENCHMARK(quick_search_banks_keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4 * 50);
BENCHMARK(open_banks_window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(export_clients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = bench::benchDatabase();
    g_db = std::make_unique<data::Database>();
    g_db->setPath(folder);
    g_db->open();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TPropsForm props; // the enterprise window shows the default payer from the settings
    setSettings(&props);
    BenchPrompter prompter;
    g_prompter = &prompter;
    Prompter::install(&prompter);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nmeasure median_ms p90_ms max_ms\n");
    for (const auto& [name, samples] : g_samples)
        std::printf("%s %.3f %.3f %.3f\n", name.c_str(), bench::percentile(samples, 0.5),
                    bench::percentile(samples, 0.9), bench::percentile(samples, 1.0));
    const double base = bench::percentile(g_samples["baseline_read_column"], 0.5);
    if (base > 0 && !g_samples["search_dialog_open"].empty())
        std::printf("search_dialog_open / baseline_read_column = %.2f\n",
                    bench::percentile(g_samples["search_dialog_open"], 0.5) / base);
    Prompter::install(nullptr);
    if (data::Table& t = clientTable(); t.active())
        t.close();
    g_db.reset();
    return 0;
}
