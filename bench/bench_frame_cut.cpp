// Cutting the frames of a drawing of 20 frames, each with its lines, an
// external reference and an image crossing its border: the first 1, 5, 10
// and 20 frames. The time per frame should stay the same as more are cut:
// the aim, judged in the last line, is a frame of twenty cut in at most 1.5x
// the time of a frame alone (medians of five).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "cad/dxf.h"
#include "cad/entities/curves.h"
#include "cad/entities/image.h"
#include "cad/entities/polylines.h"
#include "cad/references.h"
#include "frame_cut.h"
#include "frames.h"
#include "host.h"
#include "median_reporter.h"
#include "module.h"
#include "sheetguard_binding.h"
#include "testing/fixtures.h"

namespace {

// Also the upper limit for the Arg values below, since BM_CutFrames indexes the frames without a
// bounds check.
constexpr int kFrames = 20;

struct Drawing {
    zt::TempDir dir{"bench-cut"};
    cad::Host host{cad::HostOptions{}};
    std::vector<sigil::FrameRecord> frames;

    Drawing() {
        zt::IsolateProcess(dir.path());
        sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
        // The length of the folder part, so that the file name "Sigil2000.so" starts at this
        // position in modulePath.
        sigil::State().fileNamePos = zt::BinDir().size();
        sigil::LoadSheetguard();
        cad::Database part;
        for (int i = 0; i < 20; ++i) {
            auto l = std::make_unique<cad::Line>();
            l->end = {100.0, 2.5 * i};
            part.appendEntity(std::move(l));
        }
        cad::writeDxfFile(part, dir.file("part.dxf"));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the definition names it. It holds only three letters and no pixels; the image's size is
        // set by hand below.
        std::ofstream(dir.file("photo.png")) << "png";
        cad::Editor& ed = host.editor();
        ed.newDocument();
        cad::Database& db = *ed.database();
        cad::attachXref(db, "part", dir.file("part.dxf"));
        auto* dict = db.subDictionary(db.namedObjects(), "ACAD_IMAGE_DICT");
        auto def = std::make_unique<cad::ImageDefinition>();
        def->fileName = dir.file("photo.png");
        // The handle comes from the returned object because def is empty after the move. All the
        // frames' images share this one definition.
        const cad::Handle defHandle = db.addToDictionary(dict, "PHOTO", std::move(def))->handle;
        for (int f = 0; f < kFrames; ++f) {
            // A frame is 400 wide and starts every 1000 units. What crosses its border reaches
            // from x0 - 50 to x0 + 450, well clear of the next frame.
            const double x0 = f * 1000.0;
            const std::string name = "_TOLVA_12_" + std::to_string(f + 1) + "_40000_30000";
            auto* block = db.addBlock(name);
            auto border = std::make_unique<cad::LwPolyline>();
            border->points = {{0, 0}, {0, 300}, {400, 300}, {400, 0}};
            border->setClosed(true);
            db.appendEntity(block, std::move(border));
            auto ref = std::make_unique<cad::BlockReference>();
            ref->name = name;
            ref->position = {x0, 0, 0};
            // The database now owns the reference. The returned pointer is kept to attach the
            // attribute and to read the id for the frame's record.
            auto* frame = static_cast<cad::BlockReference*>(db.appendEntity(std::move(ref)));
            auto box = std::make_unique<cad::Attribute>();
            box->tag = "Box";
            box->attFlags = 1;  // hidden, as the module adds it
            db.appendAttribute(frame, std::move(box));
            for (int i = 0; i < 200; ++i) {
                auto l = std::make_unique<cad::Line>();
                // These lines run from x0 + 10 to x0 + 209 and from y 10 to 200, wholly inside the
                // border.
                l->start = {x0 + 10 + i, 10};
                l->end = {x0 + 10 + i, 200};
                db.appendEntity(std::move(l));
            }
            auto x = std::make_unique<cad::BlockReference>();
            x->name = "part";
            // The part is 100 wide, so it spans x0 + 350 to x0 + 450 and crosses the right border
            // at x0 + 400.
            x->position = {x0 + 350, 100, 0};
            db.appendEntity(std::move(x));
            auto img = std::make_unique<cad::RasterImage>();
            // At 100 wide the image spans x0 - 50 to x0 + 50, across the left border at x0.
            img->position = {x0 - 50, 50, 0};
            img->imageSize = {100, 100};
            img->imageDef = defHandle;
            db.appendEntity(std::move(img));
            sigil::FrameRecord r;
            r.blockRefId = frame->id();
            r.layoutName = "Model";
            frames.push_back(r);
        }
    }
};

void BM_CutFrames(benchmark::State& state) {
    // Built on the first call, outside the timed loop. Every count cuts from the same 20-frame
    // drawing, so only the number of cuts differs between sizes.
    static Drawing drawing;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // New lists in each pass, so none starts with the names or paths of the pass before.
        std::vector<std::string> names, paths;
        for (int f = 0; f < count; ++f)
            benchmark::DoNotOptimize(
                sigil::WblockFrameToFile(drawing.frames[f], 100 + f, 0, names, paths, 12, 1, 0));
    }
    // Seconds per frame, by inverting the rate: 20 frames in 0.5 s show as 0.025 s.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_CutFrames)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    return zb::RunAndJudge(argc, argv, "bench_frame_cut", [](const zb::MedianReporter& r, zb::Goals& goals) {
        const double one = r.median("BM_CutFrames/1"), twenty = r.median("BM_CutFrames/20");
        // With 0.02 s for one frame and 0.6 s for twenty, 0.6 / 20 / 0.02 gives 1.5, just at the
        // limit. If either median is not positive, -1 is passed, which also avoids dividing by
        // zero.
        goals.AtMost("a frame's cut among 20 against a frame alone", one > 0 && twenty > 0 ? twenty / 20 / one : -1,
                     1.5);
    });
}
