/*
 * Lets the user turn the current drawing into a drawing-list template by pairing each of its texts
 * with an attribute. Opening the dialog fills two attribute lists and scans the drawing; pairing
 * then copies an attribute's name and id onto a text row. OK turns the rows into draw items, asks
 * for the template's details, stores the parameters and finally stores the drawing under the new
 * template id. The rows of m_texts and the entries of textIds run in parallel, so both must always
 * grow together and keep the same order.
 */
#include "catalogue/add_dwg_list_tpl_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <chrono>
#include <random>

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/sysvars.h"
#include "catalogue/dwg_list_tpl_info_dlg.h"
#include "catalogue/template_format.h"
#include "dbops/settings/registry.h"
#include "dbops/text/trims.h"
#include "query/query_pattern.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace folio {

namespace {

void tell(ui::Wnd* w, const char* text) { ui::MessageBox(w, text, "提示", ui::MB_OK | ui::MB_ICONINFORMATION); }
void drawingFailed(ui::Wnd* w) { ui::MessageBox(w, "操作图形文件失败", "错误", ui::MB_OK | ui::MB_ICONERROR); }

// Multi-line texts that hold nothing but the catalogue's own format codes.
bool onlyFormatCodes(const std::string& contents) {
    // These are compared with the whole contents, so a text that has words after one of the codes
    // is not caught here.
    static const char* const kCodes[] = {"\\W0.750000;", "\\W0.750000;\\W0.750000;", "\\f宋体|b0|i0|c134|p54;",
                                         "\\f宋体|b0|i0|c134|p54;\\f宋体|b0|i0|c134|p54;"};
    for (const char* code : kCodes)
        if (contents == code) return true;
    // A semicolon directly before a closing brace ends a format group with no words in it, as in
    // {\fArial;}.
    return contents.find(";}") != std::string::npos;
}

// What the list shows of a multi-line text: after its last format code.
std::string shownContents(const std::string& contents) {
    // For {\f宋体|b0|i0|c134|p54;图号} the part after the last semicolon is 图号}, and dropping the
    // closing brace leaves 图号. Contents without a semicolon are kept from the start.
    const size_t semicolon = contents.rfind(';');
    std::string shown = semicolon == std::string::npos ? contents : contents.substr(semicolon + 1);
    if (contents.find('}') != std::string::npos && !shown.empty()) shown.pop_back();
    return shown;
}

}  // namespace

CAddDwgListTplDlg::CAddDwgListTplDlg(ui::Wnd* parent) : ui::Dialog("CAddDwgListTplDlg", "添加图纸目录模板", parent) {}

void CAddDwgListTplDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("对应关系值")), 0, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("属性值")), 0, 2);
    // Pairing needs a selection in two lists at once, so each list keeps showing its selection
    // after the focus moves to another. Single selection lets the handlers work on one row.
    m_texts = &Add<ui::ListCtrl>(IDC_TEXTS, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_texts->widget()->setMinimumSize(280, 320);
    grid->addWidget(m_texts->widget(), 1, 0, 2, 1);
    auto* pageButtons = new QVBoxLayout;
    pageButtons->addWidget(Add<ui::Button>(IDC_PAIR_PAGE, "<-").widget());
    pageButtons->addWidget(Add<ui::Button>(IDC_UNPAIR, "->").widget());
    grid->addLayout(pageButtons, 1, 1);
    grid->addWidget(Add<ui::Button>(IDC_PAIR_ROW, "<-").widget(), 2, 1);
    m_pageAttrs = &Add<ui::ListCtrl>(IDC_PAGE_ATTRS, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_rowAttrs = &Add<ui::ListCtrl>(IDC_ROW_ATTRS, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    grid->addWidget(m_pageAttrs->widget(), 1, 2);
    grid->addWidget(m_rowAttrs->widget(), 2, 2);
    lay->addLayout(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);

    OnCommand(IDC_PAIR_PAGE, [this] { OnPairPageAttribute(); });
    OnCommand(IDC_PAIR_ROW, [this] { OnPairRowAttribute(); });
    OnCommand(IDC_UNPAIR, [this] { OnUnpair(); });
    // A double click does the same as the arrow button beside the list; in the text list it undoes
    // a pairing.
    OnNotify(IDC_PAGE_ATTRS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnPairPageAttribute(); });
    OnNotify(IDC_ROW_ATTRS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnPairRowAttribute(); });
    OnNotify(IDC_TEXTS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnUnpair(); });
}

