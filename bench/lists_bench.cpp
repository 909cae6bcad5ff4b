// The list pages' figures in the real settings window, on the display the caller gives:
// sorting a 10,000-row list by name to the repainted list; the folder search over a tree
// with its progress window, against `find DIR -type f` on the same tree; the preview of a
// large JPEG from the selection to the painted picture, against djpeg of the same file,
// with the longest pause of the window's event loop meanwhile. The cases take turns with
// their reference tools, so a change of the machine's load falls on both alike.
//
// Usage: lists_bench PROGRAM_FOLDER TREE PHOTO RUNS   (HOME, XDG_* and DISPLAY set by the
// caller; the store names the list file of 10,000 lines and page 1)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/registry_store.h"
#include "languages/default_language.h"
#include "settings/app/application.h"
#include "settings/app/dlg_search_walls.h"
#include "settings/app/main_window.h"
#include "settings/app/page_wallpapers.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

extern char** environ;

namespace {

using namespace kestrine;
using namespace kestrine::settings;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2]
                                         : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// A program run to its end with its output thrown away; its wall time.
double RunTool(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return Ms(Clock::now() - start);
}

void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Report(const char* what, const std::vector<double>& ours, const char* tool,
            const std::vector<double>& theirs, double target, bool ratio) {
    const double m = Median(ours);
    std::printf("%-40s median %8.1f ms  min %8.1f  max %8.1f", what, m,
                *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()));
    if (ratio) {
        const double r = m / Median(theirs);
        std::printf("  %s %.1f ms  ratio %.2f (target <= %.1f: %s)\n", tool, Median(theirs), r,
                    target, r <= target ? "met" : "MISSED");
    } else {
        std::printf("  (target <= %.0f ms: %s)\n", target, m <= target ? "met" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER TREE PHOTO RUNS\n", argv[0]);
        return 2;
    }
    const std::string programFolder = argv[1];
    const std::string tree = argv[2];
    const std::string photo = argv[3];
    const int runs = std::max(1, std::atoi(argv[4]));

    TApplication app(argc, argv);
    SetProgramFolder(programFolder);
    if (!InitLanguageService(programFolder, DefaultLanguageBytes())) return 1;
    SettingAccess access(RegistryStorePath());
    SetProgramSettings(&access);
    LoadLanguageFile("English.lng");
    TMain window(TMainEnvironment::ForProgram(programFolder));
    window.show();
    Settle(1000);
    TPageWallpapers& page = *window.pageWallpapers();
    if (page.Model()->rowCount() != 10000) {
        std::fprintf(stderr, "expected a list of 10,000 rows, found %d\n", page.Model()->rowCount());
        return 1;
    }

    // Sorting by name, alternately up and down, to the repainted list.
    std::vector<double> sort;
    QHeaderView* header = page.Wallpapers->header();
    for (int i = 0; i < 2 * runs; ++i) {
        const auto start = Clock::now();
        emit header->sectionClicked(kColumnName);
        page.Wallpapers->viewport()->repaint();
        sort.push_back(Ms(Clock::now() - start));
        Settle(50);
    }

    // The folder search with its progress window, against find on the same tree.
    std::vector<double> search;
    std::vector<double> find;
    std::size_t found = 0;
    for (int i = 0; i < runs; ++i) {
        find.push_back(RunTool({"find", tree, "-type", "f"}));
        TDlgSearchWalls dialog(&window, access);
        dialog.SetFolder(tree);
        const auto start = Clock::now();
        dialog.Search();
        search.push_back(Ms(Clock::now() - start));
        found = dialog.Result().size();
    }

    // The preview of the photo: from its selection to the painted picture, the window's
    // event loop timed by a 5 ms timer meanwhile.
    page.AddRows({programFolder + "Languages/English.lng", photo});
    const int photoRow = page.Model()->rowCount() - 1;
    std::vector<double> preview;
    std::vector<double> djpeg;
    double longestPause = 0;
    for (int i = 0; i < runs; ++i) {
        djpeg.push_back(RunTool({"djpeg", "-outfile", "/dev/null", photo}));
        page.Wallpapers->SelectRow(photoRow - 1);
        Settle(100);
        QElapsedTimer ticks;
        double pause = 0;
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
            pause = std::max(pause, static_cast<double>(ticks.restart()));
        });
        ticks.start();
        beat.start();
        const auto start = Clock::now();
        page.Wallpapers->SelectRow(photoRow);
        while (page.Preview->Picture().width() <= 100) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        page.Preview->repaint();
        preview.push_back(Ms(Clock::now() - start));
        beat.stop();
        longestPause = std::max(longestPause, pause);
    }

    Report("sort 10,000 rows by name", sort, "", {}, 100, false);
    Report("search a folder of 10,000 files", search, "find", find, 2.0, true);
    std::printf("%-40s %zu files found\n", "", found);
    Report("preview of the 24 MP JPEG", preview, "djpeg", djpeg, 1.5, true);
    std::printf("%-40s longest pause of the event loop meanwhile: %.0f ms\n", "", longestPause);
    window.hide();
    return 0;
}
