#include "helm_support.h"

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "helm/db_connection.h"
#include "helm/rights.h"
#include "helm/system_settings.h"
#include "ui/dialog.h"

namespace ht {

void HelmTest::SetUp() {
    zt::DataLayerTest::SetUp();
    if (IsSkipped()) return;
    driver_ = std::make_unique<ui::TestDriver>();
    helm::ClearQuitRequest();
    ASSERT_TRUE(helm::g_dbConnection.Create());
    helm::g_sysSettings = helm::CSystemSettings();
}

void HelmTest::TearDown() {
    helm::g_dbConnection.Destroy();
    if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
    driver_.reset();
    zt::DataLayerTest::TearDown();
}

bool SaveDialogPicture(ui::Dialog& d, const std::string& name, zt::EngineKind engine, int width, int height) {
    d.widget()->resize(width, height);
    QApplication::processEvents();
    return d.widget()->grab().save(QString::fromStdString(ArtifactFile(name, engine)));
}

std::string ArtifactFile(const std::string& name, zt::EngineKind engine) {
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    std::filesystem::path dir = env && *env ? env : "artifacts/helm";
    std::filesystem::create_directories(dir);
    return (dir / (name + "_" + zt::EngineName(engine) + ".png")).string();
}

}  // namespace ht