bool CAddDwgListTplDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_texts->InsertColumn(0, "图元对象", ui::LVCFMT_LEFT, 150);
    m_texts->InsertColumn(1, "属性", ui::LVCFMT_LEFT, 120);
    m_pageAttrs->InsertColumn(0, "外框属性", ui::LVCFMT_LEFT, 160);
    m_rowAttrs->InsertColumn(0, "记录属性", ui::LVCFMT_LEFT, 160);
    for (auto* l : {m_texts, m_pageAttrs, m_rowAttrs}) l->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);

    std::vector<int> ids, rcds;
    std::vector<std::string> names;
    // If this gives nothing, the drawing is not scanned either and all three lists stay empty.
    if (getListAtts(ids, names, rcds)) {
        // The three vectors are parallel; stopping at the shortest keeps the index valid in each.
        for (size_t i = 0; i < ids.size() && i < names.size() && i < rcds.size(); ++i) {
            ui::ListCtrl& list = rcds[i] == 1 ? *m_rowAttrs : *m_pageAttrs;
            const int row = list.InsertItem(list.GetItemCount(), names[i]);
            // The id travels as item data: pair copies it to the text row, and BuildItems reads it
            // there as the value id.
            list.SetItemData(row, ids[i]);
        }
        std::vector<int> frameIds;
        std::vector<std::string> labels;
        // These labels are added after the record attributes already listed and are paired in the
        // same way.
        getListAttsFromAttributeTab(frameIds, labels);
        for (size_t i = 0; i < frameIds.size() && i < labels.size(); ++i) {
            const int row = m_rowAttrs->InsertItem(m_rowAttrs->GetItemCount(), labels[i]);
            m_rowAttrs->SetItemData(row, frameIds[i]);
        }
        listEntities();
    }
    for (auto* l : {m_texts, m_pageAttrs, m_rowAttrs})
        if (l->GetItemCount() > 0) l->SetItemSelected(0);
    return true;
}

// Walks model space and then paper space, which fixes the order of the rows and of the stored ids.
// Model space is required, while a drawing without paper space is still listed. The database is
// kept in m_db because BuildItems looks the entities up again.
void CAddDwgListTplDlg::listEntities() {
    auto* ed = cad::Editor::current();
    m_db = ed ? ed->database() : nullptr;
    if (!m_db || !m_db->modelSpace()) {
        drawingFailed(this);
        return;
    }
    for (const cad::BlockTableRecord* space : {m_db->modelSpace(), m_db->paperSpace()}) {
        if (!space) continue;
        for (cad::Handle h : space->entities) {
            const auto* e = m_db->get<cad::Entity>(h);
            if (!e || e->erased) continue;
            std::string shown;
            // Attribute definitions also pass the cast to Text, so they are ruled out explicitly
            // and end up ignored in the last branch.
            if (const auto* t = dynamic_cast<const cad::Text*>(e); t && !dynamic_cast<const cad::AttributeDefinition*>(e)) {
                shown = dbops::TrimWhiteSpace(t->text);
                if (shown.empty()) continue;
            } else if (const auto* m = dynamic_cast<const cad::MText*>(e)) {
                const std::string contents = dbops::TrimWhiteSpace(m->contents);
                if (contents.empty() || onlyFormatCodes(contents)) continue;
                shown = shownContents(contents);
            } else {
                // Block references get no row, as there is nothing to pair, but their ids are kept
                // so that BuildItems can add them to the template.
                if (dynamic_cast<const cad::BlockReference*>(e)) blockRefIds.push_back(e->id());
                continue;
            }
            const int row = m_texts->InsertItem(m_texts->GetItemCount(), shown);
            // -1 marks a row without an attribute until pair replaces it.
            m_texts->SetItemData(row, -1);
            textIds.push_back(e->id());
        }
    }
}

// Serves both attribute lists. Both selections are checked before anything changes. The attribute
// stays in its list, so it can be paired with several texts, and pairing a row again overwrites
// its earlier attribute.
void CAddDwgListTplDlg::pair(ui::ListCtrl& attributes) {
    const int attribute = attributes.GetNextSelectedItem();
    if (attribute < 0) {
        tell(this, "请选择一项属性值进行对应");
        return;
    }
    const int text = m_texts->GetNextSelectedItem();
    if (text < 0) {
        tell(this, "请选择一项对应值进行对应");
        return;
    }
    attributes.SetItemSelected(attribute, false);
    m_texts->SetItemSelected(text, false);
    m_texts->SetItemText(text, 1, attributes.GetItemText(attribute, 0));
    m_texts->SetItemData(text, attributes.GetItemData(attribute));
    // Moves on to the next text so that pairings can run down the list: after row 0 of three, row
    // 1 is selected. After the last row nothing is selected.
    if (text + 1 < m_texts->GetItemCount()) m_texts->SetItemSelected(text + 1);
}

void CAddDwgListTplDlg::OnUnpair() {
    const int text = m_texts->GetNextSelectedItem();
    if (text < 0) {
        tell(this, "请选择一项对应值进行对应");
        return;
    }
    // An empty second column is what makes BuildItems refuse the row, so the name has to be
    // cleared along with the id.
    m_texts->SetItemText(text, 1, "");
    m_texts->SetItemData(text, -1);
}

