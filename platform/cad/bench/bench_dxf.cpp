// Reading and writing a drawing of about 20 MB, as ratios against their
// anchors, each pair timed in turns and compared by medians: the read against dxflib storing the same entities in
// vectors (when the library is there), the peak memory of the read against
// the file's size, the write against ezdxf writing the same drawing (when
// python3 with ezdxf is there), the write's processor time against the read's;
// then a drawing of about 100 MB, its write's processor time against its
// read's and the peak memory of the write against the file; last the read of
// 5,000 block definitions against a drawing of about 10 MB. A missed goal
// makes the exit status 1. `bench_dxf --make-file PATH` only writes the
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

#include "goals.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "plan_drawing.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

#ifdef ZUNRO_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

bool dxflibRead(const std::string& path, size_t& entities) {
    DxflibDrawing drawing;
    DL_Dxf dxf;
    if (!dxf.in(path, &drawing)) return false;
    entities = drawing.lines.size() + drawing.arcs.size() + drawing.circles.size() + drawing.texts.size() +
               drawing.inserts.size() + drawing.polylines.size();
    return true;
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

// In a fresh process too: the drawing read, the heap it freed given back and
// the peak resident size reset (clear_refs 5), then written to out. Prints the
// peak of the write over the size before the read (the database included),
// the heap the database holds, and the processor seconds of the read and of
// the write.
int writeFigures(const char* path, const char* out) {
    long before = zt::ProcessStatusKb("VmRSS");
    auto db = cad::readDxfFile(path);
    malloc_trim(0);
    struct mallinfo2 mi = mallinfo2();
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const long start = zt::ProcessStatusKb("VmRSS");
    cad::writeDxfFile(*db, out);
    long peak = zt::ProcessStatusKb("VmHWM");
    // The processor times of read and write in turns, the first write's
    // peak taken above.
    const zb::Paired p = zb::Alternate(
        zb::kMinRounds, [&] { return cad::readDxfFile(path) != nullptr; }, [&] {
            cad::writeDxfFile(*db, out);
            return true;
        },
        {}, zb::Measure::Cpu);
    std::printf("%ld %zu %.3f %.3f %ld\n", (peak - before) * 1024, mi.uordblks + mi.hblkhd, p.a, p.b,
                (peak - start) * 1024);
    return p.ok ? 0 : 1;
}

// The figures of writeFigures for a drawing of about 100 MB.
void largeWrite(const std::filesystem::path& dir, zb::Goals& goals) {
    const std::string in = (dir / "large.dxf").string(), out = (dir / "large-out.dxf").string();
    cad::writeDxfFile(*cad_bench::makeDrawing(93000), in);
    const double mb = static_cast<double>(std::filesystem::file_size(in));
    std::string said;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int rc = zt::RunProgram({self, "--write-figures", in, out}, &said);
    long peak = 0, held = 0, added = 0;
    double readCpu = 0, writeCpu = 0;
    if (rc == 0 && std::sscanf(said.c_str(), "%ld %ld %lf %lf %ld", &peak, &held, &readCpu, &writeCpu, &added) == 5) {
        std::printf("large:  %.1f MB read in cpu %.3f s, written in cpu %.3f s (medians in turns)\n", mb / 1e6,
                    readCpu, writeCpu);
        goals.AtMost("write / read cpu of the large drawing", writeCpu / readCpu, 1.0);
        std::printf("        peak while writing %.1f MB over the start; the database holds %.2fx, the write added "
                    "%.1f MB\n",
                    static_cast<double>(peak) / 1e6, static_cast<double>(held) / mb, static_cast<double>(added) / 1e6);
        goals.AtMost("peak while writing the large drawing / file", static_cast<double>(peak) / mb, 2.5);
    } else {
        goals.Holds("the large drawing's write figures were had", false);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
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

// Reading many block definitions against reading a drawing of about 10 MB
// with few: the same bytes a second either way, as no look-up by name may
// grow with the number of blocks.
void blockLibraryRead(const std::filesystem::path& dir, zb::Goals& goals) {
    auto made = [&](std::unique_ptr<cad::Database> db, const char* name, double& mb) {
        const std::string file = (dir / name).string();
        cad::writeDxfFile(*db, file);
        mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        return file;
    };
    double plainMb = 0, libraryMb = 0;
    const std::string plain = made(cad_bench::makeDrawing(9300), "plain.dxf", plainMb);
    const std::string library = made(cad_bench::makeBlockLibrary(5000), "library.dxf", libraryMb);
    const zb::Paired p = zb::Alternate(
        zb::kMinRounds, [&] { return cad::readDxfFile(plain) != nullptr; },
        [&] { return cad::readDxfFile(library) != nullptr; }, {}, zb::Measure::Cpu);
    std::remove(plain.c_str());
    std::remove(library.c_str());
    if (!goals.Holds("both block drawings were read", p.ok)) return;
    const double plainRate = plainMb / p.a, libraryRate = libraryMb / p.b;
    std::printf("blocks: 5000 block definitions, %.1f MB, read at %.1f MB/s (cpu, medians in turns)\n", libraryMb,
                libraryRate);
    std::printf("        a drawing of %.1f MB with 4 blocks at %.1f MB/s\n", plainMb, plainRate);
    goals.AtMost("the block library's read slower than the plain drawing's", plainRate / libraryRate, 1.5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read-peak") == 0) return readPeak(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--write-figures") == 0) return writeFigures(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--make-file") == 0) {
        auto db = cad_bench::makeDrawing();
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
        auto db = cad_bench::makeDrawing();
        cad::writeDxfFile(*db, path);
    }
    size_t size = fs::file_size(path);
    std::printf("drawing: %.1f MB (R2000)\n", static_cast<double>(size) / 1e6);

    zb::Goals goals("bench_dxf");
    auto start = Clock::now();
    auto db = cad::readDxfFile(path);
    double ours = secondsOf(start);
    std::printf("read:   %.3f s, %zu objects\n", ours, db->objectCount());
#ifdef ZUNRO_HAVE_DXFLIB
    size_t entities = 0;
    const zb::Paired vsDxflib = zb::Alternate(
        zb::kMinRounds, [&] { return cad::readDxfFile(path) != nullptr; }, [&] { return dxflibRead(path, entities); },
        {}, zb::Measure::Cpu);
    if (goals.Holds("both readers read the drawing", vsDxflib.ok)) {
        std::printf("        cpu %.3f s, dxflib %.3f s, %zu entities (medians in turns)\n", vsDxflib.a, vsDxflib.b,
                    entities);
        goals.AtMost("read / dxflib's", vsDxflib.ratio(), 0.8);
    }
#else
    std::printf("        dxflib not installed: no comparison\n");
#endif

    long peak = 0, held = 0;
    if (childPeak(path, peak, held)) {
        double mb = static_cast<double>(size);
        std::printf("memory: peak %.1f MB over the start\n", static_cast<double>(peak) / 1e6);
        goals.AtMost("peak while reading / file", static_cast<double>(peak) / mb, 3.0);
        std::printf("        the database read holds %.1f MB, %.2fx the file\n", static_cast<double>(held) / 1e6,
                    static_cast<double>(held) / mb);
    } else {
        goals.Holds("the read's peak was had", false);
    }

    start = Clock::now();
    cad::writeDxfFile(*db, copy);
    double write = secondsOf(start);
    const zb::Paired readWrite = zb::Alternate(
        zb::kMinRounds, [&] { return cad::readDxfFile(path) != nullptr; }, [&] {
            cad::writeDxfFile(*db, copy);
            return true;
        },
        {}, zb::Measure::Cpu);
    if (goals.Holds("the drawing was read and written", readWrite.ok)) {
        std::printf("write:  %.3f s to the file; cpu read %.3f s, write %.3f s (medians in turns)\n", write,
                    readWrite.a, readWrite.b);
        goals.AtMost("write / read cpu", readWrite.b / readWrite.a, 1.0);
    }

    start = Clock::now();
    std::string text = cad::writeDxf(*db);
    double writeText = secondsOf(start);
    std::printf("        %.3f s to text in memory\n", writeText);
    double ezRead = 0, ezWrite = 0;
    // --no-ezdxf: the host's own figures only, for repeated runs.
    bool ezdxf = !(argc == 2 && std::strcmp(argv[1], "--no-ezdxf") == 0);
    if (ezdxf && ezdxfTimes(path, ezRead, ezWrite)) {
        std::printf("ezdxf:  read %.3f s, write %.3f s\n", ezRead, ezWrite);
        std::printf("        ezdxf / ours: read %.1fx, write %.1fx\n", ezRead / ours, ezWrite / write);
    } else if (ezdxf) {
        std::printf("ezdxf:  not available: no comparison\n");
    }
    db.reset();
    largeWrite(dir, goals);
    blockLibraryRead(dir, goals);
    fs::remove_all(dir);
    return goals.ExitCode();
}
