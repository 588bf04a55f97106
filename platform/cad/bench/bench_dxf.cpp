// Reading and writing a drawing of about 20 MB. `bench_dxf --make-file PATH`
// writes the same drawing for ezdxf_timing.py, to compare with ezdxf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cad/database.h"
#include "cad/dxf.h"

namespace {

std::unique_ptr<cad::Database> makeDrawing() {
    auto db = std::make_unique<cad::Database>();
    db->addLayer("墙体");
    db->addLayer("标注");
    cad::BlockTableRecord* b = db->addBlock("图框");
    auto frame = std::make_unique<cad::LwPolyline>();
    frame->points = {{0, 0, 0, 0, 0}, {420, 0, 0, 0, 0}, {420, 297, 0, 0, 0}, {0, 297, 0, 0, 0}};
    frame->setClosed(true);
    db->appendEntity(b, std::move(frame));
    for (int i = 0; i < 47000; ++i) {
        double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
        auto l = std::make_unique<cad::Line>();
        l->start = {x, y, 0};
        l->end = {x + 7.25, y + 3.125, 0};
        l->layer = "墙体";
        db->appendEntity(std::move(l));
        auto t = std::make_unique<cad::Text>();
        t->position = {x, y + 1, 0};
        t->height = 2.5;
        t->text = "房间 " + std::to_string(i);
        t->layer = "标注";
        db->appendEntity(std::move(t));
        auto p = std::make_unique<cad::LwPolyline>();
        p->points = {{x, y, 0, 0, 0}, {x + 1, y, 0, 0, 0.5}, {x + 1, y + 1, 0, 0, 0}};
        db->appendEntity(std::move(p));
        if (i % 20 == 0) {
            auto r = std::make_unique<cad::BlockReference>();
            r->name = "图框";
            r->position = {x, y, 0};
            auto a = std::make_unique<cad::Attribute>();
            a->tag = "图号";
            a->text = "ZN-" + std::to_string(i);
            r->addAttribute(std::move(a));
            db->appendEntity(std::move(r));
        }
    }
    return db;
}

const std::string& drawingText() {
    static const std::string text = [] {
        auto db = makeDrawing();
        return cad::writeDxf(*db);
    }();
    return text;
}

void BM_ReadDxf(benchmark::State& state) {
    const std::string& text = drawingText();
    for (auto _ : state) {
        auto db = cad::readDxf(text);
        benchmark::DoNotOptimize(db.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadDxf)->Unit(benchmark::kMillisecond);

void BM_WriteDxf(benchmark::State& state) {
    auto db = cad::readDxf(drawingText());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = cad::writeDxf(*db);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-file") == 0) {
        std::ofstream out(argv[2], std::ios::binary);
        out << drawingText();
        std::printf("%zu bytes\n", drawingText().size());
        return out ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
