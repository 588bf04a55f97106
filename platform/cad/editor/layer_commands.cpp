// LAYER on the command line: list the layers, make one (and set it current),
// set the current layer, make new ones. New entities go to the current layer.
#include "cad/editor.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad::detail {

namespace {

// Makes the layer when it is missing; false with a message for a bad name.
LayerTableRecord* makeLayer(Editor& ed, const std::string& name) {
    if (!validRecordName(name)) {
        ed.print("Invalid layer name \"" + name + "\".\n");
        return nullptr;
    }
    Database* db = ed.database();
    LayerTableRecord* layer = db->layer(name);
    // A layer that exists already is returned as it is, and the drawing is not marked modified for
    // it.
    if (!layer) {
        layer = db->addLayer(name);
        ed.markModified();
    }
    return layer;
}

int setCurrent(Editor& ed, const std::string& name) {
    LayerTableRecord* layer = ed.database()->layer(name);
    if (!layer) {
        ed.print("Cannot find layer \"" + name + "\".\n");
        return RTERROR;
    }
    // The record's own name goes into CLAYER, not the text as typed.
    if (ed.sysvars().set("CLAYER", layer->name) != RTNORM) {
        ed.print("Cannot set current layer to a frozen layer.\n");
        return RTERROR;
    }
    ed.markModified();
    return RTNORM;
}

int layerCommand(Editor& ed) {
    for (;;) {
        // Read afresh on each pass, because Make and Set change it.
        const std::string current = ed.sysvars().getString("CLAYER").value_or("0");
        ed.print("Current layer:  \"" + current + "\"\n");
        // Needed on each pass: a prompt clears the keywords when it returns.
        ed.initGet(0, "? Make Set New");
        std::string opt;
        // The answer comes back as the keyword is listed, so "m" arrives as "Make" and the exact
        // comparisons below hold.
        int r = ed.getKeyword("Enter an option [?/Make/Set/New]:", opt);
        if (r == RTNONE) return RTNORM;
        if (r != RTNORM) return r;
        if (opt == "?") {
            if (SymbolTable* t = ed.database()->table(TableKind::Layer))
                for (Handle h : t->records)
                    if (auto* l = ed.database()->get<LayerTableRecord>(h))
                        ed.print(l->name + (l->isFrozen() ? "  Frozen" : "") + (l->isOff() ? "  Off" : "") + "\n");
            continue;
        }
        std::string name;
        const char* prompt = opt == "Make" ? "Enter name for new layer (becomes the current layer) <"
                             : opt == "Set" ? "Enter layer name to make current <"
                                            : nullptr;
        // No prompt text means New. Blanks end the answer, so "A,B" gives two names but "A, B"
        // arrives as "A,".
        if (prompt) r = ed.getString(std::string(prompt) + current + ">:", false, name);
        else r = ed.getString("Enter name list for new layer(s):", false, name);
        // Enter arrives here as RTNORM with an empty name, not as RTNONE; other results, such as a
        // cancel, end the command.
        if (r != RTNORM) return r;
        name = trim(name);
        if (name.empty()) {
            // An empty answer to New returns to the options; for Make and Set it takes the current
            // layer offered in the prompt.
            if (!prompt) continue;
            name = current;
        }
        if (opt == "New") {
            // "A,,B" makes A and B, as empty pieces are skipped. A bad name ends the command, but
            // the layers made before it stay.
            for (size_t pos = 0; pos <= name.size();) {
                size_t comma = name.find(',', pos);
                std::string one = trim(name.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
                if (!one.empty() && !makeLayer(ed, one)) return RTERROR;
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
            continue;
        }
        // Make has to create the layer first, since setCurrent only looks names up and fails on a
        // missing one.
        if (opt == "Make" && !makeLayer(ed, name)) return RTERROR;
        if ((r = setCurrent(ed, name)) != RTNORM) return r;
    }
}

}  // namespace

void registerLayerCommands(Editor& ed) {
    // The command keeps a reference to the editor, so the editor must outlive it.
    addDraftCommand(ed, "-LAYER", [&ed] { return layerCommand(ed); });
    addDraftAlias(ed, "LAYER", "-LAYER");
    addDraftAlias(ed, "LA", "-LAYER");
    addDraftAlias(ed, "-LA", "-LAYER");
}

}  // namespace cad::detail
