// A test module: its command builds a block with attributes, an mtext, a
// polyline and a dictionary entry with an xrecord and xdata, asking for the
// insertion point and the attribute value, and saves under the asked name.
#include "cad/editor.h"
#include "cad/modules.h"

namespace {

// Asks its three questions before touching the drawing, so a cancelled prompt leaves the drawing
// as it was. The test must supply the answers in this order: point, attribute value, file name.
void buildDrawing() {
    cad::Editor* ed = cad::Editor::current();
    cad::Database* db = ed->database();
    cad::Point3d at;
    if (ed->getPoint("Insertion point:", nullptr, at) != cad::RTNORM) return;
    std::string value, path;
    if (ed->getString("Attribute value:", true, value) != cad::RTNORM) return;
    if (ed->getString("File name:", true, path) != cad::RTNORM) return;

    // Registers the application name under which the reference and the xrecord below carry their
    // extended data.
    db->registerApp("Zunro");
    cad::BlockTableRecord* blk = db->addBlock("TITLE");
    auto line = std::make_unique<cad::Line>();
    line->end = {100, 0, 0};
    db->appendEntity(blk, std::move(line));
    auto def = std::make_unique<cad::AttributeDefinition>();
    def->tag = "NAME";
    // The tag of this definition is repeated on the attribute below, which ties the value to its
    // definition in the block.
    def->prompt = "Name";
    db->appendEntity(blk, std::move(def));

    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = "TITLE";
    ref->position = at;
    auto att = std::make_unique<cad::Attribute>();
    att->tag = "NAME";
    att->text = value;
    att->position = at;
    ref->addAttribute(std::move(att));
    ref->attributesFollow = 1;
    ref->setXdata("Zunro", {cad::Group::str(1000, "frame"), cad::Group::integer(1070, 7)});
    ed->addEntity(std::move(ref));

    auto mt = std::make_unique<cad::MText>();
    // The doubled backslash puts \P into the contents, the paragraph break of mtext, so this makes
    // two paragraphs.
    mt->contents = "第一段\\P second";
    mt->location = {10, 50, 0};
    ed->addEntity(std::move(mt));

    auto pl = std::make_unique<cad::LwPolyline>();
    pl->points = {{0, 0, 0, 0, 0}, {50, 0, 1, 1, 0.5}, {50, 30, 0, 0, 0}};
    pl->setClosed(true);
    ed->addEntity(std::move(pl));

    auto xr = std::make_unique<cad::XRecord>();
    xr->data = {cad::Group::str(1, "entry"), cad::Group::integer(90, 42)};
    xr->setXdata("Zunro", {cad::Group::str(1000, "xrec")});
    // The xrecord ends up under ZUNRO, then INFO, in the named-object dictionary. The move hands
    // its ownership to the database, so its data and xdata are set beforehand.
    db->addToDictionary(db->subDictionary(db->namedObjects(), "ZUNRO"), "INFO", std::move(xr));

    ed->saveAs(path);
}

}  // namespace

// Adds the command on the init message and takes it away on the unload message. Other messages do
// nothing and still report success.
extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsgCode msg, void* appId) {
    auto* ed = cad::Editor::current();
    if (msg == cad::kInitAppMsg) {
        cad::acrxDynamicLinker()->unlockApplication(appId);
        cad::acrxDynamicLinker()->registerAppMDIAware(appId);
        ed->commands().addCommand("CADTEST_BUILD", "CADTEST_BUILD", "BUILDIT", cad::ACRX_CMD_MODAL, buildDrawing);
    } else if (msg == cad::kUnloadAppMsg) {
        // The group name must equal the one given to addCommand. A command left behind would point
        // to code that is no longer loaded.
        ed->commands().removeGroup("CADTEST_BUILD");
    }
    return cad::kRetOK;
}

// MODULE_API is set by the build, so the same source can report different versions.
extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return MODULE_API; }
