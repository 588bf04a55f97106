// Reading and writing a drawing of about 20 MB, one run each, as ratios
// against their anchors: the read against dxflib storing the same entities in
// vectors (when the library is there), the peak memory of the read against
// the file's size, the write against ezdxf writing the same drawing (when
// python3 with ezdxf is there). `bench_dxf --make-file PATH` only writes the
// drawing; `bench_dxf --read-peak PATH` reads it and prints the memory it took.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

#ifdef ZUNRO_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor seconds of this process: on a shared machine steadier than the clock.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A floor plan of rooms: walls, door swings, columns, labels, furniture
// blocks inserted at several scales, outlines and a few heavy polylines.
std::unique_ptr<cad::Database> makeDrawing() {
    auto db = std::make_unique<cad::Database>();
    for (const char* l : {"墙体", "门窗", "柱", "标注", "家具"}) db->addLayer(l);
    cad::BlockTableRecord* frame = db->addBlock("图框");
    auto outline = std::make_unique<cad::LwPolyline>();
    outline->points = {{0, 0, 0, 0, 0}, {420, 0, 0, 0, 0}, {420, 297, 0, 0, 0}, {0, 297, 0, 0, 0}};
    outline->setClosed(true);
    db->appendEntity(frame, std::move(outline));
    cad::BlockTableRecord* desk = db->addBlock("办公桌");
    for (int k = 0; k < 4; ++k) {
        auto l = std::make_unique<cad::Line>();
        l->start = {k % 2 ? 1.6 : 0.0, k < 2 ? 0.0 : 0.8, 0};
        l->end = {k % 2 ? 0.0 : 1.6, k < 2 ? 0.8 : 0.0, 0};
        db->appendEntity(desk, std::move(l));
    }
    auto chair = std::make_unique<cad::Circle>();
    chair->center = {0.8, 1.1, 0};
    chair->radius = 0.25;
    db->appendEntity(desk, std::move(chair));

    for (int i = 0; i < 18400; ++i) {
        double x = (i % 160) * 12.0, y = (i / 160) * 9.0;
        for (int w = 0; w < 3; ++w) {
            auto l = std::make_unique<cad::Line>();
            l->start = {x + w * 0.125, y + w * 4.5, 0};
            l->end = {x + 11.875, y + w * 4.5 + 0.003125 * w, 0};
            l->layer = "墙体";
            db->appendEntity(std::move(l));
        }
        auto door = std::make_unique<cad::Arc>();
        door->center = {x + 3, y, 0};
        door->radius = 0.9;
        door->startAngle = 0;
        door->endAngle = cad::kPi / 2;
        door->layer = "门窗";
        db->appendEntity(std::move(door));
        auto column = std::make_unique<cad::Circle>();
        column->center = {x, y, 0};
        column->radius = 0.3 + (i % 3) * 0.05;
        column->layer = "柱";
        db->appendEntity(std::move(column));
        auto t = std::make_unique<cad::Text>();
        t->position = {x + 1, y + 1, 0};
        t->height = 2.5;
        t->text = "房间 " + std::to_string(i);
        t->layer = "标注";
        db->appendEntity(std::move(t));
        auto p = std::make_unique<cad::LwPolyline>();
        p->points = {{x, y, 0, 0, 0}, {x + 1, y, 0, 0, 0.5}, {x + 1, y + 1, 0, 0, 0}, {x, y + 1.5, 0, 0, 0}};
        p->layer = "家具";
        db->appendEntity(std::move(p));
        auto r = std::make_unique<cad::BlockReference>();
        r->name = "办公桌";
        r->position = {x + 6, y + 2, 0};
        r->scale = {1, i % 4 ? 1.0 : 1.25, 1};
        r->rotation = (i % 8) * cad::kPi / 4;
        r->layer = "家具";
        db->appendEntity(std::move(r));
        if (i % 40 == 0) {
            auto f = std::make_unique<cad::BlockReference>();
            f->name = "图框";
            f->position = {x, y, 0};
            auto a = std::make_unique<cad::Attribute>();
            a->tag = "图号";
            a->text = "ZN-" + std::to_string(i);
            f->addAttribute(std::move(a));
            db->appendEntity(std::move(f));
            auto pl = std::make_unique<cad::Polyline2d>();
            for (int v = 0; v < 6; ++v) {
                auto vx = std::make_unique<cad::Vertex2d>();
                vx->position = {x + v, y + std::sin(v), 0};
                pl->addVertex(std::move(vx));
            }
            db->appendEntity(std::move(pl));
        }
    }
    return db;
}

#ifdef ZUNRO_HAVE_DXFLIB
// dxflib's side: the same entities kept in vectors, as a reader that builds
// a drawing would.
struct DxflibDrawing : DL_CreationAdapter {
    std::vector<DL_LayerData> layers;
    std::vector<DL_BlockData> blocks;
    std::vector<DL_LineData> lines;
    std::vector<DL_ArcData> arcs;
    std::vector<DL_CircleData> circles;
    std::vector<DL_TextData> texts;
    std::vector<DL_AttributeData> attributes;
    std::vector<DL_InsertData> inserts;
    std::vector<DL_PolylineData> polylines;
    std::vector<DL_VertexData> vertices;
    void addLayer(const DL_LayerData& d) override { layers.push_back(d); }
    void addBlock(const DL_BlockData& d) override { blocks.push_back(d); }
    void addLine(const DL_LineData& d) override { lines.push_back(d); }
    void addArc(const DL_ArcData& d) override { arcs.push_back(d); }
    void addCircle(const DL_CircleData& d) override { circles.push_back(d); }
    void addText(const DL_TextData& d) override { texts.push_back(d); }
    void addAttribute(const DL_AttributeData& d) override { attributes.push_back(d); }
    void addInsert(const DL_InsertData& d) override { inserts.push_back(d); }
    void addPolyline(const DL_PolylineData& d) override { polylines.push_back(d); }
    void addVertex(const DL_VertexData& d) override { vertices.push_back(d); }
};