// Returns 1 with the items filled, or 0 after telling the user why. On 0 the vector may already
// hold some items, so the caller must drop it. Block references come first with value id 0,
// followed by the texts in row order.
int CAddDwgListTplDlg::BuildItems(std::vector<DwgListDrawItem>& items) {
    for (int r = 0; r < m_texts->GetItemCount(); ++r)
        if (m_texts->GetItemText(r, 1).empty()) {
            tell(this, "图元对象对应的属性值不能为空");
            return 0;
        }
    if (!m_db) {
        drawingFailed(this);
        return 0;
    }
    for (cad::ObjectId id : blockRefIds) {
        const auto* ref = m_db->get<cad::BlockReference>(id);
        // A reference is stored by its block name only, so the block's definition must exist in
        // the drawing too.
        if (!ref || !m_db->block(ref->name)) {
            drawingFailed(this);
            return 0;
        }
        items.push_back({"AcDbBlockReference", ref->name, 0, false});
    }
    for (size_t i = 0; i < textIds.size(); ++i) {
        const int valueId = static_cast<int>(m_texts->GetItemData(static_cast<int>(i)));
        // Text, height and position are read from the entity and not from the row, which shows
        // multi-line contents without their format codes. An id that no longer resolves gives
        // null, fails both casts and ends in the error branch.
        const auto* e = m_db->get<cad::Entity>(textIds[i]);
        if (const auto* t = dynamic_cast<const cad::Text*>(e)) {
            TextItemData d{dbops::TrimWhiteSpace(t->text), t->height, t->hAlign, t->vAlign, t->alignmentPoint,
                           t->position};
            if (!d.text.empty()) items.push_back({"AcDbText", TextObjData(d), valueId, false});
        } else if (const auto* m = dynamic_cast<const cad::MText*>(e)) {
            MTextItemData d{dbops::TrimWhiteSpace(m->contents), m->height, m->attachment, m->location, m->width};
            if (!d.contents.empty()) items.push_back({"AcDbMText", MTextObjData(d), valueId, false});
        } else {
            drawingFailed(this);
            return 0;
        }
    }
    return 1;
}

// Stores the drawing under a template id that must already exist. Two files are written: a stamp
// copy, whose contents go into the template, and the document itself under its own name. Any
// failed step returns 0, which makes OnOK remove the parameters.
int CAddDwgListTplDlg::SaveTemplateDrawing(int templateId) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->document()) return 0;
    const std::string prefix = ed->sysvars().getString("DWGPREFIX").value_or("");
    const std::string name = ed->sysvars().getString("DWGNAME").value_or("");
    const bool titled = ed->sysvars().getInt("DWGTITLED").value_or(0) == 1;
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return 0;
    const std::string stampFile = temp + "zListStamp.dxf";
    // A copy: the document keeps its own name whatever happens next.
    dbops::SetSaveAsFlag(1);
    if (ed->saveCopy(stampFile) != cad::RTNORM) return 0;
    std::string own = prefix + name;
    // Only a titled drawing with both a folder and a name is saved back to its own path. Otherwise
    // it gets a name in the temp folder with a number from 0 to 32767; a random value of 40000
    // gives drawing7232.dxf.
    if (!titled || prefix.empty() || name.empty()) {
        std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        own = temp + "drawing" + std::to_string(random() % 32768) + ".dxf";
    }
    dbops::SetSaveAsFlag(1);
    if (ed->saveAs(own) != cad::RTNORM) return 0;
    if (!WriteTemplateDrawing(templateId, stampFile)) {
        tell(this, "写入二进制流文件失败，请联系澜舟软件公司以取得相关技术支持!");
        return 0;
    }
    return 1;
}

// Nothing is stored until the items are built and the details dialog is confirmed. Each early
// return leaves this dialog open with its pairings, so the user can correct them and try again.
void CAddDwgListTplDlg::OnOK() {
    std::vector<DwgListDrawItem> items;
    if (!BuildItems(items)) return;
    CDwgListTplInfoDlg info(this);
    info.isNewTemplate = true;
    if (info.DoModal() != ui::IDOK) return;
    // Has to be set by writeDrawParamToDB, because saving the drawing and undoing the parameters
    // both rely on it.
    int id = 0;
    if (!writeDrawParamToDB(id, items, info.templateName, info.columnsPerPage, info.rowsPerPage, info.rowHeight,
                            info.templateRemark)) {
        tell(this, "生成图纸目录模板失败！");
        return;
    }
    // The parameters go in first because the drawing is stored under their id. If the drawing then
    // fails, they are deleted again so that no template is left without its drawing.
    if (!SaveTemplateDrawing(id)) {
        tell(this, "生成图纸目录模板失败！");
        deleteDrawParamFromDB(id);
        return;
    }
    tell(this, "生成图纸目录模板成功！");
    EndDialog(ui::IDOK);
}

}  // namespace folio
