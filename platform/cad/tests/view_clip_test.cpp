// The drawing view shows a clipped reference or image only inside its boundary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "cad/entities/curves.h"
#include "cad/references.h"
#include "cad/view.h"

namespace {

using namespace cad;

// Ink in the columns [x0, x1) of the image.
int inkBetween(const QImage& img, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x) {
            QRgb c = img.pixel(x, y);
            // One channel above 16 is enough, so dim colours count as ink. The test relies on the
            // dark default background, since on white every pixel would count.
            n += (qRed(c) > 16 || qGreen(c) > 16 || qBlue(c) > 16) ? 1 : 0;
        }
    return n;
}

TEST(ViewClip, AClippedReferenceAndImageShowOnlyInsideTheirBoundary) {
    // Qt allows one application object in a process, so an existing one is reused. The offscreen
    // platform is chosen only when the environment names none.
    if (!QApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps referring to argc and argv, so they are static and outlive this
        // block.
        static int argc = 1;
        static char name[] = "view_clip_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    Database db;
    BlockTableRecord* hatching = db.addBlock("HATCHING");
    // 21 upright lines from x 0 to 100 put ink on both sides of the later clip edge at x 50.
    for (int i = 0; i <= 100; i += 5) {
        auto l = std::make_unique<Line>();
        l->start = {double(i), 0};
        l->end = {double(i), 40};
        db.appendEntity(hatching, std::move(l));
    }
    auto r = std::make_unique<BlockReference>();
    r->name = "HATCHING";
    auto* ref = static_cast<BlockReference*>(db.appendEntity(std::move(r)));
    auto img = std::make_unique<RasterImage>();
    img->position = {0, 60};
    img->imageSize = {100, 30};
    auto* image = static_cast<RasterImage*>(db.appendEntity(std::move(img)));
    Extents3d window;
    window.add({0, 0, 0});
    window.add({100, 100, 0});
    const QImage whole = renderImage(db, QSize(200, 200), window);
    // Shows that there is ink on the right before clipping; otherwise the zero count below would
    // prove nothing.
    ASSERT_GT(inkBetween(whole, 120, 200), 0);

    // The box extends past the reference on the left, below and above, so only its edge at x 50
    // cuts the lines.
    Extents3d left;
    left.add({-10, -10, 0});
    left.add({50, 95, 0});
    ASSERT_TRUE(setReferenceClip(db, *ref, left));
    setImageClip(*image, left);
    const QImage clipped = renderImage(db, QSize(200, 200), window);
    EXPECT_EQ(inkBetween(clipped, 110, 200), 0);  // nothing right of x = 55
    EXPECT_GT(inkBetween(clipped, 0, 95), 0);
}

}  // namespace