double dxflibRead(const std::string& path, size_t& entities) {
    auto start = Clock::now();
    double cpu = cpuSeconds();
    DxflibDrawing drawing;
    DL_Dxf dxf;
    if (!dxf.in(path, &drawing)) return -1;
    double s = secondsOf(start);
    std::printf("        dxflib cpu %.3f s\n", cpuSeconds() - cpu);
    entities = drawing.lines.size() + drawing.arcs.size() + drawing.circles.size() + drawing.texts.size() +
               drawing.inserts.size() + drawing.polylines.size();
    return s;
}
#endif

// In a fresh process, so that nothing of the parent's counts: the growth of
// the peak resident size over the size before the read, and the heap the
// drawing database holds once read (the floor under the peak).
int readPeak(const char* path) {
    long before = zt::ProcessStatusKb("VmRSS");
    auto db = cad::readDxfFile(path);
    long peak = zt::ProcessStatusKb("VmHWM");
    struct mallinfo2 mi = mallinfo2();
    std::printf("%ld %zu\n", (peak - before) * 1024, mi.uordblks + mi.hblkhd);
    return db->objectCount() > 0 ? 0 : 1;
}

bool childPeak(const std::string& path, long& peak, long& held) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl("/proc/self/exe", "bench_dxf", "--read-peak", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[128] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(buf, "%ld %ld", &peak, &held) == 2;
}

// ezdxf's read and write of the file in seconds, or false without it.
bool ezdxfTimes(const std::string& path, double& read, double& write) {
    const std::string out = path + ".ezdxf.dxf";
    std::string said;
    const int rc = zt::RunProgram(
        {"/usr/bin/python3", zt::SourcePath("platform/cad/bench/ezdxf_timing.py"), path, out}, &said);
    std::remove(out.c_str());
    if (rc != 0) return false;
    // The figures are the last line; anything the library warned comes before.
    std::istringstream lines(said);
    bool got = false;
    for (std::string line; std::getline(lines, line);)
        if (std::sscanf(line.c_str(), "%lf %lf", &read, &write) == 2) got = true;
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read-peak") == 0) return readPeak(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--make-file") == 0) {
        auto db = makeDrawing();
        cad::writeDxfFile(*db, argv[2]);
        std::printf("%ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(argv[2])));
        return 0;
    }

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("bench_dxf." + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "plan.dxf").string();
    std::string copy = (dir / "plan-out.dxf").string();
    {
        auto db = makeDrawing();
        cad::writeDxfFile(*db, path);
    }
    size_t size = fs::file_size(path);
    std::printf("drawing: %.1f MB (R2000)\n", static_cast<double>(size) / 1e6);

    auto start = Clock::now();
    double cpu = cpuSeconds();
    auto db = cad::readDxfFile(path);
    double ours = secondsOf(start);
    std::printf("read:   %.3f s (cpu %.3f s), %zu objects\n", ours, cpuSeconds() - cpu, db->objectCount());
#ifdef ZUNRO_HAVE_DXFLIB
    size_t entities = 0;
    double theirs = dxflibRead(path, entities);
    if (theirs > 0) {
        std::printf("        dxflib %.3f s, %zu entities\n", theirs, entities);
        std::printf("        ratio to dxflib: %.2fx (goal <= 0.8x)\n", ours / theirs);
    }
#else
    std::printf("        dxflib not installed: no comparison\n");
#endif

    long peak = 0, held = 0;
    if (childPeak(path, peak, held)) {
        double mb = static_cast<double>(size);
        std::printf("memory: peak %.1f MB over the start, %.2fx the file (goal <= 3x)\n",
                    static_cast<double>(peak) / 1e6, static_cast<double>(peak) / mb);
        std::printf("        the database read holds %.1f MB, %.2fx the file\n", static_cast<double>(held) / 1e6,
                    static_cast<double>(held) / mb);
    }

    start = Clock::now();
    cad::writeDxfFile(*db, copy);
    double write = secondsOf(start);
    std::printf("write:  %.3f s to the file\n", write);
    start = Clock::now();
    cpu = cpuSeconds();
    std::string text = cad::writeDxf(*db);
    double writeText = secondsOf(start);
    std::printf("        %.3f s (cpu %.3f s) to text in memory\n", writeText, cpuSeconds() - cpu);
    double ezRead = 0, ezWrite = 0;
    // --no-ezdxf: the host's own figures only, for repeated runs.
    bool ezdxf = !(argc == 2 && std::strcmp(argv[1], "--no-ezdxf") == 0);
    if (ezdxf && ezdxfTimes(path, ezRead, ezWrite)) {
        std::printf("ezdxf:  read %.3f s, write %.3f s\n", ezRead, ezWrite);
        std::printf("        ezdxf / ours: read %.1fx, write %.1fx\n", ezRead / ours, ezWrite / write);
    } else if (ezdxf) {
        std::printf("ezdxf:  not available: no comparison\n");
    }
    fs::remove_all(dir);
    return 0;
}
